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

} // namespace orbisk
