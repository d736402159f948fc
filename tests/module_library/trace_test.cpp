// The trace of the conversations: one line per datagram sent, used or
// dropped, each drop with its reason; over the scripted network with a
// virtual clock, so every line is known in advance. The first call of a Rig
// has transaction id 00001001 (the Rig counts from 0x1000).
#include "client.h"
#include "fake_network.h"
#include "fixture.h"
#include "simulator.h"
#include "trace.h"
#include "vectors.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace orbisk::test {
namespace {

using namespace std::chrono_literals;

// The lines of one call, without the "orbisk #N +T.Tms " in front.
struct Lines {
    // Kept in the order written; tests look at the size, the front, the back and single positions,
    // so lines must not be sorted or merged.
    std::vector<std::string> all;
    Trace trace() {
        // The callback captures this object's address, so a Lines has to stay alive and in place
        // while its Trace is in use.
        return Trace(
            [this](std::string_view line) {
                const std::string text(line);
                // Cuts after the first "ms ", where the time stamp ends: "orbisk #7 +0.0ms send
                // reset" becomes "send reset". The search must run from the front, because a body
                // may hold the same mark, as in "spread=30ms known=0". Text without the mark is
                // kept whole.
                const auto body = text.find("ms ");
                all.push_back(body == std::string::npos ? text : text.substr(body + 3));
            },
            7);
    }
    // Compares whole lines, so a wrong size or reason makes the lookup fail just as a missing line
    // does.
    bool has(const std::string& line) const {
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    std::string dump() const {
        std::string out;
        for (const auto& l : all) {
            out += l + "\n";
        }
        return out;
    }
};

// One conversation's world: simulated modules, the scripted network before them and the captured
// trace. A test builds a new one, so transaction ids and lines start afresh.
struct Rig {
    explicit Rig(std::size_t n, sim::Faults f = {})
        : profiles(sim::generateModules(n, {10, 77, 0, 0}, 16)), sim(profiles, f, nullptr, log),
          net(sim) {}
    // A client whose trace lines end up in `lines`.
    Client client() {
        // The id callback captures this Rig, so the client must not outlive it. Clients of one Rig
        // share the counter and the captured lines.
        return Client(
            net, kAdapterMac, Timing{}, [this] { return ++nextTx; }, trace);
    }
    // Declaration order matters here: members are built from top to bottom, and sim is given
    // profiles and log while net is given sim.
    std::vector<sim::ModuleProfile> profiles;
    std::ostringstream log;
    sim::Simulator sim;
    FakeNetwork net;
    // Incremented before use, so the first id handed out is 0x1001, the value kTx and the expected
    // lines rely on.
    std::uint32_t nextTx = 0x1000;
    Lines lines;
    // Must follow lines, whose address its callback holds; for the same reason a Rig must not be
    // copied or moved.
    Trace trace = lines.trace();
};

const HardwareAddress kFirst{0x02, 0x4F, 0x52, 0x00, 0x00, 0x01};
// An address that no module of a one-module Rig has: as a sender it is the wrong module, as a
// target it never answers.
const HardwareAddress kOther{0x02, 0x4F, 0x52, 0x00, 0x00, 0x09};
constexpr std::uint32_t kTx = 0x1001;

// The target is the requester and from is the module that answers. The datagram has 24 header
// bytes, 1 status byte, a 286-byte block and a 4-byte CRC, which gives the size=315 in the
// expected lines.
std::vector<std::uint8_t> getReply(std::uint32_t tx, const HardwareAddress& target,
                                   const HardwareAddress& from) {
    return encode(Header{tx, target, from}, Reply{GetConfigReply{kStatusOk, patternBlock(1, 0)}});
}

// Datagrams that arrive before the module's answer to a read of module
// 02-4F-52-00-00-01, and the line each must leave. The read still succeeds.
struct DropCase {
    const char* name;
    std::vector<std::uint8_t> datagram;
    const char* line;
};

std::vector<DropCase> dropCases() {
    auto corrupted = getReply(kTx, kAdapterMac, kFirst);
    // Byte 100 lies in the block, behind the 24-byte header and the status, so one flipped bit
    // leaves the header readable and only the CRC wrong.
    corrupted[100] ^= 0x01;
    auto badMagic = getReply(kTx, kAdapterMac, kFirst);
    // This edit and the next two leave the CRC stale, yet the expected reason is the header field:
    // those checks have to come before the CRC check.
    badMagic[0] = 'X';
    auto badVersion = getReply(kTx, kAdapterMac, kFirst);
    badVersion[4] = 2;
    auto badLength = getReply(kTx, kAdapterMac, kFirst);
    // The true payload length is 315 - 24 - 4 = 287, or 0x011F. Neither of its bytes is 0x20, so
    // the field no longer fits the datagram.
    badLength[22] = 0x20;
    // A reply opcode we do not know, with a CRC that checks out.
    auto unknownOpcode = encode(Header{kTx, kAdapterMac, kFirst}, Reply{ResetReply{kStatusOk}});
    unknownOpcode[5] = 0x85;
    // The CRC covers everything before its own last four bytes and has to be computed after the
    // opcode was changed, or the drop could be blamed on a mismatch.
    const std::uint32_t crc = crc32(std::span(unknownOpcode).first(unknownOpcode.size() - 4));
    // Stores the CRC with its lowest byte first.
    for (int i = 0; i < 4; ++i) {
        unknownOpcode[unknownOpcode.size() - 4 + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(crc >> (8 * i));
    }
    return {
        {"another transaction", getReply(0x2002, kAdapterMac, kFirst),
         "drop get-config-reply txid=00002002 module=02-4F-52-00-00-01 size=315: another "
         "transaction id"},
        {"another module", getReply(kTx, kAdapterMac, kOther),
         "drop get-config-reply txid=00001001 module=02-4F-52-00-00-09 size=315: from another "
         "module than the one asked"},
        {"another requester", getReply(kTx, {0x00, 0x0C, 0x29, 0, 0, 1}, kFirst),
         "drop get-config-reply txid=00001001 module=02-4F-52-00-00-01 size=315: addressed to "
         "another requester"},
        {"answer to another opcode",
         encode(Header{kTx, kAdapterMac, kFirst}, Reply{ResetReply{kStatusOk}}),
         "drop reset-reply txid=00001001 module=02-4F-52-00-00-01 size=29: does not answer this "
         "request's opcode"},
        {"corrupted", corrupted,
         "drop get-config-reply txid=00001001 module=02-4F-52-00-00-01 size=315: CRC mismatch"},
        {"bad magic", badMagic,
         "drop get-config-reply txid=00001001 module=02-4F-52-00-00-01 size=315: bad magic"},
        {"other version", badVersion,
         "drop get-config-reply txid=00001001 module=02-4F-52-00-00-01 size=315: unsupported "
         "protocol version"},
        {"a request, not a reply",
         encode(Header{kTx, kFirst, kAdapterMac}, Request{GetConfigRequest{0}}),
         "drop get-config txid=00001001 module=02-4F-52-00-00-01 size=29: wrong direction"},
        {"length field disagrees", badLength,
         "drop get-config-reply txid=00001001 module=02-4F-52-00-00-01 size=315: payload length "
         "disagrees with datagram size"},
        {"unknown opcode", unknownOpcode,
         "drop opcode=0x85 txid=00001001 module=02-4F-52-00-00-01 size=29: unknown opcode"},
        {"too short", std::vector<std::uint8_t>(10, 0x4F), "drop size=10: too short"},
    };
}

TEST(Trace, EveryDroppedReplyIsNamedWithItsReason) {
    for (const auto& c : dropCases()) {
        SCOPED_TRACE(c.name);
        Rig rig(1);
        // Due at the current virtual time, so the client meets this datagram before the module's
        // real answer.
        rig.net.injected.emplace(rig.net.now(), c.datagram);
        ConfigBlock b{};
        EXPECT_EQ(rig.client().getConfig(kFirst, b), Outcome::Ok);
        // One send, one drop, one accepted reply. A fourth line would mean that the stray datagram
        // caused a resend or was reported twice.
        EXPECT_EQ(rig.lines.all.size(), 3U) << rig.lines.dump();
        EXPECT_TRUE(rig.lines.has(
            "send get-config txid=00001001 module=02-4F-52-00-00-01 size=29 attempt=0"))
            << rig.lines.dump();
        EXPECT_TRUE(rig.lines.has(c.line)) << rig.lines.dump();
        EXPECT_TRUE(rig.lines.has(
            "recv get-config-reply txid=00001001 module=02-4F-52-00-00-01 size=315: accepted"))
            << rig.lines.dump();
    }
}

TEST(Trace, RefusalNamesTheStatus) {
    sim::Faults f;
    f.refuseSet = true;
    Rig rig(1, f);
    auto client = rig.client();
    EXPECT_EQ(client.setConfig(kFirst, kAdapterMac, patternBlock(3, 1)), Outcome::Refused);
    EXPECT_EQ(client.refusalStatus(), kStatusRefused);
    EXPECT_TRUE(rig.lines.has(
        "recv set-config-reply txid=00001001 module=02-4F-52-00-00-01 size=29: refusal, status 1"))
        << rig.lines.dump();
}

TEST(Trace, NoAnswerShowsEveryAttempt) {
    Rig rig(1);
    auto client = rig.client();
    // The Rig's only module has another address, so the call runs through its whole retry
    // schedule; the virtual clock makes that quick.
    EXPECT_EQ(client.reset(kOther), Outcome::NoAnswer);
    EXPECT_EQ(client.sends(), 6);
    ASSERT_EQ(rig.lines.all.size(), 6U) << rig.lines.dump();
    for (int i = 0; i < 6; ++i) {
        // The attempts keep one transaction id and differ only in their number, 0 to 5.
        EXPECT_EQ(rig.lines.all[static_cast<std::size_t>(i)],
                  "send reset txid=00001001 module=02-4F-52-00-00-09 size=29 attempt=" +
                      std::to_string(i));
    }
}

TEST(Trace, SearchLinesNewModulesRepeatsAndItsEnd) {
    sim::Faults f;
    // Delivers replies twice, so a module leaves one "new module" line and at least one "already
    // found" line.
    f.duplicate = true;
    Rig rig(2, f);
    const auto found = rig.client().search(100);
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(rig.lines.all.front(),
              "send search txid=00001001 module=FF-FF-FF-FF-FF-FF size=32 round=0 spread=30ms "
              "known=0");
    // A later round names both modules found (size 24 + 4 + 2 * 6 + 4).
    EXPECT_TRUE(std::any_of(rig.lines.all.begin(), rig.lines.all.end(), [](const std::string& l) {
        // A search for the prefix at position 0 only, that is, a starts-with test. The round
        // number is left open, since only the size, spread and known count matter.
        return l.rfind("send search txid=00001001 module=FF-FF-FF-FF-FF-FF size=44 round=", 0) ==
                   0 &&
               l.find(" spread=15ms known=2") != std::string::npos;
    })) << rig.lines.dump();
    for (const char* mac : {"02-4F-52-00-00-01", "02-4F-52-00-00-02"}) {
        const std::string reply =
            std::string("search-reply txid=00001001 module=") + mac + " size=64: ";
        EXPECT_TRUE(rig.lines.has("recv " + reply + "new module")) << rig.lines.dump();
        EXPECT_TRUE(rig.lines.has("drop " + reply + "module already found")) << rig.lines.dump();
    }
    EXPECT_EQ(rig.lines.all.back().rfind("search ends (quiet): 2 modules after ", 0), 0U)
        << rig.lines.dump();
}

TEST(Trace, OffByDefault) {
    // Nothing set: the exports' trace is off, and a client without a trace
    // of its own writes nowhere.
    ::unsetenv(kTraceVariable);
    EXPECT_FALSE(Trace::fromEnvironment().on());
    ::setenv(kTraceVariable, "", 1);
    EXPECT_FALSE(Trace::fromEnvironment().on());
    ::unsetenv(kTraceVariable);
    EXPECT_FALSE(noTrace().on());
    EXPECT_FALSE(Trace().on());
}

TEST(Trace, LongLinesAreCutNotOverrun) {
    Lines lines;
    const Trace trace = lines.trace();
    // Well beyond the limit: the captured text must end up between 401 and 599 characters, so the
    // exact cut may move a little without breaking the test.
    const std::string longText(2000, 'x');
    trace.line("%s", longText.c_str());
    ASSERT_EQ(lines.all.size(), 1U);
    EXPECT_GT(lines.all[0].size(), 400U);
    EXPECT_LT(lines.all[0].size(), 600U);
}

} // namespace
} // namespace orbisk::test
