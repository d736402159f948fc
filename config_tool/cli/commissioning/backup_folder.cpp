// The dated backup folder of one command run and the reset question; the
// only file writing of the commissioning pieces.
#include "commissioning/backup_folder.h"

#include "config_file.h"
#include "field_table.h"
#include "files.h" // shown(): a path as UTF-8
#include "messages.h"
#include "plan.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <istream>
#include <ostream>

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

namespace quillon::cli::commissioning {

namespace fs = std::filesystem;

namespace {
// Writes each module's block to a JSON file that takes its final name only once the whole text is
// written. A caller gets a root from defaultBackupRoot(), which asks an environment lookup passed
// to it, and a stamp from backupStamp(); the first save() then makes the folder through
// makeFolder(). One mutex covers the folder, the duplicate check, the write and the count, and
// folder() and summary() take it too. File failures come back as Error values built by fail().
// confirmed() shares none of this state and works on the streams it is given.
Error fail(std::string message) {
    return messageError(std::move(message));
}
} // namespace

std::optional<fs::path> systemEnvironment(const char* name) {
#ifdef _WIN32
    // Widens the name char by char, which is right for ASCII names such as LOCALAPPDATA.
    const std::wstring wide(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide.c_str());
#else
    const char* value = std::getenv(name);
#endif
    // An empty value counts as unset: an empty HOME would otherwise give the relative path
    // .local/share, under the current directory.
    if (value == nullptr || *value == 0) {
        return std::nullopt;
    }
    return fs::path(value);
}

Result<fs::path> defaultBackupRoot(const EnvironmentLookup& environment) {
#ifdef _WIN32
    if (auto local = environment("LOCALAPPDATA")) {
        return *local / "Quillon" / "backups";
    }
    return fail(
        "LOCALAPPDATA is not set, so there is no folder for backups: give --backup-dir DIR");
#else
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    if (auto data = environment("XDG_DATA_HOME"); data && data->is_absolute()) {
        return *data / "quillon" / "backups";
    }
    if (auto home = environment("HOME")) {
        return *home / ".local" / "share" / "quillon" / "backups";
    }
    return fail("neither XDG_DATA_HOME nor HOME is set, so there is no folder for backups: give "
                "--backup-dir DIR");
#endif
}

std::string localTimeText(std::chrono::system_clock::time_point when, const char* format) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
#ifdef _WIN32
    // Both branches fill the caller's own tm, so threads share no static buffer; the two functions
    // take their arguments in opposite order.
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    char text[64];
    // strftime returns 0 when the text does not fit, and the buffer's content is then unspecified,
    // so it is not read.
    return std::strftime(text, sizeof text, format, &local) > 0 ? std::string(text) : std::string();
}

std::string backupStamp(std::chrono::system_clock::time_point when) {
    return localTimeText(when, "%Y-%m-%d_%H-%M-%S");
}

BackupFolder::BackupFolder(fs::path root, std::string stamp, std::string command)
    : root_(std::move(root)), name_(std::move(stamp) + "_" + std::move(command)) {}

// Runs with lock_ already held by save() and must not take it again, since std::mutex is not
// recursive. folder_ is set only on success, so after a failure the next save tries again.
Status BackupFolder::makeFolder() {
    std::error_code ec;
    fs::create_directories(root_, ec);
    if (ec) {
        return fail("cannot make the backup folder " + shown(root_) + ": " + ec.message());
    }
    // Tries the plain name first, then "-2" up to "-999".
    for (int n = 1; n < 1000; ++n) {
        const fs::path candidate = root_ / (n == 1 ? name_ : name_ + "-" + std::to_string(n));
        // create_directory says whether it made the folder: an existing one
        // belongs to another run.
        if (fs::create_directory(candidate, ec)) {
            folder_ = candidate;
            return {};
        }
        // False without an error means the name exists, so the loop goes on; a real error ends it
        // at once.
        if (ec) {
            return fail("cannot make the backup folder " + shown(candidate) + ": " + ec.message());
        }
    }
    return fail("cannot make a backup folder in " + shown(root_) + ": every name " + name_ +
                "-N is taken");
}

Result<fs::path> BackupFolder::save(const HardwareAddress& module, const ModuleConfig& before,
                                    const AnsiCodec& codec) {
    const std::string mac = moduleAddressText(module);
    // Formatted before the lock is taken, so other threads wait only for the file work.
    const std::string text = formatConfigFile(before, mac, codec);
    const std::lock_guard<std::mutex> guard(lock_);
    if (folder_.empty()) {
        if (auto made = makeFolder(); !made) {
            return made.error();
        }
    }
    const fs::path file = folder_ / (mac + ".json");
    std::error_code ec;
    if (fs::exists(file, ec)) {
        return fail("the block of " + mac + " is already saved in " + shown(folder_) +
                    " (two units with one hardware address?): nothing changed on it");
    }
    // The temporary file sits in the same folder, so the rename stays on one file system, and an
    // interrupted write leaves a .tmp, not a cut-off .json.
    fs::path partial = file;
    partial += ".tmp";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        // Checked after the flush, because buffered text may fail only then; the stream is closed
        // first since Windows does not remove a file held open this way.
        if (!out) {
            out.close();
            fs::remove(partial, ec);
            return fail("cannot save the backup " + shown(file) + ": the write failed");
        }
    }
    fs::rename(partial, file, ec);
    if (ec) {
        // A second error code keeps the rename's own reason in ec for the message.
        std::error_code ignored;
        fs::remove(partial, ignored);
        return fail("cannot save the backup " + shown(file) + ": " + ec.message());
    }
    ++saved_;
    return file;
}

fs::path BackupFolder::folder() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return folder_;
}

std::string BackupFolder::summary() const {
    const std::lock_guard<std::mutex> guard(lock_);
    // The folder can exist with nothing in it, when it was made but the write failed, so the count
    // decides and not folder_.
    if (saved_ == 0) {
        return {};
    }
    return "backup of " + std::to_string(saved_) + " module" + (saved_ == 1 ? "" : "s") +
           " before the change: " + shown(folder_) + " (quillon-cli restore " + shown(folder_) +
           " undoes it)";
}

bool confirmed(std::string_view question, bool assumeYes, bool inputIsTerminal, std::istream& in,
               std::ostream& err) {
    if (assumeYes || !inputIsTerminal) {
        return true;
    }
    err << question << " [y/N] " << std::flush;
    std::string answer;
    // Fails only when the input ends before any character; the newline then closes the prompt's
    // line. A last "y" without a line break is still read.
    if (!std::getline(in, answer)) {
        err << "\n";
        return false;
    }
    const std::string word = lowerWord(trimmedWord(answer));
    return word == "y" || word == "yes";
}

bool standardInputIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

} // namespace quillon::cli::commissioning
