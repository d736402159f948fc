// check's findings: each fires exactly where its fault is and nowhere on a
// clean plant; the values are read where the block layout puts them; the
// exit status counts modules with an error.
#include "commissioning/block_facts.h"
#include "commissioning/findings.h"
#include "plant.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace quillon::test {
namespace {

using namespace cli::commissioning;
using Plant = std::vector<CheckedModule>;

// What one finding must carry. Modules are indexes into the plant, in the order the finding lists
// them; port stays empty when the finding concerns the module as a whole.
struct Expected {
    FindingCode code;
    std::vector<std::size_t> modules;
    std::string port = {};
};

// One row of the fault table: fault changes a clean plant in place, and expected lists the
// findings in the order they must come out. An empty list marks a setting that looks suspicious
// but is allowed.
struct Case {
    const char* name;
    std::function<void(Plant&)> fault;
    std::vector<Expected> expected;
};

// Lists the findings one per line for failure messages, so a wrong count shows which finding was
// extra or absent.
std::string describe(const std::vector<Finding>& findings) {
    std::string out;
    for (const auto& f : findings) {
        out += std::string(findingCodeText(f.code)) + " " + f.port + ": " + f.text + "\n";
    }
    return out;
}

// The table is built on the first call and shared afterwards. Each fault is written for the clean
// plant of three, where module n has address 192.168.77.(21 + n), a TCP server on port 1 and a
// client on port 2. A new row must avoid side effects that trigger a second finding, or list that
// finding too.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"two modules with one address",
         [](Plant& p) {
             // Module 0 already has .21. The address is held both in the block and in the
             // discovery entry, so both are changed to keep module 1 consistent with itself.
             setFields(*p[1].block, {{"deviceIp", "192.168.77.21"}});
             setEntryIp(p[1].entry, {192, 168, 77, 21});
         },
         {{FindingCode::DuplicateAddress, {0, 1}}}},
        {"at the adapter's address",
         [](Plant& p) {
             // Only the block changes here while the entry keeps its old address, so the finding
             // has to come from the block's value.
             setFields(*p[0].block, {{"deviceIp", "192.168.77.1"}});
         },
         {{FindingCode::AtAdapterAddress, {0}}}},
        {"at the gateway's address",
         [](Plant& p) {
             setFields(*p[2].block, {{"deviceIp", "192.168.77.254"}});
         },
         {{FindingCode::AtGatewayAddress, {2}}}},
        {"one hardware address from two places",
         [](Plant& p) { setEntryMac(p[2].entry, macOf(0)); },
         {{FindingCode::DuplicateHardwareAddress, {0, 2}}}},
        {"outside the adapter's subnet",
         [](Plant& p) {
             // The gateway moves along with the address; left behind, it would be outside the
             // module's own subnet and add a second finding.
             setFields(*p[1].block, {{"deviceIp", "192.168.1.50"}, {"gateway", "192.168.1.1"}});
         },
         {{FindingCode::OutsideAdapterSubnet, {1}}}},
        {"gateway outside its own subnet",
         [](Plant& p) {
             setFields(*p[0].block, {{"gateway", "10.0.0.1"}});
         },
         {{FindingCode::GatewayOutsideSubnet, {0}}}},
        {"a gateway of 0.0.0.0 is no gateway",
         [](Plant& p) {
             setFields(*p[0].block, {{"gateway", "0.0.0.0"}});
         },
         {}},
        {"mask not contiguous",
         [](Plant& p) {
             // The one bits start again after a zero octet, so the mask describes no proper
             // subnet. Just this finding is expected: the checks that calculate with the mask must
             // not add their own.
             setFields(*p[1].block, {{"subnetMask", "255.0.255.0"}});
         },
         {{FindingCode::MaskNotContiguous, {1}}}},
        {"network address",
         [](Plant& p) {
             setFields(*p[0].block, {{"deviceIp", "192.168.77.0"}});
         },
         {{FindingCode::NetworkAddress, {0}}}},
        {"broadcast address",
         [](Plant& p) {
             setFields(*p[0].block, {{"deviceIp", "192.168.77.255"}});
         },
         {{FindingCode::BroadcastAddress, {0}}}},
        {"a /31 has neither",
         [](Plant& p) {
             // A /31 holds two addresses, .20 and .21, and both are usable as the ends of a
             // point-to-point link. Without the exception .20 would count as the network address.
             // Module 0 gives up .21 here, so the gateway clashes with no module.
             setFields(*p[0].block, {{"deviceIp", "192.168.77.20"},
                                     {"subnetMask", "255.255.255.254"},
                                     {"gateway", "192.168.77.21"}});
         },
         {}},
        {"DHCP on",
         [](Plant& p) {
             setFields(*p[1].block, {{"dhcp", "on"}});
         },
         {{FindingCode::DhcpOn, {1}}}},
        {"both ports on one local port",
         [](Plant& p) {
             // Port 1 of a clean module already listens on 4001, so changing port 2 alone creates
             // the clash. The two rows that follow keep the equal numbers and show what lifts it:
             // a random local port, or a port that is off.
             setFields(*p[0].block, {{"port2.localPort", "4001"}});
         },
         {{FindingCode::PortsShareLocalPort, {0}}}},
        {"one local port, but port 2 takes a random one",
         [](Plant& p) {
             setFields(*p[0].block, {{"port2.localPort", "4001"}, {"port2.randomLocalPort", "on"}});
         },
         {}},
        {"one local port, but port 2 is off",
         [](Plant& p) {
             setFields(*p[0].block, {{"port2.localPort", "4001"}, {"port2.portEnabled", "off"}});
         },
         {}},
        {"server on port 0 without the random box",
         [](Plant& p) {
             // The finding names the port by its key, because the module's other port may be fine.
             setFields(*p[2].block, {{"port1.localPort", "0"}});
         },
         {{FindingCode::ServerPortZero, {2}, "port1"}}},
        {"UDP server on port 0 too",
         [](Plant& p) {
             setFields(*p[2].block,
                       {{"port1.networkMode", "udp-server"}, {"port1.localPort", "0"}});
         },
         {{FindingCode::ServerPortZero, {2}, "port1"}}},
        {"server on port 0 with the random box",
         [](Plant& p) {
             // With the random box on, the stored number is not the one used, so 0 is no fault.
             setFields(*p[2].block, {{"port1.localPort", "0"}, {"port1.randomLocalPort", "on"}});
         },
         {}},
        {"client to 0.0.0.0",
         [](Plant& p) {
             setFields(*p[1].block, {{"port2.destIp", "0.0.0.0"}});
         },
         {{FindingCode::ClientNoDestination, {1}, "port2"}}},
        {"UDP client to 0.0.0.0",
         [](Plant& p) {
             setFields(*p[1].block,
                       {{"port2.networkMode", "udp-client"}, {"port2.destIp", "0.0.0.0"}});
         },
         {{FindingCode::ClientNoDestination, {1}, "port2"}}},
        {"a disabled client's destination does not count",
         [](Plant& p) {
             // The same destination as in the rows above, but a port that is off never connects,
             // so it has to be skipped before its destination is looked at.
             setFields(*p[1].block, {{"port2.destIp", "0.0.0.0"}, {"port2.portEnabled", "off"}});
         },
         {}},
        {"client to port 0",
         [](Plant& p) {
             setFields(*p[1].block, {{"port2.destPort", "0"}});
         },
         {{FindingCode::ClientDestPortZero, {1}, "port2"}}},
        {"client to the module itself",
         [](Plant& p) {
             // .22 is module 1's own address, so its client would be calling the module it runs
             // on.
             setFields(*p[1].block, {{"port2.destIp", "192.168.77.22"}});
         },
         {{FindingCode::ClientToItself, {1}, "port2"}}},
        {"client to a domain with an empty DNS name",
         [](Plant& p) {
             // Once the destination is a domain, the DNS name is what counts, and a clean block
             // has none. The next row adds a name and the finding goes away.
             setFields(*p[0].block, {{"port2.destIsDomain", "domain"}});
         },
         {{FindingCode::ClientEmptyDnsName, {0}, "port2"}}},
        {"client to a named domain",
         [](Plant& p) {
             setFields(*p[0].block,
                       {{"port2.destIsDomain", "domain"}, {"port2.dnsName", "scada.example"}});
         },
         {}},
        {"two modules with one name",
         [](Plant& p) {
             // "Line-1" is the clean name of module 0, so the finding lists 0 and 2.
             setFields(*p[2].block, {{"deviceName", "Line-1"}});
         },
         {{FindingCode::DuplicateName, {0, 2}}}},
        {"a read that failed",
         [](Plant& p) {
             // Without a block there are no settings to judge. The module must yield the read
             // failure alone, and each check that opens the block has to pass over it.
             p[1].block.reset();
             p[1].readError = "no answer";
         },
         {{FindingCode::ReadFailed, {1}}}},
    };
    return all;
}

