// The library's conversations against the simulator's core over a scripted
// network with a virtual clock: what is retried, what is accepted, what ends
// a search, and that writes are applied once.
#include "client.h"
#include "fake_network.h"
#include "fixture.h"
#include "simulator.h"
#include "vectors.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace orbisk::test {
namespace {

using namespace std::chrono_literals;
using sim::Faults;
using sim::ModuleProfile;
using sim::Simulator;

std::vector<ModuleProfile> modules(std::size_t n) {
    return sim::generateModules(n, {10, 77, 0, 0}, 16);
}

struct Rig {
    explicit Rig(std::size_t n, Faults f = {}) : Rig(modules(n), f) {}
    explicit Rig(std::vector<ModuleProfile> p, Faults f = {})
        : profiles(std::move(p)), sim(profiles, f, nullptr, log), net(sim) {}
    std::uint32_t txid() { return ++nextTx; }
    Client client(Timing t = {}) {
        return Client(net, kAdapterMac, std::move(t), [this] { return txid(); });
    }
    std::vector<ModuleProfile> profiles;
    std::ostringstream log;
    Simulator sim;
    FakeNetwork net;
    std::uint32_t nextTx = 0x1000;
};

std::set<HardwareAddress> macsOf(const std::vector<SearchReply>& found) {
    std::set<HardwareAddress> s;
    for (const auto& f : found) {
        s.insert(f.mac);
    }
    return s;
}

TEST(ClientSearch, FindsEveryModuleOnceWithItsDetails) {
    for (std::size_t n : {1U, 10U, 99U}) {
        Rig rig(n);
        const auto found = rig.client().search(100);
        ASSERT_EQ(found.size(), n);
        EXPECT_EQ(macsOf(found).size(), n);
        for (const auto& f : found) {
            const auto it = std::find_if(rig.profiles.begin(), rig.profiles.end(),
                                         [&](const ModuleProfile& s) { return s.mac == f.mac; });
            ASSERT_NE(it, rig.profiles.end());
            EXPECT_EQ(f.ip, it->ip);
            EXPECT_EQ(f.name, it->name);
            EXPECT_EQ(f.version, it->version);
            EXPECT_EQ(f.mask, it->mask);
        }
        // Ends after a quiet period, well before the bound on the whole search.
        EXPECT_LT(rig.net.elapsed(), Timing{}.searchLimit);
    }
}

TEST(ClientSearch, StopsAtTheTableSize) {
    Rig rig(1000);
    const auto found = rig.client().search(100);
    EXPECT_EQ(found.size(), 100U);
    EXPECT_EQ(macsOf(found).size(), 100U);
}

TEST(ClientSearch, LaterRoundsNameTheModulesFoundAndRecoverLostOnes) {
    Rig rig(10);
    // The first round reaches nobody; the module answers of the second round
    // are lost for every other module.
    rig.net.dropRequest = [](std::size_t n, const auto&) { return n == 0; };
    rig.net.dropReply = [](std::size_t n, const auto&) { return n % 2 == 0 && n < 10; };
    const auto found = rig.client().search(100);
    EXPECT_EQ(macsOf(found).size(), 10U);
    // A later request listed the modules already found.
    bool listed = false;
    for (const auto& d : rig.net.sent) {
        const auto req = decodeRequest(d);
        ASSERT_TRUE(req.ok());
        listed = listed || !std::get<SearchRequest>(req->message).known.empty();
    }
    EXPECT_TRUE(listed);
}

TEST(ClientSearch, DuplicatedAndStrayRepliesAddNoEntries) {
    Faults f;
    f.duplicate = true;
    f.stray = true;
    Rig rig(5, f);
    const auto found = rig.client().search(100);
    EXPECT_EQ(found.size(), 5U);
    for (const auto& e : found) {
        EXPECT_NE(e.mac[1], 0xEE) << "a stray reply was taken for a module";
    }
}

TEST(ClientSearch, EndsAtItsBoundEvenIfNewModulesKeepAppearing) {
    Rig rig(0);
    // Something answers every round with a module never seen before.
    Timing t;
    std::uint8_t next = 0;
    rig.net.dropRequest = [&](std::size_t, const std::vector<std::uint8_t>& d) {
        const auto req = decodeRequest(d);
        SearchReply r{{10, 0, 0, 1}, {0x02, 0, 0, 0, 0, ++next}, {}, 1, {255, 0, 0, 0}};
        rig.net.injected.emplace(rig.net.now() + 5ms,
                                 encode(Header{req->header.txid, kAdapterMac, r.mac}, Reply{r}));
        return true;
    };
    const auto found = rig.client(t).search(100);
    EXPECT_GE(rig.net.elapsed(), t.searchLimit);
    EXPECT_LT(rig.net.elapsed(), t.searchLimit + t.searchInterval);
    EXPECT_GT(found.size(), 10U);
    EXPECT_LE(found.size(), 100U);
}

TEST(ClientSearch, NothingHeardKeepsListeningAndResendingForOneSecond) {
    Rig rig(0);
    const auto found = rig.client().search(100);
    EXPECT_TRUE(found.empty());
    // A round every 30 ms for a whole second: rounds 0 to 33.
    EXPECT_GE(rig.net.elapsed(), 1000ms);
    EXPECT_LT(rig.net.elapsed(), 1060ms);
    EXPECT_EQ(rig.net.sent.size(), 34U);
}

TEST(ClientSearch, SlowModulesAreFoundWithinTheSilence) {
    // Every answer 250 ms late (a slow radio link): found by the usual
    // search, which then ends a quiet period after the last one.
    Faults slow;
    slow.delayMs = 250;
    Rig rig(5, slow);
    EXPECT_EQ(macsOf(rig.client().search(100)).size(), 5U);
    EXPECT_LT(rig.net.elapsed(), 700ms);

    // 1.5 s late: beyond the usual search, found with a longer bound.
    Faults slower;
    slower.delayMs = 1500;
    Rig late(5, slower);
    EXPECT_TRUE(late.client().search(100).empty());
    Timing t;
    t.searchLimit = 3000ms;
    t.searchSilence = 3000ms;
    Rig late2(5, slower);
    EXPECT_EQ(macsOf(late2.client(t).search(100)).size(), 5U);
    EXPECT_LT(late2.net.elapsed(), 2000ms);
}

TEST(ClientSearch, ModulesWithOneHardwareAddressAreTwoEntries) {
    // A cloned unit: the same hardware address at another IPv4 address, and
    // one that differs only in its name. Every answer comes twice.
    const auto clones = sim::parseFixture(R"([module]
mac = 02-4F-52-00-00-01
ip = 10.77.0.10
name = first
[module]
mac = 02-4F-52-00-00-01
ip = 10.77.0.11
name = first
clone = yes
[module]
mac = 02-4F-52-00-00-01
ip = 10.77.0.10
name = third
clone = yes
)");
    Faults f;
    f.duplicate = true;
    Rig rig(clones, f);
    const auto found = rig.client().search(100);
    ASSERT_EQ(found.size(), 3U);
    std::set<std::pair<Ipv4, std::uint8_t>> seen;
    for (const auto& e : found) {
        EXPECT_EQ(e.mac, (HardwareAddress{0x02, 0x4F, 0x52, 0x00, 0x00, 0x01}));
        seen.insert({e.ip, e.name[0]});
    }
    const std::set<std::pair<Ipv4, std::uint8_t>> want{
        {{10, 77, 0, 10}, 'f'}, {{10, 77, 0, 11}, 'f'}, {{10, 77, 0, 10}, 't'}};
    EXPECT_EQ(seen, want);
    // Later rounds name the shared address once; every fourth round names
    // none (rounds 3, 7, ...).
    for (std::size_t i = 1; i < rig.net.sent.size(); ++i) {
        const auto req = decodeRequest(rig.net.sent[i]);
        ASSERT_TRUE(req.ok());
        const auto& search = std::get<SearchRequest>(req->message);
        EXPECT_EQ(search.known.size(), search.attempt % 4 == 3 ? 0U : 1U) << "round " << i;
    }
}

TEST(ClientSearch, CloneWhoseFirstAnswerWasLostIsFoundInAnOpenRound) {
    // Round 0's answer of the clone (the second module) is lost; later
    // rounds name the shared hardware address, which silences the clone too,
    // except in the rounds that name no module.
    auto profiles = modules(2);
    profiles[1].mac = profiles[0].mac;
    Rig rig(profiles);
    rig.net.dropReply = [](std::size_t n, const auto&) { return n == 1; };
    const auto found = rig.client().search(100);
    ASSERT_EQ(found.size(), 2U);
    EXPECT_NE(found[0].ip, found[1].ip);
}

TEST(ClientSearch, RefusingModulesStaySilent) {
    Faults f;
    f.refuseSearch = true;
    Rig rig(3, f);
    EXPECT_TRUE(rig.client().search(100).empty());
}

TEST(ClientRequest, ReadsTheModulesBlock) {
    Rig rig(3);
    ConfigBlock b{};
    EXPECT_EQ(rig.client().getConfig(rig.profiles[1].mac, b), Outcome::Ok);
    EXPECT_EQ(b, rig.profiles[1].factory);
    EXPECT_EQ(rig.net.sent.size(), 1U);
}

TEST(ClientRequest, UnknownModuleGivesNoAnswerAfterEveryAttempt) {
    Rig rig(1);
    Timing t;
    ConfigBlock b{};
    b.fill(0x33);
    EXPECT_EQ(rig.client(t).getConfig({2, 0, 0, 0, 0, 9}, b), Outcome::NoAnswer);
    EXPECT_EQ(rig.net.sent.size(), t.attemptTimeouts.size());
    std::chrono::milliseconds total{0};
    for (auto d : t.attemptTimeouts) {
        total += d;
    }
    EXPECT_EQ(rig.net.elapsed(), total);
    EXPECT_EQ(b[0], 0x33) << "the caller's block is untouched on failure";
    // Every attempt carries the same transaction and counts up.
    for (std::size_t i = 0; i < rig.net.sent.size(); ++i) {
        const auto req = decodeRequest(rig.net.sent[i]);
        ASSERT_TRUE(req.ok());
        EXPECT_EQ(req->header.txid, decodeRequest(rig.net.sent[0])->header.txid);
        EXPECT_EQ(std::get<GetConfigRequest>(req->message).attempt, i);
    }
}

TEST(ClientRequest, RetriesAfterLostRequestsAndReplies) {
    Rig rig(1);
    rig.net.dropRequest = [](std::size_t n, const auto&) { return n == 0; };
    rig.net.dropReply = [](std::size_t n, const auto&) { return n == 0; };
    ConfigBlock b{};
    EXPECT_EQ(rig.client().getConfig(rig.profiles[0].mac, b), Outcome::Ok);
    EXPECT_EQ(b, rig.profiles[0].factory);
    EXPECT_EQ(rig.net.sent.size(), 3U);
}

TEST(ClientRequest, WriteRetriedAfterLostAcknowledgementsIsAppliedOnce) {
    Rig rig(1);
    rig.net.dropReply = [](std::size_t n, const auto&) { return n < 2; };
    const ConfigBlock block = patternBlock(5, 3);
    EXPECT_EQ(rig.client().setConfig(rig.profiles[0].mac, kAdapterMac, block), Outcome::Ok);
    EXPECT_EQ(*rig.sim.currentBlock(rig.profiles[0].mac), block);
    EXPECT_EQ(rig.sim.counters().applied, 1U);
    EXPECT_EQ(rig.sim.counters().replayed, 2U);
}

TEST(ClientRequest, ResetRetriedAfterLostAcknowledgementIsAppliedOnce) {
    Rig rig(1);
    ConfigBlock written = patternBlock(9, 1);
    ASSERT_EQ(rig.client().setConfig(rig.profiles[0].mac, kAdapterMac, written), Outcome::Ok);
    rig.net.dropReply = [](std::size_t n, const auto&) { return n == 1; };
    EXPECT_EQ(rig.client().reset(rig.profiles[0].mac), Outcome::Ok);
    EXPECT_EQ(*rig.sim.currentBlock(rig.profiles[0].mac), rig.profiles[0].factory);
    EXPECT_EQ(rig.sim.counters().applied, 2U); // the write and one reset
    EXPECT_EQ(rig.sim.counters().replayed, 1U);
}

TEST(ClientRequest, RefusalEndsTheCallAtOnce) {
    Faults f;
    f.refuseGet = f.refuseSet = f.refuseReset = true;
    Rig rig(1, f);
    ConfigBlock b{};
    b.fill(0x44);
    EXPECT_EQ(rig.client().getConfig(rig.profiles[0].mac, b), Outcome::Refused);
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(rig.client().setConfig(rig.profiles[0].mac, kAdapterMac, {}), Outcome::Refused);
    EXPECT_EQ(rig.client().reset(rig.profiles[0].mac), Outcome::Refused);
    EXPECT_EQ(rig.net.sent.size(), 3U);
    EXPECT_EQ(rig.sim.counters().applied, 0U);
}

TEST(ClientRequest, StrayRepliesAreIgnored) {
    Faults f;
    f.stray = true;
    Rig rig(2, f);
    ConfigBlock b{};
    EXPECT_EQ(rig.client().getConfig(rig.profiles[0].mac, b), Outcome::Ok);
    EXPECT_EQ(b, rig.profiles[0].factory); // not the strays' 0xEE block
    // The strays of a write and a reset are refusals; they must not count.
    EXPECT_EQ(rig.client().setConfig(rig.profiles[0].mac, kAdapterMac, patternBlock(2, 2)),
              Outcome::Ok);
    EXPECT_EQ(rig.client().reset(rig.profiles[0].mac), Outcome::Ok);
}

TEST(ClientRequest, CorruptedRepliesAreRetried) {
    Rig rig(1);
    // Corrupt the first two replies on their way back.
    std::size_t seen = 0;
    FakeNetwork& net = rig.net;
    net.dropReply = [&](std::size_t, const std::vector<std::uint8_t>& d) {
        if (seen++ < 2) {
            auto bad = d;
            bad[bad.size() / 2] ^= 0x10;
            net.injected.emplace(net.now() + 1ms, bad);
            return true;
        }
        return false;
    };
    ConfigBlock b{};
    EXPECT_EQ(rig.client().getConfig(rig.profiles[0].mac, b), Outcome::Ok);
    EXPECT_EQ(b, rig.profiles[0].factory);
    EXPECT_EQ(rig.net.sent.size(), 3U);
}

TEST(ClientRequest, LateAnswerToAnEarlierAttemptCounts) {
    Faults f;
    f.delayMs = 120; // later than the first two waits together
    Rig rig(1, f);
    ConfigBlock b{};
    EXPECT_EQ(rig.client().getConfig(rig.profiles[0].mac, b), Outcome::Ok);
    EXPECT_EQ(b, rig.profiles[0].factory);
    EXPECT_LE(rig.net.sent.size(), 3U);
}

TEST(ClientRequest, OversizedDatagramsAreDroppedWhole) {
    Rig rig(1);
    rig.net.injected.emplace(rig.net.now(), std::vector<std::uint8_t>(70000, 0x4F));
    ConfigBlock b{};
    EXPECT_EQ(rig.client().getConfig(rig.profiles[0].mac, b), Outcome::Ok);
    EXPECT_EQ(b, rig.profiles[0].factory);
}

} // namespace
} // namespace orbisk::test
