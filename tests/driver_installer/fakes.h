/*
 * Lets the installer run without starting programs, waiting or showing a window. A FakePlatform
 * owns the log and lends it to the launcher, sleeper and dialogs, while the clock and folders keep
 * their state in public members that tests set and read directly. services() passes these same
 * objects to an Installer, so changes made after its construction still take effect, and the
 * platform must outlive the installer. FakeView supplies the choices and records what the
 * installer does to the window.
 */
#pragma once

// Stand-ins for the installer's platform, shared by the core and window
// tests. Every fake writes what it is asked into one event log, so that a
// test can check the order of messages, questions, launches and pauses.

#include "brimwick/date_time.h"
#include "brimwick/installer.h"
#include "brimwick/paths.h"
#include "brimwick/platform.h"

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace brimwick::fakes {

#ifdef _WIN32
inline const std::string kProgramFolder = "C:\\Drivers\\Brimwick kit\\";
#else
inline const std::string kProgramFolder = "/opt/drivers/brimwick kit/";
#endif

using EventLog = std::vector<std::string>;

// Flattens a request into one log line. The owner and show mode are left out, so tests check those
// through `launches`.
inline std::string describe(const LaunchRequest& r) {
    return "launch " + r.verb + " " + r.file + " [" + r.parameters + "] in " + r.directory;
}

class FakeLauncher : public Launcher {
  public:
    explicit FakeLauncher(EventLog& log) : log_(log) {}
    bool launch(const LaunchRequest& request) override {
        log_.push_back(describe(request));
        launches.push_back(request);
        // The hook comes after both records, so a launch that throws still appears in the log and
        // in `launches`.
        if (onLaunch) {
            onLaunch(request);
        }
        return true;
    }
    std::vector<LaunchRequest> launches;
    // Runs after the launch is recorded; a test throws from here.
    std::function<void(const LaunchRequest&)> onLaunch;

  private:
    EventLog& log_;
};

class FakeClock : public DateTimeClock {
  public:
    double now() override { return current; }
    // The clock counts in days, hence the division by the milliseconds in a day. It moves only
    // when told to, and a negative value sets it back.
    void advanceMilliseconds(double ms) { current += ms / 86400000.0; }
    double current = dateTimeFromCivil(2024, 3, 5, 13, 59, 50, 0);
};

class FakeSleeper : public Sleeper {
  public:
    explicit FakeSleeper(EventLog& log) : log_(log) {}
    void sleep(unsigned milliseconds) override {
        log_.push_back("sleep " + std::to_string(milliseconds));
    }

  private:
    EventLog& log_;
};

class FakeFolders : public Folders {
  public:
    // A complete kit is the starting state; tests make gaps with remove().
    FakeFolders() {
        for (const char* name : {"NT5", "NT6", "NT5x64", "NT6x64"}) {
            existing.insert(entryPath(kProgramFolder, name));
        }
    }
    std::string programFolder() override {
        if (programFolderError) {
            throw std::runtime_error(programFolderError);
        }
        return kProgramFolder;
    }
    bool folderExists(const std::string& path) override {
        // Recorded before the answer, so that lookups of missing folders count too.
        checked.push_back(path);
        return existing.count(path) != 0;
    }
    void remove(const std::string& name) { existing.erase(entryPath(kProgramFolder, name)); }

    std::set<std::string> existing;
    std::vector<std::string> checked;
    // When not null, programFolder() throws this text. The pointer is not owned, so the string
    // must outlive the fake.
    const char* programFolderError = nullptr;
};

class FakeDialogs : public Dialogs {
  public:
    explicit FakeDialogs(EventLog& log) : log_(log) {}
    void message(const std::string& text) override { log_.push_back("message " + text); }
    bool confirm(const std::string& text, const std::string& title) override {
        log_.push_back("confirm " + title + ": " + text);
        return answerOk;
    }
    bool answerOk = true;

  private:
    EventLog& log_;
};

// One of everything, wired to one log.
struct FakePlatform {
    // Must stay the first member: the fakes below bind references to it, so it has to be built
    // before them and destroyed after them. A copied platform's fakes would still write to the
    // original's log.
    EventLog log;
    FakeLauncher launcher{log};
    FakeClock clock;
    FakeSleeper sleeper{log};
    FakeFolders folders;
    FakeDialogs dialogs{log};

    Services services() { return Services{launcher, clock, sleeper, folders, dialogs}; }
};

inline constexpr WindowHandle kOwner = 0x5a17;

// A window reduced to what the installer reads and sets.
class FakeView : public InstallerView {
  public:
    Choices CurrentChoices() override { return choices; }
    WindowHandle OwnerWindow() override { return kOwner; }
    void SetControlsEnabled(bool value) override {
        controlsEnabled = value;
        // The history tells a window that was never touched from one that was disabled and enabled
        // again; the final flag is the same in both.
        enabledCalls.push_back(value);
    }
    void SetTimerEnabled(bool value) override { timerEnabled = value; }
    void SetBusyText(const std::string& text) override { busyText = text; }

    Choices choices;
    bool controlsEnabled = true;
    bool timerEnabled = false;
    std::vector<bool> enabledCalls;
    // A text the busy display does not produce, so a test can tell that it was left alone.
    std::string busyText = "timWait";
};

} // namespace brimwick::fakes
