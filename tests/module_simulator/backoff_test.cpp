// A TCP client port's reconnect back-off, driven by a clock of the test's
// own: 0.5 s, doubling to at most 8 s, from 0.5 s again after a connection.
#include "backoff.h"

#include <gtest/gtest.h>
#include <vector>

namespace orbisk::sim {
namespace {

using namespace std::chrono_literals;
using Clock = Backoff::Clock;

const Clock::time_point kStart = Clock::time_point{} + 100s;

TEST(Backoff, DoublesFromHalfASecondToEightSeconds) {
    Backoff b;
    Clock::time_point now = kStart;
    std::vector<std::chrono::milliseconds> waits;
    for (int i = 0; i < 7; ++i) {
        b.schedule(now);
        const auto due = b.due();
        ASSERT_TRUE(due);
        waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(*due - now));
        now = *due;
        ASSERT_TRUE(b.take(now));
    }
    const std::vector<std::chrono::milliseconds> expected{500ms,  1000ms, 2000ms, 4000ms,
                                                          8000ms, 8000ms, 8000ms};
    EXPECT_EQ(waits, expected);
}

TEST(Backoff, DueOnlyOnceTheWaitHasPassedAndTakenOnce) {
    Backoff b;
    EXPECT_FALSE(b.take(kStart + 1h)); // nothing scheduled
    b.schedule(kStart);
    EXPECT_FALSE(b.take(kStart + 499ms));
    EXPECT_EQ(b.due(), kStart + 500ms);
    EXPECT_TRUE(b.take(kStart + 500ms));
    EXPECT_FALSE(b.take(kStart + 10s)); // taken: not due again
    EXPECT_EQ(b.due(), std::nullopt);
}

TEST(Backoff, RestartAndCancel) {
    Backoff b;
    b.schedule(kStart);
    b.schedule(kStart);
    b.schedule(kStart);
    EXPECT_EQ(b.wait(), 4000ms); // what a failure now would log as the next wait

    // Cancelling keeps the wait: only a connection (or a pulled cable) restarts it.
    b.cancel();
    EXPECT_EQ(b.due(), std::nullopt);
    EXPECT_EQ(b.wait(), 4000ms);

    b.restart();
    EXPECT_EQ(b.wait(), 500ms);
    b.schedule(kStart);
    EXPECT_EQ(b.due(), kStart + 500ms);
    EXPECT_EQ(b.wait(), 1000ms);
}

} // namespace
} // namespace orbisk::sim
