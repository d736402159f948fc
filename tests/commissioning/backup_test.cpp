// The backup before a change: where it goes by default, one dated folder per
// command that `restore` reads back, never two runs in one folder, never an
// overwritten file; and the question before a reset.
#include "commissioning/backup_folder.h"
#include "config_file.h"
#include "plant.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace quillon::test {
namespace {

using namespace cli::commissioning;
namespace fs = std::filesystem;

// A scratch folder for one test: it exists and is empty after construction, and is removed with
// all its content on destruction. Tests declare it first, so it is destroyed last, after the
// streams that read files inside it have closed.
struct TempDir {
    fs::path path;
    TempDir() {
        // The running test's name keeps the folders of different tests apart. current_test_info()
        // is null outside a running test, so a TempDir must not be a global or static made before
        // the tests start.
        path = fs::temp_directory_path() /
               ("quillon-backup-test-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by a broken-off run would upset tests that expect the first save to get
        // the plain folder name without a suffix.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Replaces the process environment with a fixed map, so results do not depend on the machine's own
// variables. The lambda holds a copy of the map because the parameter is gone once this function
// returns; a missing name gives nullopt, which means unset.
EnvironmentLookup environment(std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<fs::path> {
        const auto it = values.find(name);
        if (it == values.end()) {
            return std::nullopt;
        }
        return fs::path(it->second);
    };
}

#ifndef _WIN32
TEST(BackupRoot, FollowsXdgDataHomeThenHome) {
    EXPECT_EQ(
        defaultBackupRoot(environment({{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/t"}})).value(),
        fs::path("/data/quillon/backups"));
    // A relative XDG_DATA_HOME is not valid and is ignored.
    EXPECT_EQ(
        defaultBackupRoot(environment({{"XDG_DATA_HOME", "data"}, {"HOME", "/home/t"}})).value(),
        fs::path("/home/t/.local/share/quillon/backups"));
    EXPECT_EQ(defaultBackupRoot(environment({{"HOME", "/home/t"}})).value(),
              fs::path("/home/t/.local/share/quillon/backups"));
    // With neither variable set there is no default to fall back on, so the error has to name the
    // option that supplies a folder.
    const auto none = defaultBackupRoot(environment({}));
    ASSERT_FALSE(none.ok());
    EXPECT_NE(cli::messageText(none.error()).find("give --backup-dir DIR"), std::string::npos);
}
#else
// Takes the place of the XDG test on Windows, where LOCALAPPDATA decides the root and an empty
// environment is an error.
TEST(BackupRoot, IsUnderLocalAppData) {
    EXPECT_EQ(
        defaultBackupRoot(environment({{"LOCALAPPDATA", "C:\\Users\\t\\AppData\\Local"}})).value(),
        fs::path("C:\\Users\\t\\AppData\\Local\\Quillon\\backups"));
    EXPECT_FALSE(defaultBackupRoot(environment({})).ok());
}
#endif

// Fixed-width fields with the largest unit first make name order equal time order: "2027-01-02"
// fills indexes 0 to 9, '_' is 10 and "09-30-12" ends at 18, 19 characters in all. Windows allows
// no colon in a file name.
TEST(BackupStamp, SortsByDateAndHoldsNoColon) {
    const std::string stamp = backupStamp(std::chrono::system_clock::now());
    ASSERT_EQ(stamp.size(), 19u) << stamp;
    EXPECT_EQ(stamp[4], '-');
    EXPECT_EQ(stamp[10], '_');
    EXPECT_EQ(stamp.find(':'), std::string::npos);
}

TEST(BackupFolder, SavesEachBlockAsBackupDoesAndRestoreReadsItBack) {
    TempDir dir;
    const auto codec = makeCp936Codec();
    const fs::path root = dir.path / "backups"; // made at the first save
    BackupFolder backup(root, "2027-01-02_09-30-12", "apply");
    // The folder is settled at the first save, so until then there is no path to report and
    // nothing to summarize.
    EXPECT_TRUE(backup.folder().empty());
    EXPECT_EQ(backup.summary(), "");
    ModuleConfig before = cleanBlock(0);
    // A name outside ASCII makes the round trip depend on the codec in both directions; plain
    // letters would hide a mistake there.
    setFields(before, {{"deviceName", "一号车间网关"}});
    before.bytes[3] = 0xAB; // a byte no field interprets travels too
    const auto saved = backup.save(macOf(0), before, *codec);
    ASSERT_TRUE(saved.ok()) << cli::messageText(saved.error());
    EXPECT_EQ(saved.value(), root / "2027-01-02_09-30-12_apply" / "00-1C-D5-00-10-01.json");
    // Binary mode stops newline translation on Windows, so the comparison below covers the exact
    // bytes written.
    std::ifstream in(saved.value(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), cli::formatConfigFile(before, "00-1C-D5-00-10-01", *codec));
    const auto back = cli::parseConfigFile(text.str(), *codec);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().block, before);
    EXPECT_EQ(back.value().module, "00-1C-D5-00-10-01");
    ASSERT_TRUE(backup.save(macOf(1), cleanBlock(1), *codec).ok());
    EXPECT_EQ(backup.summary(), "backup of 2 modules before the change: " +
                                    (root / "2027-01-02_09-30-12_apply").string() +
                                    " (quillon-cli restore " +
                                    (root / "2027-01-02_09-30-12_apply").string() + " undoes it)");
    EXPECT_FALSE(fs::exists(saved.value().string() + ".tmp"));
}

// Both objects get the same stamp and command before either has saved, so the clash can only be
// settled when the folder is made: the first save takes "_reset", the second finds it taken and
// gets "_reset-2".
TEST(BackupFolder, TwoRunsInOneSecondNeverShareAFolderNorOverwrite) {
    TempDir dir;
    const auto codec = makeCp936Codec();
    BackupFolder first(dir.path, "2027-01-02_09-30-12", "reset");
    BackupFolder second(dir.path, "2027-01-02_09-30-12", "reset");
    ASSERT_TRUE(first.save(macOf(0), cleanBlock(0), *codec).ok());
    ASSERT_TRUE(second.save(macOf(0), cleanBlock(1), *codec).ok());
    EXPECT_EQ(first.folder(), dir.path / "2027-01-02_09-30-12_reset");
    EXPECT_EQ(second.folder(), dir.path / "2027-01-02_09-30-12_reset-2");
    // One module twice in one folder (two units with one hardware address):
    // the first block stays.
    const auto again = first.save(macOf(0), cleanBlock(2), *codec);
    ASSERT_FALSE(again.ok());
    EXPECT_NE(cli::messageText(again.error()).find("already saved"), std::string::npos);
    // The refused save carried block 2, so reading block 0 back proves the file was left alone and
    // not rewritten with equal content.
    std::ifstream in(first.folder() / "00-1C-D5-00-10-01.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(cli::parseConfigFile(text.str(), *codec).value().block, cleanBlock(0));
}

TEST(BackupFolder, AFolderThatCannotBeMadeIsAnError) {
    TempDir dir;
    const auto codec = makeCp936Codec();
    // The temporary stream closes at the end of this statement. A regular file as parent makes
    // creating the folder fail whatever rights the test runs with.
    std::ofstream(dir.path / "file") << "x";
    BackupFolder backup(dir.path / "file" / "below", "2027-01-02_09-30-12", "apply");
    const auto saved = backup.save(macOf(0), cleanBlock(0), *codec);
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(cli::messageText(saved.error()).find("cannot make the backup folder"),
              std::string::npos)
        << cli::messageText(saved.error());
}

// Without a terminal, or with yes given, the answer is true and nothing is asked. Otherwise only
// "y" or "yes" counts, with case and surrounding blanks ignored: " YES \r\n" passes, while "yes
// please", an empty line and end of input all mean no.
TEST(Confirmed, AsksOnlyATerminalAndTakesOnlyYes) {
    struct Row {
        bool yes, terminal;
        const char* input;
        bool expected;
        bool asks;
    };
    const Row rows[] = {
        {true, true, "", true, false},     {false, false, "", true, false},
        {false, true, "y\n", true, true},  {false, true, " YES \r\n", true, true},
        {false, true, "n\n", false, true}, {false, true, "\n", false, true},
        {false, true, "", false, true},    {false, true, "yes please\n", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        std::istringstream in(row.input);
        std::ostringstream err;
        EXPECT_EQ(confirmed("Initialize 3 modules?", row.yes, row.terminal, in, err), row.expected);
        // rfind with position 0 can only match at the start, so this is a "begins with" test;
        // comparing it with asks also checks the rows where the question must not appear.
        EXPECT_EQ(err.str().rfind("Initialize 3 modules? [y/N] ", 0) == 0, row.asks) << err.str();
    }
}

} // namespace
} // namespace quillon::test