// The baseline for the fault table: a false finding on the clean plant would otherwise show up in
// every row there.
TEST(CheckFindings, CleanPlantHasNone) {
    const auto codec = makeCp936Codec();
    const auto findings = checkFindings(labAdapter(), cleanPlant(3), *codec);
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

TEST(CheckFindings, EachFaultGivesExactlyItsFinding) {
    const auto codec = makeCp936Codec();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // A new plant for each row, so that one fault does not carry over into the next.
        Plant plant = cleanPlant(3);
        c.fault(plant);
        const auto findings = checkFindings(labAdapter(), plant, *codec);
        // This has to stop the test, since the loop indexes expected by the number of findings and
        // would run past its end if there were more of them.
        ASSERT_EQ(findings.size(), c.expected.size()) << describe(findings);
        for (std::size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(findings[i].code, c.expected[i].code) << describe(findings);
            EXPECT_EQ(findings[i].modules, c.expected[i].modules) << describe(findings);
            EXPECT_EQ(findings[i].port, c.expected[i].port) << describe(findings);
            // Of the codes in the table only these two are warnings; a new row with another
            // warning code has to be added here.
            const bool warning = c.expected[i].code == FindingCode::DuplicateName ||
                                 c.expected[i].code == FindingCode::DhcpOn;
            EXPECT_EQ(findings[i].severity, warning ? Severity::Warning : Severity::Error);
            EXPECT_FALSE(findings[i].text.empty());
        }
    }
}

