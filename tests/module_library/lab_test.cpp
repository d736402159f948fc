// The library across the two-namespace lab (scripts/lab): this process runs
// on the pc side, the simulator on the modules side, on another subnet.
#include "OrbiskCfgDll.h"
#include "fixture.h"
#include "found_modules.h"
#include "net_support.h"
#include "orbisk/protocol.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <unistd.h>

namespace orbisk::test {
namespace {

using namespace orbisk::protocol;

std::string gLab; // this process's lab

const std::array<unsigned char, 16> kPcAdapter = [] {
    std::array<unsigned char, 16> a;
    a.fill(' ');
    const std::string ip = "192.168.77.1";
    std::memcpy(a.data(), ip.data(), ip.size());
    return a;
}();
const HardwareAddress kPcMac{0x02, 0x00, 0x00, 0x77, 0x00, 0x01};

// Modules on 10.99.0.0/24: neither the pc's subnet nor the modules side's.
constexpr std::size_t kModules = 20;
std::vector<sim::ModuleProfile> modules() {
    return sim::generateModules(kModules, {10, 99, 0, 0}, 24);
}

std::vector<std::string> onModulesSide() {
    return {ORBISK_LAB_SCRIPT, "modules", gLab, "--"};
}

std::set<HardwareAddress> search() {
    return foundModules(kPcAdapter);
}

class Lab : public ::testing::Test {
  protected:
    void TearDown() override { runProgram({ORBISK_LAB_SCRIPT, "loss", gLab, "0"}); }
};

TEST_F(Lab, ModulesOnAnotherSubnetAreFoundReadAndWritten) {
    TempDir state;
    SimulatorProcess sim(
        {"--count", std::to_string(kModules), "--subnet", "10.99.0.0/24", "--state", state.path()},
        onModulesSide());
    const auto mods = modules();
    const auto found = search();
    EXPECT_EQ(found.size(), kModules);
    for (const auto& m : mods) {
        EXPECT_TRUE(found.count(m.mac)) << formatMac(m.mac);
    }
    const HardwareAddress mac = mods[7].mac;
    ConfigBlock b{};
    ASSERT_NE(Orbisk_GETCFG(kPcAdapter.data(), mac.data(), b.data()), 0);
    EXPECT_EQ(b, mods[7].factory);
    ConfigBlock written = b;
    for (std::size_t i = 0; i < written.size(); i += 3) {
        written[i] = static_cast<std::uint8_t>(written[i] ^ 0x5A);
    }
    ASSERT_NE(Orbisk_SETCFG(kPcAdapter.data(), kPcMac.data(), mac.data(), written.data()), 0);
    ASSERT_NE(Orbisk_GETCFG(kPcAdapter.data(), mac.data(), b.data()), 0);
    EXPECT_EQ(b, written);
    std::string dumped;
    EXPECT_EQ(runProgram({ORBISK_SIMULATOR, "--dump-state", state.path(), formatMac(mac)}, &dumped),
              0);
    EXPECT_EQ(dumped, toHex(written) + "\n");
    sim.stop();
    // Replies had to be broadcast: the modules are outside the pc's subnet.
    EXPECT_NE(sim.log().find("from 192.168.77.1:"), std::string::npos);
}

TEST_F(Lab, IngressLossStillFindsEveryModule) {
    SimulatorProcess sim(
        {"--count", std::to_string(kModules), "--subnet", "10.99.0.0/24", "--quiet"},
        onModulesSide());
    ASSERT_EQ(runProgram({ORBISK_LAB_SCRIPT, "loss", gLab, "20"}), 0);
    const auto mods = modules();
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(search().size(), kModules) << "search " << round;
    }
    for (const auto& m : mods) {
        ConfigBlock b{};
        EXPECT_NE(Orbisk_GETCFG(kPcAdapter.data(), m.mac.data(), b.data()), 0);
        EXPECT_EQ(b, m.factory);
    }
}

TEST_F(Lab, AdapterAddressOfTheOtherSideIsNotOurs) {
    SimulatorProcess sim({"--count", "2", "--subnet", "10.99.0.0/24"}, onModulesSide());
    std::array<unsigned char, 16> other;
    other.fill(' ');
    std::memcpy(other.data(), "10.77.0.1", 9);
    std::vector<unsigned char> table(ORBISK_TABLE_ENTRIES * ORBISK_ENTRY_SIZE, 0);
    EXPECT_EQ(Orbisk_SEARCH(other.data(), table.data()), 0);
    sim.stop();
    EXPECT_EQ(sim.log().find("search "), std::string::npos) << sim.log();
}

TEST_F(Lab, ClonesAreBothFoundDespiteLoss) {
    // Two modules with one hardware address beside three others, 20 % of
    // what the modules side receives dropped: every search lists six.
    TempDir dir;
    const std::string fixture = dir.path() + "/clones.conf";
    std::string text;
    for (int i = 0; i < 5; ++i) {
        text += "[module]\nmac = 02-4F-52-00-00-0" + std::to_string(i + 1) + "\nip = 10.99.0." +
                std::to_string(10 + i) + "\n";
    }
    text += "[module]\nmac = 02-4F-52-00-00-03\nip = 10.99.0.99\nclone = yes\n";
    writeFile(fixture, text);
    SimulatorProcess sim({"--fixture", fixture, "--quiet"}, onModulesSide());
    ASSERT_EQ(runProgram({ORBISK_LAB_SCRIPT, "loss", gLab, "20"}), 0);
    for (int round = 0; round < 10; ++round) {
        std::vector<unsigned char> table(ORBISK_TABLE_ENTRIES * ORBISK_ENTRY_SIZE, 0);
        EXPECT_EQ(Orbisk_SEARCH(kPcAdapter.data(), table.data()), 6) << "search " << round;
    }
}

TEST_F(Lab, ModuleGivenThePcsAddressSilencesNobody) {
    // The modules' addresses go onto the modules side (--interface). One
    // module is given the pc's own address: the others must still answer,
    // and so must it (by broadcast), also after the simulator restarts with
    // that block in its state.
    TempDir dir;
    const std::vector<std::string> args = {"--count",      "3",
                                           "--subnet",     "10.99.0.0/24",
                                           "--state",      dir.path() + "/state",
                                           "--serial-dir", dir.path() + "/serial",
                                           "--interface",  "lab0"};
    const auto mods = sim::generateModules(3, {10, 99, 0, 0}, 24);
    const std::set<HardwareAddress> all{mods[0].mac, mods[1].mac, mods[2].mac};
    {
        SimulatorProcess sim(args, onModulesSide());
        ASSERT_EQ(search(), all);
        ConfigBlock b = mods[1].factory;
        b[62] = 192, b[63] = 168, b[64] = 77, b[65] = 1; // the device address
        ASSERT_NE(Orbisk_SETCFG(kPcAdapter.data(), kPcMac.data(), mods[1].mac.data(), b.data()), 0);
        EXPECT_EQ(search(), all);
        ConfigBlock back{};
        EXPECT_NE(Orbisk_GETCFG(kPcAdapter.data(), mods[1].mac.data(), back.data()), 0);
        EXPECT_EQ(back, b);
        sim.stop();
        EXPECT_NE(sim.log().find("02-4F-52-00-00-02: the address 192.168.77.1 is a requester's"),
                  std::string::npos)
            << sim.log();
    }
    SimulatorProcess again(args, onModulesSide());
    EXPECT_EQ(search(), all) << again.log();
    ConfigBlock back{};
    EXPECT_NE(Orbisk_GETCFG(kPcAdapter.data(), mods[0].mac.data(), back.data()), 0);
}

} // namespace
} // namespace orbisk::test

int main(int argc, char** argv) {
    if (orbisk::test::onlyListingTests(argc, argv)) {
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    // A lab of this process's own, so that tests running side by side do not
    // meet; this process then lives on its pc side.
    using namespace orbisk::test;
    gLab = "olt" + std::to_string(::getpid());
    ::testing::InitGoogleTest(&argc, argv);
    return runInOwnLab(gLab, [] { return RUN_ALL_TESTS(); });
}
