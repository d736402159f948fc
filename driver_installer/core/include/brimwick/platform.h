#pragma once

// The few things the installer asks of the operating system, each behind a
// small interface so that the window and its tests can supply their own:
// starting a program, the local date-time, a short pause, folders, and the
// message boxes through which the user is told and asked things.

#include <cstdint>
#include <string>

namespace brimwick {

// The owner window of a launch, as an opaque pointer-sized value: a window
// handle on Windows, whatever the window system uses elsewhere (unused there).
using WindowHandle = std::uintptr_t;

// How a launched program's window is shown. The installer only ever hides it.
enum class ShowMode { Hide };

// One request to start a program, in the shape the Windows shell takes it.
struct LaunchRequest {
    WindowHandle owner = 0;
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory; // working folder of the started program
    ShowMode show = ShowMode::Hide;

    bool operator==(const LaunchRequest&) const = default;
};

class Launcher {
  public:
    virtual ~Launcher() = default;
    // Starts the program and returns at once, never waiting for it. Returns
    // whether it was started; the installer itself does not look at that.
    virtual bool launch(const LaunchRequest& request) = 0;
};

class DateTimeClock {
  public:
    virtual ~DateTimeClock() = default;
    // The current local date-time as a count of days since 30 December 1899,
    // the time of day being the fraction.
    virtual double now() = 0;
};

class Sleeper {
  public:
    virtual ~Sleeper() = default;
    // Blocks the calling thread for about this many milliseconds.
    virtual void sleep(unsigned milliseconds) = 0;
};

class Folders {
  public:
    virtual ~Folders() = default;
    // The folder holding the running program file, ending in a separator.
    virtual std::string programFolder() = 0;
    virtual bool folderExists(const std::string& path) = 0;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A message with an OK button, titled with the application's title.
    virtual void message(const std::string& text) = 0;
    // A question with OK and Cancel under the given title; true only for OK.
    virtual bool confirm(const std::string& text, const std::string& title) = 0;
};

// Everything the installer runs on, borrowed for the installer's lifetime.
struct Services {
    Launcher& launcher;
    DateTimeClock& clock;
    Sleeper& sleeper;
    Folders& folders;
    Dialogs& dialogs;
};

} // namespace brimwick
