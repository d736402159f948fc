// When a bridged port's serial data leaves: the packs cut from what was
// gathered, and when a short pack times out; sizes and times written out by
// hand from the rules the simulator applies (see its README, Packing).
#include "packing.h"
#include "port_settings.h"

#include <gtest/gtest.h>
#include <vector>

namespace orbisk::sim {
namespace {

using namespace std::chrono_literals;

// The packs that leave at once, as the port sends them: cut, consume, again.
std::vector<std::size_t> packsOut(std::size_t held, std::int32_t packLength, bool stream,
                                  bool all) {
    PortSettings s;
    s.packLength = packLength;
    const std::size_t limit = packLimit(s);
    std::vector<std::size_t> out;
    std::size_t n;
    while ((n = nextPack(held, limit, stream, all)) != 0) {
        out.push_back(n);
        held -= n;
    }
    return out;
}

TEST(Packing, CutsByLengthDatagramsApartAStreamInOnePiece) {
    struct Case {
        const char* what;
        std::size_t held;
        std::int32_t packLength;
        bool stream;
        bool all;
        std::vector<std::size_t> packs;
    };
    const Case cases[] = {
        {"udp, short of the length: waits", 9, 10, false, false, {}},
        {"udp, exactly the length", 10, 10, false, false, {10}},
        {"udp, full packs go, the rest waits", 25, 10, false, false, {10, 10}},
        {"udp, timed out: the rest goes too", 25, 10, false, true, {10, 10, 5}},
        {"udp, nothing gathered", 0, 10, false, true, {}},
        {"udp, length 1", 3, 1, false, false, {1, 1, 1}},
        {"udp, length 0: no limit, waits", 5000, 0, false, false, {}},
        {"udp, length 0: at most a datagram", 70000, 0, false, false, {65507}},
        {"udp, length 0, timed out", 70000, 0, false, true, {65507, 4493}},
        {"udp, negative length: no limit", 65507, -1, false, false, {65507}},
        {"udp, length above a datagram counts as one", 70000, 70000, false, true, {65507, 4493}},
        {"tcp, full packs as one piece", 25, 10, true, false, {20}},
        {"tcp, timed out: all as one piece", 25, 10, true, true, {25}},
        {"tcp, short of the length: waits", 9, 10, true, false, {}},
        {"tcp, length 0, above a datagram", 140000, 0, true, false, {131014}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packsOut(c.held, c.packLength, c.stream, c.all), c.packs) << c.what;
    }
}

TEST(Packing, ShortPackLeavesTimeoutTimesTenMillisecondsAfterTheLastByte) {
    const auto last = std::chrono::steady_clock::time_point{} + 1000s;
    EXPECT_EQ(packDue(last, 1), last + 10ms);
    EXPECT_EQ(packDue(last, 25), last + 250ms);
    // The block's 32-bit field: no overflow at its largest value.
    EXPECT_EQ(packDue(last, 2147483647), last + 21474836470ms);
    EXPECT_EQ(packDue(last, 0), std::nullopt);
    EXPECT_EQ(packDue(last, -3), std::nullopt);

    EXPECT_TRUE(packAtOnce(0));
    EXPECT_TRUE(packAtOnce(-1));
    EXPECT_FALSE(packAtOnce(1));
}

} // namespace
} // namespace orbisk::sim
