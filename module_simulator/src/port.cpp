// A bridged port's life: opening its network side in the mode its record
// asks for, packing serial data onto it, the destination (looked up by name
// when the record says so), and closing, by a write or a pulled cable.
#include "port.h"

#include "packing.h"
#include "socket_text.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

namespace orbisk::sim {

using Port = Bridges::Port;

// Tells whether serial data can leave for the network; flush and packDeadline ask it first. A TCP
// connect still in progress does not count, a UDP server needs a known sender, and a UDP client
// needs its destination resolved.
bool Port::connected() const {
    switch (s.mode) {
    case NetworkMode::TcpServer:
    case NetworkMode::TcpClient:
        return connFd >= 0 && !connecting;
    case NetworkMode::UdpServer:
        return havePeer;
    case NetworkMode::UdpClient:
        return haveDest && udpFd >= 0;
    }
    return false;
}

// --- packing -----------------------------------------------------------------

void Port::emit(const std::uint8_t* p, std::size_t n) {
    if (n == 0) {
        return;
    }
    // A TCP send may take only part of the bytes, so they wait in toNet; a datagram leaves as one,
    // and its size is the pack's border.
    if (tcp()) {
        toNet.append(p, n);
        return;
    }
    sendPack(p, n);
}

// Without a connection the bytes stay in pack. With a limit of 1000 and 2500 bytes held, TCP emits
// 2000 in one piece and UDP two datagrams of 1000; the last 500 stay unless `all` is set.
void Port::flush(bool all) {
    if (!connected()) {
        return;
    }
    const std::size_t limit = packLimit(s);
    std::size_t n;
    while ((n = nextPack(pack.size(), limit, tcp(), all)) != 0) {
        emit(pack.data(), n);
        pack.consume(n);
    }
}

// There is no deadline without a connection; onConnected settles what became overdue meanwhile. A
// packTimeout of 5 gives 50 ms after lastSerial.
std::optional<Port::Clock::time_point> Port::packDeadline() const {
    if (pack.empty() || !connected()) {
        return std::nullopt;
    }
    return packDue(lastSerial, s.packTimeout);
}

void Port::onConnected() {
    retry.restart();
    if (s.clearOnConnect) {
        drainSerial();
    }
    // Taken after the drain, which empties the pack and so leaves no deadline. If the timeout ran
    // out while there was no connection, the short rest leaves now too.
    const auto due = packDeadline();
    flush(packAtOnce(s.packTimeout) || (due && *due <= Clock::now()));
}

// --- network side ------------------------------------------------------------

int Port::openSocket(int type, std::uint16_t port) {
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Clients bind as well, so their traffic comes from the port's own address; port 0 lets the
    // system choose one.
    const sockaddr_in sa = socketAddress(addr, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        // close may change errno, which the callers print.
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

void Port::openNetwork() {
    const std::string where = protocol::formatIpv4(addr) + ":";
    switch (s.mode) {
    case NetworkMode::TcpServer:
        listenFd = openSocket(SOCK_STREAM, s.localPort);
        if (listenFd < 0 || ::listen(listenFd, 4) != 0) {
            out() << "cannot listen on " << where << s.localPort << ": " << std::strerror(errno)
                  << "\n";
            closeFd(listenFd);
            return;
        }
        out() << "TCP server on " << where << s.localPort << "\n";
        return;
    case NetworkMode::UdpServer:
        udpFd = openSocket(SOCK_DGRAM, s.localPort);
        if (udpFd < 0) {
            out() << "cannot receive on " << where << s.localPort << ": " << std::strerror(errno)
                  << "\n";
            return;
        }
        out() << "UDP server on " << where << s.localPort << "\n";
        return;
    case NetworkMode::UdpClient:
        udpFd = openSocket(SOCK_DGRAM, clientPort());
        if (udpFd < 0) {
            out() << "cannot open UDP on " << where << clientPort() << ": " << std::strerror(errno)
                  << "\n";
            return;
        }
        out() << "UDP client on " << where << clientPort() << " to " << destination() << "\n";
        // UDP has no handshake: a fixed address makes the port ready at once, while for a name
        // checkLookup calls onConnected later.
        if (!setDestination()) {
            onConnected();
        }
        return;
    case NetworkMode::TcpClient:
        out() << "TCP client to " << destination() << "\n";
        connectNow();
        return;
    }
}

std::string Port::destination() const {
    return (s.destIsDomain ? s.dnsName : protocol::formatIpv4(s.destIp)) + ":" +
           std::to_string(s.destPort);
}

// False means dest is ready. True also covers a lookup that could not be started, for which a
// retry has been scheduled.
bool Port::setDestination() {
    if (!s.destIsDomain) {
        dest = socketAddress(s.destIp, s.destPort);
        haveDest = true;
        return false;
    }
    if (lookup.pending()) {
        return true;
    }
    if (!lookup.start(s.dnsName, tcp() ? SOCK_STREAM : SOCK_DGRAM)) {
        out() << "cannot look up " << s.dnsName << "\n";
        retryLater();
    }
    return true;
}

void Port::checkLookup() {
    const auto outcome = lookup.collect();
    if (!outcome) {
        return;
    }
    if (outcome->address) {
        dest = *outcome->address;
        dest.sin_port = htons(s.destPort);
        haveDest = true;
        out() << s.dnsName << " is " << endpoint(dest) << "\n";
    } else {
        out() << "cannot look up " << s.dnsName << ": " << ::gai_strerror(outcome->error) << "\n";
    }
    if (!haveDest) {
        retryLater();
    } else if (s.mode == NetworkMode::TcpClient) {
        connectNow();
    } else {
        onConnected();
    }
}

void Port::retryLater() {
    retry.schedule(Clock::now());
}

// Serial bytes still in pack are kept, whereas both queues of the old connection go, so that none
// of their data reaches the next peer.
void Port::closeNetwork() {
    lookup.cancel();
    closeFd(listenFd);
    closeFd(connFd);
    closeFd(udpFd);
    connecting = false;
    havePeer = false;
    haveDest = false;
    retry.cancel();
    retry.restart();
    toNet.clear();
    toSerial.clear();
}

void Port::cablePull() {
    const bool open = connFd >= 0 || havePeer;
    if (!open) {
        return;
    }
    if (!s.closeOnCableLoss) {
        out() << "cable pulled: connection kept\n";
        return;
    }
    if (s.mode == NetworkMode::UdpServer) {
        out() << "cable pulled: sender " << endpoint(peer) << " forgotten\n";
        // Without a peer connected() is false, so serial data gathers in pack until a sender is
        // known again; the socket stays open.
        havePeer = false;
        return;
    }
    if (s.mode == NetworkMode::TcpClient) {
        // Has to come before closeConnection, which schedules the next try and could otherwise use
        // a wait grown by earlier failures.
        retry.restart();
    }
    // Without its cable the module just forgets the connection: no
    // closing handshake, and no TIME_WAIT that would keep a client from
    // connecting again from the same local port.
    const linger abort{1, 0};
    ::setsockopt(connFd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    // Linger with time 0 turns the close into a reset that drops unsent data, so it has to be set
    // while connFd is open.
    closeConnection("cable pulled");
}

} // namespace orbisk::sim
