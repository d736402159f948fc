// quillon-cli's commissioning commands against the simulator, in a lab of
// this process's own (scripts/lab): check on a plant with one fault per
// module and on the demo's twelve modules, assign on fresh units that share
// the factory address (once, again, and while they are plugged in one after
// another), inventory back through apply, verify, and the backups.
#include "net_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using orbisk::test::readFile;
using orbisk::test::runProgram;
using orbisk::test::SimulatorProcess;
using orbisk::test::TempDir;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Name of this run's lab. main sets it before any test body runs, and onModulesSide reads it to
// build the simulator's command prefix. It stays empty when main only lists the tests.
std::string gLab;

// What one run of quillon-cli leaves to check. The status is -1 until runProgram has returned, so
// a run that never finished cannot pass for a success.
struct Ran {
    int status = -1;
    std::string out; // standard output
};

// Runs the real program and waits for its exit status. args is taken by value because the
// program's path is inserted in front, so a caller such as the assign test can pass the same
// vector twice.
Ran cli(std::vector<std::string> args) {
    args.insert(args.begin(), QUILLON_CLI);
    Ran ran;
    ran.status = runProgram(args, &ran.out);
    return ran;
}

// The command prefix that SimulatorProcess gets as its second argument, so that the simulator
// starts on the modules side of the lab while cli() runs in the test's own place. It reads gLab at
// each call and so must not be called before main has set it.
std::vector<std::string> onModulesSide() {
    return {ORBISK_LAB_SCRIPT, "modules", gLab, "--"};
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". Counting "\n" gives the number of lines only where the last line ends in one.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The stream is a temporary that closes at the end of the statement, so the whole text is in the
// file before the simulator or quillon-cli opens it.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Each finding of `check --json` as "code: MAC MAC ...".
std::multiset<std::string> findingsOf(const std::string& json) {
    // A multiset, so that a finding reported twice does not collapse into one and slip past the
    // comparison with the expected list.
    std::multiset<std::string> found;
    // Output that is not JSON makes parse throw, and a missing key makes at() throw. Either fails
    // the test instead of yielding an empty list that might look like a plant without findings.
    const Json report = Json::parse(json);
    for (const auto& f : report.at("findings")) {
        std::vector<std::string> macs;
        for (const auto& m : f.at("modules")) {
            macs.push_back(m.at("module").get<std::string>());
        }
        std::sort(macs.begin(), macs.end()); // the search's order changes
        // Each address brings its own leading space, so a finding without modules would read just
        // "code:". A module named twice in one finding stays twice, which the
        // duplicate-hardware-address line relies on.
        std::string line = f.at("code").get<std::string>() + ":";
        for (const auto& mac : macs) {
            line += " " + mac;
        }
        found.insert(line);
    }
    return found;
}

// The simulator's modules side serves the TCP servers of each module at its
// own address (--interface, --serial-dir), so that the probe reaches them.
std::vector<std::string> bridged(std::vector<std::string> args, const TempDir& dir) {
    // The folder is made here, before the caller hands these arguments to SimulatorProcess. It
    // lies inside the test's TempDir, which therefore has to outlive the simulator.
    fs::create_directories(dir.path() + "/serial");
    args.insert(args.end(), {"--interface", "lab0", "--serial-dir", dir.path() + "/serial"});
    return args;
}

// Every configuration fault, one module each (two where the fault takes
// two), written with --any-value over clean modules; one clean module with
// a TCP server that the probe reaches.
TEST(CommissioningLab, CheckListsExactlyTheFindingsOfAPlantWithOneFaultEach) {
    // Declared before the simulator: locals are destroyed in reverse order, so the simulator goes
    // first and its state and serial folders are still there while it runs. The other tests keep
    // the same order.
    TempDir dir;
    struct Module {
        const char* mac;
        const char* ip;   // where the fixture puts it
        const char* plan; // the row after "mac,": deviceName ... port2.localPort
    };
    // Columns: deviceName,dhcp,deviceIp,subnetMask,gateway,port1.portEnabled,
    // port1.networkMode,port1.randomLocalPort,port1.localPort,port1.destPort,
    // port1.destIsDomain,port1.dnsName,port1.destIp,port2.portEnabled,
    // port2.networkMode,port2.randomLocalPort,port2.localPort
    const std::vector<Module> modules{
        {"00-1C-D5-30-00-01", "192.168.77.41",
         "Clean,off,192.168.77.41,255.255.255.0,192.168.77.254,on,tcp-server,off,4001,0,ip,,0.0.0."
         "0,"
         "off,udp-server,off,4002"},
        {"00-1C-D5-30-00-02", "192.168.77.42",
         "DupA,off,192.168.77.50,255.255.255.0,192.168.77.254,off,tcp-server,off,4001,0,ip,,0.0.0."
         "0,"
         "off,udp-server,off,4002"},
        {"00-1C-D5-30-00-03", "192.168.77.43",
         "DupB,off,192.168.77.50,255.255.255.0,192.168.77.254,off,tcp-server,off,4001,0,ip,,0.0.0."
         "0,"
         "off,udp-server,off,4002"},
        {"00-1C-D5-30-00-04", "192.168.77.44",
         "AtGateway,off,192.168.77.254,255.255.255.0,192.168.77.254,off,tcp-server,off,4001,0,ip,,"
         "0.0.0.0,off,udp-server,off,4002"},
        {"00-1C-D5-30-00-05", "192.168.77.45",
         "Outside,off,10.9.0.5,255.255.255.0,10.9.0.1,off,tcp-server,off,4001,0,ip,,0.0.0.0,off,"
         "udp-server,off,4002"},
        {"00-1C-D5-30-00-06", "192.168.77.46",
         "GatewayOut,off,192.168.77.46,255.255.255.0,10.0.0.1,off,tcp-server,off,4001,0,ip,,0.0.0."
         "0,"
         "off,udp-server,off,4002"},
        {"00-1C-D5-30-00-07", "192.168.77.47",
         "OddMask,off,192.168.77.47,255.0.255.0,0.0.0.0,off,tcp-server,off,4001,0,ip,,0.0.0.0,off,"
         "udp-server,off,4002"},
        {"00-1C-D5-30-00-08", "192.168.77.48",
         "NetAddr,off,192.168.77.0,255.255.255.0,192.168.77.254,off,tcp-server,off,4001,0,ip,,"
         "0.0.0.0,off,udp-server,off,4002"},
        {"00-1C-D5-30-00-09", "192.168.77.49",
         "Bcast,off,192.168.77.255,255.255.255.0,192.168.77.254,off,tcp-server,off,4001,0,ip,,"
         "0.0.0.0,off,udp-server,off,4002"},
        {"00-1C-D5-30-00-0A", "192.168.77.60",
         "Dhcp,on,192.168.77.60,255.255.255.0,192.168.77.254,off,tcp-server,off,4001,0,ip,,0.0.0.0,"
         "off,udp-server,off,4002"},
        {"00-1C-D5-30-00-0B", "192.168.77.61",
         "SharePort,off,192.168.77.61,255.255.255.0,192.168.77.254,on,udp-server,off,4001,0,ip,,"
         "0.0.0.0,on,udp-server,off,4001"},
        {"00-1C-D5-30-00-0C", "192.168.77.62",
         "PortZero,off,192.168.77.62,255.255.255.0,192.168.77.254,on,udp-server,off,0,0,ip,,0.0.0."
         "0,"
         "off,udp-server,off,4002"},
        {"00-1C-D5-30-00-0D", "192.168.77.63",
         "NoDest,off,192.168.77.63,255.255.255.0,192.168.77.254,on,udp-client,off,4001,502,ip,,"
         "0.0.0.0,off,udp-server,off,4002"},
        {"00-1C-D5-30-00-0E", "192.168.77.64",
         "DestZero,off,192.168.77.64,255.255.255.0,192.168.77.254,on,udp-client,off,4001,0,ip,,"
         "192.168.77.5,off,udp-server,off,4002"},
        {"00-1C-D5-30-00-0F", "192.168.77.65",
         "ToItself,off,192.168.77.65,255.255.255.0,192.168.77.254,on,udp-client,off,4001,502,ip,,"
         "192.168.77.65,off,udp-server,off,4002"},
        {"00-1C-D5-30-00-10", "192.168.77.66",
         "EmptyDns,off,192.168.77.66,255.255.255.0,192.168.77.254,on,udp-client,off,4001,502,"
         "domain,"
         ",0.0.0.0,off,udp-server,off,4002"},
        {"00-1C-D5-30-00-11", "192.168.77.67",
         "Twin,off,192.168.77.67,255.255.255.0,192.168.77.254,off,tcp-server,off,4001,0,ip,,0.0.0."
         "0,"
         "off,udp-server,off,4002"},
        {"00-1C-D5-30-00-12", "192.168.77.68",
         "Twin,off,192.168.77.68,255.255.255.0,192.168.77.254,off,tcp-server,off,4001,0,ip,,0.0.0."
         "0,"
         "off,udp-server,off,4002"},
        {"00-1C-D5-30-00-13", "192.168.77.69",
         "AtAdapter,off,192.168.77.1,255.255.255.0,192.168.77.254,off,tcp-server,off,4001,0,ip,,"
         "0.0.0.0,off,udp-server,off,4002"},
    };
    // The header fixes the order of the values in every plan string above, 17 after the mac. An
    // empty dnsName is the pair of commas between "ip" and the destination address; a column added
    // here needs a value in each row.
    std::string fixture,
        plan = "mac,deviceName,dhcp,deviceIp,subnetMask,gateway,port1.portEnabled,"
               "port1.networkMode,port1.randomLocalPort,port1.localPort,port1."
               "destPort,port1.destIsDomain,port1.dnsName,port1.destIp,port2."
               "portEnabled,port2.networkMode,port2.randomLocalPort,port2.localPort\n";
    // Both files come from the one table, so they name the same hardware addresses. In the fixture
    // each of these modules has an address of its own; the faults come in only through the plan
    // that apply writes.
    for (const auto& m : modules) {
        fixture += std::string("[module]\nmac = ") + m.mac + "\nip = " + m.ip + "\n";
        plan += std::string(m.mac) + "," + m.plan + "\n";
    }
    // A second unit with the clean module's hardware address, elsewhere.
    fixture += "[module]\nmac = 00-1C-D5-30-00-14\nip = 192.168.77.70\n"
               "[module]\nmac = 00-1C-D5-30-00-14\nip = 192.168.77.71\nclone = yes\n";
    // Both files have to be on disk first: the simulator is given the fixture when it starts, and
    // apply reads the plan right after.
    writeFile(dir.path() + "/plant.conf", fixture);
    writeFile(dir.path() + "/faults.csv", plan);
    // The later tests that count "set-config" in sim.log() start the simulator without --quiet;
    // this one never looks at the log.
    SimulatorProcess sim(bridged({"--fixture", dir.path() + "/plant.conf", "--state",
                                  dir.path() + "/state", "--quiet"},
                                 dir),
                         onModulesSide());
    // The modules with hardware address 00-14 are not in the plan, so they keep the block the
    // simulator gave them. The backups go to the test's own folder.
    const Ran faults = cli({"apply", "--any-value", dir.path() + "/faults.csv", "--backup-dir",
                            dir.path() + "/backups"});
    // Stops here on failure, since a plant with only some of its faults written would make every
    // comparison below misleading.
    ASSERT_EQ(faults.status, 0) << faults.out;

    const Ran check = cli({"check", "--json"});
    const std::multiset<std::string> expected{
        "duplicate-address: 00-1C-D5-30-00-02 00-1C-D5-30-00-03",
        "at-gateway-address: 00-1C-D5-30-00-04",
        "outside-adapter-subnet: 00-1C-D5-30-00-05",
        "gateway-outside-subnet: 00-1C-D5-30-00-06",
        "mask-not-contiguous: 00-1C-D5-30-00-07",
        "network-address: 00-1C-D5-30-00-08",
        "broadcast-address: 00-1C-D5-30-00-09",
        "dhcp-on: 00-1C-D5-30-00-0A",
        "ports-share-local-port: 00-1C-D5-30-00-0B",
        "server-port-zero: 00-1C-D5-30-00-0C",
        "client-no-destination: 00-1C-D5-30-00-0D",
        "client-destination-port-zero: 00-1C-D5-30-00-0E",
        "client-to-itself: 00-1C-D5-30-00-0F",
        "client-empty-dns-name: 00-1C-D5-30-00-10",
        "duplicate-name: 00-1C-D5-30-00-11 00-1C-D5-30-00-12",
        "at-adapter-address: 00-1C-D5-30-00-13",
        "duplicate-hardware-address: 00-1C-D5-30-00-14 00-1C-D5-30-00-14",
        // The two units cannot be read apart: the one whose address the
        // block read does not hold is not checked.
        "read-failed: 00-1C-D5-30-00-14",
    };
    // Compared as whole multisets, so an unexpected finding fails the test just as a missing one
    // does.
    const auto found = findingsOf(check.out);
    EXPECT_EQ(found, expected) << ::testing::PrintToString(found);
    const Json report = Json::parse(check.out);
    // The TCP servers of the clean module and of the clone's unit that was
    // read (the simulator's factory block has two) answer.
    std::multiset<std::string> probed;
    // Each entry becomes "MAC port result", in a multiset because the order in which the ports are
    // reported does not matter here.
    for (const auto& port : report["probe"]["ports"]) {
        probed.insert(port["module"].get<std::string>() + " " + port["port"].get<std::string>() +
                      " " + port["result"].get<std::string>());
    }
    // In the plan only the clean module has an enabled port in TCP server mode, its port1. The
    // faulty rows have their ports off or in a UDP mode, so an entry for one of them would mean
    // that a port was probed that should not be.
    EXPECT_EQ(probed, (std::multiset<std::string>{"00-1C-D5-30-00-01 port1 answers",
                                                  "00-1C-D5-30-00-14 port1 answers",
                                                  "00-1C-D5-30-00-14 port2 answers"}));
    // The modules an error names, the clone's two units as two; the
    // warnings (DHCP, one name twice) do not count.
    EXPECT_EQ(check.status, 17) << check.out;

    // The table form must end with the same status as --json. The 17 are the 19 modules of the
    // list less the clean one, the DHCP one and the two named Twin, which makes 15, plus the two
    // units that share 00-14.
    const Ran table = cli({"check"});
    EXPECT_EQ(table.status, 17);
    // The table: one line per finding, severity, module, address, text.
    std::istringstream lines(table.out);
    // mask keeps the last line that names module 00-07, and that module has a single finding. If
    // no line names it, mask stays empty and the checks below fail.
    std::string line, mask;
    while (std::getline(lines, line)) {
        if (line.find("00-1C-D5-30-00-07") != std::string::npos) {
            mask = line;
        }
    }
    // rfind with position 0 can match only at the very start, so 0 means that the line begins with
    // "error ".
    EXPECT_EQ(mask.rfind("error ", 0), 0u) << table.out;
    EXPECT_NE(mask.find(" 192.168.77.47 "), std::string::npos) << mask;
    EXPECT_NE(mask.find("its mask 255.0.255.0 is not contiguous (its ones must come first)"),
              std::string::npos)
        << mask;
}

// The demo's modules: two with DHCP on, one on another subnet, and seven
// TCP servers that answer.
TEST(CommissioningLab, CheckListsWhatTheDemoModulesHave) {
    // The demo fixture is used as it stands, with no apply before the check, so a change to that
    // fixture can change the numbers expected here.
    TempDir dir;
    // Bridged like the plant above, because the probe has to reach the modules' TCP servers for
    // them to answer.
    SimulatorProcess sim(
        bridged({"--fixture", QUILLON_DEMO_MODULES, "--state", dir.path() + "/state", "--quiet"},
                dir),
        onModulesSide());
    const Ran check = cli({"check", "--json"});
    const std::multiset<std::string> expected{
        "dhcp-on: 00-1C-D5-00-10-02",
        "dhcp-on: 00-1C-D5-00-10-05",
        "outside-adapter-subnet: 00-1C-D5-00-10-06",
    };
    EXPECT_EQ(findingsOf(check.out), expected) << check.out;
    const Json report = Json::parse(check.out);
    // The number is checked as well as each result, since the loop below would pass on an empty
    // list.
    EXPECT_EQ(report["probe"]["ports"].size(), 7u);
    for (const auto& port : report["probe"]["ports"]) {
        EXPECT_EQ(port["result"], "answers") << port.dump();
    }
    // UDP ports get no result of their own; the report only says how many were left out.
    EXPECT_EQ(report["probe"]["udpPortsNotProbed"], 9);
    // Of the three findings only outside-adapter-subnet is an error, on one module. The two
    // dhcp-on findings are warnings and do not count, so the status is 1 and not 3.
    EXPECT_EQ(check.status, 1);
}

// Fresh units that all answer at the factory address 192.168.1.200.
TEST(CommissioningLab, AssignGivesTwentyFreshModulesDistinctAddressesOnce) {
    TempDir dir;
    SimulatorProcess sim({"--count", "20", "--factory", "--state", dir.path() + "/state"},
                         onModulesSide());
    const std::string log = dir.path() + "/assigned.csv";
    // Kept in a variable so that the second run below repeats exactly the same command line, log
    // file included.
    const std::vector<std::string> assign{"assign",
                                          "--from",
                                          "192.168.1.200",
                                          "--range",
                                          "192.168.77.100-192.168.77.199",
                                          "--mask",
                                          "255.255.255.0",
                                          "--gateway",
                                          "192.168.77.254",
                                          "--name",
                                          "Line-{n}",
                                          "--log",
                                          log,
                                          "--backup-dir",
                                          dir.path() + "/backups"};
    const Ran first = cli(assign);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("20 modules assigned: 20 done, 0 failed"), std::string::npos)
        << first.out;

    // The modules are asked again through search, so the check does not rest on what assign
    // printed about its own work.
    const Ran search = cli({"search", "--json"});
    // Sets make a shared address show: if two modules had the same one, 19 entries would be left
    // and the comparison with the 20 expected would fail.
    std::set<std::string> addresses, names;
    for (const auto& m : Json::parse(search.out)) {
        addresses.insert(m["address"].get<std::string>());
        names.insert(m["name"].get<std::string>());
    }
    std::set<std::string> range, lines;
    for (int i = 0; i < 20; ++i) {
        range.insert("192.168.77." + std::to_string(100 + i));
        lines.insert("Line-" + std::to_string(i + 1));
    }
    EXPECT_EQ(addresses, range) << search.out;
    EXPECT_EQ(names, lines) << search.out;
    // By hardware address: the first unit gets the first address.
    EXPECT_NE(first.out.find("02-4F-52-F0-00-01 -> 192.168.77.100 \"Line-1\": applied"),
              std::string::npos)
        << first.out;

    // The number of writes after the first run. The three runs that follow, assign again, assign
    // --only and apply of the log, must all leave it as it is.
    const std::size_t writes = count(sim.log(), "set-config");
    const Ran second = cli(assign);
    EXPECT_EQ(second.status, 0) << second.out;
    // Here the modules are chosen by name although they already have their addresses. The last
    // byte is hexadecimal, so 00-14 is the twentieth unit. Both addresses lie in the range and are
    // kept, hence "unchanged" twice.
    const Ran byOnly =
        cli({"assign", "--only", "02-4F-52-F0-00-01", "02-4F-52-F0-00-14", "--range",
             "192.168.77.100-192.168.77.199", "--backup-dir", dir.path() + "/backups"});
    EXPECT_EQ(byOnly.status, 0) << byOnly.out;
    EXPECT_EQ(count(byOnly.out, "unchanged"), 2u) << byOnly.out;
    // The log is a plan that changes nothing now.
    const Ran apply = cli({"apply", log, "--backup-dir", dir.path() + "/backups"});
    EXPECT_NE(apply.out.find("20 modules planned: 0 applied, 20 unchanged, 0 failed"),
              std::string::npos)
        << apply.out;
    EXPECT_EQ(count(sim.log(), "set-config"), writes) << "the second run writes nothing";
    EXPECT_EQ(count(readFile(log), "\n"), 21u) << "a header and one row per module";

    // The backup of the first run holds each module's factory block.
    std::size_t saved = 0;
    // All four runs share this backup folder. A later run that saved something would push the
    // total past 20, or leave a file without the factory address, so this also shows that only the
    // first run made backups.
    for (const auto& folder : fs::directory_iterator(dir.path() + "/backups")) {
        for (const auto& file : fs::directory_iterator(folder.path())) {
            EXPECT_NE(readFile(file.path()).find("\"deviceIp\": \"192.168.1.200\""),
                      std::string::npos);
            ++saved;
        }
    }
    EXPECT_EQ(saved, 20u);
}

