// OrbiskCfgDll's exported routines against the simulator process over real
// UDP sockets. The process runs in a network namespace of its own with only
// loopback (see main below), so every broadcast stays inside it.
#include "OrbiskCfgDll.h"
#include "fixture.h"
#include "net_support.h"
#include "orbisk/protocol.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <unistd.h>

namespace orbisk::test {
namespace {

using namespace orbisk::protocol;

// Orbisk_SEARCH takes no capacity argument, so the caller's table must have exactly this size.
// expectEntries reads an entry as IP at 0 to 3, hardware address at 4 to 9, name at 10 to 30 and
// version at 31.
constexpr std::size_t kTableBytes = ORBISK_TABLE_ENTRIES * ORBISK_ENTRY_SIZE;
constexpr std::size_t kGuard = 512;
// Not zero, so that clearing too much memory shows up in the guard just as stray entry data does.
constexpr unsigned char kGuardByte = 0xA5;

const auto kLoopback = adapter("127.0.0.1");

// The defaults have to match what the simulator makes from --count alone. Hardware addresses count
// up from 02-4F-52-00-00-01, so index 1 is the module that the logs call 02-4F-52-00-00-02.
std::vector<sim::ModuleProfile> generated(std::size_t n, Ipv4 base = {10, 77, 0, 0},
                                          unsigned prefix = 16) {
    return sim::generateModules(n, base, prefix);
}

// The search table as the caller hands it over, followed by a guard region
// that must come back untouched.
struct Table {
    // The entry area starts as zeros; expectEntries relies on this when it demands zeros after the
    // last filled entry.
    std::vector<unsigned char> bytes = std::vector<unsigned char>(kTableBytes + kGuard, 0);
    Table() { std::fill(bytes.begin() + kTableBytes, bytes.end(), kGuardByte); }
    unsigned char* data() { return bytes.data(); }
    const unsigned char* entry(std::size_t i) const { return bytes.data() + i * ORBISK_ENTRY_SIZE; }
    bool guardIntact() const {
        return std::all_of(bytes.begin() + kTableBytes, bytes.end(),
                           [](unsigned char b) { return b == kGuardByte; });
    }
};

// Checks entries 0..count-1 against the modules and that the rest is zero.
void expectEntries(const Table& t, short count, const std::vector<sim::ModuleProfile>& mods) {
    // Entries are told apart and looked up by hardware address alone, in whatever order they came.
    // Modules that share an address therefore cannot be checked with this helper.
    std::set<HardwareAddress> seen;
    for (short i = 0; i < count; ++i) {
        const unsigned char* e = t.entry(static_cast<std::size_t>(i));
        HardwareAddress mac;
        std::memcpy(mac.data(), e + 4, 6);
        EXPECT_TRUE(seen.insert(mac).second) << "entry " << i << " repeats " << formatMac(mac);
        const auto m = std::find_if(mods.begin(), mods.end(),
                                    [&](const sim::ModuleProfile& s) { return s.mac == mac; });
        // ASSERT leaves only this helper, not the calling test. It has to come before the
        // comparisons below, which dereference m.
        ASSERT_NE(m, mods.end()) << "entry " << i << " names an unknown module";
        EXPECT_EQ(0, std::memcmp(e, m->ip.data(), 4));
        EXPECT_EQ(0, std::memcmp(e + 10, m->name.data(), 21));
        EXPECT_EQ(e[31], m->version);
    }
    // A count of 0 checks the whole table. A failed search may give a negative count; unclamped,
    // -1 would turn into a huge index and the loop would check nothing.
    for (std::size_t i = static_cast<std::size_t>(std::max<short>(count, 0)) * ORBISK_ENTRY_SIZE;
         i < kTableBytes; ++i) {
        // ASSERT rather than EXPECT: one wrong byte ends the check instead of reporting thousands.
        ASSERT_EQ(t.bytes[i], 0) << "byte " << i << " beyond the filled entries";
    }
    EXPECT_TRUE(t.guardIntact()) << "written past the table";
}

// Without `ok` a failed read fails the test; with it the caller judges the result. A failed read
// leaves the buffer alone, so the block returned then is the zeros it started with.
ConfigBlock readBlock(const HardwareAddress& mac, bool* ok = nullptr) {
    ConfigBlock b{};
    const short r = Orbisk_GETCFG(kLoopback.data(), mac.data(), b.data());
    if (ok != nullptr) {
        *ok = r != 0;
    } else {
        EXPECT_NE(r, 0) << "reading " << formatMac(mac);
    }
    return b;
}

// Byte i is (31 * i + 7 * seed + 3) mod 256: seed 1 gives 10, 41, 72 and so on, seed 2 starts at
// 17. Neighbouring bytes differ, so a shifted or cut block does not compare equal, and each test
// can have its own seed.
ConfigBlock pattern(unsigned seed) {
    ConfigBlock b{};
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = static_cast<std::uint8_t>((i * 31 + seed * 7 + 3) & 0xFF);
    }
    return b;
}

const HardwareAddress kAdapterMac{0x00, 0x0C, 0x29, 0x3A, 0x5B, 0x7C};

// Asks a second run of the simulator program what is stored in `dir`, so it works both beside a
// running simulator and after one was killed. The first output line is the block in hex, ready to
// compare with toHex.
std::string dumpState(const std::string& dir, const HardwareAddress& mac) {
    std::string out;
    EXPECT_EQ(runProgram({ORBISK_SIMULATOR, "--dump-state", dir, formatMac(mac)}, &out), 0);
    return out.substr(0, out.find('\n'));
}

// The dot of this regex grammar does not match a line break, so a pattern such as "set-config .*:
// applied" stays within one log line and counts at most once per line.
std::size_t countMatches(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// --- search ---

class SearchSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SearchSizes, FindsEveryModuleUpToTheTableAndWritesNothingBeyond) {
    const std::size_t n = GetParam();
    SimulatorProcess sim({"--count", std::to_string(n)});
    Table t;
    const short count = Orbisk_SEARCH(kLoopback.data(), t.data());
    // The table limits the result: 1 and 10 modules give 1 and 10, but 1000 give 100.
    EXPECT_EQ(count, static_cast<short>(std::min<std::size_t>(n, 100))) << sim.log();
    // The full list of n modules is passed even when only 100 fit, because which of them get a
    // place is left open.
    expectEntries(t, count, generated(n));
}

INSTANTIATE_TEST_SUITE_P(Modules, SearchSizes, ::testing::Values(1, 10, 1000));

TEST(Search, ModulesInsideTheSubnetAnswerByUnicast) {
    // 127.0.0.10 and up, mask /8: the requester 127.0.0.1 is inside.
    SimulatorProcess sim({"--count", "5", "--subnet", "127.0.0.0/8"});
    Table t;
    const short count = Orbisk_SEARCH(kLoopback.data(), t.data());
    EXPECT_EQ(count, 5);
    // Base and prefix must repeat the --subnet switch above, since expectEntries compares the IP
    // addresses too.
    expectEntries(t, count, generated(5, {127, 0, 0, 0}, 8));
}

TEST(Search, SimulatorListeningOnTheLoopbackAddressOnly) {
    SimulatorProcess sim({"--count", "4", "--bind", "127.0.0.1"});
    EXPECT_NE(sim.readyLine().find("127.0.0.1:47730 modules=4"), std::string::npos)
        << sim.readyLine();
    Table t;
    EXPECT_EQ(Orbisk_SEARCH(kLoopback.data(), t.data()), 4);
    bool ok = false;
    readBlock(generated(4)[2].mac, &ok);
    EXPECT_TRUE(ok);
}

TEST(Search, FixtureModulesWithTheirNames) {
    SimulatorProcess sim({"--fixture", ORBISK_EXAMPLE_FIXTURE});
    // The expected modules come from the same file the simulator reads, so the test follows
    // changes to the fixture as long as its modules fit the table.
    const auto mods = sim::loadFixture(ORBISK_EXAMPLE_FIXTURE);
    Table t;
    const short count = Orbisk_SEARCH(kLoopback.data(), t.data());
    EXPECT_EQ(count, static_cast<short>(mods.size()));
    expectEntries(t, count, mods);
}

TEST(Search, SlowAnswersAreWaitedFor) {
    // Every answer 250 ms late, as over a slow radio link: the search goes
    // on listening while it has heard nothing.
    SimulatorProcess sim({"--count", "5", "--delay", "250", "--quiet"});
    Table t;
    const short count = Orbisk_SEARCH(kLoopback.data(), t.data());
    EXPECT_EQ(count, 5);
    expectEntries(t, count, generated(5));
}

// The opposite case to duplicated replies: with --duplicate each of the two modules answers twice,
// and the four replies must become two entries. Hardware address and IP together decide what is a
// repeat. expectEntries would reject the shared address, so the entries are checked by hand.
TEST(Search, ModulesWithOneHardwareAddressAreBothListed) {
    TempDir dir;
    const std::string fixture = dir.path() + "/clones.conf";
    const std::string text = "[module]\nmac = 02-4F-52-00-00-07\nip = 10.77.0.10\nname = A\n"
                             "[module]\nmac = 02-4F-52-00-00-07\nip = 10.77.0.11\nname = A\n"
                             "clone = yes\n";
    writeFile(fixture, text);
    SimulatorProcess sim({"--fixture", fixture, "--duplicate"});
    Table t;
    ASSERT_EQ(Orbisk_SEARCH(kLoopback.data(), t.data()), 2) << sim.log();
    std::set<std::uint8_t> lastOctets;
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(0, std::memcmp(t.entry(i) + 4, "\x02\x4F\x52\x00\x00\x07", 6));
        // Byte 3 of an entry is the last octet of its IP. A set is used because either module may
        // be listed first.
        lastOctets.insert(t.entry(i)[3]);
    }
    EXPECT_EQ(lastOctets, (std::set<std::uint8_t>{10, 11}));
    // Both answer what is addressed to that hardware address.
    readBlock(HardwareAddress{0x02, 0x4F, 0x52, 0x00, 0x00, 0x07});
    // A read returns as soon as one answer is in. Waiting for the process to end makes sure that
    // what it logged afterwards is in the log as well.
    sim.stop();
    EXPECT_NE(sim.log().find("and its clone: sent block"), std::string::npos) << sim.log();
}