#ifdef QUILLON_DEMO_MODULES
TEST(CheckFindings, TheDemosModulesHaveWhatTheyReallyHave) {
    // Seen from the lab's pc side, 192.168.77.1/24: two modules on DHCP, and
    // "未配置模块" on a subnet of its own as a module fresh from the factory.
    const auto codec = makeCp936Codec();
    const auto modules = demoModules(*codec);
    const auto findings = checkFindings(labAdapter(), modules, *codec);
    ASSERT_EQ(findings.size(), 3u) << describe(findings);
    // The findings come in module order here, 2, 5, 6, with two warnings ahead of an error: the
    // list is not sorted by severity.
    EXPECT_EQ(findings[0].code, FindingCode::DhcpOn);
    EXPECT_EQ(findings[0].modules, std::vector<std::size_t>{2}); // 00-1C-D5-00-10-02
    EXPECT_EQ(findings[1].code, FindingCode::DhcpOn);
    EXPECT_EQ(findings[1].modules, std::vector<std::size_t>{5}); // 00-1C-D5-00-10-05
    EXPECT_EQ(findings[2].code, FindingCode::OutsideAdapterSubnet);
    EXPECT_EQ(findings[2].modules, std::vector<std::size_t>{6}); // 00-1C-D5-00-10-06
    // Three modules with one such port and two with both give 3 + 2 * 2 = 7 targets. The server on
    // a random port is counted apart, as there is no number to connect to.
    const ProbePlan plan = probePlan(modules, *codec);
    // TCP servers with a known port: port 1 of 02-0B, 10-06 and 10-09, both
    // ports of 10-05 and 10-0B.
    EXPECT_EQ(plan.targets.size(), 7u);
    EXPECT_EQ(plan.randomPorts, 1u); // 10-07 port 2
}
#endif