// One person plugging modules in one after another: each is assigned once.
TEST(CommissioningLab, AssignWatchAssignsEachArrivingModuleOnce) {
    TempDir dir;
    // --arrive-every brings the units in one after another, so assign cannot find all four in a
    // first search and has to keep looking.
    SimulatorProcess sim(
        {"--count", "4", "--factory", "--arrive-every", "2", "--state", dir.path() + "/state"},
        onModulesSide());
    // cli() returns only when the program ends, so the --count given to assign has to match the
    // number of units the simulator brings. Neither --from nor --only is given: with --watch,
    // arriving is what selects a module.
    const Ran watch = cli({"assign", "--watch", "--count", "4", "--range", "192.168.77.150-160",
                           "--name", "Line-{n}", "--backup-dir", dir.path() + "/backups"});
    ASSERT_EQ(watch.status, 0) << watch.out;
    for (int i = 1; i <= 4; ++i) {
        // The "0" in front makes a two-digit last byte only while i stays below 10; more units
        // would need hexadecimal here.
        const std::string mac = "02-4F-52-F0-00-0" + std::to_string(i);
        // Exactly one line per module: 0 would mean a unit was missed, 2 that it was taken for a
        // new arrival again after its address changed.
        EXPECT_EQ(count(watch.out, mac + " -> "), 1u) << watch.out;
    }
    EXPECT_NE(watch.out.find("4 modules assigned while watching: 4 done, 0 failed"),
              std::string::npos)
        << watch.out;
    std::set<std::string> addresses;
    // parse has built its own document by the time the temporary Ran is gone, and the loop keeps
    // that document alive until it ends.
    for (const auto& m : Json::parse(cli({"search", "--json"}).out)) {
        addresses.insert(m["address"].get<std::string>());
    }
    // The first four addresses of the range, with no gap. A set does not say which module got
    // which.
    EXPECT_EQ(addresses, (std::set<std::string>{"192.168.77.150", "192.168.77.151",
                                                "192.168.77.152", "192.168.77.153"}));
}