TEST(Search, FreshModulesAllAnswerAtTheFactoryAddress) {
    SimulatorProcess sim({"--count", "20", "--factory", "--quiet"});
    Table t;
    ASSERT_EQ(Orbisk_SEARCH(kLoopback.data(), t.data()), 20) << sim.log();
    std::set<HardwareAddress> macs;
    ConfigBlock first{};
    for (std::size_t i = 0; i < 20; ++i) {
        // The bytes are 192.168.1.200. With one IP for all twenty, only the hardware address tells
        // the modules apart, and the reads below depend on that.
        EXPECT_EQ(0, std::memcmp(t.entry(i), "\xC0\xA8\x01\xC8", 4)) << "entry " << i;
        HardwareAddress mac;
        std::memcpy(mac.data(), t.entry(i) + 4, 6);
        EXPECT_EQ(mac[3], 0xF0);
        macs.insert(mac);
        const ConfigBlock b = readBlock(mac);
        if (i == 0) {
            first = b;
        }
        EXPECT_EQ(b, first) << "one factory block for all";
    }
    // Twenty different addresses in twenty entries: nothing was listed twice and nobody was left
    // out.
    EXPECT_EQ(macs.size(), 20U);
}

TEST(Search, ModulesArriveOneAfterAnother) {
    // None at the start, one more every 2 s: searches see them come.
    SimulatorProcess sim({"--count", "3", "--arrive-every", "2"});
    Table early;
    // This search has to be over before the first module is plugged in, 2 s after the start.
    EXPECT_EQ(Orbisk_SEARCH(kLoopback.data(), early.data()), 0);
    std::size_t seen = 0;
    // The pauses alone add up to 40 * 0.2 = 8 s, enough for the third module at about 6 s; the
    // loop ends as soon as all three are seen.
    for (int i = 0; i < 40 && seen < 3; ++i) {
        Table t;
        const short n = Orbisk_SEARCH(kLoopback.data(), t.data());
        ASSERT_GE(static_cast<std::size_t>(n), seen) << "a module went away";
        seen = static_cast<std::size_t>(n);
        ::usleep(200000);
    }
    EXPECT_EQ(seen, 3U);
    sim.stop();
    EXPECT_NE(sim.log().find("02-4F-52-00-00-03: plugged in (3 of 3)"), std::string::npos)
        << sim.log();
}

