// Packing: when the bytes a port gathers from its serial side leave for the
// network. Only the rules, on sizes and times, so that a test drives them
// without a terminal or a socket; the port applies them to its queue.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace orbisk::sim {

// The size of the next pack to send out of `held` gathered bytes, 0 for
// none yet. `limit` is the pack length (packLimit()); `all` sends what is
// short of it too (the pack timeout passed, or there is none). Over UDP
// (`stream` false) every pack is one datagram of at most `limit` bytes. A
// stream keeps no pack borders: the full packs (with `all` the rest too)
// leave as one piece, so a second call after sending it answers 0.
std::size_t nextPack(std::size_t held, std::size_t limit, bool stream, bool all);

// When gathered bytes leave short of the length: `timeout` × 10 ms after the
// last byte came from the terminal; never when `timeout` is 0 or below.
std::optional<std::chrono::steady_clock::time_point>
packDue(std::chrono::steady_clock::time_point lastByte, std::int32_t timeout);

// With no pack timeout, whatever one read from the terminal returns goes out
// at once (split by the length).
inline bool packAtOnce(std::int32_t timeout) {
    return timeout <= 0;
}

} // namespace orbisk::sim
