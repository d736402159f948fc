// The backup taken before every change (apply, restore, assign, reset): each
// module's block, as it was before, saved into a dated folder in the very
// file format of `quillon-cli backup` (config_file.h), so that `restore
// FOLDER` undoes the change; and the question that `reset` asks before it
// initializes modules.
#pragma once

#include "ansi_text.h"
#include "hardware_address.h"
#include "module_config.h"
#include "result.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::cli::commissioning {

// An environment variable as a path, or nullopt when it is not set or empty.
using EnvironmentLookup = std::function<std::optional<std::filesystem::path>(const char* name)>;
// The process's own environment (on Windows in UTF-16, so any name survives).
std::optional<std::filesystem::path> systemEnvironment(const char* name);

// Where backups go without --backup-dir:
//   Linux and other POSIX systems: $XDG_DATA_HOME/quillon/backups when
//     XDG_DATA_HOME is an absolute path, else $HOME/.local/share/quillon/backups;
//   Windows: %LOCALAPPDATA%\Quillon\backups.
// An Error saying to give --backup-dir when none of these is set.
Result<std::filesystem::path> defaultBackupRoot(const EnvironmentLookup& environment);

// "2027-01-02_09-30-12", local time: sorts by date and is a valid file name
// on every system.
std::string backupStamp(std::chrono::system_clock::time_point when);
// `when` in local time as strftime's `format` words it ("" when it does not
// fit 63 bytes).
std::string localTimeText(std::chrono::system_clock::time_point when, const char* format);

// One command's backups: ROOT/<stamp>_<command>/<MAC>.json. The folder is
// made at the first save (so a command that changes nothing leaves none);
// when a folder of that name exists already (two commands in one second),
// the next free "-2", "-3", ... is taken, so that two runs never mix. Safe to
// call from several threads at once.
class BackupFolder {
  public:
    BackupFolder(std::filesystem::path root, std::string stamp, std::string command);

    // Saves the block as it was before the change; the file's path, or an
    // Error saying why it could not be saved (the caller then changes
    // nothing on that module). A module already saved in this folder is
    // refused, never overwritten.
    Result<std::filesystem::path> save(const HardwareAddress& module, const ModuleConfig& before,
                                       const AnsiCodec& codec);

    // The folder once made; empty before the first save.
    std::filesystem::path folder() const;
    // "backup of the blocks before the change: FOLDER" (restore FOLDER undoes
    // it), or "" when nothing was saved.
    std::string summary() const;

  private:
    Status makeFolder();

    std::filesystem::path root_;
    std::string name_;
    mutable std::mutex lock_;
    std::filesystem::path folder_;
    std::size_t saved_ = 0;
};

// Whether to go ahead with what `question` asks ("Initialize 3 modules?"):
// with --yes (`assumeYes`) at once; when standard input is not a terminal
// (a script) at once as well; otherwise the question goes to `err` with
// " [y/N] " and a line is read from `in`: "y" or "yes" in any case goes
// ahead, anything else, the end of input included, does not.
bool confirmed(std::string_view question, bool assumeYes, bool inputIsTerminal, std::istream& in,
               std::ostream& err);
bool standardInputIsTerminal();

} // namespace quillon::cli::commissioning
