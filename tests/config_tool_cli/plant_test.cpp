// quillon-cli in a real plant, against modules in memory: a cloned hardware
// address, more modules than the four routines' table holds, names of
// another code page, an adapter without a gateway, values no module can use,
// absent modules in a batch, and commands that do only what they say.
#include "cli_fixture.h"
#include "config_file.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quillon::cli_test;

namespace {

// Runs whole commands through run() and checks three things: the exit status, the text on both
// output streams, and what reached the modules in memory. A test first arranges the modules,
// clones, names, adapters, files or standard input, then runs commands against that state. The
// modules' call counters add up over all commands of one test, so a check for zero covers
// everything run before it. Many tests use this to show that a refusal came before anything was
// sent.
class Plant : public CliCommands {
  protected:
    // n modules 00-1C-D5-00-(i>>8)-(i&255), each a tidy block.
    void manyModules(int n) {
        // Drops the modules the fixture put there, so the map holds exactly n.
        modules->blocks.clear();
        for (int i = 0; i < n; ++i) {
            const HardwareAddress mac{0x00,
                                      0x1C,
                                      0xD5,
                                      0x00,
                                      static_cast<std::uint8_t>(i >> 8),
                                      static_cast<std::uint8_t>(i & 0xFF)};
            // The address carries i in two bytes while the argument of tidy() wraps at 256: i =
            // 256 gives an address ending in 01-00 with the block of tidy(0). The keys stay
            // distinct either way.
            modules->blocks[mac] = tidy(static_cast<std::uint8_t>(i));
        }
    }
    bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

// --- Two modules with one hardware address -------------------------------------

TEST_F(Plant, ACloneIsMarkedAndNothingIsSentToIt) {
    // The search lists the clone right after its original, under the same address. There is still
    // one block, so every read and write of this address reaches the first module.
    modules->clones[kB] = 200; // a second module answers as kB from 10.0.0.200
    const Ran searched = run({"search"});
    EXPECT_EQ(searched.status, 0);
    EXPECT_TRUE(has(searched.out, "00-1C-D5-00-10-01  10.0.0.2        1        M  [2 modules "
                                  "answer with this hardware address]"))
        << searched.out;
    EXPECT_TRUE(has(searched.out, "00-1C-D5-00-10-01  10.0.0.200      1        M  [2 modules"))
        << searched.out;
    EXPECT_TRUE(has(searched.err, "two modules answer with hardware address 00-1C-D5-00-10-01 "
                                  "(10.0.0.2 \"M\", 10.0.0.200 \"M\"): writes to it are refused"))
        << searched.err;

    // Reading a doubled address is allowed, only writes are refused. The file it leaves is the
    // input of the write case below.
    const std::string one = run({"read", "00-1C-D5-00-10-01", "-o", file("b.json")}).err;
    // One row with the doubled address and one with a unique one, to show that apply refuses by
    // row and not the whole plan.
    put("plan.csv", "mac,port1.localPort\n00-1C-D5-00-10-01,4050\n00-0A-35-01-02-0B,4050\n");
    fs::create_directories(folder / "backup");
    // The restore case needs the backup file of the doubled address.
    ASSERT_EQ(run({"backup", file("backup")}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"write", "00-1C-D5-00-10-01", file("b.json")}, 1},
        {{"set", "00-1C-D5-00-10-01", "port1.localPort=4050"}, 1},
        {{"reset", "00-1C-D5-00-10-01"}, 1},
        {{"restore", file("backup"), "00-1C-D5-00-10-01"}, 1},
        {{"apply", file("plan.csv")}, 1}, // the other row is applied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // The counter is not reset between cases, so each case is judged by the difference. apply
        // accounts for one write, that of its other row.
        const int setsBefore = modules->setCalls;
        const Ran r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Both streams are joined because the test does not fix which of them a command uses for
        // this message.
        EXPECT_TRUE(has(r.out + r.err, "two modules answer with hardware address "
                                       "00-1C-D5-00-10-01 (10.0.0.2 \"M\", 10.0.0.200 \"M\")"))
            << r.out << r.err;
        EXPECT_TRUE(has(r.out + r.err, "nothing sent")) << r.out << r.err;
        // An absolute count is enough here, since no case may reset a module.
        EXPECT_EQ(modules->resetCalls, 0);
        EXPECT_EQ(modules->setCalls - setsBefore, c.args[0] == "apply" ? 1 : 0);
    }
}

TEST_F(Plant, AReadOfACloneSaysWhoseBlockItGot) {
    modules->clones[kB] = 200;
    // The block's device address is the first module's (10.0.0.2).
    modules->blocks[kB].bytes[62] = 10;
    modules->blocks[kB].bytes[63] = 0;
    modules->blocks[kB].bytes[64] = 0;
    modules->blocks[kB].bytes[65] = 2;
    const Ran r = run({"get", "00-1C-D5-00-10-01", "dhcp"});
    EXPECT_EQ(r.status, 0);
    // Compares the whole stream, so any further warning would fail the test. The status stays 0
    // because the read itself worked.
    EXPECT_EQ(r.err, "quillon-cli: two modules answer with hardware address 00-1C-D5-00-10-01 "
                     "(10.0.0.2 \"M\", 10.0.0.200 \"M\"); the block read is that of 10.0.0.2 "
                     "\"M\" (by its device address)\n");
}

// --- More modules than the four routines' table holds ------------------------

TEST_F(Plant, AFullTableSaysMoreMayExistAndTheExtendedSearchFindsThemAll) {
    // The search without the extended routine stops at 100 entries, so 50 of these stay unseen.
    manyModules(150);
    fs::create_directories(folder / "b1");
    const Ran four = run({"backup", file("b1"), "--json"});
    // The 100 modules found are backed up all the same; the status of its own tells a script that
    // the result may be incomplete.
    EXPECT_EQ(four.status, kExitMayHaveMore) << four.err;
    EXPECT_EQ(Json::parse(four.out).size(), 100u);
    EXPECT_TRUE(has(four.err, "the library's search table filled (100 entries): more modules "
                              "may exist"))
        << four.err;
    EXPECT_EQ(run({"search"}).status, kExitMayHaveMore);

    // The extended search reports how many modules answered besides how many fitted, so the
    // command can tell a full table from a complete one.
    modules->extendedSearch = true;
    fs::create_directories(folder / "b2");
    const Ran all = run({"backup", file("b2"), "--json"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(Json::parse(all.out).size(), 150u);
    // Counts the files, which would come out below 150 if two modules shared a file name.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "b2"), fs::directory_iterator()), 150);
    EXPECT_GT(modules->searchExCalls, 0);
    // The value starts at -1, so 0 also proves that a wait was passed.
    EXPECT_EQ(modules->lastWaitMs, 0); // the library's own timing
}

TEST_F(Plant, WaitGivesTheSearchItsTime) {
    modules->extendedSearch = true;
    EXPECT_EQ(run({"search", "--wait", "2.5"}).status, 0);
    // The option is in seconds and takes fractions, the library gets milliseconds: 2.5 becomes
    // 2500.
    EXPECT_EQ(modules->lastWaitMs, 2500);
    // Without the extended routine the option cannot take effect. The command then warns, searches
    // the old way and still succeeds.
    modules->extendedSearch = false;
    const Ran old = run({"search", "--wait", "2"});
    EXPECT_EQ(old.status, 0);
    EXPECT_TRUE(has(old.err, "the library has no Orbisk_SEARCH_EX, which --wait needs")) << old.err;
    // The option refuses 0, although 0 is what the library gets when no wait is given.
    EXPECT_EQ(run({"search", "--wait", "0"}).status, kExitUsage);
}

// --- Another code page ----------------------------------------------------------

TEST_F(Plant, CodePageNamesTheCodePageOfModuleNames) {
    // Replaces the fixture's codec before any command runs, so text is converted with 1252 unless
    // --code-page says otherwise.
    codec = makeCodePageCodec(1252); // a Western system
    ASSERT_NE(codec, nullptr);
    // The literal is split because a hex escape takes in all hex digits that follow: written as
    // one, \xE9 would swallow the 0001.
    modules->names[kA] = "\xC4\xA3\xBF\xE9"
                         "0001"; // 模块0001 in GBK
    modules->blocks.erase(kB);
    modules->blocks.erase(kC);
    // In 1252 each of the four name bytes is a character of its own: C4, A3, BF and E9 give four
    // letters and signs, each two bytes long in the UTF-8 output.
    EXPECT_TRUE(has(run({"search"}).out, "\xC3\x84\xC2\xA3\xC2\xBF\xC3\xA9"
                                         "0001")); // Ä£¿é0001
    // In 936 the same bytes are read in pairs, C4 A3 and BF E9, and give two characters.
    EXPECT_TRUE(has(run({"search", "--code-page", "936"}).out, "模块0001"));
    const Ran none = run({"search", "--code-page", "12345"});
    EXPECT_EQ(none.status, kExitUsage);
    EXPECT_TRUE(has(none.err, "--code-page 12345: this computer has no text conversion"));

    // A Chinese name typed here goes out in the code page named.
    EXPECT_EQ(run({"set", "00-0A-35-01-02-0B", "deviceName=泵站", "--code-page", "936"}).status, 0);
    // The name field starts at byte 35. Each character takes two bytes in 936 and a NUL follows.
    EXPECT_EQ(std::vector<std::uint8_t>(modules->blocks[kA].bytes.begin() + 35,
                                        modules->blocks[kA].bytes.begin() + 40),
              (std::vector<std::uint8_t>{0xB1, 0xC3, 0xD5, 0xBE, 0x00}));
    // Without the option the name would have to go through 1252, which has no such characters, so
    // the command refuses it.
    EXPECT_EQ(run({"set", "00-0A-35-01-02-0B", "deviceName=泵站"}).status, kExitUsage);
}

// --- Adapters -----------------------------------------------------------------

TEST_F(Plant, AnAdapterWithoutAGatewayIsTakenWhenNamed) {
    // A laptop with a static address on a commissioning switch.
    adapters = {quillon::test::adapterFields("eth0", "192.168.77.1", 1, "")};
    const Ran listed = run({"adapters"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_TRUE(has(listed.out, "192.168.77.1    eth0            02-00-00-00-00-01 no gateway"));
    // The same adapter is not picked on its own, so the search ends with the setup status until
    // the adapter is named.
    EXPECT_EQ(run({"search"}).status, kExitSetup); // the default stays the window's one
    // Different spellings of one adapter: its address with and without leading zeros, its
    // description, and its hardware address with dashes, with short groups, with colons and with
    // no separators.
    for (const char* named : {"192.168.77.1", "192.168.077.001", "eth0", "02-00-00-00-00-01",
                              "2-0-0-0-0-1", "02:00:00:00:00:01", "020000000001"}) {
        const Ran r = run({"search", "--adapter", named});
        EXPECT_EQ(r.status, 0) << named << ": " << r.err;
        // The message gives the address in its plain form, whichever spelling was used.
        EXPECT_TRUE(has(r.err, "found through 192.168.77.1")) << named;
    }
}

// --- Values no module can use -----------------------------------------------------

TEST_F(Plant, ValuesNoModuleCanUseAreRefusedAndSayWhatIsAccepted) {
    struct Case {
        const char* assignment;
        const char* says;
    };
    const Case cases[] = {
        {"port1.baudRate=abc", "port1.baudRate: \"abc\" is not a number; a whole number is "
                               "accepted (端口1 波特率)"},
        {"port1.baudRate=9600abc", "\"9600abc\" is not a number"},
        {"port1.baudRate=-5", "port1.baudRate: -5 is out of range 1..4000000 (端口1 波特率)"},
        {"port1.stopBits=3", "port1.stopBits: 3 is out of range 1..2"},
        {"port1.parity=9", "port1.parity: 9 is out of range 0..4"},
        {"port1.dataBits=255", "port1.dataBits: 255 is out of range 5..8"},
        {"port1.closeOnCableLoss=grayed", "\"grayed\" is not one of off, on"},
        {"port1.dnsName=bad name!", "\"bad name!\" is not a host name"},
        {"subnetMask=255.0.255.0", "\"255.0.255.0\" is not a subnet mask"},
        {"deviceIp=0.0.0.0", "means no address"},
        {"deviceIp=255.255.255.255", "is the broadcast address"},
        {"deviceIp=127.0.0.1", "is a loopback address"},
        {"deviceIp=224.1.1.1", "is a multicast or reserved address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        const Ran r = run({"set", "00-0A-35-01-02-0B", c.assignment});
        EXPECT_EQ(r.status, kExitUsage);
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
        EXPECT_TRUE(has(r.err, "--any-value writes it anyway")) << r.err;
    }
    // No reads either: the values are judged before any module is asked.
    EXPECT_EQ(modules->setCalls, 0);
    EXPECT_EQ(modules->getCalls, 0);

    // --any-value writes it, for a module that needs one.
    const Ran forced = run({"set", "00-0A-35-01-02-0B", "port1.parity=9", "--any-value"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // 169 is the start of the port 1 record and 18 the place of parity in it, byte 187 of the
    // block.
    EXPECT_EQ(modules->blocks[kA].bytes[169 + 18], 9);
}

TEST_F(Plant, AnAddressTheModuleCannotTakeIsRefusedWithNothingSent) {
    // 192.168.77.21/24, tidy otherwise.
    ModuleConfig& block = modules->blocks[kA];
    const std::uint8_t ip[] = {192, 168, 77, 21}, mask[] = {255, 255, 255, 0};
    // The device address is at byte 62 of the block and the mask at 70. The command line gives
    // only a new address, so the mask for the subnet checks has to come from the module's own
    // block.
    std::copy(std::begin(ip), std::end(ip), block.bytes.begin() + 62);
    std::copy(std::begin(mask), std::end(mask), block.bytes.begin() + 70);
    struct Case {
        const char* assignment;
        const char* says;
    };
    const Case cases[] = {
        {"deviceIp=192.168.77.1", "is this computer's own address"}, // the adapter's
        {"deviceIp=192.168.77.0", "is the network address of the module's subnet"},
        {"deviceIp=192.168.77.255", "is the broadcast address of the module's subnet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        const Ran r = run({"set", "00-0A-35-01-02-0B", c.assignment});
        // Status 1 and not the usage status: the value is well formed and is refused only because
        // of this module's subnet or this computer's address.
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
        EXPECT_TRUE(has(r.err, "nothing sent")) << r.err;
    }
    EXPECT_EQ(modules->setCalls, 0);
    // The next address in the same subnet goes through, so the refusals above come from the
    // particular addresses.
    EXPECT_EQ(run({"set", "00-0A-35-01-02-0B", "deviceIp=192.168.77.22"}).status, 0);
}

TEST_F(Plant, APlanWithUnusableValuesIsRefusedWholeWithEveryCell) {
    // The first row is good, and still nothing of it is sent: one bad row holds back the whole
    // plan.
    put("plan.csv", "mac,port1.baudRate,port1.dnsName\n"
                    "00-0A-35-01-02-0B,9600,log.plant\n"
                    "00-1C-D5-00-10-01,0,bad name!\n");
    const Ran r = run({"apply", file("plan.csv")});
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_TRUE(has(r.err, "2 values cannot be coded (nothing sent)")) << r.err;
    EXPECT_TRUE(has(r.err, "line 3, column 2: port1.baudRate: 0 is out of range 1..4000000"));
    EXPECT_TRUE(has(r.err, "line 3, column 3: port1.dnsName: \"bad name!\" is not a host name"));
    // The plan is checked as a whole before the first module is read.
    EXPECT_EQ(modules->getCalls, 0);
}

// --- Absent modules in a batch -----------------------------------------------------

TEST_F(Plant, ABatchSearchesOnceForItsAbsentModules) {
    std::string plan = "mac,port1.localPort\n00-0A-35-01-02-0B,4050\n";
    // The addresses run from 00-AA-00-00-00-00 to 00-AA-00-00-00-9F, and none of them has a block.
    for (int i = 0; i < 160; ++i) {
        char mac[32];
        std::snprintf(mac, sizeof mac, "00-AA-00-00-%02X-%02X", i >> 8, i & 0xFF);
        plan += std::string(mac) + ",4050\n";
    }
    // And one that the batch's search misses (it came up late).
    modules->silentSearches[kC] = 1;
    plan += "00-1C-D5-00-10-02,4050\n";
    put("plan.csv", plan);
    const Ran r = run({"apply", file("plan.csv"), "-j", "16"});
    EXPECT_EQ(r.status, 100) << r.err; // 160 failed, capped
    // 162 is the first row, the 160 absent ones and the late one; the first and the late one are
    // applied.
    EXPECT_TRUE(has(r.out, "162 modules planned: 2 applied, 0 unchanged, 160 failed")) << r.out;
    EXPECT_TRUE(has(r.out, "module 00-AA-00-00-00-00 not found through 192.168.77.1 (the "
                           "batch's search does not list it, and it does not answer; nothing "
                           "sent)"))
        << r.out;
    // One search serves the whole batch. A search for each missing row would make 160 or more.
    EXPECT_EQ(modules->searchCalls, 1);
    // One call for each absent row, none asked again; a read, a write and
    // its read-back for each module there (the late one asked once more).
    EXPECT_EQ(modules->getCalls, 160 + 1 + 2 * 2);
    EXPECT_EQ(modules->setCalls, 2);
}

// --- Commands that do what they say ------------------------------------------------

TEST_F(Plant, OptionsACommandDoesNotTakeAreRefused) {
    // Each option is a valid one that belongs to other commands, such as --jobs to apply or
    // --any-value to set. The second row shows that an option placed before the command is checked
    // as well.
    const std::vector<std::vector<std::string>> refused = {
        {"reset", "00-0A-35-01-02-0B", "--json"},
        {"--json", "reset", "00-0A-35-01-02-0B"},
        {"fields", "--adapter", "192.168.77.1"},
        {"set", "00-0A-35-01-02-0B", "dhcp=on", "-j", "4"},
        {"search", "--jobs", "4"},
        {"read", "00-0A-35-01-02-0B", "--json"},
        {"get", "00-0A-35-01-02-0B", "--any-value"},
        {"adapters", "--wait", "1"},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const Ran r = run(args);
        EXPECT_EQ(r.status, kExitUsage);
        EXPECT_TRUE(has(r.err, "does not take")) << r.err;
    }
    // The refusals come before any read, write or reset.
    EXPECT_EQ(modules->getCalls + modules->setCalls + modules->resetCalls, 0);

    put("plan.csv", "mac,port1.localPort\n00-0A-35-01-02-0B,4050\n");
    // Counterpart to the refusals: apply takes the option, here with its value joined by an equals
    // sign.
    const Ran jobs = run({"apply", file("plan.csv"), "-j=4"});
    EXPECT_EQ(jobs.status, 0) << jobs.err;
}

TEST_F(Plant, AnUnchangedWriteSendsNothing) {
    // The file holds exactly what the module holds, so the write that follows has no difference to
    // send.
    ASSERT_EQ(run({"read", "00-0A-35-01-02-0B", "-o", file("a.json")}).status, 0);
    const Ran r = run({"write", "00-0A-35-01-02-0B", file("a.json")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.out, "unchanged")) << r.out;
    EXPECT_EQ(modules->setCalls, 0);
}

TEST_F(Plant, TwiceNamedAndMisnamedAreRefusedOrReported) {
    fs::create_directories(folder / "b");
    ASSERT_EQ(run({"backup", file("b")}).status, 0);
    // The second spelling is the same address with short groups and small letters, so repeats have
    // to be found after parsing and not by comparing text.
    const Ran twice = run({"restore", file("b"), "00-0A-35-01-02-0B", "0-a-35-1-2-b"});
    EXPECT_EQ(twice.status, kExitUsage);
    EXPECT_TRUE(has(twice.err, "the module 00-0A-35-01-02-0B is named twice")) << twice.err;
    // Two values for one field are refused; the last one does not win.
    const Ran field = run({"set", "00-0A-35-01-02-0B", "dhcp=on", "dhcp=off"});
    EXPECT_EQ(field.status, kExitUsage);
    EXPECT_TRUE(has(field.err, "dhcp is named twice")) << field.err;
    EXPECT_EQ(modules->setCalls, 0);

    // Changes only the case of the letters in the name. The address it spells stays the same.
    fs::rename(folder / "b" / "00-1C-D5-00-10-01.json", folder / "b" / "00-1c-d5-00-10-01.json");
    // Valid JSON, so it is the name and not the content that gets it skipped.
    put("b/notes.json", "{}");
    // A file system that ignores case (Windows) may keep the old name.
    bool renamed = false;
    // Asks the directory for the name it really kept; the checks below depend on the answer.
    for (const auto& entry : fs::directory_iterator(folder / "b")) {
        renamed = renamed || entry.path().filename() == "00-1c-d5-00-10-01.json";
    }
    const Ran restored = run({"restore", file("b")});
    // Skipped files are reported but do not count as failures.
    EXPECT_EQ(restored.status, 0) << restored.err;
    // The message has to appear exactly when the rename took effect: then two of the three backups
    // are restored, otherwise all three.
    EXPECT_EQ(has(restored.err, "quillon-cli: skipped 00-1c-d5-00-10-01.json (a backup of "
                                "00-1C-D5-00-10-01 is named 00-1C-D5-00-10-01.json)"),
              renamed)
        << restored.err;
    EXPECT_TRUE(has(restored.err, "quillon-cli: skipped notes.json (not named after a hardware "
                                  "address)"));
    EXPECT_TRUE(has(restored.out, renamed ? "2 modules restored" : "3 modules restored"))
        << restored.out;
}

TEST_F(Plant, ExitStatusesSayWhatHappened) {
    fs::create_directories(folder / "b");
    ASSERT_EQ(run({"backup", file("b")}).status, 0);
    // Named like a proper backup but unreadable. Unlike a misnamed file, which is skipped, it
    // stops the whole restore.
    put("b/00-1C-D5-00-10-02.json", "{ broken");
    const Ran corrupt = run({"restore", file("b")});
    EXPECT_EQ(corrupt.status, kExitUsage);
    EXPECT_TRUE(has(corrupt.err, "1 file cannot be used (nothing sent):\n  "
                                 "00-1C-D5-00-10-02.json: not a JSON text"))
        << corrupt.err;
    EXPECT_EQ(modules->setCalls, 0);
    // The backup read three modules. The restore adds none, so it checks its files before it asks
    // a module.
    EXPECT_EQ(modules->getCalls, 3); // the backup's reads only

    put("file", "x");
    // "file" is a regular file, so no folder can be made below it.
    EXPECT_EQ(run({"backup", file("file/sub")}).status, kExitUsage);

    modules->blocks.clear();
    const Ran none = run({"search"});
    // Finding nothing has a status of its own, and a backup without modules ends with the same
    // one.
    EXPECT_EQ(none.status, kExitNoModule);
    EXPECT_TRUE(has(none.err, "0 modules found"));
    EXPECT_EQ(run({"backup", file("c")}).status, kExitNoModule);
}

TEST_F(Plant, DashIsStandardInputOrOutput) {
    const Ran read = run({"read", "00-0A-35-01-02-0B", "-o", "-"});
    EXPECT_EQ(read.status, 0);
    EXPECT_TRUE(has(read.out, "\"quillon-module-config\": 1")) << read.out;
    // The dash must not be taken as a file name in the working folder.
    EXPECT_FALSE(fs::exists("-"));

    // Parsing the whole output also shows that nothing but the JSON text went to standard output.
    Json edited = Json::parse(read.out);
    // Set as a JSON number, not as text.
    edited["fields"]["port1.localPort"] = 4050;
    input = edited.dump();
    const Ran written = run({"write", "00-0A-35-01-02-0B", "-"});
    EXPECT_EQ(written.status, 0) << written.err;
    // 4050 is 0x0FD2, stored low byte first.
    EXPECT_EQ(modules->blocks[kA].bytes[173], 0xD2); // 4050
    EXPECT_EQ(modules->blocks[kA].bytes[174], 0x0F);

    // Lines end in CR LF here, and the CR must not become part of the port number.
    input = "mac,port1.localPort\r\n00-1C-D5-00-10-01,4051\r\n";
    const Ran applied = run({"apply", "-"});
    EXPECT_EQ(applied.status, 0) << applied.err;
    // 4051 is 0x0FD3; only the low byte is checked.
    EXPECT_EQ(modules->blocks[kB].bytes[173], 0xD3);
    input = "{ broken";
    const Ran broken = run({"write", "00-0A-35-01-02-0B", "-"});
    EXPECT_EQ(broken.status, kExitUsage);
    // With no file to name, the message says where the text came from.
    EXPECT_TRUE(has(broken.err, "standard input: not a JSON text")) << broken.err;
}

} // namespace
