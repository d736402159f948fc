#pragma once

// The installer's behaviour, free of any window toolkit: the folder check and
// choice, the confirmation, the install and uninstall launches and the busy
// display. The window supplies the view below and forwards its events.

#include "brimwick/busy_display.h"
#include "brimwick/platform.h"

#include <cstdint>
#include <string>

namespace brimwick {

// The user's three choices, as the first button of each pair reads them.
struct Choices {
    bool install = true; // else uninstall
    bool xp = true;      // Windows 2000/XP/2003, else Windows 2008/Vista/7
    bool x64 = false;    // 64-bit, else 32-bit
};

// What the installer needs of its window.
class InstallerView {
  public:
    virtual ~InstallerView() = default;
    virtual Choices CurrentChoices() = 0;
    virtual WindowHandle OwnerWindow() = 0;
    // Enables or disables the buttons and the choices; the busy text is
    // shown exactly while they are disabled.
    virtual void SetControlsEnabled(bool value) = 0;
    virtual void SetTimerEnabled(bool value) = 0;
    virtual void SetBusyText(const std::string& text) = 0;
};

class Installer {
  public:
    Installer(InstallerView& view, Services services);

    // The Run button: check the folders, confirm, start the busy display and
    // launch. Any error raised on the way abandons the run, gives the window
    // back to the user and reports the error's text.
    void run();

    // Checks that all four kit folders exist and chooses the one that fits
    // the current choices. True means a folder is missing (the user has been
    // told) and the run must stop; false means DriverFolder() is set.
    bool prepareDriverFolder();

    // One tick of the busy display's timer.
    void timerTick();

    // The close guard: whether the window may close now. While the busy
    // display runs, a request to close (a button, Alt+F4, the window
    // manager) is refused.
    bool mayClose() const { return !timerEnabled_; }

    // The chosen kit folder ending in a separator; empty until a folder
    // check passes, and emptied again at the start of every check.
    const std::string& driverFolder() const { return driverFolder_; }
    double startTime() const { return busy_.startTime(); }
    std::uint8_t dotCount() const { return busy_.dotCount(); }

  private:
    void runSteps();
    void install();
    void uninstall();
    LaunchRequest request(std::string_view file, std::string_view parameters,
                          std::string directory);
    void abandonRun(const std::string& reason);
    void setTimerEnabled(bool value);

    InstallerView& view_;
    Services services_;
    std::string driverFolder_;
    BusyDisplay busy_;
    bool timerEnabled_ = false;
};

} // namespace brimwick
