// The UDP socket calls that OrbiskCfgDll, the module simulator and the
// benchmark's echo server make alike on Linux: opening and binding a socket,
// sending a datagram out through a chosen interface (IP_PKTINFO), and
// receiving one together with the interface it came in on. Header only, so
// that the codec library stays free of sockets for the Windows build.
#pragma once

#ifndef _WIN32

#include "orbisk/protocol.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <span>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace orbisk::posix_udp {

inline sockaddr_in address(const protocol::Ipv4& ip, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, ip.data(), 4);
    return sa;
}

// What a socket buffer request got.
struct BufferGrant {
    int granted = 0;    // the size as getsockopt reports it afterwards (Linux
                        // counts its own bookkeeping in: twice what was set)
    bool forced = true; // the FORCE option was accepted
    int forceError = 0; // errno of the FORCE option where it was refused
};

// A socket buffer of `size` bytes: the FORCE option passes the system's
// limit where we are allowed to (CAP_NET_ADMIN), the plain one asks within
// it elsewhere (net.core.rmem_max / wmem_max cap it silently).
inline BufferGrant setBuffer(int fd, int forceOption, int option, int size) {
    BufferGrant g;
    if (::setsockopt(fd, SOL_SOCKET, forceOption, &size, sizeof size) != 0) {
        g.forced = false;
        g.forceError = errno;
        (void)::setsockopt(fd, SOL_SOCKET, option, &size, sizeof size);
    }
    socklen_t len = sizeof g.granted;
    if (::getsockopt(fd, SOL_SOCKET, option, &g.granted, &len) != 0) {
        g.granted = 0;
    }
    return g;
}

struct Options {
    bool broadcast = false; // SO_BROADCAST; the socket is not opened without it
    bool reuseAddress = false;
    bool packetInfo = false; // IP_PKTINFO, so that receive() learns the interface
    int receiveBuffer = 0;   // bytes; 0 keeps the system's default
    int sendBuffer = 0;      // bytes; 0 keeps the system's default
};

// A UDP socket bound to `ip`:`port`, or -1 with errno telling why.
inline int open(const protocol::Ipv4& ip, std::uint16_t port, const Options& o) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int one = 1;
    if (o.reuseAddress) {
        (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    if (o.packetInfo) {
        (void)::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
    }
    if (o.receiveBuffer > 0) {
        (void)setBuffer(fd, SO_RCVBUFFORCE, SO_RCVBUF, o.receiveBuffer);
    }
    if (o.sendBuffer > 0) {
        (void)setBuffer(fd, SO_SNDBUFFORCE, SO_SNDBUF, o.sendBuffer);
    }
    const sockaddr_in local = address(ip, port);
    if ((o.broadcast && ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Sends one datagram to `to`. With an interface index or a source address it
// leaves through that interface and from that address whatever the routes
// say: this is what lets a limited broadcast out where there is no default
// route. True if the whole datagram left.
inline bool send(int fd, const sockaddr_in& to, std::span<const std::uint8_t> datagram,
                 unsigned ifindex = 0, const std::optional<protocol::Ipv4>& source = {}) {
    iovec iov{const_cast<std::uint8_t*>(datagram.data()), datagram.size()};
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = const_cast<sockaddr_in*>(&to);
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (ifindex != 0 || source) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = static_cast<int>(ifindex);
        if (source) {
            std::memcpy(&info.ipi_spec_dst.s_addr, source->data(), 4);
        }
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    ssize_t n;
    do {
        n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(datagram.size());
}

// Receives one datagram into `buffer` (`flags` as for recvmsg): its length
// as recvmsg reports it, and in `from` and `ifindex` where it came from and
// through which interface (0 unless the socket asked for IP_PKTINFO).
inline ssize_t receive(int fd, std::span<std::uint8_t> buffer, sockaddr_in& from, unsigned& ifindex,
                       int flags) {
    iovec iov{buffer.data(), buffer.size()};
    alignas(cmsghdr) unsigned char control[256];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd, &msg, flags);
    ifindex = 0;
    if (n < 0) {
        return n;
    }
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            ifindex = static_cast<unsigned>(info.ipi_ifindex);
        }
    }
    return n;
}

} // namespace orbisk::posix_udp

#endif // !_WIN32
