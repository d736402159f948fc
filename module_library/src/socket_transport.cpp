#include "socket_transport.h"

#include <algorithm>

namespace orbisk {

bool SocketTransport::broadcast(std::span<const std::uint8_t> datagram) {
    bool any = send_to({255, 255, 255, 255}, datagram);
    if (directed_) {
        any = send_to(*directed_, datagram) || any;
    }
    return any;
}

std::optional<Received> SocketTransport::receive(std::span<std::uint8_t> buffer,
                                                 Clock::duration timeout) {
    // A zero timeout still looks once at what is already waiting.
    const auto deadline = Clock::now() + timeout;
    while (true) {
        const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
        const Wait w = wait_readable(left);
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

void SocketTransport::trace_send_error(const protocol::Ipv4& dst,
                                       std::span<const std::uint8_t> datagram, int error) const {
    if (trace().on()) {
        trace().line("send-error %s to %s: %s", describe_datagram(datagram).c_str(),
                     protocol::format_ipv4(dst).c_str(), system_error_text(error).c_str());
    }
}

void SocketTransport::trace_oversized(std::size_t size) const {
    trace().line("drop size=%lu: longer than any datagram of ours",
                 static_cast<unsigned long>(size));
}

void SocketTransport::trace_receive_error(int error) const {
    if (trace().on()) {
        trace().line("receive-error: %s", system_error_text(error).c_str());
    }
}

void trace_receive_buffer(const Trace& trace, int asked, int granted, int forceError) {
    if (!trace.on()) {
        return;
    }
    const std::string force = forceError == 0
                                  ? std::string()
                                  : ", SO_RCVBUFFORCE refused: " + system_error_text(forceError);
    trace.line("socket: receive buffer asked %d bytes, granted %d%s", asked, granted,
               force.c_str());
}

} // namespace orbisk