TEST(Search, SecondSimulatorOnAPortInUseSaysSoAndFails) {
    SimulatorProcess first({"--count", "1"});
    std::string out;
    // The shell prints the simulator's exit status after its message, so one string comparison
    // checks both, while rc is only the status of echo. Should the second simulator start after
    // all, timeout ends it and the exit line reads 124 instead of 1.
    const int rc = runProgram(
        {"/bin/sh", "-c",
         "timeout 20 " + std::string(ORBISK_SIMULATOR) + " --count 1 2>&1; echo \"exit $?\""},
        &out);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "orbisk_simulator: UDP port 47730 on 0.0.0.0 is already in use (another "
                   "simulator?)\nexit 1\n");
}

// --- the search into a table of the caller's size ---

TEST(SearchEx, FindsAThousandModulesAndCountsThemInASmallTable) {
    SimulatorProcess sim({"--count", "1000", "--quiet"});
    const auto mods = generated(1000);
    // Filled with the guard byte throughout, not just at the end: entries left unwritten would
    // share one address of 0xA5 bytes and make the set below too small.
    std::vector<unsigned char> big(1000 * ORBISK_ENTRY_SIZE + kGuard, kGuardByte);
    int answered = -1;
    // A wait of 0 is a valid argument and does not mean no waiting: all 1000 modules are still
    // found.
    EXPECT_EQ(Orbisk_SEARCH_EX(kLoopback.data(), big.data(), 1000, 0, &answered), 1000);
    EXPECT_EQ(answered, 1000);
    std::set<HardwareAddress> macs;
    for (std::size_t i = 0; i < 1000; ++i) {
        HardwareAddress mac;
        std::memcpy(mac.data(), big.data() + i * ORBISK_ENTRY_SIZE + 4, 6);
        macs.insert(mac);
    }
    EXPECT_EQ(macs.size(), 1000U);
    EXPECT_TRUE(std::all_of(big.end() - kGuard, big.end(), [](unsigned char b) {
        return b == kGuardByte;
    })) << "written past the table";

    // 100 entries: filled, and all 1000 counted.
    Table t;
    answered = -1;
    // The return value is the number of entries filled, `answered` the number of modules heard, so
    // a caller can tell that its table was too small.
    EXPECT_EQ(Orbisk_SEARCH_EX(kLoopback.data(), t.data(), 100, 0, &answered), 100);
    EXPECT_EQ(answered, 1000);
    expectEntries(t, 100, mods);
}

