// OrbiskCfgDll called from several threads at once, as quillon-cli's worker
// pool calls it: two searches on two adapters, and reads and writes of
// different modules, each call with its own socket and transaction. The
// process runs in a network namespace of its own: loopback, and a veth pair
// whose one end is the second adapter.
#include "OrbiskCfgDll.h"
#include "fixture.h"
#include "found_modules.h"
#include "net_support.h"
#include "orbisk/protocol.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

namespace orbisk::test {
namespace {

using namespace orbisk::protocol;

std::array<unsigned char, 16> adapter(const std::string& text) {
    std::array<unsigned char, 16> a;
    a.fill(' ');
    std::memcpy(a.data(), text.data(), text.size());
    return a;
}

const auto kLoopback = adapter("127.0.0.1");
const auto kVeth = adapter("10.88.0.1"); // its peer 10.88.0.2 is where the modules listen
const HardwareAddress kAdapterMac{0x02, 0, 0, 0x88, 0, 1};

constexpr std::size_t kModules = 12;
std::vector<sim::ModuleProfile> modules() {
    return sim::generateModules(kModules, {10, 88, 0, 0}, 24);
}

std::set<HardwareAddress> search(const std::array<unsigned char, 16>& through) {
    return foundModules(through);
}

std::set<HardwareAddress> all(const std::vector<sim::ModuleProfile>& mods) {
    std::set<HardwareAddress> macs;
    for (const auto& m : mods) {
        macs.insert(m.mac);
    }
    return macs;
}

TEST(ConcurrentCalls, TwoSearchesOnTwoAdaptersAtOnce) {
    SimulatorProcess sim(
        {"--count", std::to_string(kModules), "--subnet", "10.88.0.0/24", "--quiet"});
    const auto expected = all(modules());
    for (int round = 0; round < 3; ++round) {
        std::set<HardwareAddress> viaLoopback, viaVeth;
        std::thread a([&] { viaLoopback = search(kLoopback); });
        std::thread b([&] { viaVeth = search(kVeth); });
        a.join();
        b.join();
        EXPECT_EQ(viaLoopback, expected) << "round " << round;
        EXPECT_EQ(viaVeth, expected) << "round " << round;
    }
}

TEST(ConcurrentCalls, ReadsAndWritesOfDifferentModulesAtOnce) {
    TempDir state;
    SimulatorProcess sim({"--count", std::to_string(kModules), "--subnet", "10.88.0.0/24",
                          "--state", state.path(), "--quiet"});
    const auto mods = modules();
    std::vector<int> wrong(mods.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < mods.size(); ++i) {
        threads.emplace_back([&, i] {
            // Alternate the adapters, so that both carry calls at once.
            const auto& through = i % 2 ? kVeth : kLoopback;
            ConfigBlock b{};
            for (int k = 0; k < 5; ++k) {
                if (Orbisk_GETCFG(through.data(), mods[i].mac.data(), b.data()) == 0 ||
                    b != mods[i].factory) {
                    ++wrong[i];
                }
            }
            // A block of this module's own, then read back.
            ConfigBlock mine = mods[i].factory;
            mine[0] = static_cast<std::uint8_t>(0xA0 + i);
            mine[285] = static_cast<std::uint8_t>(i);
            if (Orbisk_SETCFG(through.data(), kAdapterMac.data(), mods[i].mac.data(),
                              mine.data()) == 0) {
                ++wrong[i];
            }
            if (Orbisk_GETCFG(through.data(), mods[i].mac.data(), b.data()) == 0 || b != mine) {
                ++wrong[i];
            }
        });
    }
    // A search on each adapter meanwhile.
    std::set<HardwareAddress> found1, found2;
    threads.emplace_back([&] { found1 = search(kLoopback); });
    threads.emplace_back([&] { found2 = search(kVeth); });
    for (auto& t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < mods.size(); ++i) {
        EXPECT_EQ(wrong[i], 0) << formatMac(mods[i].mac);
    }
    EXPECT_EQ(found1, all(mods));
    EXPECT_EQ(found2, all(mods));
}

} // namespace
} // namespace orbisk::test

int main(int argc, char** argv) {
    using namespace orbisk::test;
    if (!onlyListingTests(argc, argv)) {
        if (!enterPrivateNetwork()) {
            return 1;
        }
        // The second adapter: one end of a veth pair, the modules' side the
        // other end, both inside this namespace.
        const std::vector<std::vector<std::string>> steps{
            {"ip", "link", "add", "cva", "type", "veth", "peer", "name", "cvb"},
            {"ip", "link", "set", "cva", "address", "02:00:00:88:00:01"},
            {"ip", "addr", "add", "10.88.0.1/24", "broadcast", "+", "dev", "cva"},
            {"ip", "addr", "add", "10.88.0.2/24", "broadcast", "+", "dev", "cvb"},
            {"ip", "link", "set", "cva", "up"},
            {"ip", "link", "set", "cvb", "up"},
        };
        for (const auto& step : steps) {
            if (runProgram(step) != 0) {
                std::fprintf(stderr, "cannot set up the second adapter (%s ...)\n",
                             step[2].c_str());
                return 1;
            }
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
