// The commissioning commands through quillon-cli's command line, against
// modules in memory: the options each takes (and refuses), assign's choice
// and log, and the backup that apply, restore, assign and reset take before
// a change, with reset's question on a terminal.
#include "cli_fixture.h"
#include "config_file.h"

namespace quillon::cli_test {
namespace {

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The dated folders under `root`, each with its files.
std::map<std::string, std::vector<std::string>> backupsUnder(const fs::path& root) {
    std::map<std::string, std::vector<std::string>> found;
    std::error_code ec;
    for (const auto& folder : fs::directory_iterator(root, ec)) {
        auto& files = found[folder.path().filename().string()];
        for (const auto& file : fs::directory_iterator(folder.path())) {
            files.push_back(file.path().filename().string());
        }
        std::sort(files.begin(), files.end());
    }
    return found;
}

ModuleConfig savedBlock(const fs::path& file, const AnsiCodec& codec) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = parseConfigFile(text.str(), codec);
    EXPECT_TRUE(parsed.ok()) << file;
    return parsed ? parsed.value().block : ModuleConfig{};
}

using CommissioningCommands = CliCommands;

// An option a command does not take is refused before anything is sent.
TEST_F(CommissioningCommands, OptionsOfOtherCommandsAreRefused) {
    put("plan.csv", "mac,deviceName\n00-0A-35-01-02-0B,X\n");
    const std::vector<std::vector<std::string>> cases{
        {"apply", file("plan.csv"), "--range", "192.168.77.100-110"},
        {"check", "--yes"},
        {"check", "-j", "4"},
        {"search", "--backup-dir", file("b")},
        {"set", "00-0A-35-01-02-0B", "deviceName=X", "--backup-dir", file("b")},
        {"inventory", "--json"},
        {"verify", file("plan.csv"), "--html", file("x.html")},
        {"assign", "--range", "192.168.77.100-110", "--from", "192.168.1.200", "--json"},
        {"assign", "--range", "192.168.77.100-110", "--from", "192.168.1.200", "--count", "2"},
        {"assign", "--from", "192.168.1.200"},
        {"reset", "00-0A-35-01-02-0B", "--dry-run"},
    };
    for (const auto& args : cases) {
        const Ran r = run(args);
        EXPECT_EQ(r.status, 101) << args[0] << " " << args[1] << ": " << r.err;
    }
    EXPECT_EQ(modules->searchCalls, 0);
    EXPECT_EQ(modules->getCalls, 0);
    EXPECT_EQ(modules->setCalls, 0);
}

TEST_F(CommissioningCommands, AssignWithoutAChoiceSaysHowToChooseAndSearchesNothing) {
    const Ran r = run({"assign", "--range", "192.168.77.100-192.168.77.110"});
    EXPECT_EQ(r.status, 101);
    EXPECT_NE(r.err.find("assign changes only the modules you choose: give --from ADDRESS"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(modules->searchCalls, 0);
}

// --only: the two modules get the range's two addresses in the order of
// their hardware addresses, the log gets a plan row each, and a second run
// changes nothing and logs nothing.
TEST_F(CommissioningCommands, AssignOnlyTheNamedModulesAndLogTheirRows) {
    const ModuleConfig untouched = modules->blocks[kA];
    const std::vector<std::string> args{"assign",
                                        "--only",
                                        "00-1C-D5-00-10-02",
                                        "00-1C-D5-00-10-01",
                                        "--range",
                                        "192.168.77.100-101",
                                        "--name",
                                        "Line-{n}",
                                        "--log",
                                        file("log.csv")};
    const Ran first = run(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "00-1C-D5-00-10-01 -> 192.168.77.100 \"Line-1\": applied, read back and "
                         "checked\n"
                         "00-1C-D5-00-10-02 -> 192.168.77.101 \"Line-2\": applied, read back and "
                         "checked\n"
                         "2 modules assigned: 2 done, 0 failed\n");
    EXPECT_EQ(slurp("log.csv"), "mac,deviceName,dhcp,deviceIp,subnetMask,gateway\n"
                                "00-1C-D5-00-10-01,Line-1,off,192.168.77.100,,\n"
                                "00-1C-D5-00-10-02,Line-2,off,192.168.77.101,,\n");
    EXPECT_EQ(modules->blocks[kA], untouched) << "a module not chosen is never touched";
    // deviceIp at offset 62, dhcp at 74.
    EXPECT_EQ(modules->blocks[kB].bytes[62], 192);
    EXPECT_EQ(modules->blocks[kB].bytes[65], 100);
    EXPECT_EQ(modules->blocks[kB].bytes[74], 0);
    EXPECT_EQ(modules->blocks[kC].bytes[65], 101);

    const int writes = modules->setCalls;
    const Ran second = run(args);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(modules->setCalls, writes);
    EXPECT_EQ(count(second.out, ": unchanged"), 2u) << second.out;
    EXPECT_EQ(count(slurp("log.csv"), "\n"), 5u) << "a second header is not written";
    // Each module's block from before the first run, in one folder.
    const auto backups = backupsUnder(folder / "data" / "quillon" / "backups");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NE(backups.begin()->first.find("_assign"), std::string::npos);
    EXPECT_EQ(backups.begin()->second,
              (std::vector<std::string>{"00-1C-D5-00-10-01.json", "00-1C-D5-00-10-02.json"}));
}

// A plan pins one module (address and name); the range fills the other.
// --dry-run prints that and writes nothing.
TEST_F(CommissioningCommands, APlanPinsAModuleAndADryRunWritesNothing) {
    put("pins.csv", "mac,deviceName,deviceIp\n00-1C-D5-00-10-01,Press,192.168.77.150\n");
    std::vector<std::string> args{"assign",
                                  "--only",
                                  "00-1C-D5-00-10-01",
                                  "00-1C-D5-00-10-02",
                                  "--range",
                                  "192.168.77.100-110",
                                  "--plan",
                                  file("pins.csv")};
    args.push_back("--dry-run");
    const Ran dry = run(args);
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "00-1C-D5-00-10-01 -> 192.168.77.150 \"Press\" (pinned by the plan)\n"
                       "00-1C-D5-00-10-02 -> 192.168.77.100\n"
                       "2 modules would be assigned (dry run, nothing written)\n");
    EXPECT_EQ(modules->setCalls, 0);
    EXPECT_FALSE(fs::exists(folder / "data")) << "nothing written, nothing saved";
    args.pop_back();
    const Ran real = run(args);
    ASSERT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(modules->blocks[kB].bytes[65], 150);
    EXPECT_EQ(modules->blocks[kC].bytes[65], 100);
}

// apply and restore save each block they change, as it was, in the user's
// data folder (here the test's) and say where; a run that changes nothing
// leaves no folder.
TEST_F(CommissioningCommands, ApplyAndRestoreSaveEachChangedBlockFirst) {
    const ModuleConfig before = modules->blocks[kB];
    put("plan.csv", "mac,deviceName\n00-1C-D5-00-10-01,Press\n00-0A-35-01-02-0B,Line\n");
    const Ran apply = run({"apply", file("plan.csv")});
    ASSERT_EQ(apply.status, 0) << apply.err;
    const fs::path root = folder / "data" / "quillon" / "backups";
    auto backups = backupsUnder(root);
    ASSERT_EQ(backups.size(), 1u);
    const std::string applied = backups.begin()->first;
    EXPECT_EQ(backups.begin()->second, std::vector<std::string>{"00-1C-D5-00-10-01.json"})
        << "module A already held its plan";
    EXPECT_EQ(savedBlock(root / applied / "00-1C-D5-00-10-01.json", *codec), before);
    EXPECT_NE(apply.err.find("backup of 1 module before the change: "), std::string::npos)
        << apply.err;
    EXPECT_NE(apply.err.find(applied + " undoes it)"), std::string::npos) << apply.err;

    EXPECT_EQ(run({"apply", file("plan.csv")}).status, 0);
    EXPECT_EQ(backupsUnder(root).size(), 1u) << "nothing changed, nothing saved";

    // restore of that folder undoes the apply, saving the block it replaces.
    const ModuleConfig afterApply = modules->blocks[kB];
    const Ran restore =
        run({"restore", (root / applied).string(), "--backup-dir", file("elsewhere")});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(modules->blocks[kB], before);
    backups = backupsUnder(folder / "elsewhere");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NE(backups.begin()->first.find("_restore"), std::string::npos);
    EXPECT_EQ(savedBlock(folder / "elsewhere" / backups.begin()->first / "00-1C-D5-00-10-01.json",
                         *codec),
              afterApply);
}

// A block that cannot be saved is not changed.
TEST_F(CommissioningCommands, AModuleWhoseBlockCannotBeSavedIsNotChanged) {
    put("plan.csv", "mac,deviceName\n00-1C-D5-00-10-01,Press\n");
    put("not-a-folder", "x");
    const Ran r = run({"apply", file("plan.csv"), "--backup-dir", file("not-a-folder")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(modules->setCalls, 0);
    EXPECT_NE(r.out.find("cannot make the backup folder"), std::string::npos) << r.out;
}

// reset asks on a terminal, goes ahead on "y"/"yes" (or --yes), and saves
// the block first; without a terminal it does not ask.
TEST_F(CommissioningCommands, ResetAsksOnATerminalAndSavesTheBlockFirst) {
    struct Case {
        bool terminal;
        std::string input;
        std::vector<std::string> extra;
        bool resets;
    };
    const std::vector<Case> cases{
        {true, "n\n", {}, false},    {true, "", {}, false}, {true, "yes\n", {}, true},
        {true, "", {"--yes"}, true}, {false, "", {}, true},
    };
    for (const auto& c : cases) {
        inputIsTerminal = c.terminal;
        input = c.input;
        const int resetsBefore = modules->resetCalls;
        std::vector<std::string> args{"reset", "00-1C-D5-00-10-01"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Ran r = run(args);
        EXPECT_EQ(r.status, c.resets ? 0 : 1) << c.input << r.err;
        EXPECT_EQ(modules->resetCalls - resetsBefore, c.resets ? 1 : 0) << c.input;
        EXPECT_EQ(r.err.find("Initialize module 00-1C-D5-00-10-01? [y/N] ") != std::string::npos,
                  c.terminal && c.extra.empty())
            << r.err;
    }
    // Three resets, three folders, each with the module's block.
    const auto backups = backupsUnder(folder / "data" / "quillon" / "backups");
    EXPECT_EQ(backups.size(), 3u);
    for (const auto& [name, files] : backups) {
        EXPECT_NE(name.find("_reset"), std::string::npos);
        EXPECT_EQ(files, std::vector<std::string>{"00-1C-D5-00-10-01.json"});
    }
}

} // namespace
} // namespace quillon::cli_test