TEST(SearchEx, ItsTimeBoundFindsSlowerModules) {
    // 1.5 s late: past the four routines' search, inside a 3 s bound.
    SimulatorProcess sim({"--count", "4", "--delay", "1500", "--quiet"});
    Table t;
    // Together with the 250 ms test this brackets the time Orbisk_SEARCH listens when it hears
    // nothing: longer than 250 ms, shorter than 1.5 s.
    EXPECT_EQ(Orbisk_SEARCH(kLoopback.data(), t.data()), 0);
    Table t2;
    int answered = -1;
    EXPECT_EQ(Orbisk_SEARCH_EX(kLoopback.data(), t2.data(), 100, 3000, &answered), 4);
    EXPECT_EQ(answered, 4);
    expectEntries(t2, 4, generated(4));
}

TEST(SearchEx, BadArgumentsSendNothingAndGiveMinusOne) {
    SimulatorProcess sim({"--count", "2"});
    Table t;
    const std::array<unsigned char, 16> none{};
    const auto foreign = adapter("192.0.2.77");
    int answered = -1;
    struct Row {
        const unsigned char* adapter;
        unsigned char* table;
        int capacity;
        int waitMs;
    };
    // Each row has a single wrong value among valid ones: an all-zero adapter, an address this
    // computer does not have, no table despite a capacity of 5, a negative capacity, a negative
    // wait, a wait that is too long, and a null adapter.
    for (const Row& r :
         {Row{none.data(), t.data(), 100, 0}, Row{foreign.data(), t.data(), 100, 0},
          Row{kLoopback.data(), nullptr, 5, 0}, Row{kLoopback.data(), t.data(), -1, 0},
          Row{kLoopback.data(), t.data(), 100, -1}, Row{kLoopback.data(), t.data(), 100, 60001},
          Row{nullptr, t.data(), 100, 0}}) {
        // Set back for every row, so that the 0 expected below must have been written by this very
        // call.
        answered = -1;
        EXPECT_EQ(Orbisk_SEARCH_EX(r.adapter, r.table, r.capacity, r.waitMs, &answered), -1);
        EXPECT_EQ(answered, 0);
    }
    expectEntries(t, 0, generated(2));
    // Counting only: no table at all.
    EXPECT_EQ(Orbisk_SEARCH_EX(kLoopback.data(), nullptr, 0, 0, &answered), 0);
    EXPECT_EQ(answered, 2);
    // The counter is optional: null is accepted here and the table is filled as usual.
    EXPECT_EQ(Orbisk_SEARCH_EX(kLoopback.data(), t.data(), 100, 500, nullptr), 2);
    sim.stop();
    // Only the two good searches reached the modules (each round arrives
    // twice: limited and directed broadcast).
    EXPECT_EQ(countMatches(sim.log(), "search txid=[0-9a-f]+ round=0 "), 4U) << sim.log();
}

