// The reconnect back-off of a TCP client port: refused or dropped, it tries
// again after 0.5 s, the wait doubling to at most 8 s, and starts from 0.5 s
// again once connected. The time comes in from the caller, so that a test
// drives the sequence with a clock of its own.
#pragma once

#include <chrono>
#include <optional>

namespace orbisk::sim {

class Backoff {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFirst{500};
    static constexpr std::chrono::milliseconds kMost{8000};

    // The wait the next schedule() sets.
    std::chrono::milliseconds wait() const { return wait_; }
    // When the next try is due, if one is scheduled.
    std::optional<Clock::time_point> due() const { return due_; }

    // Schedules a try `wait()` after `now`; the wait after it doubles.
    void schedule(Clock::time_point now) {
        due_ = now + wait_;
        wait_ = std::min(wait_ * 2, kMost);
    }
    // Connected (or the cable pulled): the next failure waits kFirst again.
    void restart() { wait_ = kFirst; }
    // No try scheduled any more; the wait stays.
    void cancel() { due_.reset(); }
    // True once the scheduled try is due at `now`, which then is taken.
    bool take(Clock::time_point now) {
        if (!due_ || *due_ > now) {
            return false;
        }
        due_.reset();
        return true;
    }

  private:
    std::chrono::milliseconds wait_ = kFirst;
    std::optional<Clock::time_point> due_;
};

} // namespace orbisk::sim
