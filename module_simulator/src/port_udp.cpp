// A bridged port's UDP side, in both roles: a server sends serial data to
// the last sender it heard; a client sends to its destination and takes
// datagrams from there only.
#include "port.h"
#include "socket_text.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace orbisk::sim {

using Port = Bridges::Port;

// Moves datagrams between a UDP socket and the serial side's queue. Arriving data goes through a
// sender check, then a check for room in toSerial; in server mode the sender check also updates
// peer, the address that sendPack reads for its next pack. Nothing here waits: a pack that cannot
// be sent at once is logged and given up.
void Port::sendPack(const std::uint8_t* p, std::size_t n) {
    const sockaddr_in& to = s.mode == NetworkMode::UdpServer ? peer : dest;
    if (::sendto(udpFd, p, n, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to) < 0) {
        out() << "pack of " << n << " bytes to " << endpoint(to)
              << " not sent: " << std::strerror(errno) << "\n";
    }
}

void Port::readDatagrams() {
    static std::uint8_t buf[65536];
    // At most 64 datagrams are taken per call, so a busy sender cannot hold the caller here; the
    // rest stay in the socket for the next call.
    for (int i = 0; i < 64; ++i) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(udpFd, buf, sizeof buf, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            return;
        }
        if (s.mode == NetworkMode::UdpClient) {
            if (!haveDest || !sameEndpoint(from, dest)) {
                // Drops 1, 1001, 2001 and so on are logged. The counter is shared with the
                // full-queue case below.
                if (dropped++ % 1000 == 0) {
                    out() << "datagram from " << endpoint(from) << " dropped: not " << destination()
                          << "\n";
                }
                continue;
            }
        } else if (!havePeer || !sameEndpoint(from, peer)) {
            const bool first = !havePeer;
            peer = from;
            havePeer = true;
            out() << "serial data now goes to " << endpoint(from) << "\n";
            if (first) {
                onConnected();
            }
        }
        // A datagram is queued whole or not at all.
        if (toSerial.size() + static_cast<std::size_t>(n) > kQueueCap) {
            if (dropped++ % 1000 == 0) {
                out() << "datagram of " << n << " bytes dropped: the serial side is not reading\n";
            }
            continue;
        }
        toSerial.append(buf, static_cast<std::size_t>(n));
    }
}

} // namespace orbisk::sim
