// assign's plan: stable addresses by hardware address, free addresses only,
// a second run that changes nothing, pins, names, refusals; and the --log
// rows that apply takes back.
#include "commissioning/assign_plan.h"
#include "plan.h"
#include "plant.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace quillon::test {
namespace {

using namespace cli::commissioning;

// Checks the path from chosen modules to written addresses: a range is parsed, chooseModules
// splits the devices found into chosen, taken and reserved, planAssignment gives each chosen
// module an address and a name, and the log rows are read back as a plan. The tests build requests
// from shared helpers, in which macOf(n) yields addresses that rise with n, so expected results
// can be written by index. Refusals are checked by a fragment of their message, so the wording
// around it may change freely.
constexpr Ipv4 kFactory{192, 168, 1, 254};

// An address in the test subnet 192.168.77.x. The cast keeps only the low byte, so last has to be
// 0 to 255.
Ipv4 lab(int last) {
    return {192, 168, 77, static_cast<std::uint8_t>(last)};
}

// n fresh modules at the factory address, handed over in a shuffled order.
std::vector<ChosenModule> fresh(int count) {
    // Counts down in steps of two, then up through the numbers left out: fresh(5) gives 4, 2, 0,
    // 1, 3 and fresh(4) gives 3, 1, 0, 2. A plan in hardware address order therefore can't come
    // from merely keeping the input order.
    std::vector<ChosenModule> out;
    for (int n = count - 1; n >= 0; n -= 2) {
        out.push_back({macOf(n), kFactory});
    }
    // The first loop took the numbers with the parity of count - 1, so the second starts at 0 for
    // an even count and at 1 for an odd one. Each number appears exactly once.
    for (int n = count % 2 == 0 ? 0 : 1; n < count; n += 2) {
        out.push_back({macOf(n), kFactory});
    }
    return out;
}

// The end may be a whole address or only its last number, and "077" reads as decimal 77. The
// refused rows cover a missing end, a reversed range, a number above 255, and loopback, zero and
// multicast addresses.
TEST(ParseAddressRange, FormsAndRefusals) {
    struct Row {
        const char* text;
        bool ok;
        Ipv4 first, last;
        const char* says;
    };
    const Row rows[] = {
        {"192.168.77.100-192.168.77.150", true, lab(100), lab(150), ""},
        {"192.168.77.100-150", true, lab(100), lab(150), ""},
        {"192.168.077.100-192.168.077.100", true, lab(100), lab(100), ""},
        {"192.168.77.100", false, {}, {}, "is not a range: write --range FIRST-LAST"},
        {"192.168.77.150-100", false, {}, {}, "ends before it starts"},
        {"192.168.77.100-300", false, {}, {}, "is not an IPv4 address"},
        {"x-192.168.77.1", false, {}, {}, "the range's first address: \"x\""},
        {"127.0.0.1-127.0.0.9", false, {}, {}, "127.0.0.1 is a loopback address"},
        {"0.0.0.0-0.0.0.9", false, {}, {}, "0.0.0.0 means no address"},
        {"224.0.0.1-224.0.0.9", false, {}, {}, "multicast"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto range = parseAddressRange(row.text);
        // ASSERT rather than EXPECT, because the branches below call value() or error() and need
        // the matching outcome.
        ASSERT_EQ(range.ok(), row.ok) << (range ? "" : cli::messageText(range.error()));
        if (row.ok) {
            EXPECT_EQ(range.value().first, row.first);
            EXPECT_EQ(range.value().last, row.last);
        } else {
            EXPECT_NE(cli::messageText(range.error()).find(row.says), std::string::npos)
                << cli::messageText(range.error());
        }
    }
}

// `count` fresh modules into 192.168.77.100-150, named Line-{n}.
AssignRequest freshRequest(int count) {
    // The range holds 51 addresses, both ends included. The {n} in the name becomes the position
    // of the address in the range, counted from 1: .100 gives Line-1 and .104 gives Line-5.
    AssignRequest request;
    request.range = {lab(100), lab(150)};
    request.namePattern = "Line-{n}";
    request.chosen = fresh(count);
    return request;
}

// The number in a name follows the address, not the module's place in the list. With .103 taken,
// three modules get .100 to .102 and the other seventeen .104 to .120, so the last is Line-21
// although there are only 20 modules.
TEST(PlanAssignment, TwentyFreshModulesGetTwentyFreeAddressesInHardwareAddressOrder) {
    const auto codec = makeCp936Codec();
    AssignRequest request = freshRequest(20);
    // This computer, and a configured module answering at .103.
    request.taken = {lab(1), lab(103), kFactory};
    request.reserved = {kFactory};
    const auto plan = planAssignment(request, *codec);
    ASSERT_TRUE(plan.ok()) << cli::messageText(plan.error());
    ASSERT_EQ(plan.value().size(), 20u);
    std::set<Ipv4> addresses;
    for (std::size_t i = 0; i < 20; ++i) {
        const Assignment& a = plan.value()[i];
        // The result is sorted by hardware address, whatever the order of request.chosen.
        EXPECT_EQ(a.mac, macOf(static_cast<int>(i)));
        addresses.insert(a.address);
        EXPECT_FALSE(a.pinned);
        EXPECT_FALSE(a.kept);
    }
    // A set drops duplicates, so a size of 20 proves that no address was given twice.
    EXPECT_EQ(addresses.size(), 20u);
    // .100, .101, .102, then past the configured module's .103.
    EXPECT_EQ(plan.value()[0].address, lab(100));
    EXPECT_EQ(plan.value()[0].name, "Line-1");
    EXPECT_EQ(plan.value()[2].address, lab(102));
    EXPECT_EQ(plan.value()[3].address, lab(104));
    EXPECT_EQ(plan.value()[3].name, "Line-5");
    EXPECT_EQ(plan.value()[19].address, lab(120));
    EXPECT_EQ(plan.value()[19].name, "Line-21");
}

// The current addresses of chosen modules are not listed in taken; that is what lets each one keep
// its own. The names stay the same too, since they are derived from the unchanged addresses.
TEST(PlanAssignment, ASecondRunChangesNothing) {
    const auto codec = makeCp936Codec();
    AssignRequest request = freshRequest(20);
    request.taken = {lab(1), lab(103)};
    const auto first = planAssignment(request, *codec);
    ASSERT_TRUE(first.ok());
    // The same modules chosen again (--only), now at what they were given.
    AssignRequest again = request;
    again.chosen.clear();
    for (const Assignment& a : first.value()) {
        again.chosen.push_back({a.mac, a.address});
    }
    // Reversed so that the equal result can't depend on the order in which the modules are handed
    // over.
    std::reverse(again.chosen.begin(), again.chosen.end());
    const auto second = planAssignment(again, *codec);
    ASSERT_TRUE(second.ok()) << cli::messageText(second.error());
    ASSERT_EQ(second.value().size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(second.value()[i].mac, first.value()[i].mac);
        EXPECT_EQ(second.value()[i].address, first.value()[i].address);
        EXPECT_EQ(second.value()[i].name, first.value()[i].name);
        EXPECT_TRUE(second.value()[i].kept);
    }
}

// A module keeps its address only if it lies in the range and nothing else, chosen or not, answers
// there. The three that lose theirs are given the lowest free addresses in hardware address order:
// .100, .101 and .102.
TEST(PlanAssignment, AModuleInTheRangeKeepsItsAddressUnlessAnotherUsesIt) {
    const auto codec = makeCp936Codec();
    AssignRequest request;
    request.range = {lab(100), lab(110)};
    // 0 holds .105 alone: kept. 1 and 2 both answer at .107: neither keeps it.
    // 3 answers at .108, which a module not chosen also answers at.
    request.chosen = {
        {macOf(0), lab(105)}, {macOf(1), lab(107)}, {macOf(2), lab(107)}, {macOf(3), lab(108)}};
    request.taken = {lab(108)};
    const auto plan = planAssignment(request, *codec);
    ASSERT_TRUE(plan.ok()) << cli::messageText(plan.error());
    EXPECT_EQ(plan.value()[0].address, lab(105));
    EXPECT_TRUE(plan.value()[0].kept);
    EXPECT_EQ(plan.value()[1].address, lab(100));
    EXPECT_EQ(plan.value()[2].address, lab(101));
    EXPECT_EQ(plan.value()[3].address, lab(102));
    EXPECT_EQ(plan.value()[1].name, ""); // no pattern: names stay
}

// The reservation outranks keeping: the module already sits at .254, inside the range, and still
// has to move to .253, the only other address.
TEST(PlanAssignment, TheFactoryAddressIsNeverGivenNorKept) {
    const auto codec = makeCp936Codec();
    AssignRequest request;
    request.range = {lab(253), lab(254)};
    request.chosen = {{macOf(0), lab(254)}};
    request.reserved = {lab(254)};
    const auto plan = planAssignment(request, *codec);
    ASSERT_TRUE(plan.ok()) << cli::messageText(plan.error());
    EXPECT_EQ(plan.value()[0].address, lab(253));
}

// Two chosen modules at .254 rule that address out even though request.reserved is empty. Only
// .253 is left for two modules, so the plan is refused as a whole instead of serving one of them.
TEST(PlanAssignment, AnAddressSeveralChosenModulesShareIsNeverGiven) {
    // Without --from's reservation too: the shared address is a factory one.
    const auto codec = makeCp936Codec();
    AssignRequest request;
    request.range = {lab(253), lab(254)};
    request.chosen = {{macOf(0), lab(254)}, {macOf(1), lab(254)}};
    const auto plan = planAssignment(request, *codec);
    ASSERT_FALSE(plan.ok());
    EXPECT_NE(cli::messageText(plan.error()).find("has 1 free address for 2 modules"),
              std::string::npos)
        << cli::messageText(plan.error());
}

TEST(PlanAssignment, PinsTakeTheirAddressesAndTheRangeFillsTheRest) {
    const auto codec = makeCp936Codec();
    AssignRequest request = freshRequest(4);
    request.pins = {{macOf(2), lab(100), ""},
                    {macOf(3), {10, 0, 0, 7}, "Boiler"},
                    // A module not chosen: its address stays free for it.
                    {macOf(9), lab(101), ""}};
    const auto plan = planAssignment(request, *codec);
    ASSERT_TRUE(plan.ok()) << cli::messageText(plan.error());
    const auto& a = plan.value();
    EXPECT_EQ(a[0].address, lab(102));
    EXPECT_EQ(a[0].name, "Line-3");
    EXPECT_EQ(a[1].address, lab(103));
    EXPECT_EQ(a[2].address, lab(100));
    EXPECT_TRUE(a[2].pinned);
    // A pin without a name falls back to the pattern, numbered by its address; a name in the pin,
    // like Boiler below, wins over the pattern.
    EXPECT_EQ(a[2].name, "Line-1");
    EXPECT_EQ(a[3].address, (Ipv4{10, 0, 0, 7}));
    EXPECT_EQ(a[3].name, "Boiler");
}

// With a /24 mask .0 is the network's own address and .1 is the gateway here, so the first two
// modules get .2 and .3. The mask and gateway are also copied into the assignment.
TEST(PlanAssignment, WithAMaskTheSubnetsOwnAddressesAndTheGatewayAreSkipped) {
    const auto codec = makeCp936Codec();
    AssignRequest request;
    request.range = {lab(0), lab(255)};
    request.mask = Ipv4{255, 255, 255, 0};
    request.gateway = lab(1);
    request.chosen = fresh(2);
    const auto plan = planAssignment(request, *codec);
    ASSERT_TRUE(plan.ok()) << cli::messageText(plan.error());
    EXPECT_EQ(plan.value()[0].address, lab(2));
    EXPECT_EQ(plan.value()[1].address, lab(3));
    EXPECT_EQ(plan.value()[0].mask, (Ipv4{255, 255, 255, 0}));
    EXPECT_EQ(plan.value()[0].gateway, lab(1));
}

// Each row changes one valid request of five modules in a single respect, so the message can only
// come from that change. The lambdas capture nothing, which lets them convert to the plain
// function pointer in Row.
TEST(PlanAssignment, Refusals) {
    const auto codec = makeCp936Codec();
    struct Row {
        const char* name;
        void (*change)(AssignRequest&);
        const char* says;
    };
    const Row rows[] = {
        {"too few free addresses",
         [](AssignRequest& r) {
             // Four addresses less the taken .101 leave three for five modules.
             r.range = {lab(100), lab(103)};
             r.taken = {lab(101)};
         },
         "the range 192.168.77.100-192.168.77.103 has 3 free addresses for 5 modules"},
        {"a pattern without {n}", [](AssignRequest& r) { r.namePattern = "Line"; },
         "has no {n}: every module would get the same name"},
        {"a name too long", [](AssignRequest& r) { r.namePattern = "Production-Line-Nr-00{n}"; },
         "the name \"Production-Line-Nr-001\" is 22 bytes long; deviceName holds at most 21"},
        {"a name the code page cannot hold",
         [](AssignRequest& r) { r.namePattern = "Line-\U0001F600-{n}"; },
         "has characters that the code page cannot hold"},
        {"a range across subnets",
         [](AssignRequest& r) {
             r.range = {lab(100), {192, 168, 78, 5}};
             r.mask = Ipv4{255, 255, 255, 0};
         },
         "spans more than one subnet of the mask 255.255.255.0"},
        {"a gateway outside the range's subnet",
         [](AssignRequest& r) {
             r.mask = Ipv4{255, 255, 255, 0};
             r.gateway = Ipv4{10, 0, 0, 1};
         },
         "the gateway 10.0.0.1 is outside the subnet 192.168.77.0/24 of the range"},
        {"a mask not contiguous",
         [](AssignRequest& r) {
             r.mask = Ipv4{255, 0, 255, 0};
         },
         "the mask 255.0.255.0 is not contiguous"},
        {"a pin on a taken address",
         [](AssignRequest& r) {
             r.taken = {lab(120)};
             r.pins = {{macOf(1), lab(120), ""}};
         },
         "the plan pins 00-1C-D5-00-10-02 to 192.168.77.120, but something that is not chosen"},
        {"two pins on one address",
         [](AssignRequest& r) {
             // Module 7 is not among the five chosen, yet its pin still conflicts: pins are
             // compared with each other whether or not their modules are chosen.
             r.pins = {{macOf(1), lab(120), ""}, {macOf(7), lab(120), ""}};
         },
         "the plan pins both 00-1C-D5-00-10-02 and 00-1C-D5-00-10-08 to 192.168.77.120"},
        {"one module chosen twice",
         [](AssignRequest& r) {
             // fresh(5) already contains module 0, so this adds it a second time.
             r.chosen.push_back({macOf(0), kFactory});
         },
         "the module 00-1C-D5-00-10-01 is chosen twice"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AssignRequest request;
        request.range = {lab(100), lab(150)};
        request.chosen = fresh(5);
        row.change(request);
        const auto plan = planAssignment(request, *codec);
        ASSERT_FALSE(plan.ok());
        EXPECT_NE(cli::messageText(plan.error()).find(row.says), std::string::npos)
            << cli::messageText(plan.error());
    }
}

// The limit of 21 counts bytes in the code page, not characters: three characters of two bytes,
// the hyphen and the digit make 8.
TEST(PlanAssignment, AChineseNameThatFitsIsTaken) {
    const auto codec = makeCp936Codec();
    AssignRequest request;
    request.range = {lab(100), lab(150)};
    request.namePattern = "三号线-{n}"; // 3 characters of 2 bytes each in GBK
    request.chosen = fresh(1);
    const auto plan = planAssignment(request, *codec);
    ASSERT_TRUE(plan.ok()) << cli::messageText(plan.error());
    EXPECT_EQ(plan.value()[0].name, "三号线-1");
}

// The selection's three parts are the --from address, the --only list and the --watch flag.
// Whatever is found but not chosen ends up in taken, together with the computer's own addresses,
// so the plan can't hand those out.
TEST(ChooseModules, FromOnlyAndWatchChooseAndEverythingElseIsTaken) {
    // A configured plant at .21 and .22, two fresh modules at the factory
    // address, this computer at .1.
    const std::vector<DeviceEntry> found = {
        entryOf(macOf(0), lab(21), "Line-1"), entryOf(macOf(1), lab(22), "Line-2"),
        entryOf(macOf(5), kFactory, ""), entryOf(macOf(4), kFactory, "")};
    const std::vector<Ipv4> computer = {lab(1)};

    const auto none = chooseModules({}, found, computer);
    ASSERT_FALSE(none.ok());
    EXPECT_NE(cli::messageText(none.error()).find("give --from ADDRESS"), std::string::npos);

    const auto fromFactory = chooseModules({kFactory, {}, false}, found, computer);
    ASSERT_TRUE(fromFactory.ok());
    ASSERT_EQ(fromFactory.value().chosen.size(), 2u);
    // Chosen modules stay in the order found, 5 before 4; sorting is left to planAssignment.
    EXPECT_EQ(fromFactory.value().chosen[0].mac, macOf(5));
    EXPECT_EQ(fromFactory.value().chosen[1].mac, macOf(4));
    EXPECT_EQ(fromFactory.value().taken, (std::vector<Ipv4>{lab(1), lab(21), lab(22)}));
    // The --from address goes into reserved and not into taken, because here only chosen modules
    // answer at it.
    EXPECT_EQ(fromFactory.value().reserved, std::vector<Ipv4>{kFactory});

    const auto only = chooseModules({std::nullopt, {macOf(1), macOf(9)}, false}, found, computer);
    ASSERT_TRUE(only.ok());
    ASSERT_EQ(only.value().chosen.size(), 1u);
    EXPECT_EQ(only.value().chosen[0].mac, macOf(1));
    EXPECT_EQ(only.value().chosen[0].current, lab(22));
    // A module asked for by --only but not found is reported in missing; the choice still succeeds
    // with the others.
    EXPECT_EQ(only.value().missing, std::vector<HardwareAddress>{macOf(9)});

    // --watch: what was there at the start, or is done, is never chosen.
    const std::set<HardwareAddress> settled = {macOf(0), macOf(1), macOf(5)};
    // Modules 4 and 5 share the factory address, but 5 is settled, so only 4 is chosen and 5's
    // address counts as taken.
    const auto watch = chooseModules({std::nullopt, {}, true}, found, computer, settled);
    ASSERT_TRUE(watch.ok());
    ASSERT_EQ(watch.value().chosen.size(), 1u);
    EXPECT_EQ(watch.value().chosen[0].mac, macOf(4));
    EXPECT_EQ(watch.value().taken.size(), 4u); // .1, .21, .22 and 5's factory address
}

// One hardware address at two network addresses can't tell the modules apart, so the choice is
// refused even though --only names it.
TEST(ChooseModules, AClonedHardwareAddressIsNeverChosen) {
    const std::vector<DeviceEntry> found = {entryOf(macOf(3), kFactory, ""),
                                            entryOf(macOf(3), lab(40), "")};
    const auto choice = chooseModules({std::nullopt, {macOf(3)}, false}, found, {});
    ASSERT_FALSE(choice.ok());
    EXPECT_NE(cli::messageText(choice.error()).find("00-1C-D5-00-10-04 answers from two places"),
              std::string::npos)
        << cli::messageText(choice.error());
}

// The deviceIp cell decides whether a row pins: Press has a name but no address and yields
// nothing, while the third row pins with an empty name.
TEST(PinsFromPlan, RowsWithDeviceIpPin) {
    const auto plan = cli::parsePlan("mac,deviceName,deviceIp\n"
                                     "00-1C-D5-00-10-01,Boiler,192.168.077.120\n"
                                     "00-1C-D5-00-10-02,Press,\n"
                                     "00-1C-D5-00-10-03,,192.168.77.121\n");
    ASSERT_TRUE(plan.ok());
    const auto pins = pinsFromPlan(plan.value());
    ASSERT_TRUE(pins.ok());
    ASSERT_EQ(pins.value().size(), 2u);
    EXPECT_EQ(pins.value()[0].mac, macOf(0));
    EXPECT_EQ(pins.value()[0].address, lab(120));
    EXPECT_EQ(pins.value()[0].name, "Boiler");
    EXPECT_EQ(pins.value()[1].mac, macOf(2));
    EXPECT_EQ(pins.value()[1].name, "");

    const auto bad = cli::parsePlan("mac,deviceIp\n00-1C-D5-00-10-01,192.168.77\n");
    ASSERT_TRUE(bad.ok());
    const auto refused = pinsFromPlan(bad.value());
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(cli::messageText(refused.error()).find("line 2: deviceIp"), std::string::npos)
        << cli::messageText(refused.error());
}

// Checks the log twice: as exact text, then by applying each parsed row to a block that already
// has the assignment's changes. Equal blocks show that the row asks for nothing new.
TEST(AssignLog, RowsFormAPlanThatApplyTakesAndThatChangesNothingAfterwards) {
    const auto codec = makeCp936Codec();
    const std::vector<Assignment> done = {
        {macOf(0), lab(100), "Line-1", Ipv4{255, 255, 255, 0}, lab(254), false, false},
        {macOf(1), lab(101), "Press, \"big\"", std::nullopt, std::nullopt, true, false},
        {macOf(2), lab(102), "", std::nullopt, std::nullopt, false, false},
    };
    std::string log = assignLogHeader();
    for (const auto& a : done) {
        log += assignLogRow(a);
    }
    EXPECT_EQ(log, "mac,deviceName,dhcp,deviceIp,subnetMask,gateway\n"
                   "00-1C-D5-00-10-01,Line-1,off,192.168.77.100,255.255.255.0,192.168.77.254\n"
                   "00-1C-D5-00-10-02,\"Press, \"\"big\"\"\",off,192.168.77.101,,\n"
                   "00-1C-D5-00-10-03,,off,192.168.77.102,,\n");
    const auto plan = cli::parsePlan(log);
    ASSERT_TRUE(plan.ok()) << cli::messageText(plan.error());
    ASSERT_EQ(plan.value().size(), 3u);
    EXPECT_TRUE(cli::refusedCells(plan.value(), *codec).empty());
    for (std::size_t i = 0; i < done.size(); ++i) {
        // A module written with the assignment's changes holds the row already.
        ModuleConfig assigned = cleanBlock(static_cast<int>(i));
        ASSERT_TRUE(cli::applyChanges(assignmentChanges(done[i]), assigned, *codec).ok());
        // The row is applied to a copy, so assigned stays as the reference for the comparison.
        ModuleConfig again = assigned;
        ASSERT_TRUE(cli::applyChanges(plan.value()[i].changes, again, *codec).ok());
        EXPECT_EQ(again, assigned) << i;
        // And the address is where the layout keeps deviceIp (block offset 62).
        EXPECT_EQ(assigned.bytes[62 + 3], 100 + i);
        // Offset 74 is the record's start at 30 plus the field's 44 inside it, just as 62 above is
        // 30 plus 32.
        EXPECT_EQ(assigned.bytes[74], 0); // dhcp off
    }
}

} // namespace
} // namespace quillon::test