// Writes raw bytes instead of using setFields, so a wrong offset cannot cancel itself out by being
// used for both writing and reading. Bytes not set here are expected to be zero, as in the middle
// of 10.0.0.9.
TEST(BlockFacts, ReadsWhereTheLayoutPutsEachValue) {
    // Literal block offsets: basic record at 30, port 2 at 104, port 1 at 169.
    ModuleConfig block;
    const std::uint8_t ip[] = {10, 1, 2, 3}, gw[] = {10, 1, 2, 254}, mask[] = {255, 255, 0, 0};
    std::copy(std::begin(ip), std::end(ip), block.bytes.begin() + 62);
    std::copy(std::begin(gw), std::end(gw), block.bytes.begin() + 66);
    std::copy(std::begin(mask), std::end(mask), block.bytes.begin() + 70);
    block.bytes[74] = 1;                              // dhcp
    // Both port records have the same inner layout, counted from their start at 169 or 104:
    // enabled at +1, mode at +2, random local port at +3, local port at +4, destination address at
    // +6 and destination port at +10.
    block.bytes[170] = 1;                             // port 1 enabled
    block.bytes[171] = 1;                             // tcp-client
    // Port numbers are stored low byte first: A1 0F is 0x0FA1 = 4001, and F6 01 below is 0x01F6 =
    // 502. Read the other way round they would give 41231 and 62977.
    block.bytes[173] = 0xA1, block.bytes[174] = 0x0F; // local port 4001
    block.bytes[175] = 10, block.bytes[178] = 9;      // destination 10.0.0.9
    block.bytes[179] = 0xF6, block.bytes[180] = 0x01; // destination port 502
    block.bytes[105] = 0;                             // port 2 off
    block.bytes[106] = 0;                             // tcp-server
    block.bytes[107] = 1;                             // random local port
    // The domain flag is at +30 in the port record and the name follows at +31.
    block.bytes[134] = 1;                             // port 2 to a domain
    const char name[] = "plc.local";
    // Copies the nine letters without the terminator; the zero byte already in the block ends the
    // name.
    std::copy(name, name + 9, block.bytes.begin() + 135);
    const auto codec = makeCp936Codec();
    const BlockFacts f = blockFacts(block, *codec);
    EXPECT_EQ(f.deviceIp, (Ipv4{10, 1, 2, 3}));
    EXPECT_EQ(f.gateway, (Ipv4{10, 1, 2, 254}));
    EXPECT_EQ(f.subnetMask, (Ipv4{255, 255, 0, 0}));
    EXPECT_TRUE(f.dhcp);
    // Index 0 is port 1 even though port 2's record comes first in the block, so the facts follow
    // the port number and not the byte order.
    EXPECT_EQ(f.ports[0].key, "port1");
    EXPECT_TRUE(f.ports[0].enabled);
    EXPECT_TRUE(f.ports[0].isClient());
    EXPECT_TRUE(f.ports[0].isTcp());
    EXPECT_EQ(f.ports[0].localPort, 4001);
    EXPECT_EQ(f.ports[0].destIp, (Ipv4{10, 0, 0, 9}));
    EXPECT_EQ(f.ports[0].destPort, 502);
    EXPECT_FALSE(f.ports[1].enabled);
    EXPECT_TRUE(f.ports[1].isServer());
    EXPECT_TRUE(f.ports[1].randomLocal);
    EXPECT_TRUE(f.ports[1].destIsDomain);
    EXPECT_EQ(f.ports[1].dnsName, "plc.local");
}

// Modules 0 and 1 have errors and module 3 only a warning, so the status is 2. Module 0 has two
// port errors and also shares an address, yet counts once; module 1 counts because a finding marks
// every module it lists.
TEST(CheckReport, ExitStatusCountsModulesWithAnErrorOnly) {
    const auto codec = makeCp936Codec();
    Plant plant = cleanPlant(4);
    setFields(*plant[0].block, {{"port1.localPort", "0"}, {"port2.destPort", "0"}}); // two errors
    setFields(*plant[1].block, {{"deviceIp", "192.168.77.21"}});                     // duplicate
    setEntryIp(plant[1].entry, {192, 168, 77, 21});
    setFields(*plant[3].block, {{"dhcp", "on"}}); // a warning
    const auto report = makeCheckReport(labAdapter(), plant, *codec);
    EXPECT_EQ(modulesWithError(report), 2u);
    EXPECT_EQ(checkExitStatus(report), 2);
    EXPECT_EQ(checkExitStatus(makeCheckReport(labAdapter(), cleanPlant(4), *codec)), 0);

    // A plant with nothing but warnings still exits with 0, so a script does not treat it as
    // failed.
    Plant warningsOnly = cleanPlant(2);
    setFields(*warningsOnly[0].block, {{"dhcp", "on"}});
    EXPECT_EQ(checkExitStatus(makeCheckReport(labAdapter(), warningsOnly, *codec)), 0);
}

