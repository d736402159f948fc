// quillon-cli's commands, files and plans against modules in memory.
#include "cli_fixture.h"
#include "commands.h"
#include "config_file.h"
#include "fake_modules.h"
#include "field_table.h"
#include "messages.h"
#include "plan.h"
#include "refusal_cases.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

using namespace quillon;
using namespace quillon::cli;
using quillon::test::FakeAdapters;
using quillon::test::FakeLibrary;
using quillon::test::FakeModules;
using quillon::test::RefusalCase;
using quillon::test::refusalCases;

namespace fs = std::filesystem;
using namespace quillon::cli_test;

namespace {

// --- Arguments and adapters -------------------------------------------------

TEST_F(CliCommands, ArgumentsThatCannotRunSayWhyAndSendNothing) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says; // in the messages
    };
    // The two bad addresses have five and seven groups where six are needed. The last two cases
    // name files that do not exist, which counts as a usage error and not as a failed module.
    const Case cases[] = {
        {{}, kExitUsage, "subcommand"},
        {{"frobnicate"}, kExitUsage, "frobnicate"},
        {{"read"}, kExitUsage, "MAC is required"},
        {{"read", "00-0A-35-01-02"}, kExitUsage, "not a hardware address"},
        {{"read", "00-0A-35-01-02-0B-0C"}, kExitUsage, "not a hardware address"},
        {{"set", "00-0A-35-01-02-0B", "port1.localPort"}, kExitUsage, "field=value"},
        {{"set", "00-0A-35-01-02-0B", "port9.localPort=1"}, kExitUsage, "unknown field"},
        {{"get", "00-0A-35-01-02-0B", "nope"}, kExitUsage, "unknown field"},
        {{"--jobs", "0", "search"}, kExitUsage, "jobs"},
        {{"write", "00-0A-35-01-02-0B", "/nonexistent/file.json"}, kExitUsage, "cannot read"},
        {{"apply", "/nonexistent/plan.csv"}, kExitUsage, "cannot read"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) {
            line += a + " ";
        }
        SCOPED_TRACE(line);
        const Ran r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("terminate"), std::string::npos);
    }
    // The counters add up over the whole loop, as the modules live as long as the test. Zero reads
    // means that arguments and input files are checked before a module is asked for anything.
    EXPECT_EQ(modules->setCalls, 0);
    EXPECT_EQ(modules->getCalls, 0);
}

TEST_F(CliCommands, HelpAndVersion) {
    const Ran help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"adapters", "search", "read", "write", "get", "set", "backup",
                                "restore", "apply", "reset"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    const Ran subHelp = run({"apply", "--help"});
    EXPECT_EQ(subHelp.status, 0);
    EXPECT_NE(subHelp.out.find("PLAN"), std::string::npos);
    const Ran version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at index 0, so this tests that the output starts with
    // the program's name.
    EXPECT_EQ(version.out.rfind("quillon-cli ", 0), 0u);
}

