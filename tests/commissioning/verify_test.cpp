// verify: each field of a plan against the module's block, the plan's value
// and the module's side by side; spellings of one value match; the exit
// status counts modules that differ.
#include "commissioning/verify.h"
#include "plan.h"
#include "plant.h"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

using namespace cli::commissioning;

const char* const kPlan = "mac,deviceName,deviceIp,dhcp,port1.networkMode,port1.localPort\n"
                          "00-1C-D5-00-10-01,Line-1,192.168.077.021,0,TCP SERVER,4001\n"
                          "00-1C-D5-00-10-02,Line-2,192.168.77.22,off,tcp-server,4050\n"
                          "00-1C-D5-00-10-03,,,,,\n";

// Blocks and read errors are matched to the plan's rows by position, so the three lists must keep
// the same order.
TEST(Verify, SpellingsOfOneValueMatchAndEachDifferenceIsListed) {
    const auto codec = makeCp936Codec();
    const auto plan = cli::parsePlan(kPlan);
    ASSERT_TRUE(plan.ok()) << cli::messageText(plan.error());
    ModuleConfig second = cleanBlock(1);
    setFields(second, {{"deviceName", "Press"}});
    // The third module has no block, only the reason why it could not be read.
    const auto results = verifyPlan(plan.value(), {cleanBlock(0), second, std::nullopt},
                                    {"", "", "no answer"}, *codec);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].matches());
    // The address, dhcp and mode of row two agree with the block, which leaves the name and the
    // port.
    ASSERT_EQ(results[1].differences.size(), 2u);
    EXPECT_EQ(results[1].differences[0].field, "deviceName");
    EXPECT_EQ(results[1].differences[0].planned, "Line-2");
    EXPECT_EQ(results[1].differences[0].actual, "Press");
    EXPECT_EQ(results[1].differences[1].field, "port1.localPort");
    EXPECT_EQ(results[1].differences[1].planned, "4050");
    EXPECT_EQ(results[1].differences[1].actual, "4001");
    // An unread module does not match even though its row asks for nothing, so the status counts
    // it: 10-02 and 10-03 make 2.
    EXPECT_FALSE(results[2].matches());
    EXPECT_EQ(results[2].readError, "no answer");
    EXPECT_EQ(verifyExitStatus(results), 2);

    EXPECT_EQ(verifyText(results), "00-1C-D5-00-10-02 (line 3): 2 fields differ\n"
                                   "    deviceName: plan Line-2, module Press\n"
                                   "    port1.localPort: plan 4050, module 4001\n"
                                   "00-1C-D5-00-10-03 (line 4): not verified: no answer\n"
                                   "3 modules verified: 1 matches, 2 differ (nothing written)\n");
    const auto json = verifyJson(results);
    EXPECT_EQ(json[0]["matches"], true);
    EXPECT_EQ(json[1]["differences"][1]["field"], "port1.localPort");
    // Both values are the plan's and the module's text, so ports are strings here, not numbers.
    EXPECT_EQ(json[1]["differences"][1]["plan"], "4050");
    EXPECT_EQ(json[1]["differences"][1]["module"], "4001");
    EXPECT_EQ(json[2]["error"], "no answer");
}

// The same plan is checked twice, before and after one field of the second block changes. The list
// of read errors may be empty when the blocks are all there.
TEST(Verify, AllMatchingIsStatusZeroAndOneSetIsOne) {
    const auto codec = makeCp936Codec();
    const auto plan = cli::parsePlan("mac,port1.localPort,port2.destIp\n"
                                     "00-1C-D5-00-10-01,4001,192.168.77.5\n"
                                     "00-1C-D5-00-10-02,4001,192.168.77.5\n");
    ASSERT_TRUE(plan.ok());
    std::vector<std::optional<ModuleConfig>> blocks{cleanBlock(0), cleanBlock(1)};
    EXPECT_EQ(verifyExitStatus(verifyPlan(plan.value(), blocks, {}, *codec)), 0);
    EXPECT_EQ(verifyText(verifyPlan(plan.value(), blocks, {}, *codec)),
              "2 modules verified: 2 match, 0 differ (nothing written)\n");
    setFields(*blocks[1], {{"port2.destIp", "192.168.77.6"}});
    const auto after = verifyPlan(plan.value(), blocks, {}, *codec);
    EXPECT_EQ(verifyExitStatus(after), 1);
    // Port 1 still holds 4001 as planned, so only the changed address is listed.
    ASSERT_EQ(after[1].differences.size(), 1u);
    EXPECT_EQ(after[1].differences[0].field, "port2.destIp");
    EXPECT_EQ(after[1].differences[0].actual, "192.168.77.6");
}

// 70000 does not fit a 16-bit port, whose greatest value is 65535. parsePlan still accepts the
// cell, so the refusal first shows in verifyPlan, which must list the planned text as written.
TEST(Verify, AValueTheCodingRefusesIsADifferenceNotAMatch) {
    const auto codec = makeCp936Codec();
    const auto plan = cli::parsePlan("mac,port1.localPort\n00-1C-D5-00-10-01,70000\n");
    ASSERT_TRUE(plan.ok());
    const auto results = verifyPlan(plan.value(), {cleanBlock(0)}, {}, *codec);
    ASSERT_EQ(results[0].differences.size(), 1u);
    EXPECT_EQ(results[0].differences[0].planned, "70000");
}

} // namespace
} // namespace quillon::test