// --- read, write, reset ---

TEST(Config, ReadWriteReadBackAndReset) {
    // Declared before the simulator, so that it is destroyed after it and the folder is not
    // removed under a running process.
    TempDir state;
    const auto mods = generated(3);
    SimulatorProcess sim({"--count", "3", "--state", state.path()});
    const HardwareAddress mac = mods[1].mac;

    EXPECT_EQ(readBlock(mac), mods[1].factory);
    // Nothing stored before the first write; no folder, no block either.
    EXPECT_EQ(runProgram({ORBISK_SIMULATOR, "--dump-state", state.path(), formatMac(mac)}), 1);
    EXPECT_EQ(
        runProgram({ORBISK_SIMULATOR, "--dump-state", state.path() + "/none", formatMac(mac)}), 1);
    EXPECT_FALSE(std::filesystem::exists(state.path() + "/none"));

    const ConfigBlock written = pattern(1);
    EXPECT_NE(Orbisk_SETCFG(kLoopback.data(), kAdapterMac.data(), mac.data(), written.data()), 0);
    EXPECT_EQ(readBlock(mac), written);
    // The simulator is still running here: the block must be in the folder once the write is
    // acknowledged, not only after a clean stop.
    EXPECT_EQ(dumpState(state.path(), mac), toHex(written));
    EXPECT_EQ(readBlock(mods[0].mac), mods[0].factory) << "another module changed";

    EXPECT_NE(Orbisk_RESET(kLoopback.data(), mac.data()), 0);
    EXPECT_EQ(readBlock(mac), mods[1].factory);
    // A reset stores the factory block rather than deleting the stored one; otherwise the dump
    // would exit with 1, as it did before the first write.
    EXPECT_EQ(dumpState(state.path(), mac), toHex(mods[1].factory));

    // The log names each request.
    sim.stop();
    const std::string log = sim.log();
    EXPECT_GE(countMatches(log, "set-config 02-4F-52-00-00-02 .*: applied"), 1U);
    EXPECT_GE(countMatches(log, "reset 02-4F-52-00-00-02 .*: applied"), 1U);
}

TEST(Config, ReadOfAnUnknownModuleFailsAndLeavesTheBufferAlone) {
    SimulatorProcess sim({"--count", "2", "--quiet"});
    ConfigBlock b{};
    // A recognisable filling: the failed read must neither clear the buffer nor put part of a
    // block into it.
    b.fill(0x5C);
    const HardwareAddress unknown{0x02, 0x4F, 0x52, 0x00, 0x77, 0x77};
    EXPECT_EQ(Orbisk_GETCFG(kLoopback.data(), unknown.data(), b.data()), 0);
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0x5C; }));
    EXPECT_EQ(Orbisk_RESET(kLoopback.data(), unknown.data()), 0);
}

