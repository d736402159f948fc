#pragma once

// The busy display that runs while the launched programs do their work: a
// text whose trailing dots count one to five and round again, one step every
// tick, ending at the first tick that finds 26 whole seconds gone.

#include <cstdint>
#include <optional>
#include <string>

namespace brimwick {

inline constexpr std::int64_t kBusySeconds = 26;
inline constexpr int kBusyTickMilliseconds = 150;
inline constexpr std::uint8_t kMaxDots = 5;

class BusyDisplay {
  public:
    // Begins a busy period at `now`; the next tick shows one dot.
    void start(double now);

    // One tick at `now`: the text to show, or nothing once the busy period
    // is over (26 or more whole seconds since the start, in either
    // direction, so that a clock set back cannot hold the window forever).
    std::optional<std::string> tick(double now);

    double startTime() const { return startTime_; }
    std::uint8_t dotCount() const { return dotCount_; }

  private:
    double startTime_ = 0.0;
    std::uint8_t dotCount_ = 1;
};

} // namespace brimwick