// The inventory back as a plan changes nothing; verify after apply, after a
// set; the backups of apply and reset, in the default folder too.
TEST(CommissioningLab, InventoryVerifyAndTheBackupBeforeEachChange) {
    TempDir dir;
    SimulatorProcess sim({"--fixture", QUILLON_DEMO_MODULES, "--state", dir.path() + "/state"},
                         onModulesSide());
    const std::string csv = dir.path() + "/inventory.csv", html = dir.path() + "/inventory.html";
    const Ran inventory = cli({"inventory", "-o", csv, "--html", html});
    ASSERT_EQ(inventory.status, 0) << inventory.out;
    // Counting "<tr" without the closing bracket also finds rows that carry attributes.
    EXPECT_EQ(count(readFile(html), "<tr"), 13u) << "a header and 12 modules";
    // Taken before apply, so that the comparison below covers exactly that one run.
    const std::size_t writes = count(sim.log(), "set-config");
    const std::string backups = dir.path() + "/backups";
    const Ran apply = cli({"apply", csv, "--backup-dir", backups});
    EXPECT_NE(apply.out.find("12 modules planned: 0 applied, 12 unchanged, 0 failed"),
              std::string::npos)
        << apply.out;
    EXPECT_EQ(count(sim.log(), "set-config"), writes);
    EXPECT_FALSE(fs::exists(backups)) << "nothing changed, nothing saved";
    // Status 0 means that every module holds what the plan says; the inventory just taken has to
    // meet that.
    EXPECT_EQ(cli({"verify", csv}).status, 0);

    // Makes one module differ from the inventory, in one field, from 4001 to 4999. The rest of the
    // test builds on this, so a failure stops it.
    ASSERT_EQ(cli({"set", "00-1C-D5-00-10-03", "port1.localPort=4999"}).status, 0);
    const Ran differs = cli({"verify", csv});
    EXPECT_EQ(differs.status, 1) << differs.out;
    EXPECT_NE(differs.out.find("00-1C-D5-00-10-03 (line "), std::string::npos) << differs.out;
    // Both sides of the difference are named: the plan's 4001 is what the inventory recorded, the
    // module's 4999 what set has just written.
    EXPECT_NE(differs.out.find("    port1.localPort: plan 4001, module 4999"), std::string::npos)
        << differs.out;
    EXPECT_EQ(count(differs.out, "differ"), 2u) << "one module, and the summary: " << differs.out;

    // apply puts it back, saving the block it changed, as it was.
    const Ran back = cli({"apply", csv, "--backup-dir", backups});
    EXPECT_NE(back.out.find("1 applied, 11 unchanged"), std::string::npos) << back.out;
    std::vector<fs::path> saved;
    // The iterator throws if the folder does not exist, so a missing backup fails the test. The
    // earlier apply left none, so whatever is found here comes from the run just above.
    for (const auto& folder : fs::directory_iterator(backups)) {
        EXPECT_NE(folder.path().filename().string().find("_apply"), std::string::npos);
        for (const auto& file : fs::directory_iterator(folder.path())) {
            saved.push_back(file.path());
        }
    }
    // Has to stop the test on failure, because saved[0] is read next.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].filename(), "00-1C-D5-00-10-03.json");
    // 4999 is the value from before this apply. Finding 4001 would mean that the block was saved
    // after the change and could not undo it.
    EXPECT_NE(readFile(saved[0]).find("\"port1.localPort\": 4999"), std::string::npos);
    EXPECT_EQ(cli({"verify", csv}).status, 0);

    // reset without --backup-dir: under XDG_DATA_HOME (no terminal: no question).
    const std::string data = dir.path() + "/data";
    const char* was = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv below may make the pointer from getenv invalid. The value
    // put back afterwards is the folder that main chose for the whole run.
    const std::string before = was != nullptr ? was : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // quillon-cli takes the variable from this process's environment, so it is set only around
    // this one call.
    const Ran reset = cli({"reset", "00-1C-D5-00-10-04"});
    ::setenv("XDG_DATA_HOME", before.c_str(), 1);
    EXPECT_EQ(reset.status, 0) << reset.out;
    // Adds one for each folder that holds the module's block. The data folder is new, so a single
    // reset has to give exactly 1.
    std::size_t resetSaved = 0;
    for (const auto& folder : fs::directory_iterator(data + "/quillon/backups")) {
        EXPECT_NE(folder.path().filename().string().find("_reset"), std::string::npos);
        resetSaved += fs::exists(folder.path() / "00-1C-D5-00-10-04.json") ? 1 : 0;
    }
    EXPECT_EQ(resetSaved, 1u);
}

} // namespace

int main(int argc, char** argv) {
    // Listing the tests runs none of their bodies, so this branch makes no lab and leaves gLab
    // empty.
    if (orbisk::test::onlyListingTests(argc, argv)) {
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    using namespace orbisk::test;
    // The process id keeps the labs of test programs running at the same time apart.
    gLab = "c30cm" + std::to_string(::getpid());
    // No backup of a run goes to the user's own data folder.
    const TempDir data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    // The tests run inside the call, once the lab's name and XDG_DATA_HOME are set, and their
    // result becomes the exit status. data is a local of main, so its folder stands until the call
    // has returned.
    return runInOwnLab(gLab, [] { return RUN_ALL_TESTS(); });
}
