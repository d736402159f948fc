// When the network side tries again: the back-off between connection
// attempts and the bounds of one attempt and of a silent peer. Plain
// numbers, so that the README, the manual page and the code say the same.
#pragma once

#include <algorithm>
#include <chrono>

namespace quillon::vcom {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// First wait 0.5 s, doubling to at most 8 s; back to 0.5 s once a
// connection has been made.
inline constexpr milliseconds kFirstRetry{500};
inline constexpr milliseconds kLastRetry{8000};
// A connect that has not finished by then is given up (an unplugged cable
// answers nothing).
inline constexpr milliseconds kConnectTimeout{5000};
// TCP keep-alive: the first probe after 5 s of silence, then every 2 s; 3
// unanswered probes end the connection: a peer that stopped answering is
// noticed within 5 + 3 x 2 = 11 s. Data left unacknowledged for 11 s ends it
// too (TCP_USER_TIMEOUT), since keep-alive probes wait while data is
// outstanding.
inline constexpr int kKeepIdleSeconds = 5;
inline constexpr int kKeepIntervalSeconds = 2;
inline constexpr int kKeepCount = 3;
inline constexpr milliseconds kUserTimeout{11000};
// A UDP server module sends to the last sender it heard: an empty datagram
// now and then tells it again after it forgot (a restart, a cable pull).
inline constexpr milliseconds kUdpHello{5000};
// After this many failed connects in a row the module's block is read again
// (a port moved with quillon-cli or the window), at most once a kLookAgainEvery.
inline constexpr int kLookAgainAfter = 3;
inline constexpr milliseconds kLookAgainEvery{30000};
// How often the device's settings are compared with the last ones seen.
inline constexpr milliseconds kSettingsCheck{100};

class Backoff {
  public:
    // The wait before the next attempt; each call doubles the next one.
    milliseconds next() {
        const milliseconds wait = wait_;
        wait_ = std::min(wait_ * 2, kLastRetry);
        return wait;
    }
    void reset() { wait_ = kFirstRetry; }

  private:
    milliseconds wait_ = kFirstRetry;
};

} // namespace quillon::vcom