// POSIX passes on only the low 8 bits of an exit status, so an uncapped count of 256 would look
// like success. The report keeps the true count of 150; only the status stops at 100.
TEST(CheckReport, ExitStatusIsCappedAt100) {
    const auto codec = makeCp936Codec();
    Plant plant;
    for (int n = 0; n < 150; ++n) {
        // All outside the adapter's subnet, each at its own address.
        const auto hi = static_cast<std::uint8_t>(n / 200),
                   lo = static_cast<std::uint8_t>(n % 200 + 1);
        ModuleConfig block = cleanBlock(0);
        setFields(block, {{"deviceIp", "10.9." + std::to_string(hi) + "." + std::to_string(lo)},
                          {"subnetMask", "255.255.0.0"},
                          {"gateway", "0.0.0.0"},
                          {"deviceName", "M" + std::to_string(n)}});
        HardwareAddress mac{0x02, 0, 0, 0, hi, lo};
        plant.push_back({entryOf(mac, {10, 9, hi, lo}, "M"), block, {}});
    }
    const auto report = makeCheckReport(labAdapter(), plant, *codec);
    EXPECT_EQ(modulesWithError(report), 150u);
    EXPECT_EQ(checkExitStatus(report), 100);
}

TEST(CheckReport, TableAndJsonNameEveryModuleOfAFinding) {
    const auto codec = makeCp936Codec();
    Plant plant = cleanPlant(3);
    // Module 2 takes module 0's address and also turns DHCP on, which gives one error listing two
    // modules and one warning listing one.
    setFields(*plant[2].block, {{"deviceIp", "192.168.77.21"}, {"dhcp", "on"}});
    setEntryIp(plant[2].entry, {192, 168, 77, 21});
    const auto report = makeCheckReport(labAdapter(), plant, *codec);
    const std::string table = checkTable(report);
    EXPECT_NE(table.find("SEVERITY  MODULE             ADDRESS        FINDING"), std::string::npos)
        << table;
    EXPECT_NE(table.find("error     00-1C-D5-00-10-01  192.168.77.21  2 modules use the address "
                         "192.168.77.21 (00-1C-D5-00-10-01 (192.168.77.21) and "
                         "00-1C-D5-00-10-03 (192.168.77.21))"),
              std::string::npos)
        << table;
    // Further modules of a finding get rows of their own with severity and text left blank. The
    // ten spaces are the width of the severity column, and nothing follows the address.
    EXPECT_NE(table.find("\n          00-1C-D5-00-10-03  192.168.77.21\n"), std::string::npos)
        << table;
    EXPECT_NE(table.find("warning   00-1C-D5-00-10-03  192.168.77.21  DHCP is on"),
              std::string::npos)
        << table;
    // Errors and warnings count findings, while the last number counts modules: the one duplicate
    // address puts two modules in error.
    EXPECT_NE(table.find("3 modules checked: 1 error, 1 warning, 2 modules with an error\n"),
              std::string::npos)
        << table;

    const auto json = checkJson(report);
    ASSERT_EQ(json["findings"].size(), 2u);
    EXPECT_EQ(json["findings"][0]["severity"], "error");
    EXPECT_EQ(json["findings"][0]["code"], "duplicate-address");
    // Position 1 in the finding's own list, which is module 2 of the plant.
    EXPECT_EQ(json["findings"][0]["modules"][1]["module"], "00-1C-D5-00-10-03");
    EXPECT_EQ(json["findings"][0]["modules"][1]["address"], "192.168.77.21");
    EXPECT_EQ(json["findings"][0]["modules"][1]["name"], "Line-3");
    EXPECT_EQ(json["findings"][1]["code"], "dhcp-on");
    EXPECT_EQ(json["modulesWithError"], 2);
}

