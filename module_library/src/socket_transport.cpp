// The part of the socket transports that is the same on every platform:
// where a broadcast goes, and waiting until a deadline for a datagram that
// fits the caller's buffer.
#include "socket_transport.h"

#include <algorithm>

namespace orbisk {

bool SocketTransport::broadcast(std::span<const std::uint8_t> datagram) {
    bool any = sendTo({255, 255, 255, 255}, datagram);
    if (directed_) {
        // sendTo stands before `||` so that the directed copy goes out even when the first
        // succeeded. One copy that left is enough for true.
        any = sendTo(*directed_, datagram) || any;
    }
    return any;
}

std::optional<Received> SocketTransport::receive(std::span<std::uint8_t> buffer,
                                                 Clock::duration timeout) {
    // A zero timeout still looks once at what is already waiting.
    const auto deadline = Clock::now() + timeout;
    // The deadline is fixed once, so interruptions and dropped datagrams use up the time left
    // instead of renewing it. After a drop the loop looks again even with zero left, and ends only
    // when the wait reports a timeout.
    while (true) {
        const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
        const Wait w = waitReadable(left);
        if (w == Wait::Interrupted) {
            continue;
        }
        if (w == Wait::TimedOut) {
            return std::nullopt;
        }
        if (const auto n = take(buffer)) {
            return Received{*n};
        }
    }
}

void SocketTransport::traceSendError(const protocol::Ipv4& dst,
                                     std::span<const std::uint8_t> datagram, int error) const {
    // Tested first so that the texts are not built when nobody reads them.
    if (trace().on()) {
        trace().line("send-error %s to %s: %s", describeDatagram(datagram).c_str(),
                     protocol::formatIpv4(dst).c_str(), systemErrorText(error).c_str());
    }
}

void SocketTransport::traceOversized(std::size_t size) const {
    trace().line("drop size=%lu: longer than any datagram of ours",
                 static_cast<unsigned long>(size));
}

void SocketTransport::traceReceiveError(int error) const {
    if (trace().on()) {
        trace().line("receive-error: %s", systemErrorText(error).c_str());
    }
}

void traceReceiveBuffer(const Trace& trace, int asked, int granted, int forceError) {
    if (!trace.on()) {
        return;
    }
    // Empty when forceError is 0, so the line then ends after the granted size.
    const std::string force = forceError == 0
                                  ? std::string()
                                  : ", SO_RCVBUFFORCE refused: " + systemErrorText(forceError);
    trace.line("socket: receive buffer asked %d bytes, granted %d%s", asked, granted,
               force.c_str());
}

} // namespace orbisk
