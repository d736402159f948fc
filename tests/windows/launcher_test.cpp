// Brimwick's Windows launcher (ShellExecuteA) starting real programs: stand-ins
// for the registration tool and the kit's setup program, placed where the
// real ones would be found, each recording how it was started. The installer
// core drives the launches exactly as the window does.
#include "brimwick/driver_kit.h"
#include "brimwick/installer.h"
#include "brimwick/system.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <shellapi.h>

namespace {

using namespace brimwick;

// A fresh program folder with the four kit folders, deleted afterwards.
class KitFolder {
  public:
    KitFolder() {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path_ = std::string(temp) + "brimwick-launch-" + std::to_string(GetCurrentProcessId()) +
                "-" + std::to_string(GetTickCount64()) + "\\";
        EXPECT_TRUE(CreateDirectoryA(path_.c_str(), nullptr));
        for (const auto name : kDriverFolderNames) {
            EXPECT_TRUE(CreateDirectoryA((path_ + std::string(name)).c_str(), nullptr));
        }
    }
    ~KitFolder() {
        std::string from = path_.substr(0, path_.size() - 1);
        from.push_back('\0'); // the shell wants a double-zero-terminated list
        SHFILEOPSTRUCTA op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        SHFileOperationA(&op);
    }
    const std::string& path() const { return path_; }

    // Puts a stand-in program at `relative` (inside this folder).
    void placeStandIn(const std::string& relative) const {
        // The stand-in is built beside this test program.
        ASSERT_TRUE(CopyFileA((SystemFolders().programFolder() + "launch_stand_in.exe").c_str(),
                              (path_ + relative).c_str(), FALSE))
            << relative;
    }

  private:
    std::string path_;
};

struct Record {
    std::string commandLine;
    std::string folder;
};

// Waits (generously: Wine starts a process in well under a second) for the
// stand-in at `program` to leave its record.
bool waitForRecord(const std::string& program, Record& out) {
    const std::string record = program + ".record";
    for (int i = 0; i < 600; ++i) {
        std::ifstream in(record, std::ios::binary);
        if (in && std::getline(in, out.commandLine) && std::getline(in, out.folder)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The parameters a program received: its command line after the program's
// own (possibly quoted) name and the blank that follows it.
std::string parametersOf(const std::string& commandLine) {
    std::size_t at = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        at = commandLine.find('"', 1);
        at = at == std::string::npos ? commandLine.size() : at + 1;
    } else {
        at = commandLine.find(' ');
        at = at == std::string::npos ? commandLine.size() : at;
    }
    while (at < commandLine.size() && commandLine[at] == ' ') {
        ++at;
    }
    return commandLine.substr(at);
}

std::string withoutTrailingSeparator(std::string path) {
    if (path.size() > 3 && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

// The program folder is the kit folder's parent here, not this program's own.
class TestFolders final : public Folders {
  public:
    explicit TestFolders(std::string program) : program_(std::move(program)) {}
    std::string programFolder() override { return program_; }
    bool folderExists(const std::string& path) override { return real_.folderExists(path); }

  private:
    std::string program_;
    SystemFolders real_;
};

class ConfirmingDialogs final : public Dialogs {
  public:
    void message(const std::string& text) override { messages.push_back(text); }
    bool confirm(const std::string&, const std::string&) override { return true; }
    std::vector<std::string> messages;
};

class View final : public InstallerView {
  public:
    explicit View(Choices c) : choices(c) {}
    Choices CurrentChoices() override { return choices; }
    WindowHandle OwnerWindow() override { return 0; }
    void SetControlsEnabled(bool) override {}
    void SetTimerEnabled(bool value) override { timer = value; }
    void SetBusyText(const std::string&) override {}
    Choices choices;
    bool timer = false;
};

struct Run {
    ConfirmingDialogs dialogs;
    bool timer = false;
};

Run runInstaller(const KitFolder& kit, Choices choices) {
    SystemLauncher launcher;
    SystemClock clock;
    SystemSleeper sleeper;
    TestFolders folders(kit.path());
    Run run;
    View view(choices);
    Installer installer(view, Services{launcher, clock, sleeper, folders, run.dialogs});
    installer.run();
    run.timer = view.timer;
    return run;
}

TEST(WindowsLauncher, InstallStartsTheRegistrationToolInTheProgramFolder) {
    KitFolder kit;
    kit.placeStandIn("regsvr32.exe");
    const auto run = runInstaller(kit, Choices{true, false, true});
    EXPECT_TRUE(run.dialogs.messages.empty());
    EXPECT_TRUE(run.timer);

    Record r;
    ASSERT_TRUE(waitForRecord(kit.path() + "regsvr32.exe", r));
    EXPECT_EQ(parametersOf(r.commandLine), "vsport.dll /s /i") << r.commandLine;
    EXPECT_EQ(r.folder, withoutTrailingSeparator(kit.path()));
}

TEST(WindowsLauncher, UninstallStartsBothProgramsEachInItsFolder) {
    KitFolder kit;
    kit.placeStandIn("regsvr32.exe");
    kit.placeStandIn("NT6x64\\vsbsetup.exe");
    // A setup program in another kit folder must not be the one started.
    kit.placeStandIn("NT5\\vsbsetup.exe");
    const auto run = runInstaller(kit, Choices{false, false, true});
    EXPECT_TRUE(run.dialogs.messages.empty());

    Record tool;
    ASSERT_TRUE(waitForRecord(kit.path() + "regsvr32.exe", tool));
    EXPECT_EQ(parametersOf(tool.commandLine), "vsport.dll /u /s") << tool.commandLine;
    EXPECT_EQ(tool.folder, withoutTrailingSeparator(kit.path()));

    Record setup;
    ASSERT_TRUE(waitForRecord(kit.path() + "NT6x64\\vsbsetup.exe", setup));
    EXPECT_EQ(parametersOf(setup.commandLine), "/u") << setup.commandLine;
    EXPECT_EQ(setup.folder, kit.path() + "NT6x64");

    EXPECT_EQ(GetFileAttributesA((kit.path() + "NT5\\vsbsetup.exe.record").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

TEST(WindowsLauncher, AMissingProgramIsReportedAsNotStartedAndRaisesNothing) {
    KitFolder kit;
    SystemLauncher launcher;
    LaunchRequest request;
    request.verb = "open";
    request.file = "no-such-program-here.exe";
    request.parameters = "/u";
    request.directory = kit.path();
    EXPECT_FALSE(launcher.launch(request));

    // Through the installer the failure goes unreported, as designed: the
    // busy display runs all the same.
    const auto run = runInstaller(kit, Choices{false, true, false});
    EXPECT_TRUE(run.dialogs.messages.empty());
    EXPECT_TRUE(run.timer);
}

} // namespace