TEST(Config, KillAfterAcknowledgedWriteLosesNothing) {
    TempDir state;
    const auto mods = generated(2);
    const HardwareAddress mac = mods[0].mac;
    const ConfigBlock written = pattern(2);
    {
        SimulatorProcess sim({"--count", "2", "--state", state.path()});
        ASSERT_NE(Orbisk_SETCFG(kLoopback.data(), kAdapterMac.data(), mac.data(), written.data()),
                  0);
        // SIGKILL leaves the process no chance to save anything, so the block survives only if it
        // was stored before the acknowledgement went out.
        sim.killHard();
    }
    EXPECT_EQ(dumpState(state.path(), mac), toHex(written));
    // The inner scope has ended the first simulator; the port must be free again before this one
    // starts.
    SimulatorProcess again({"--count", "2", "--state", state.path()});
    EXPECT_EQ(readBlock(mac), written);
    EXPECT_EQ(readBlock(mods[1].mac), mods[1].factory);
}

TEST(Config, StopsCleanlyOnSigterm) {
    SimulatorProcess sim({"--count", "1"});
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_NE(sim.log().find("stopped"), std::string::npos);
}

// --- fault switches ---

TEST(Faults, RequestLossIsRecovered) {
    // The library must repeat lost requests. With 30 % lost and no retries, ten reads in a row
    // would succeed with a chance of only 0.7^10, about 3 %.
    SimulatorProcess sim({"--count", "10", "--loss", "30", "--seed", "5"});
    Table t;
    EXPECT_EQ(Orbisk_SEARCH(kLoopback.data(), t.data()), 10);
    for (const auto& m : generated(10)) {
        EXPECT_EQ(readBlock(m.mac), m.factory);
    }
}

TEST(Faults, TotalLossFailsEverything) {
    SimulatorProcess sim({"--count", "3", "--loss", "100"});
    Table t;
    // Either 0 or a negative count is accepted as failure here.
    EXPECT_LT(Orbisk_SEARCH(kLoopback.data(), t.data()), 1);
    expectEntries(t, 0, generated(3));
    // Starts as true, so the test passes only if readBlock really reports the failure.
    bool ok = true;
    readBlock(generated(3)[0].mac, &ok);
    EXPECT_FALSE(ok);
}

TEST(Faults, ShortReplyDelayIsWaitedFor) {
    SimulatorProcess sim({"--count", "5", "--delay", "80"});
    Table t;
    EXPECT_EQ(Orbisk_SEARCH(kLoopback.data(), t.data()), 5);
    EXPECT_EQ(readBlock(generated(5)[4].mac), generated(5)[4].factory);
}

TEST(Faults, ReplyLaterThanEveryRetryFails) {
    // A retry does not help, since its answer is 4 s late as well. The read must have given up
    // before the answer to its first request arrives.
    SimulatorProcess sim({"--count", "1", "--delay", "4000"});
    bool ok = true;
    readBlock(generated(1)[0].mac, &ok);
    EXPECT_FALSE(ok);
}

TEST(Faults, DuplicatedRepliesGiveOneEntryPerModule) {
    SimulatorProcess sim({"--count", "10", "--duplicate"});
    Table t;
    const short count = Orbisk_SEARCH(kLoopback.data(), t.data());
    EXPECT_EQ(count, 10);
    // Here the repeated reply has the same hardware address and the same IP, and expectEntries
    // fails on any address listed twice.
    expectEntries(t, count, generated(10));
    EXPECT_EQ(readBlock(generated(10)[3].mac), generated(10)[3].factory);
}