TEST_F(CliCommands, TheAdapterIsTheOnlyOneOrTheOneNamed) {
    // The third argument of adapterFields shows up as the last byte of the hardware address: 1
    // gives 02-00-00-00-00-01, and 3 gives the 02-00-00-00-00-03 expected in the listing below.
    const auto two = std::vector<AdapterRecordFields>{
        quillon::test::adapterFields("lab0", "192.168.77.1", 1, "192.168.77.254"),
        quillon::test::adapterFields("eth1", "10.1.1.5", 2, "10.1.1.1"),
        // No gateway: the window does not list it; --adapter takes it.
        quillon::test::adapterFields("lo", "127.0.0.1", 3, "")};
    struct Case {
        std::vector<AdapterRecordFields> adapters;
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // With one adapter no option is needed, with several the command stops until one is named. The
    // name can be an IP address, an interface name or a hardware address, and the option works
    // before or after the command.
    const Case cases[] = {
        {{}, {"search"}, kExitSetup, "no network adapter"},
        {{two[0]}, {"search"}, 0, "through 192.168.77.1"},
        {two, {"search"}, kExitSetup, "several adapters"},
        {two, {"search", "--adapter", "10.1.1.5"}, 0, "through 10.1.1.5"},
        {two, {"--adapter", "eth1", "search"}, 0, "through 10.1.1.5"},
        {two, {"search", "--adapter", "02-00-00-00-00-01"}, 0, "through 192.168.77.1"},
        {two, {"search", "--adapter", "127.0.0.1"}, 0, "through 127.0.0.1"},
        {two, {"search", "--adapter", "wlan0"}, kExitSetup, "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // run() reads this member when the command asks for adapters, so assigning it here is
        // enough to change the machine the next run sees.
        adapters = c.adapters;
        const Ran r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // The adapter in use is reported on the error stream even when the command succeeds, which
        // leaves standard output to the results.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    adapters = two;
    const Ran listed = run({"adapters"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("lab0"), std::string::npos);
    EXPECT_NE(listed.out.find("eth1"), std::string::npos);
    EXPECT_NE(listed.out.find("127.0.0.1       lo              02-00-00-00-00-03 no gateway (the "
                              "window does not list it)"),
              std::string::npos)
        << listed.out;
    const Ran several = run({"search"});
    EXPECT_NE(several.err.find("10.1.1.5"), std::string::npos) << "lists the choices";
}

TEST_F(CliCommands, AMissingLibraryIsAMessageNotACrash) {
    // Makes the factory in run() throw a BindingError. runCli has to catch it and return
    // kExitSetup, as an exception that got out would fail the test.
    libraryMissing = true;
    const Ran r = run({"read", "00-0A-35-01-02-0B"});
    EXPECT_EQ(r.status, kExitSetup);
    EXPECT_NE(r.err.find("libOrbiskCfgDll.so"), std::string::npos) << r.err;
}

TEST_F(CliCommands, SearchListsModulesAsATableOrJson) {
    modules->names[kA] = "一号车间网关";
    // Modules hold their names in the code page and not in UTF-8, so the name is stored coded.
    // Both forms of output must turn it back into UTF-8 to match the literals below.
    modules->names[kA] = codec->toAnsi("一号车间网关").value();
    const Ran table = run({"search"});
    EXPECT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("00-0A-35-01-02-0B"), std::string::npos);
    EXPECT_NE(table.out.find("一号车间网关"), std::string::npos);
    const Ran json = run({"search", "--json"});
    const Json parsed = Json::parse(json.out);
    ASSERT_EQ(parsed.size(), 3u);
    // The list is sorted by address, which puts kA first.
    EXPECT_EQ(parsed[0]["module"], "00-0A-35-01-02-0B");
    EXPECT_EQ(parsed[0]["name"], "一号车间网关");
}

// --- Single modules ---------------------------------------------------------

TEST_F(CliCommands, ReadWritesAFileThatWritesTheSameBlockToAnotherModule) {
    // Random bytes replace the tidy block, so the file has to carry values that have no readable
    // form as well.
    modules->blocks[kA] = patterned(77); // odd bytes everywhere
    ASSERT_EQ(run({"read", "00-0A-35-01-02-0B", "-o", file("a.json")}).status, 0);
    // The address is given with one-digit groups, which stand for the same module. Without -o the
    // text goes to standard output and must equal the file byte for byte.
    const Ran printed = run({"read", "0-A-35-1-2-B"});
    EXPECT_EQ(printed.out, slurp("a.json"));
    // The other module's name and address go too: a replacement module.
    const Ran w = run({"write", "00-1C-D5-00-10-01", file("a.json"), "--take-over"});
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.out.find("applied"), std::string::npos);
    EXPECT_EQ(modules->blocks[kB], modules->blocks[kA]);
}

TEST_F(CliCommands, SetChangesOnlyTheNamedFieldsAndChecks) {
    const ModuleConfig before = modules->blocks[kA];
    const Ran r = run({"set", "00-0A-35-01-02-0B", "port1.localPort=8080", "deviceName=Pump 7",
                       "port2.networkMode=udp-client"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("applied"), std::string::npos);
    ModuleConfig expected = before;
    // 8080 is 0x1F90 and the low byte is stored first, so byte 173 holds 0x90 and byte 174 holds
    // 0x1F.
    expected.bytes[173] = 0x90;
    expected.bytes[174] = 0x1F;
    // Setting a name rewrites all 21 bytes of the field: the six letters of "Pump 7", then zeros,
    // so nothing of the former name stays behind.
    std::fill(expected.bytes.begin() + 35, expected.bytes.begin() + 56, std::uint8_t{0});
    std::memcpy(expected.bytes.data() + 35, "Pump 7", 6);
    // Modes are numbered in the order the messages list them: tcp-server 0, tcp-client 1,
    // udp-server 2, udp-client 3. Byte 106 is the mode of port 2.
    expected.bytes[106] = 3;
    // The whole block is compared, so a set that touched a byte outside the three named fields
    // would fail here.
    EXPECT_EQ(modules->blocks[kA], expected);

    const Ran get = run({"get", "00-0A-35-01-02-0B", "port1.localPort", "deviceName"});
    EXPECT_EQ(get.out, "port1.localPort=8080\ndeviceName=Pump 7\n");
    const Ran json = run({"--json", "get", "00-0A-35-01-02-0B", "port1.localPort"});
    // Compared with a number on purpose: the JSON text "8080" in quotes would not be equal to it.
    EXPECT_EQ(Json::parse(json.out)["port1.localPort"], 8080);

    // The same again writes nothing.
    const int writes = modules->setCalls;
    const Ran again = run({"set", "00-0A-35-01-02-0B", "port1.localPort=8080"});
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("unchanged"), std::string::npos);
    EXPECT_EQ(modules->setCalls, writes);
}

TEST_F(CliCommands, ARefusedValueSendsNothing) {
    // The first assignment is valid and the second is not. Both must be checked before anything is
    // sent, or the module would be left with the new name and the old port.
    const ModuleConfig before = modules->blocks[kA];
    const Ran r = run({"set", "00-0A-35-01-02-0B", "deviceName=ok", "port2.destPort=70000"});
    EXPECT_EQ(r.status, kExitUsage);
    // A refusal gives the field's name, the value and the accepted range, then the field's Chinese
    // label in brackets.
    EXPECT_NE(r.err.find("port2.destPort: 70000 is out of range 0..65535 (端口2 目的端口号)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(modules->setCalls, 0);
    EXPECT_EQ(modules->blocks[kA], before);
}

TEST_F(CliCommands, TheReadBackDecidesWhetherAWriteHappened) {
    // Applied, acknowledgement lost: the read-back shows it.
    modules->ackLost.insert(kA);
    // The fake's switches stay on until the test ends, so each of the three outcomes uses a module
    // of its own. This one succeeds because the block read back is the one that was sent.
    const Ran lost = run({"set", "00-0A-35-01-02-0B", "port1.localPort=1"});
    EXPECT_EQ(lost.status, 0) << lost.err;
    EXPECT_NE(lost.out.find("applied (acknowledgement lost)"), std::string::npos);

    // Acknowledged, but the module keeps other bytes.
    modules->mangleWrite.insert(kB);
    const Ran mangled = run({"set", "00-1C-D5-00-10-01", "port1.localPort=2"});
    // The acknowledgement alone does not count as success. The block read after the write differs
    // from the one sent, so the module counts as failed.
    EXPECT_EQ(mangled.status, 1);
    EXPECT_NE(mangled.err.find("other bytes than sent"), std::string::npos) << mangled.err;

    // Refused.
    modules->refuseSet.insert(kC);
    const Ran refused = run({"set", "00-1C-D5-00-10-02", "port1.localPort=3"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("设置设备数据失败"), std::string::npos) << refused.err;
}

TEST_F(CliCommands, CallsLostNowAndThenAreAskedAgain) {
    // Two lost reads and two lost writes: the third of each gets through.
    modules->loseGets[kA] = 2;
    modules->loseSets[kA] = 2;
    const Ran through = run({"set", "00-0A-35-01-02-0B", "port1.localPort=4321"});
    EXPECT_EQ(through.status, 0) << through.err;
    EXPECT_NE(through.out.find("applied"), std::string::npos) << through.out;
    EXPECT_EQ(showField(*findField("port1.localPort"), modules->blocks[kA], *codec).text, "4321");
    // Two lost writes and the one that got through make three calls. Lost reads are not in this
    // count.
    EXPECT_EQ(modules->setCalls, 3);

    // Three lost reads in a row are a failure, and nothing is written.
    modules->loseGets[kB] = 3;
    const Ran gone = run({"set", "00-1C-D5-00-10-01", "port1.localPort=4321"});
    EXPECT_EQ(gone.status, 1);
    // When the reads run out, a search tells a module that is there but does not answer from one
    // that is absent. This wording belongs to the first case, "not found" to the second.
    EXPECT_NE(gone.err.find("a search lists the module"), std::string::npos) << gone.err;
    // Still the three calls made for kA: a write needs the block read first, so without a read
    // nothing is sent to kB.
    EXPECT_EQ(modules->setCalls, 3);
}

TEST_F(CliCommands, AModuleThatIsNotThereOrRefusesToBeRead) {
    // This address has no entry in the fake's blocks, so neither a read nor a search finds it. The
    // refusing module further down fails its read too, but the search still lists it, and the
    // message differs.
    const Ran missing = run({"get", "02-00-00-00-00-99"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("02-00-00-00-00-99 not found"), std::string::npos) << missing.err;
    modules->refuseGet.insert(kA);
    const Ran refused = run({"read", "00-0A-35-01-02-0B"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("a search lists the module"), std::string::npos) << refused.err;
}

TEST_F(CliCommands, ResetReportsTheOutcome) {
    const Ran ok = run({"reset", "00-0A-35-01-02-0B"});
    EXPECT_EQ(ok.status, 0);
    // Success is told on standard output and a refusal on the error stream, each in the Chinese
    // wording.
    EXPECT_NE(ok.out.find("设备初始化,成功！"), std::string::npos);
    modules->refuseReset.insert(kB);
    const Ran refused = run({"reset", "00-1C-D5-00-10-01"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("设备初始化失败！"), std::string::npos);
}

TEST_F(CliCommands, AFileThatDoesNotParseSendsNothing) {
    ASSERT_EQ(run({"read", "00-0A-35-01-02-0B", "-o", file("a.json")}).status, 0);
    std::string text = slurp("a.json");
    // The 19 characters replaced are the quoted key, its colon and the space. The old number then
    // becomes the value of an added field "x", so the text is still valid JSON and fails on its
    // content and not on its syntax.
    text.replace(text.find("\"port1.localPort\": "), 19, "\"port1.localPort\": 99999, \"x\": ");
    put("bad.json", text);
    const Ran r = run({"write", "00-1C-D5-00-10-01", file("bad.json")});
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_NE(r.err.find("unknown field \"x\""), std::string::npos) << r.err;
    EXPECT_EQ(modules->setCalls, 0);
}

// --- Batches ----------------------------------------------------------------

TEST_F(CliCommands, ApplyGoesOnPastFailuresAndCountsThem) {
    modules->refuseSet.insert(kB);
    // An empty cell leaves that field of the module alone, so kB and kC keep their network mode.
    // The quotes in the last row keep the comma inside the name.
    put("plan.csv", "mac,deviceName,port1.localPort,port1.networkMode\n"
                    "00-0A-35-01-02-0B,Line-1,5001,tcp-client\n"
                    "00-1C-D5-00-10-01,Line-2,5002,\n" // refuses the write
                    "02-00-00-00-00-99,Ghost,5003,\n"  // not there
                    "00-1C-D5-00-10-02,\"Line, 3\",5004,\n");
    const Ran first = run({"apply", file("plan.csv")});
    // The exit status of a batch is the number of modules that failed: here kB, which refuses the
    // write, and the address that is not there.
    EXPECT_EQ(first.status, 2) << first.out << first.err;
    EXPECT_NE(first.out.find("4 modules planned: 2 applied, 0 unchanged, 2 failed"),
              std::string::npos)
        << first.out;
    EXPECT_EQ(showField(*findField("port1.localPort"), modules->blocks[kA], *codec).text, "5001");
    EXPECT_EQ(showField(*findField("port1.networkMode"), modules->blocks[kA], *codec).text,
              "tcp-client");
    EXPECT_EQ(showField(*findField("deviceName"), modules->blocks[kC], *codec).text, "Line, 3");

    // Plain lines when not on a terminal, one per module.
    EXPECT_NE(first.err.find("[4/4]"), std::string::npos);

    const int writes = modules->setCalls;
    const Ran second = run({"apply", file("plan.csv")});
    // The two modules written by the first run already hold the planned values, so they are read,
    // found equal and counted as unchanged.
    EXPECT_NE(second.out.find("0 applied, 2 unchanged, 2 failed"), std::string::npos) << second.out;
    // Only the refusing module is tried again: three sends, as the library
    // does not tell a refusal from a write that got no answer.
    EXPECT_EQ(modules->setCalls, writes + 3);
}

TEST_F(CliCommands, ApplyExitStatusIsCapped) {
    std::string plan = "mac,port1.localPort\n";
    // None of these 120 addresses exists in the fake, so every row fails. The last, i = 119, is
    // 02-00-00-00-00-77.
    for (int i = 0; i < 120; ++i) {
        char mac[32];
        std::snprintf(mac, sizeof mac, "02-00-00-00-%02X-%02X", i / 256, i % 256);
        plan += std::string(mac) + ",1\n";
    }
    put("plan.csv", plan);
    // An uncapped count would give 120 here. The cap keeps the number of failures apart from the
    // codes for other errors, such as the 101 that the lab test expects for a bad value.
    EXPECT_EQ(run({"-j", "32", "apply", file("plan.csv")}).status, kExitFailedCap);
}

TEST_F(CliCommands, ApplyWorksOnSeveralModulesAtOnce) {
    std::string plan = "mac,port1.localPort\n";
    // Adds 24 modules to the three of the fixture, 02-4F-52-00-00-00 to 02-4F-52-00-00-17, and
    // plans the ports 6000 to 6023 for them.
    for (std::uint8_t i = 0; i < 24; ++i) {
        const HardwareAddress mac{0x02, 0x4F, 0x52, 0, 0, i};
        modules->blocks[mac] = tidy(i);
        plan += moduleAddressText(mac) + "," + std::to_string(6000 + i) + "\n";
    }
    put("plan.csv", plan);
    // Gives each call to the fake a length, so that calls of different workers overlap. With
    // instant calls one worker could be done before the next began, and the peak below might stay
    // at 1.
    modules->callTime = std::chrono::milliseconds(20);
    const Ran r = run({"--jobs", "8", "apply", file("plan.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The fake records the highest number of calls that ran together. More than 1 proves parallel
    // work, and 8 is the limit set by --jobs.
    EXPECT_GT(modules->mostAtOnce.load(), 1);
    EXPECT_LE(modules->mostAtOnce.load(), 8);
}

TEST_F(CliCommands, BackupAndRestoreRoundTrip) {
    // One module with random bytes, so the round trip also covers values that are not readable.
    modules->blocks[kC] = patterned(5);
    // Names are the modules' business; file names come from the address only.
    modules->names[kA] = "../../evil";
    modules->names[kB] = "C:\\x";
    const Ran backup = run({"backup", file("saved")});
    EXPECT_EQ(backup.status, 0) << backup.err;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder / "saved")) {
        names.insert(e.path().filename().string());
    }
    // Comparing the complete set also catches an extra file, or one named after a module's name.
    EXPECT_EQ(names, (std::set<std::string>{"00-0A-35-01-02-0B.json", "00-1C-D5-00-10-01.json",
                                            "00-1C-D5-00-10-02.json"}));
    EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "evil"));

    // A copy of all blocks, taken before they are changed, to compare with after each restore.
    const auto saved = modules->blocks;
    for (auto& [mac, block] : modules->blocks) {
        // XOR with a value other than zero changes the byte whatever it held, so every block is
        // sure to differ from its backup.
        block.bytes[10] ^= 0x55;
        block.bytes[173] ^= 0x01;
    }
    // An address after the folder limits the restore to that module. kC gets its block back while
    // kA keeps the changed one.
    const Ran one = run({"restore", file("saved"), "00-1C-D5-00-10-02"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(modules->blocks[kC], saved.at(kC));
    EXPECT_NE(modules->blocks[kA], saved.at(kA));
    const Ran all = run({"restore", file("saved")});
    EXPECT_EQ(all.status, 0) << all.err;
    // kC was restored by the run before, so its block already equals the file and is counted as
    // unchanged. The other two are written.
    EXPECT_NE(all.out.find("3 modules restored: 2 applied, 1 unchanged, 0 failed"),
              std::string::npos)
        << all.out;
    EXPECT_EQ(modules->blocks, saved);

    // A folder that is missing and one without any backup are both usage errors, so a mistyped
    // path does not pass as a restore of zero modules.
    EXPECT_EQ(run({"restore", file("nowhere")}).status, kExitUsage);
    fs::create_directories(folder / "empty");
    EXPECT_EQ(run({"restore", file("empty")}).status, kExitUsage);
}

// --- What a new user runs into --------------------------------------------------

TEST_F(CliCommands, AFileOfAnotherModuleIsRefusedUnlessItTakesOver) {
    ASSERT_EQ(run({"read", "00-0A-35-01-02-0B", "-o", file("gw.json")}).status, 0);
    ASSERT_EQ(run({"backup", file("saved")}).status, 0);
    // A backup folder mixed up: B's file holds A's configuration.
    // Removed first: mingw's libstdc++ refuses overwrite_existing when the
    // target exists, so the test would fail on Windows for the wrong reason.
    fs::remove(folder / "saved" / "00-1C-D5-00-10-01.json");
    fs::copy_file(folder / "gw.json", folder / "saved" / "00-1C-D5-00-10-01.json");
    const auto before = modules->blocks;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> says;
    };
    // A dry run is refused as well, so it does not promise a write that the real run would turn
    // down. The last case picks only the mixed-up file out of the folder.
    const Case cases[] = {
        {{"write", "00-1C-D5-00-10-01", file("gw.json")},
         {"holds the configuration of module 00-0A-35-01-02-0B, not of 00-1C-D5-00-10-01",
          "nothing sent", "--take-over"}},
        {{"write", "00-1C-D5-00-10-01", file("gw.json"), "--dry-run"}, {"nothing sent"}},
        {{"restore", file("saved")},
         {"00-1C-D5-00-10-01.json holds the configuration of module 00-0A-35-01-02-0B",
          "nothing sent", "--take-over"}},
        {{"restore", file("saved"), "00-1C-D5-00-10-01"}, {"00-1C-D5-00-10-01.json holds"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const Ran r = run(c.args);
        EXPECT_EQ(r.status, kExitUsage);
        for (const auto& text : c.says) {
            EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
        }
    }
    // The folder also holds the proper files of kA and kC, yet they are not sent either: one wrong
    // file stops the whole restore before the first write.
    EXPECT_EQ(modules->setCalls, 0);
    EXPECT_EQ(modules->blocks, before);

    // Its own file goes back without a word; a replacement takes over.
    EXPECT_EQ(run({"write", "00-0A-35-01-02-0B", file("gw.json")}).status, 0);
    const Ran taken = run({"write", "00-1C-D5-00-10-01", file("gw.json"), "--take-over"});
    EXPECT_EQ(taken.status, 0) << taken.err;
    EXPECT_NE(taken.err.find("00-1C-D5-00-10-01 takes over the configuration of "
                             "00-0A-35-01-02-0B"),
              std::string::npos)
        << taken.err;
    // Taking over copies the complete block, the name and addresses in it included, so kB now
    // equals what kA held.
    EXPECT_EQ(modules->blocks[kB], before.at(kA));
    // Gives kB its own block back. Otherwise it would already hold the configuration of kA, and
    // the restore below would have nothing to change.
    modules->blocks[kB] = before.at(kB);
    const Ran restored = run({"restore", file("saved"), "--take-over"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(modules->blocks[kB], before.at(kA));
}

TEST_F(CliCommands, APlanWithABadValueIsRefusedWhole) {
    put("plan.csv", "mac,deviceName,port1.localPort,port1.networkMode\n"
                    "00-0A-35-01-02-0B,Line-1,5001,tcp-client\n"
                    "00-1C-D5-00-10-01,Line-2,70000,\n"
                    "# a comment line\n"
                    "00-1C-D5-00-10-02,Line-3,5003,tcp-svr\n");
    const auto before = modules->blocks;
    for (const char* dry : {"", "--dry-run"}) {
        SCOPED_TRACE(dry);
        std::vector<std::string> args{"apply", file("plan.csv")};
        // The empty string stands for a run without the option. It must not be passed on, as it
        // would arrive as an argument of its own.
        if (*dry != '\0') {
            args.emplace_back(dry);
        }
        const Ran r = run(args);
        EXPECT_EQ(r.status, kExitUsage);
        // Checking goes on after the first bad value, so one run reports both of them with line
        // and column.
        EXPECT_NE(r.err.find("2 values cannot be coded (nothing sent)"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("line 3, column 3: port1.localPort: 70000 is out of range "
                             "0..65535 (端口1 本地端口)"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("line 5, column 4: port1.networkMode: \"tcp-svr\" is not one of "
                             "tcp-server, tcp-client, udp-server, udp-client (端口1 网络模式)"),
                  std::string::npos)
            << r.err;
    }
    // Not even a read was made: the plan is checked as a whole first, and the valid row of kA is
    // not carried out on its own.
    EXPECT_EQ(modules->getCalls, 0);
    EXPECT_EQ(modules->setCalls, 0);
    EXPECT_EQ(modules->blocks, before);
}

TEST_F(CliCommands, ADryRunReadsPrintsEachChangeAndWritesNothing) {
    // Backup and file are taken before the port of kA is changed below, so they hold its former
    // port, and both write and restore find a difference.
    ASSERT_EQ(run({"backup", file("saved")}).status, 0);
    ASSERT_EQ(run({"read", "00-0A-35-01-02-0B", "-o", file("a.json")}).status, 0);
    // 10000 is 0x2710, stored low byte first.
    modules->blocks[kA].bytes[173] = 0x10; // port1.localPort 0x??10
    modules->blocks[kA].bytes[174] = 0x27; // 10000
    // tidy() names each module "Line", so the name column changes nothing. kA differs in its port
    // alone, and kB, with an empty port cell, counts as unchanged.
    put("plan.csv", "mac,port1.localPort,deviceName\n"
                    "00-0A-35-01-02-0B,4050,Line\n"
                    "00-1C-D5-00-10-01,,Line\n");
    const auto before = modules->blocks;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> says; // on standard output
    };
    const Case cases[] = {
        {{"set", "00-0A-35-01-02-0B", "port1.localPort=4050", "deviceName=Pump 7", "--dry-run"},
         {"00-0A-35-01-02-0B: would change (dry run, nothing written)\n",
          "    deviceName: Line -> Pump 7\n", "    port1.localPort: 10000 -> 4050\n"}},
        {{"set", "00-1C-D5-00-10-01", "deviceName=Line", "--dry-run"},
         {"00-1C-D5-00-10-01: unchanged (dry run, nothing written)\n"}},
        {{"write", "00-0A-35-01-02-0B", file("a.json"), "--dry-run"},
         {"would change", "    port1.localPort: 10000 -> "}},
        {{"apply", file("plan.csv"), "--dry-run"},
         {"    port1.localPort: 10000 -> 4050\n",
          "2 modules planned (dry run, nothing written): 1 would change, 1 unchanged, 0 failed"}},
        {{"restore", file("saved"), "--dry-run"},
         {"    port1.localPort: 10000 -> ",
          "3 modules restored (dry run, nothing written): 1 would change, 2 unchanged, 0 failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Ran r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const auto& text : c.says) {
            EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
        }
    }
    const Ran json =
        run({"--json", "set", "00-0A-35-01-02-0B", "port1.localPort=4050", "--dry-run"});
    const Json parsed = Json::parse(json.out);
    EXPECT_EQ(parsed["result"], "would change");
    // Old and new values are given as text, even for a number field, in the form the plain output
    // shows. Comparing the whole array also shows that no other field is listed.
    EXPECT_EQ(parsed["changes"], Json::parse(R"([{"field": "port1.localPort", "from": "10000",
                                                  "to": "4050"}])"));
    EXPECT_EQ(modules->setCalls, 0);
    EXPECT_EQ(modules->blocks, before);
}

TEST_F(CliCommands, MessagesSayWhatIsWrongInEnglish) {
    struct Case {
        std::string assignment;
        const char* says;
    };
    // The name of 22 letters is one byte over the field's 21, and the emoji has no code in the
    // code page. The address cases differ in kind: one has too few groups, the other a group that
    // is too large.
    const Case cases[] = {
        {"port1.networkMode=tcp-svr",
         "port1.networkMode: \"tcp-svr\" is not one of tcp-server, tcp-client, udp-server, "
         "udp-client (端口1 网络模式)"},
        {"port2.localPort=70000",
         "port2.localPort: 70000 is out of range 0..65535 (端口2 本地端口)"},
        {"port1.destPort=many", "port1.destPort: \"many\" is not a number; a whole number "
                                "0..65535 is accepted (端口1 目的端口号)"},
        {"dhcp=maybe", "dhcp: \"maybe\" is not one of off, on, grayed"},
        {"port1.destIsDomain=dns", "port1.destIsDomain: \"dns\" is not one of ip, domain"},
        {"deviceIp=192.168.1", "deviceIp: \"192.168.1\" is not an IPv4 address like 192.168.1.5 "
                               "(four groups are needed)"},
        {"gateway=192.168.300.1", "(group 3 is above 255)"},
        {"deviceName=" + std::string(22, 'n'), "is longer than 21 bytes in the code page (设备名)"},
        {"deviceName=😀", "has characters that the code page cannot hold (设备名)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        const Ran r = run({"set", "00-0A-35-01-02-0B", c.assignment});
        EXPECT_EQ(r.status, kExitUsage);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    libraryMissing = true;
    const Ran missing = run({"read", "00-0A-35-01-02-0B"});
    EXPECT_EQ(missing.status, kExitSetup);
    EXPECT_NE(missing.err.find("the library libOrbiskCfgDll.so cannot be loaded"),
              std::string::npos)
        << missing.err;
    // The Chinese words mean "cannot find". The console has to give its own English text here.
    EXPECT_EQ(missing.err.find("找不到"), std::string::npos) << missing.err;
}

// One refusal of each kind given to set: the whole line, in English, and
// nothing read or sent. The window meets the same cases
// (Form1ModuleOps.EachKindOfRefusalReadsInTheWindowsWords).
TEST_F(CliCommands, EachKindOfRefusalReadsInEnglish) {
    for (const RefusalCase& c : refusalCases()) {
        SCOPED_TRACE(c.kind);
        const Ran r = run({"set", "00-0A-35-01-02-0B", std::string(c.field) + "=" + c.typed});
        EXPECT_EQ(r.status, kExitUsage);
        // The complete error output is compared, so one further line, or a change of wording,
        // fails the case.
        EXPECT_EQ(r.err, "quillon-cli: " + std::string(c.console) + " (nothing sent)\n");
        EXPECT_EQ(modules->setCalls, 0);
    }
}

TEST_F(CliCommands, OutputThatReadsRight) {
    // A file in a folder that does not exist: the reason.
    const Ran read = run({"read", "00-0A-35-01-02-0B", "-o", file("no/such/folder/a.json")});
    // The status of a module command counts failed modules, so 1 would wrongly say that the module
    // failed. The fault is in the path the user gave.
    EXPECT_EQ(read.status, kExitUsage); // no module failed
    EXPECT_NE(read.err.find("does not exist"), std::string::npos) << read.err;

    // Searches in the order of hardware addresses, whatever order the answers came in.
    modules->answerBackwards = true;
    const Ran searched = run({"search"});
    const auto a = searched.out.find("00-0A-35-01-02-0B");
    const auto b = searched.out.find("00-1C-D5-00-10-01");
    const auto c = searched.out.find("00-1C-D5-00-10-02");
    EXPECT_TRUE(a < b && b < c) << searched.out;
    EXPECT_NE(searched.err.find("3 modules found"), std::string::npos) << searched.err;

    // One module is left, which checks the singular wording in the messages of both search and
    // apply.
    modules->blocks.erase(kB);
    modules->blocks.erase(kC);
    EXPECT_NE(run({"search"}).err.find("1 module found"), std::string::npos);
    put("plan.csv", "mac,port1.localPort\n00-0A-35-01-02-0B,1\n");
    EXPECT_NE(run({"apply", file("plan.csv")}).out.find("1 module planned: 1 applied"),
              std::string::npos);

    // Each command's help shows the shared options that work with it.
    struct Help {
        const char* command;
        std::vector<const char*> shows, hides;
    };
    // The second list matters as much as the first: an option that a command cannot use must not
    // appear in its help. For instance --take-over goes with write and restore, which read files
    // of a module, and not with apply.
    const Help helps[] = {
        {"search", {"--adapter", "--json"}, {"--jobs", "--dry-run"}},
        {"get", {"--adapter", "--json"}, {"--jobs"}},
        {"set", {"--adapter", "--json", "--dry-run"}, {"--jobs"}},
        {"write", {"--adapter", "--json", "--dry-run", "--take-over"}, {"--jobs"}},
        {"apply", {"--adapter", "--json", "--jobs", "--dry-run"}, {"--take-over"}},
        {"restore", {"--adapter", "--json", "--jobs", "--dry-run", "--take-over"}, {}},
        {"backup", {"--adapter", "--json", "--jobs"}, {"--dry-run"}},
        {"fields", {"--json"}, {"--adapter"}},
    };
    for (const Help& h : helps) {
        SCOPED_TRACE(h.command);
        const Ran r = run({h.command, "--help"});
        EXPECT_EQ(r.status, 0);
        for (const char* option : h.shows) {
            EXPECT_NE(r.out.find(option), std::string::npos) << option << "\n" << r.out;
        }
        for (const char* option : h.hides) {
            EXPECT_EQ(r.out.find(option), std::string::npos) << option << "\n" << r.out;
        }
    }
    // Given after the command, they work as before it.
    EXPECT_EQ(Json::parse(run({"get", "00-0A-35-01-02-0B", "dhcp", "--json"}).out)["dhcp"], "off");
}

// --- Files --------------------------------------------------------------------

TEST(ConfigFile, EveryBlockComesBackByteForByte) {
    auto codec = makeCp936Codec();
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        ModuleConfig block = patterned(seed);
        // Every third seed gives a tidy block, 100 of the 300. The cast to one byte wraps for
        // seeds above 255, so 258 uses tag 2 again, which does no harm as the tag is just another
        // seed.
        if (seed % 3 == 0) {
            // Mostly tidy, so that readable values are exercised too.
            block = tidy(static_cast<std::uint8_t>(seed));
        }
        const std::string text = formatConfigFile(block, "00-0A-35-01-02-0B", *codec);
        auto parsed = parseConfigFile(text, *codec);
        ASSERT_TRUE(parsed.ok()) << messageText(parsed.error());
        // A file holds the bytes twice, as named fields and as the raw block, and the fields win
        // when it is read. A field whose readable value did not lead back to the same bytes would
        // therefore show here.
        ASSERT_EQ(parsed.value().block, block) << "seed " << seed;
    }
}

TEST(ConfigFile, OddBytesAreWrittenSoThatTheySurvive) {
    auto codec = makeCp936Codec();
    ModuleConfig block = tidy(9);
    block.bytes[74] = 7;  // dhcp above 2
    block.bytes[171] = 9; // port 1 mode above 3
    block.bytes[188] = 0; // close-on-cable-loss neither 1 nor 2
    // Turns "Line" into 4c 69 00 65: the third letter becomes a NUL and the "e" remains after it.
    // Shown as text the name would end at "Li" and lose the rest.
    block.bytes[35 + 2] = 0;
    block.bytes[35 + 5] = 'Q'; // a byte after the name's NUL
    std::fill(block.bytes.begin() + 200, block.bytes.begin() + 220, std::uint8_t{'d'}); // no NUL
    const Json file = Json::parse(formatConfigFile(block, "x", *codec));
    // A value outside the known range has no word of its own, so it is written as an object with
    // the hexadecimal bytes of the field.
    EXPECT_EQ(file["fields"]["dhcp"], (Json{{"hex", "07"}}));
    EXPECT_EQ(file["fields"]["port1.networkMode"], (Json{{"hex", "09"}}));
    EXPECT_EQ(file["fields"]["port1.closeOnCableLoss"], (Json{{"hex", "00"}}));
    // Six bytes up to the Q and 15 zero bytes, which are 30 digits, make up the 21 bytes of the
    // field.
    EXPECT_EQ(file["fields"]["deviceName"], (Json{{"hex", "4c6900650051" + std::string(30, '0')}}));
    // A text that fills all 20 bytes without a NUL is still written as text, since nothing is lost
    // by it.
    EXPECT_EQ(file["fields"]["port1.dnsName"], std::string(20, 'd'));
    EXPECT_EQ(file["fields"]["port1.localPort"].type(), Json::value_t::number_unsigned);
    // The block is written 16 bytes to a line: 286 bytes make 17 full lines and a last one of 14.
    EXPECT_EQ(file["block"].size(), 18u);
    const std::string line = file["block"][2];
    EXPECT_EQ(line.substr(0, 5), "032: ");
    // The line starts at byte 32. Five characters of offset and three bytes of three characters
    // each come before byte 35, so the name starts at character 14. The 13 bytes left on the line
    // run to byte 47.
    EXPECT_EQ(line.substr(14), "4c 69 00 65 00 51 00 00 00 00 00 00 00");
}

TEST(ConfigFile, NamedFieldsWinOverTheBlock) {
    auto codec = makeCp936Codec();
    const ModuleConfig block = tidy(4);
    Json file = Json::parse(formatConfigFile(block, "x", *codec));
    file["fields"]["port1.localPort"] = 8080;
    // Words are matched without regard to capitals, with a space for the hyphen and with spaces at
    // the end, so this is udp-server, mode 2.
    file["fields"]["port2.networkMode"] = "UDP SERVER ";
    file["fields"]["dhcp"] = true;
    // Groups with leading zeros are read as decimal, so 001 and 005 give 1 and 5 in bytes 64 and
    // 65.
    file["fields"]["deviceIp"] = "192.168.001.005";
    // The hexadecimal form is accepted for a field that has words too, and puts its byte in place
    // unchecked by the list of words, here 0xFE at byte 122.
    file["fields"]["port2.parity"] = {{"hex", "fe"}};
    file["fields"].erase("deviceName"); // a field left out keeps the block's bytes
    auto parsed = parseConfigFile(file.dump(), *codec);
    ASSERT_TRUE(parsed.ok()) << messageText(parsed.error());
    // Starts from the original block, so the bytes of the erased deviceName are expected to come
    // from the file's raw block.
    ModuleConfig expected = block;
    expected.bytes[173] = 0x90;
    expected.bytes[174] = 0x1F;
    expected.bytes[106] = 2;
    expected.bytes[74] = 1;
    expected.bytes[62] = 192;
    expected.bytes[63] = 168;
    expected.bytes[64] = 1;
    expected.bytes[65] = 5;
    expected.bytes[122] = 0xFE;
    EXPECT_EQ(parsed.value().block, expected);
}

TEST(ConfigFile, BrokenFilesAreRefusedWithWhere) {
    auto codec = makeCp936Codec();
    const Json good = Json::parse(formatConfigFile(tidy(1), "x", *codec));
    struct Case {
        std::string text;
        const char* says;
    };
    // Applies one change to a copy of the valid file. Each case built with it therefore has a
    // single fault, and the message can be put down to that fault.
    auto with = [&](auto change) {
        Json j = good;
        change(j);
        return j.dump();
    };
    const Case cases[] = {
        {"{", "not a JSON text"},
        {"[]", "not a module configuration"},
        {with([](Json& j) { j["quillon-module-config"] = 2; }), "must be 1"},
        {with([](Json& j) { j.erase("block"); }), "\"block\" is missing"},
        {with([](Json& j) { j["block"].erase(17); }), "holds 272 bytes, not 286"},
        {with([](Json& j) { j["block"][3] = "048: zz"; }), "block line 4: 'zz' is not a byte"},
        {with([](Json& j) { j["block"][3] = "050: 00"; }),
         "block line 4: offset 050 should be 048"},
        {with([](Json& j) { j["block"][0] = "000: 0"; }), "two hexadecimal digits"},
        {with([](Json& j) { j["block"][0] = "000: 0 1"; }), "'0 ' is not a byte"},
        {with([](Json& j) { j["fields"]["port1.locaPort"] = 1; }),
         "unknown field \"port1.locaPort\""},
        {with([](Json& j) { j["fields"]["dhcp"] = Json::array(); }), "dhcp: expected"},
        {with([](Json& j) {
             // Two bytes for a field of one. Taking them would overwrite the byte next to it.
             j["fields"]["dhcp"] = {{"hex", "0102"}};
         }),
         "dhcp: {\"hex\": ...} needs 1 byte for this field (DHCP)"},
        {with([](Json& j) { j["fields"]["port2.localPort"] = -1; }),
         "port2.localPort: -1 is out of range 0..65535 (端口2 本地端口)"},
        {with([](Json& j) { j["fields"]["deviceName"] = std::string(22, 'x'); }),
         "deviceName: \"xxxxxxxxxxxxxxxxxxxxxx\" is longer than 21 bytes in the code page "
         "(设备名)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        auto parsed = parseConfigFile(c.text, *codec);
        // The test stops here if the text was accepted, because the next step asks the result for
        // its error.
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(messageText(parsed.error()).find(c.says), std::string::npos)
            << messageText(parsed.error());
    }
}

// --- Plans ------------------------------------------------------------------

TEST(Plan, CsvCells) {
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> rows;
    };
    // The byte order mark is a literal of its own, because a hexadecimal escape takes in as many
    // digits as follow and would swallow the "a". The other cases cover CRLF, a last line without
    // an end, doubled quotes, a line break inside quotes and an empty cell after the last comma.
    const Case cases[] = {
        {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"\xEF\xBB\xBF"
         "a,b\n",
         {{"a", "b"}}},
        {"a,\"x, y\",\"say \"\"hi\"\"\"\n", {{"a", "x, y", "say \"hi\""}}},
        {"a,\"two\nlines\"\n", {{"a", "two\nlines"}}},
        {"a,,\n", {{"a", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto rows = parseCsv(c.text);
        ASSERT_TRUE(rows.ok());
        EXPECT_EQ(rows.value(), c.rows);
    }
    // A quote still open at the end of the text is an error. Otherwise the rest of a plan would
    // silently become part of one cell.
    EXPECT_FALSE(parseCsv("a,\"open\n").ok());
}

TEST(Plan, ErrorsNameTheRealLine) {
    struct Bad {
        const char* text;
        const char* says;
    };
    const Bad bad[] = {
        // An open quote on line 2 of 3 lines.
        {"mac,deviceName\n00-0A-35-01-02-0B,\"Pump\n00-1C-D5-00-10-01,x\n",
         "line 2: a quote is not closed"},
        // A quoted name over two lines: the next row is on line 4.
        {"mac,deviceName\n00-0A-35-01-02-0B,\"Pump\n7\"\nxx,y\n",
         "line 4: 'xx' is not a hardware address"},
        {"mac,dhcp,deviceName\n00-0A-35-01-02-0B,on\n", "line 2: fewer cells than columns"},
        {"mac,dhcp\n00-0A-35-01-02-0B,on,x\n", "line 2: more cells than columns"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        auto parsed = parsePlan(b.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(messageText(parsed.error()).find(b.says), std::string::npos)
            << messageText(parsed.error());
    }
    auto plan = parsePlan("mac,deviceName\n00-0A-35-01-02-0B,\"Pump\n7\"\n00-1C-D5-00-10-01,x\n");
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan.value()[1].line, 4u);
}

TEST(Plan, RowsAndTheirChanges) {
    auto plan = parsePlan("# comment\n\nMAC, deviceName ,port1.localPort\n"
                          "00:0a:35:01:02:0b,Pump,\n"
                          "001CD5001001,,7\n");
    ASSERT_TRUE(plan.ok()) << messageText(plan.error());
    ASSERT_EQ(plan.value().size(), 2u);
    EXPECT_EQ(plan.value()[0].module, kA);
    EXPECT_EQ(plan.value()[0].line, 4u);
    // The empty port cell yields no change at all, which differs from a change to an empty value.
    ASSERT_EQ(plan.value()[0].changes.size(), 1u);
    // A change is a pair: a pointer to the field's entry, then the cell's text as typed.
    EXPECT_EQ(plan.value()[0].changes[0].first->name, "deviceName");
    EXPECT_EQ(plan.value()[0].changes[0].second, "Pump");
    EXPECT_EQ(plan.value()[1].module, kB);
    EXPECT_EQ(plan.value()[1].changes[0].first->name, "port1.localPort");

    struct Bad {
        const char* text;
        const char* says;
    };
    // The module that comes twice is spelled in two ways, 00-0A-35-01-02-0B and 0-a-35-1-2-b, so
    // duplicates have to be found by the parsed address and not by the text. A column given twice
    // is refused as well.
    const Bad bad[] = {
        {"", "empty"},
        {"module,deviceName\n", "first column must be \"mac\""},
        {"mac,deviceNam\n", "unknown field \"deviceNam\""},
        {"mac,dhcp,dhcp\n", "comes twice"},
        {"mac,dhcp\nxx,on\n", "line 2: 'xx' is not a hardware address"},
        {"mac,dhcp\n00-0A-35-01-02-0B,on\n0-a-35-1-2-b,off\n",
         "line 3: the module 00-0A-35-01-02-0B comes twice"},
        {"mac,dhcp\n00-0A-35-01-02-0B,on,extra\n", "more cells than columns"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        auto parsed = parsePlan(b.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(messageText(parsed.error()).find(b.says), std::string::npos)
            << messageText(parsed.error());
    }
}

TEST(Plan, HardwareAddressForms) {
    // Groups may have one digit if separators divide them, hyphens or colons, and capitals do not
    // matter. Without separators all 12 digits are needed.
    for (const char* text : {"00-0A-35-01-02-0B", "0-A-35-1-2-B", "00:0a:35:01:02:0b",
                             "000A3501020B", " 00-0A-35-01-02-0B "}) {
        auto mac = parseModuleAddress(text);
        ASSERT_TRUE(mac.ok()) << text;
        EXPECT_EQ(mac.value(), kA) << text;
    }
    // Refused are an empty text, five groups, a group of three digits, a letter that is not
    // hexadecimal, 11 digits without separators and a path.
    for (const char* text : {"", "00-0A-35-01-02", "000-0A-35-01-02-0B", "GG-0A-35-01-02-0B",
                             "000A3501020", "../../x"}) {
        EXPECT_FALSE(parseModuleAddress(text).ok()) << text;
    }
    // Whatever form was typed, an address is written in this one: capitals, two digits to a group,
    // hyphens. Backup files carry the same form in their names.
    EXPECT_EQ(moduleAddressText(kA), "00-0A-35-01-02-0B");
}

} // namespace
