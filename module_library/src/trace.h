// The library's trace: one line per datagram sent, received or dropped (with
// the reason) and one per routine's outcome, for a support engineer who
// needs to know why a call failed. Every routine otherwise answers only 0.
//
// Switched on from outside, without rebuilding: the environment variable
// ORBISK_TRACE names a file to append to, or "stderr". Unset or empty, the
// trace is off and costs one environment lookup per call; no line is ever
// formatted then.
//
// Lines carry what identifies a datagram (direction, opcode, transaction id,
// module hardware address, size) and never a whole block.
#pragma once

#include "orbisk/protocol.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace orbisk {

// The environment variable that switches the trace on.
inline constexpr const char* kTraceVariable = "ORBISK_TRACE";

class Trace {
  public:
    // Receives each finished line, without its line end.
    using Sink = std::function<void(std::string_view)>;

    // Off.
    Trace() = default;
    // On, lines go to `sink`; `call` numbers this call's lines.
    Trace(Sink sink, unsigned call);

    // The trace of one call of an exported routine, as ORBISK_TRACE asks.
    static Trace fromEnvironment();

    bool on() const { return static_cast<bool>(sink_); }

    // One line, printf style; nothing at all happens while the trace is off.
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void
    line(const char* format, ...) const;

    // A datagram that went out: "send <opcode> txid=… module=… size=… <detail>".
    void sent(std::span<const std::uint8_t> datagram, std::string_view detail) const;
    // A datagram that came in and was used, or dropped because of `reason`.
    void received(std::span<const std::uint8_t> datagram, std::string_view verdict) const;
    void dropped(std::span<const std::uint8_t> datagram, std::string_view reason) const;

  private:
    void datagramLine(const char* direction, std::span<const std::uint8_t> datagram,
                      const char* separator, std::string_view tail) const;

    Sink sink_;
    unsigned call_ = 0;
    std::chrono::steady_clock::time_point start_{};
};

// A trace that is off, for whoever has none of their own.
const Trace& noTrace();

// What identifies a datagram in a trace line, read straight from its bytes
// (it may have failed its checks): "get-config-reply txid=0badcafe
// module=02-4F-52-00-00-01 size=315". The module is the target of a request
// and the sender of a reply; a datagram too short for a header shows its
// size alone.
std::string describeDatagram(std::span<const std::uint8_t> datagram);

// Text of a system error code (errno, or a Winsock error on Windows).
std::string systemErrorText(int code);

} // namespace orbisk