TEST(Faults, CorruptedRepliesAreRetriedOrFail) {
    {
        SimulatorProcess sim({"--count", "2", "--corrupt", "100"});
        bool ok = true;
        readBlock(generated(2)[0].mac, &ok);
        EXPECT_FALSE(ok);
        Table t;
        EXPECT_LT(Orbisk_SEARCH(kLoopback.data(), t.data()), 1);
    }
    {
        // Half of the replies are damaged. Each of the five reads must still return the exact
        // factory block, so a damaged reply has to be discarded and the request repeated, not
        // handed to the caller.
        SimulatorProcess sim({"--count", "2", "--corrupt", "50", "--seed", "3"});
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(readBlock(generated(2)[1].mac), generated(2)[1].factory);
        }
    }
}

TEST(Faults, StrayRepliesAreIgnored) {
    TempDir state;
    SimulatorProcess sim({"--count", "6", "--stray", "--state", state.path()});
    const auto mods = generated(6);
    Table t;
    const short count = Orbisk_SEARCH(kLoopback.data(), t.data());
    EXPECT_EQ(count, 6);
    // An entry made from a stray reply would show here as an unknown module or a repeated one. The
    // calls below put read, write and reset through the same test.
    expectEntries(t, count, mods);
    EXPECT_EQ(readBlock(mods[2].mac), mods[2].factory);
    const ConfigBlock written = pattern(3);
    EXPECT_NE(
        Orbisk_SETCFG(kLoopback.data(), kAdapterMac.data(), mods[2].mac.data(), written.data()), 0);
    EXPECT_EQ(readBlock(mods[2].mac), written);
    EXPECT_NE(Orbisk_RESET(kLoopback.data(), mods[2].mac.data()), 0);
}

