// The real platform layer: programs really started, folders really looked
// at, the real clock and pause.

#include "brimwick/date_time.h"
#include "brimwick/installer.h"
#include "brimwick/paths.h"
#include "brimwick/system.h"
#include "fakes.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brimwick {
namespace {

namespace fs = std::filesystem;

// A plain file and a missing path must both give false, so the check has to ask for a folder and
// not merely for existence. The folder name with a blank must be taken literally.
TEST(SystemFolders, TellsFoldersFromFilesAndMissingPaths) {
    SystemFolders folders;
    // Unique per run: builds of other configurations may run this at once.
    const fs::path root =
        fs::temp_directory_path() /
        ("brimwick-folders-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // remove_all accepts a path that does not exist, so this clears leftovers without needing a
    // check first.
    fs::remove_all(root);
    fs::create_directories(root / "NT5 x");
    // The unnamed stream dies at the end of the statement, which flushes and closes the file
    // before it is looked at.
    std::ofstream(root / "file.txt") << "x";
    EXPECT_TRUE(folders.folderExists((root / "NT5 x").string()));
    EXPECT_FALSE(folders.folderExists((root / "file.txt").string()));
    EXPECT_FALSE(folders.folderExists((root / "missing").string()));
    EXPECT_FALSE(folders.folderExists(""));
    fs::remove_all(root);
}

// The closing separator lets a file name be appended directly, as the last check here does.
TEST(SystemFolders, ProgramFolderHoldsThisProgramAndEndsInASeparator) {
    SystemFolders folders;
    const std::string folder = folders.programFolder();
    // This has to stop the test, because back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), kPathSeparator);
    EXPECT_TRUE(folders.folderExists(folder));
#ifdef _WIN32
    EXPECT_TRUE(fs::exists(folder + "brimwick_core_test.exe"));
#else
    EXPECT_TRUE(fs::exists(folder + "brimwick_core_test"));
#endif
}

// The expected value is built from the C library's local time. tm_year counts from 1900 and tm_mon
// from 0, so a tm of 124 and 0 becomes year 2024, month 1.
TEST(SystemClock, ReadsTheLocalDateTime) {
    SystemClock clock;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    const double expected = dateTimeFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                              local.tm_hour, local.tm_min, local.tm_sec, 0);
    // A generous bound: only a wrong epoch, zone or unit can miss it.
    EXPECT_LE(wholeSecondsBetween(clock.now(), expected), 60);
}

TEST(SystemSleeper, PausesAtLeastTheTimeAskedFor) {
    SystemSleeper sleeper;
    // The steady clock is not moved by changes to the wall clock, so the difference is true
    // elapsed time.
    const auto before = std::chrono::steady_clock::now();
    sleeper.sleep(30);
    // The bound is one millisecond under the 30 asked for. There is no upper bound, since a loaded
    // machine may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(29));
}

#ifndef _WIN32

// A folder tree made for one test: a program folder whose name holds blanks
// and quotes, with the four kit folders, a folder for stand-in programs that
// goes onto PATH, and a folder where the stand-ins record what they saw.
class RealLaunchTest : public ::testing::Test {
  protected:
    // A failed ASSERT here makes the framework skip the test body, so no test runs without its
    // folders.
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/brimwick-launch-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // A shell would split or expand this name, so a launch that works shows the path was
        // passed on literally. The closing slash lets names be appended directly.
        programFolder_ = root_ + "/kit with blanks 'single' \"double\" $(x)/";
        for (const char* name : {"NT5", "NT6", "NT5x64", "NT6x64"}) {
            fs::create_directories(programFolder_ + name);
        }
        fs::create_directories(root_ + "/bin");
        fs::create_directories(root_ + "/records");
        // getenv gives null when PATH is unset. The value is copied into a string because the
        // setenv below may invalidate the pointer.
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        ::setenv("PATH", (root_ + "/bin:" + oldPath_).c_str(), 1);
    }

    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        // With an error code remove_all reports failure without throwing, so a leftover file
        // cannot fail a test that has passed.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A shell script under `name` in `folder` that records its working
    // folder, arguments, standard streams and process id into the record
    // `record`, written whole by a rename so that it never appears half done.
    void makeStandIn(const std::string& folder, const std::string& name, const std::string& record,
                     const std::string& tag, bool executable = true) {
        // The record path and the tag go between single quotes in the script, so neither may
        // contain one. The quoted program folder never appears there; the script finds it with
        // pwd.
        const std::string out = root_ + "/records/" + record;
        const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
        std::ofstream script(path);
        // The three streams are read before the braces, because inside them standard output
        // already points at the record. $$ stays the script's own process id even within $( ).
        script << "#!/bin/sh\n"
               << "in=$(readlink /proc/$$/fd/0); o=$(readlink /proc/$$/fd/1); "
                  "e=$(readlink /proc/$$/fd/2)\n"
               << "{\n"
               << "  printf 'tag=%s\\n' '" << tag << "'\n"
               << "  printf 'pid=%s\\n' \"$$\"\n"
               << "  printf 'cwd=%s\\n' \"$(pwd -P)\"\n"
               << "  printf 'argc=%s\\n' \"$#\"\n"
               << "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
               << "  printf 'stdin=%s\\nstdout=%s\\nstderr=%s\\n' \"$in\" \"$o\" \"$e\"\n"
               << "} > '" << out << ".tmp' && mv '" << out << ".tmp' '" << out << "'\n"
               << "echo 'noise on standard output'; echo 'noise on standard error' >&2\n";
        // Closing flushes the script and gives up write access; Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        ::chmod(path.c_str(), executable ? 0755 : 0644);
    }

