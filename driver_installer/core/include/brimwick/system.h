#pragma once

// The real platform behind the installer's interfaces. Windows: the shell's
// ShellExecuteA, GetLocalTime, Sleep and the module file name. POSIX: our
// own launcher on posix_spawn, the local clock, nanosleep and /proc.

#include "brimwick/platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brimwick {

// Splits a parameter string into arguments at runs of blanks (spaces and
// tabs). Windows programs receive one command line and split it the same way
// themselves; POSIX programs receive the pieces. Quotes have no meaning here:
// the installer's own parameters never carry any.
std::vector<std::string> splitParameters(std::string_view parameters);

class SystemLauncher final : public Launcher {
  public:
    SystemLauncher();
    ~SystemLauncher() override;
    SystemLauncher(const SystemLauncher&) = delete;
    SystemLauncher& operator=(const SystemLauncher&) = delete;

    // Windows: ShellExecuteA(owner, verb, file, parameters, directory,
    // SW_HIDE). POSIX: `file` is looked up in `directory`, then along PATH,
    // and started directly (never through a shell) with `directory` as its
    // working folder, the parameters as separate arguments and its standard
    // streams on /dev/null; `owner`, `verb` and `show` have no meaning there.
    // The started program is never waited for; on POSIX it is reaped in the
    // background when it ends, so that it leaves no zombie behind.
    bool launch(const LaunchRequest& request) override;

    // The process id of the program that the last successful launch started;
    // 0 before that, and always 0 on Windows, where the shell does not say.
    std::int64_t lastProcessId() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

class SystemClock final : public DateTimeClock {
  public:
    double now() override;
};

class SystemSleeper final : public Sleeper {
  public:
    void sleep(unsigned milliseconds) override;
};

// The running program's own file, a full path: the kernel's link
// /proc/self/exe read with std::filesystem on POSIX, GetModuleFileNameA (in
// the ANSI code page, as the shell takes it) on Windows. Throws
// std::runtime_error when it cannot be found.
std::string runningProgramFile();

class SystemFolders final : public Folders {
  public:
    // The folder of RunningProgramFile(), with its trailing separator.
    std::string programFolder() override;
    bool folderExists(const std::string& path) override;
};

} // namespace brimwick