TEST(Faults, RefusedOperationsFailAndOthersStillWork) {
    const auto mods = generated(2);
    const ConfigBlock block = pattern(4);
    {
        // The two halves refuse opposite pairs of operations, so each of the four is seen both
        // refused and working beside refused ones, except reset, which is only refused.
        SimulatorProcess sim({"--count", "2", "--refuse", "get,reset"});
        bool ok = true;
        readBlock(mods[0].mac, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(Orbisk_RESET(kLoopback.data(), mods[0].mac.data()), 0);
        EXPECT_NE(
            Orbisk_SETCFG(kLoopback.data(), kAdapterMac.data(), mods[0].mac.data(), block.data()),
            0);
        Table t;
        EXPECT_EQ(Orbisk_SEARCH(kLoopback.data(), t.data()), 2);
    }
    {
        // Started without --state, so the block written in the first half is not carried over and
        // the factory block is the right expectation below.
        SimulatorProcess sim({"--count", "2", "--refuse", "search,set"});
        Table t;
        EXPECT_LT(Orbisk_SEARCH(kLoopback.data(), t.data()), 1);
        EXPECT_EQ(
            Orbisk_SETCFG(kLoopback.data(), kAdapterMac.data(), mods[0].mac.data(), block.data()),
            0);
        EXPECT_EQ(readBlock(mods[0].mac), mods[0].factory) << "a refused write changed nothing";
    }
}

TEST(Faults, WriteRetriedAfterLostAcknowledgementsIsAppliedOnce) {
    TempDir state;
    const auto mods = generated(1);
    // The first request is applied and its reply dropped; the second is answered from the cache
    // and dropped too; the third gets through. That makes one "applied" and at least two
    // "replayed".
    SimulatorProcess sim({"--count", "1", "--drop-first-replies", "2", "--state", state.path()});
    const ConfigBlock written = pattern(5);
    EXPECT_NE(
        Orbisk_SETCFG(kLoopback.data(), kAdapterMac.data(), mods[0].mac.data(), written.data()), 0);
    EXPECT_EQ(readBlock(mods[0].mac), written);
    sim.stop();
    const std::string log = sim.log();
    // Applied once is the point. How often the answer was replayed depends on
    // the scheduler: when the simulator is held up, retries queue behind the
    // first attempt and each of them is answered from the replay cache.
    EXPECT_EQ(countMatches(log, "set-config .*: applied"), 1U) << log;
    EXPECT_GE(countMatches(log, "set-config .*: replayed"), 2U) << log;
}

TEST(Faults, LostAcknowledgementsReportFailure) {
    SimulatorProcess sim({"--count", "1", "--reply-loss", "100"});
    const auto mods = generated(1);
    // A return of 0 does not prove that the module is unchanged: the block was applied and only
    // the acknowledgements were lost, as the log check below shows. The temporary pattern lives
    // until the whole statement ends, so its pointer stays valid during the call.
    EXPECT_EQ(
        Orbisk_SETCFG(kLoopback.data(), kAdapterMac.data(), mods[0].mac.data(), pattern(6).data()),
        0);
    sim.stop();
    EXPECT_EQ(countMatches(sim.log(), "set-config .*: applied"), 1U);
}

// --- bad arguments ---

TEST(BadArguments, AdapterNotOnThisComputerSendsNothingAndFails) {
    SimulatorProcess sim({"--count", "2"});
    const auto mods = generated(2);
    const ConfigBlock block = pattern(7);
    std::array<unsigned char, 16> zeros{};
    for (const auto& a :
         {zeros, adapter("10.1.2.3"), adapter("192.168.77.1"), adapter("127.0.0.1 junk"),
          adapter("not an address"), adapter("127.0.0.256")}) {
        Table t;
        // Orbisk_SEARCH reports a bad adapter as 0, the same as no modules found, where
        // Orbisk_SEARCH_EX gives -1.
        EXPECT_EQ(Orbisk_SEARCH(a.data(), t.data()), 0);
        EXPECT_TRUE(std::all_of(t.bytes.begin(), t.bytes.begin() + kTableBytes,
                                [](unsigned char b) { return b == 0; }));
        ConfigBlock b{};
        EXPECT_EQ(Orbisk_GETCFG(a.data(), mods[0].mac.data(), b.data()), 0);
        EXPECT_EQ(Orbisk_SETCFG(a.data(), kAdapterMac.data(), mods[0].mac.data(), block.data()), 0);
        EXPECT_EQ(Orbisk_RESET(a.data(), mods[0].mac.data()), 0);
    }
    // A last, valid read: it must be the first request the simulator saw.
    EXPECT_EQ(readBlock(mods[1].mac), mods[1].factory);
    sim.stop();
    const std::string log = sim.log();
    EXPECT_EQ(countMatches(log, "search "), 0U) << log;
    EXPECT_EQ(countMatches(log, "set-config "), 0U) << log;
    EXPECT_EQ(countMatches(log, "reset "), 0U) << log;
    EXPECT_EQ(countMatches(log, "get-config 02-4F-52-00-00-01"), 0U) << log;
    EXPECT_GE(countMatches(log, "get-config 02-4F-52-00-00-02"), 1U) << log;
}

TEST(BadArguments, NullPointersFail) {
    SimulatorProcess sim({"--count", "1"});
    const HardwareAddress mac = generated(1)[0].mac;
    ConfigBlock b{};
    // One pointer is null in each call and the others are valid, so every parameter is checked
    // separately. The temporary table exists until the end of the statement.
    EXPECT_EQ(Orbisk_SEARCH(nullptr, Table().data()), 0);
    EXPECT_EQ(Orbisk_SEARCH(kLoopback.data(), nullptr), 0);
    EXPECT_EQ(Orbisk_GETCFG(nullptr, mac.data(), b.data()), 0);
    EXPECT_EQ(Orbisk_GETCFG(kLoopback.data(), nullptr, b.data()), 0);
    EXPECT_EQ(Orbisk_GETCFG(kLoopback.data(), mac.data(), nullptr), 0);
    EXPECT_EQ(Orbisk_SETCFG(nullptr, kAdapterMac.data(), mac.data(), b.data()), 0);
    EXPECT_EQ(Orbisk_SETCFG(kLoopback.data(), nullptr, mac.data(), b.data()), 0);
    EXPECT_EQ(Orbisk_SETCFG(kLoopback.data(), kAdapterMac.data(), nullptr, b.data()), 0);
    EXPECT_EQ(Orbisk_SETCFG(kLoopback.data(), kAdapterMac.data(), mac.data(), nullptr), 0);
    EXPECT_EQ(Orbisk_RESET(nullptr, mac.data()), 0);
    EXPECT_EQ(Orbisk_RESET(kLoopback.data(), nullptr), 0);
}

} // namespace
} // namespace orbisk::test