    // The lines of a record, waiting for it with a generous bound.
    std::string waitForRecord(const std::string& record) {
        const std::string path = root_ + "/records/" + record;
        // At most 1000 waits of 20 ms, about 20 seconds. If the record never comes, the stream
        // fails to open and the result is an empty string, so the caller's comparison fails
        // instead of hanging.
        for (int i = 0; i < 1000 && !fs::exists(path); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Drops the closing separator, because pwd prints a folder without one. The argument must not
    // be empty.
    static std::string without(std::string folder) {
        folder.pop_back();
        return folder;
    }

    LaunchRequest request(const std::string& file, const std::string& parameters,
                          const std::string& directory) {
        LaunchRequest request;
        request.verb = "open";
        request.file = file;
        request.parameters = parameters;
        request.directory = directory;
        return request;
    }

    std::string root_;
    std::string programFolder_;
    std::string oldPath_;
};

// The kit beside a real program folder, the rest of the platform faked.
class KitFolders : public Folders {
  public:
    explicit KitFolders(std::string folder) : folder_(std::move(folder)) {}
    std::string programFolder() override { return folder_; }
    // Kit folders are looked up on the real disk, so an installer run depends on the four that
    // SetUp creates.
    bool folderExists(const std::string& path) override { return real_.folderExists(path); }

  private:
    std::string folder_;
    SystemFolders real_;
};

std::string expected(const std::string& tag, const std::string& cwd,
                     const std::vector<std::string>& arguments) {
    std::string text = "tag=" + tag + "\n";
    text += "cwd=" + cwd + "\nargc=" + std::to_string(arguments.size()) + "\n";
    for (const std::string& argument : arguments) {
        text += "arg=" + argument + "\n";
    }
    // A launched program must have all three standard streams on /dev/null, so its noise cannot
    // reach the test's own output.
    return text + "stdin=/dev/null\nstdout=/dev/null\nstderr=/dev/null\n";
}

// Drops the pid line, which differs every run.
std::string withoutPid(const std::string& record) {
    std::istringstream in(record);
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        // rfind with position 0 matches only at the start of the line, so an argument that
        // contains "pid=" is kept behind its "arg=".
        if (line.rfind("pid=", 0) != 0) {
            out += line + "\n";
        }
    }
    return out;
}

// The tool exists only in the PATH folder, so the launcher must fall back to PATH and still use
// the program folder as working folder.
TEST_F(RealLaunchTest, InstallRunsTheRegistrationToolFromPathInTheProgramFolder) {
    makeStandIn(root_ + "/bin", "regsvr32.exe", "regsvr32", "path");
    fakes::EventLog log;
    SystemLauncher launcher;
    fakes::FakeClock clock;
    SystemSleeper sleeper;
    KitFolders folders(programFolder_);
    fakes::FakeDialogs dialogs(log);
    fakes::FakeView view;
    Installer installer(view, Services{launcher, clock, sleeper, folders, dialogs});

    installer.run();

    EXPECT_EQ(withoutPid(waitForRecord("regsvr32")),
              expected("path", without(programFolder_), {"vsport.dll", "/s", "/i"}));
    EXPECT_TRUE(view.timerEnabled);
}

// Nothing is put into the PATH folder here, so each program has to be found in the working folder
// of its own launch.
TEST_F(RealLaunchTest, UninstallRunsBothProgramsInTheirOwnFolders) {
    makeStandIn(programFolder_, "regsvr32.exe", "regsvr32", "program folder");
    makeStandIn(programFolder_ + "NT6x64", "vsbsetup.exe", "vsbsetup", "kit");
    fakes::EventLog log;
    SystemLauncher launcher;
    fakes::FakeClock clock;
    SystemSleeper sleeper;
    KitFolders folders(programFolder_);
    fakes::FakeDialogs dialogs(log);
    fakes::FakeView view;
    // Together the three flags select the uninstall and the NT6x64 folder.
    view.choices = Choices{false, false, true};
    Installer installer(view, Services{launcher, clock, sleeper, folders, dialogs});

    installer.run();

    EXPECT_EQ(withoutPid(waitForRecord("regsvr32")),
              expected("program folder", without(programFolder_), {"vsport.dll", "/u", "/s"}));
    EXPECT_EQ(withoutPid(waitForRecord("vsbsetup")),
              expected("kit", programFolder_ + "NT6x64", {"/u"}));
    // The dialogs write to this log, so a lone confirmation means that no error message was shown.
    EXPECT_EQ(log, (fakes::EventLog{"confirm Confirm: Are you sure to continue?"}));
}

TEST_F(RealLaunchTest, WorkingFolderComesBeforePathAndNeedsAnExecutable) {
    makeStandIn(root_ + "/bin", "regsvr32.exe", "first", "path");
    makeStandIn(programFolder_, "regsvr32.exe", "first", "folder");
    SystemLauncher launcher;
    ASSERT_TRUE(launcher.launch(request("regsvr32.exe", "x", programFolder_)));
    EXPECT_NE(waitForRecord("first").find("tag=folder\n"), std::string::npos);

    // Without its execute bit the folder's file is passed over.
    makeStandIn(root_ + "/bin", "regsvr32.exe", "second", "path");
    // The record name is new because "first" already exists and waitForRecord would return it at
    // once.
    makeStandIn(programFolder_, "regsvr32.exe", "second", "folder", false);
    ASSERT_TRUE(launcher.launch(request("regsvr32.exe", "x", programFolder_)));
    EXPECT_NE(waitForRecord("second").find("tag=path\n"), std::string::npos);
}

TEST_F(RealLaunchTest, MissingProgramOrFolderStartsNothingAndRaisesNothing) {
    SystemLauncher launcher;
    EXPECT_FALSE(launcher.launch(request("vsbsetup.exe", "/u", programFolder_ + "NT5/")));
    EXPECT_FALSE(launcher.launch(request("", "/u", programFolder_)));
    // The program exists but its working folder does not.
    makeStandIn(root_ + "/bin", "regsvr32.exe", "never", "path");
    EXPECT_FALSE(launcher.launch(request("regsvr32.exe", "", root_ + "/no such folder/")));
    // This launcher has started nothing yet, so the id is still zero after three refusals.
    EXPECT_EQ(launcher.lastProcessId(), 0);
    // A record that should not appear cannot be waited for; the pause gives a wrongly started
    // program time to write it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(root_ + "/records/never"));
}

TEST_F(RealLaunchTest, ParametersCannotReachAShell) {
    // Were the command line handed to a shell, this would create a file.
    makeStandIn(root_ + "/bin", "regsvr32.exe", "shell", "path");
    SystemLauncher launcher;
    const std::string marker = root_ + "/records/injected";
    // The parameters split at the blank into two arguments, ";touch" and the marker path, with the
    // semicolon kept as an ordinary character.
    ASSERT_TRUE(launcher.launch(request("regsvr32.exe", ";touch " + marker, programFolder_)));
    EXPECT_EQ(withoutPid(waitForRecord("shell")),
              expected("path", without(programFolder_), {";touch", marker}));
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(RealLaunchTest, FinishedProgramsAreReaped) {
    makeStandIn(root_ + "/bin", "regsvr32.exe", "reaped", "path");
    SystemLauncher launcher;
    ASSERT_TRUE(launcher.launch(request("regsvr32.exe", "", programFolder_)));
    const std::int64_t pid = launcher.lastProcessId();
    ASSERT_GT(pid, 0);
    // The script reports its own id, so equality shows that lastProcessId names the program itself
    // and not a helper process between.
    EXPECT_NE(waitForRecord("reaped").find("pid=" + std::to_string(pid) + "\n"), std::string::npos);
    // An unreaped child stays in the process table as a zombie.
    const std::string entry = "/proc/" + std::to_string(pid);
    // The record is written before the script ends, so the entry may outlive it briefly; hence the
    // polling, again for about 20 seconds.
    for (int i = 0; i < 1000 && fs::exists(entry); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(fs::exists(entry));
}

#endif // !_WIN32

} // namespace
} // namespace brimwick