// Covers the ways a port can drop out of the plan. Clients and ports that are off leave no trace,
// while UDP servers and random TCP servers are counted so that the note can say what was not
// checked.
TEST(ProbePlan, EnabledTcpServersAreTargetsUdpAndRandomPortsAreCounted) {
    const auto codec = makeCp936Codec();
    Plant plant = cleanPlant(3);
    // 0: port 1 server 4001 (a target), port 2 a client (nothing).
    // 1: port 1 UDP server, port 2 TCP server on a random port.
    setFields(*plant[1].block, {{"port1.networkMode", "udp-server"},
                                {"port2.networkMode", "tcp-server"},
                                {"port2.randomLocalPort", "on"}});
    // 2: port 1 off, port 2 a TCP server on 4100 (a target).
    setFields(*plant[2].block, {{"port1.portEnabled", "off"},
                                {"port2.networkMode", "tcp-server"},
                                {"port2.localPort", "4100"}});
    // Module 1 adds no target, only one UDP port and one random port, so the second target belongs
    // to module 2. That is why a target stores its module index: its position in the list does not
    // give it.
    const ProbePlan plan = probePlan(plant, *codec);
    ASSERT_EQ(plan.targets.size(), 2u);
    EXPECT_EQ(plan.targets[0].module, 0u);
    EXPECT_EQ(plan.targets[0].port, "port1");
    EXPECT_EQ(plan.targets[0].address, (Ipv4{192, 168, 77, 21}));
    EXPECT_EQ(plan.targets[0].tcpPort, 4001);
    EXPECT_EQ(plan.targets[1].module, 2u);
    EXPECT_EQ(plan.targets[1].port, "port2");
    EXPECT_EQ(plan.targets[1].tcpPort, 4100);
    EXPECT_EQ(plan.udpPorts, 1u);
    EXPECT_EQ(plan.randomPorts, 1u);
    // The counts also choose the wording: one of each must read "1 UDP port" and "1 TCP server
    // port", not the plural.
    EXPECT_EQ(probeNote(plan),
              "1 UDP port cannot be probed (UDP has no connection to open; a datagram left "
              "unanswered says nothing), so their data path is not checked. 1 TCP server port "
              "with the random box cannot be probed: the port is not known.");
}

// Each of the four clean modules has one TCP server, so target i belongs to module i. The outcomes
// are matched to the targets by position and must be given in the plan's order.
TEST(ProbePlan, OutcomesBecomeFindingsOnlyWhenAPortDoesNotAnswer) {
    const auto codec = makeCp936Codec();
    Plant plant = cleanPlant(4);
    auto report = makeCheckReport(labAdapter(), plant, *codec);
    const ProbePlan plan = probePlan(plant, *codec);
    ASSERT_EQ(plan.targets.size(), 4u);
    addProbe(report, plan,
             {{ProbeResult::Answers, {}},
              {ProbeResult::Refused, {}},
              {ProbeResult::NoAnswer, {}},
              {ProbeResult::Unreachable, "No route to host"}},
             std::chrono::milliseconds(1000));
    // The port that answers adds nothing, so from here finding i belongs to module i + 1.
    ASSERT_EQ(report.findings.size(), 3u);
    EXPECT_EQ(report.findings[0].code, FindingCode::PortRefused);
    EXPECT_EQ(report.findings[0].modules, std::vector<std::size_t>{1});
    EXPECT_EQ(report.findings[1].code, FindingCode::PortNoAnswer);
    // The text is made from the target and the time limit: module 2 is at .23, and 1000 ms is
    // shown as 1.0 s.
    EXPECT_NE(report.findings[1].text.find("port1 (tcp-server at 192.168.77.23:4001) did not "
                                           "answer within 1.0 s"),
              std::string::npos)
        << report.findings[1].text;
    EXPECT_EQ(report.findings[2].code, FindingCode::PortUnreachable);
    EXPECT_NE(report.findings[2].text.find("No route to host"), std::string::npos);
    // The probe's findings join those already in the report, so three modules with a failed port
    // raise the status to 3.
    EXPECT_EQ(checkExitStatus(report), 3);
    const std::string table = checkTable(report);
    EXPECT_NE(table.find("data path: 4 TCP server ports probed, 1 answer, 1 refused, 1 no answer "
                         "within 1.0 s, 1 unreachable\n"),
              std::string::npos)
        << table;
    const auto json = checkJson(report);
    // Unlike the findings, the JSON port list keeps the port that answered, so index 2 is the
    // third target, the one without an answer.
    EXPECT_EQ(json["probe"]["ports"][2]["result"], "no answer");
    EXPECT_EQ(json["probe"]["boundMs"], 1000);
}

} // namespace
} // namespace quillon::test
