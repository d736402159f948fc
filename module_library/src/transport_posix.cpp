// POSIX transport: one UDP socket bound to the wildcard address (so that it
// hears broadcast replies), with every broadcast pinned to the chosen adapter
// through IP_PKTINFO so that it cannot follow the default route elsewhere.
#ifndef _WIN32

#include "orbisk/posix_udp.h"
#include "socket_transport.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orbisk {
namespace {

protocol::Ipv4 toIpv4(const sockaddr* sa) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    protocol::Ipv4 ip{};
    std::memcpy(ip.data(), &in->sin_addr.s_addr, 4);
    return ip;
}

class PosixTransport final : public SocketTransport {
  public:
    PosixTransport(int fd, const LocalAdapter& a, std::uint16_t port)
        : SocketTransport(a, port), fd_(fd), adapter_(a) {}
    ~PosixTransport() override { ::close(fd_); }
    PosixTransport(const PosixTransport&) = delete;
    PosixTransport& operator=(const PosixTransport&) = delete;

    void drain() override {
        std::array<std::uint8_t, 64> scrap{};
        int dropped = 0;
        while (::recv(fd_, scrap.data(), scrap.size(), MSG_DONTWAIT | MSG_TRUNC) >= 0) {
            ++dropped;
        }
        if (dropped > 0) {
            trace().line("drop %d datagrams left over from earlier calls", dropped);
        }
    }

    bool adapterUnchanged() const override {
        // Three ioctls on our own socket instead of a full interface dump.
        // They see only an interface's primary address: for a secondary one
        // this answers false, and the caller looks the adapter up in full.
        ifreq ifr{};
        ifr.ifr_ifindex = static_cast<int>(adapter_.ifindex);
        if (::ioctl(fd_, SIOCGIFNAME, &ifr) != 0) {
            return false;
        }
        if (::ioctl(fd_, SIOCGIFFLAGS, &ifr) != 0 || (ifr.ifr_flags & IFF_UP) == 0) {
            return false;
        }
        if (::ioctl(fd_, SIOCGIFADDR, &ifr) != 0 || ifr.ifr_addr.sa_family != AF_INET ||
            toIpv4(&ifr.ifr_addr) != adapter_.ip) {
            return false;
        }
        return ::ioctl(fd_, SIOCGIFNETMASK, &ifr) == 0 && toIpv4(&ifr.ifr_netmask) == adapter_.mask;
    }

  private:
    Wait waitReadable(Clock::duration left) override {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(ns / 1000000000);
        ts.tv_nsec = static_cast<long>(ns % 1000000000);
        pollfd p{fd_, POLLIN, 0};
        const int r = ::ppoll(&p, 1, &ts, nullptr);
        if (r < 0 && errno == EINTR) {
            return Wait::Interrupted;
        }
        return r > 0 ? Wait::Ready : Wait::TimedOut;
    }

    std::optional<std::size_t> take(std::span<std::uint8_t> buffer) override {
        // MSG_TRUNC makes recv report the real length, so an oversized
        // datagram is recognised and dropped whole.
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
            // EAGAIN: another reader took it first; anything else (an ICMP
            // error for an earlier send, say) is not a reply either.
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                traceReceiveError(errno);
            }
            return std::nullopt;
        }
        if (static_cast<std::size_t>(n) > buffer.size()) {
            traceOversized(static_cast<std::size_t>(n));
            return std::nullopt;
        }
        return static_cast<std::size_t>(n);
    }

    bool sendTo(const protocol::Ipv4& dst, std::span<const std::uint8_t> datagram) override {
        if (posix_udp::send(fd_, posix_udp::address(dst, port_), datagram, adapter_.ifindex,
                            adapter_.ip)) {
            return true;
        }
        traceSendError(dst, datagram, errno);
        return false;
    }

    int fd_;
    LocalAdapter adapter_;
};

} // namespace

std::optional<LocalAdapter> findAdapter(const protocol::Ipv4& ip) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return std::nullopt;
    }
    std::optional<LocalAdapter> found;
    const char* name = nullptr;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET ||
            (i->ifa_flags & IFF_UP) == 0 || toIpv4(i->ifa_addr) != ip) {
            continue;
        }
        LocalAdapter a;
        a.ip = ip;
        if (i->ifa_netmask != nullptr) {
            a.mask = toIpv4(i->ifa_netmask);
        }
        a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        a.ifindex = ::if_nametoindex(i->ifa_name);
        if (a.ifindex == 0) {
            continue;
        }
        name = i->ifa_name;
        found = a;
        break;
    }
    if (found) {
        for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
            if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_PACKET ||
                std::strcmp(i->ifa_name, name) != 0) {
                continue;
            }
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
            if (ll->sll_halen == found->mac.size()) {
                std::memcpy(found->mac.data(), ll->sll_addr, found->mac.size());
            }
            break;
        }
    }
    ::freeifaddrs(list);
    return found;
}

std::unique_ptr<Transport> openTransport(const LocalAdapter& adapter, std::uint16_t port,
                                         const Trace& trace) {
    posix_udp::Options o;
    o.broadcast = true;
    const int fd = posix_udp::open({0, 0, 0, 0}, 0, o);
    if (fd < 0) {
        if (trace.on()) {
            trace.line("socket: cannot open a UDP socket: %s", systemErrorText(errno).c_str());
        }
        return nullptr;
    }
    // Without CAP_NET_ADMIN the kernel grants at most net.core.rmem_max
    // (208 KiB unless raised), whatever is asked; the search copes with that
    // (see Timing), and the trace shows what we got.
    const auto grant = posix_udp::setBuffer(fd, SO_RCVBUFFORCE, SO_RCVBUF, kReceiveBuffer);
    traceReceiveBuffer(trace, kReceiveBuffer, grant.granted, grant.forceError);
    return std::make_unique<PosixTransport>(fd, adapter, port);
}

} // namespace orbisk

#endif // !_WIN32
