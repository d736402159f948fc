// POSIX side of the platform layer. Windows programs cannot run here, so the
// launcher starts whatever stands in for them under the same names.

#ifndef _WIN32

#include "brimwick/date_time.h"
#include "brimwick/system.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace brimwick {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The spawned child changes its working folder before it executes the
// program, so a relative program path would be resolved from the wrong
// place: every candidate is made absolute from our own working folder here.
std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::string() : absolute.string();
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') {
        return folder + name;
    }
    return folder + '/' + name;
}

// The program to start for `file`: the working folder first (where the kit
// expects its tools, as the Windows shell does), then the folders of PATH.
// Empty PATH entries are skipped rather than read as the current folder.
std::string findProgram(const std::string& file, const std::string& directory) {
    if (file.empty()) {
        return {};
    }
    if (file.find('/') != std::string::npos) {
        const std::string path =
            absolute(file.front() == '/' || directory.empty() ? file : join(directory, file));
        return isExecutableFile(path) ? path : std::string();
    }
    if (!directory.empty()) {
        const std::string path = absolute(join(directory, file));
        if (isExecutableFile(path)) {
            return path;
        }
    }
    const char* searchPath = std::getenv("PATH");
    if (searchPath == nullptr) {
        return {};
    }
    const std::string_view entries(searchPath);
    std::size_t at = 0;
    while (at <= entries.size()) {
        std::size_t end = entries.find(':', at);
        if (end == std::string_view::npos) {
            end = entries.size();
        }
        const std::string folder(entries.substr(at, end - at));
        if (!folder.empty()) {
            const std::string path = absolute(join(folder, file));
            if (isExecutableFile(path)) {
                return path;
            }
        }
        at = end + 1;
    }
    return {};
}

// RAII for the two spawn helper objects, so every exit path frees them.
class SpawnSetup {
  public:
    SpawnSetup() {
        ready_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        if (ready_ && ::posix_spawnattr_init(&attributes_) != 0) {
            ::posix_spawn_file_actions_destroy(&actions_);
            ready_ = false;
        }
    }
    ~SpawnSetup() {
        if (ready_) {
            ::posix_spawnattr_destroy(&attributes_);
            ::posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // A hidden program has no console: its standard streams go nowhere. The
    // signal mask and dispositions start clean whatever the window toolkit
    // has set in this process.
    bool prepare(const std::string& directory) {
        if (!ready_) {
            return false;
        }
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        return ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               ::posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0 &&
               ::posix_spawn_file_actions_adddup2(&actions_, 1, 2) == 0 &&
               (directory.empty() ||
                ::posix_spawn_file_actions_addchdir_np(&actions_, directory.c_str()) == 0) &&
               ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
               ::posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
               ::posix_spawnattr_setflags(&attributes_,
                                          POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    bool ready_ = false;
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
};

void waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
}

} // namespace

struct SystemLauncher::State {
    std::int64_t lastProcessId = 0;
    // Children whose waiting thread could not be started; polled instead.
    std::mutex mutex;
    std::vector<pid_t> unreaped;

    void pollUnreaped() {
        const std::lock_guard lock(mutex);
        std::erase_if(unreaped, [](pid_t pid) {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            return done == pid || (done == -1 && errno == ECHILD);
        });
    }

    // Each started program gets a small thread that waits for its end. That
    // reaps exactly our own children, needs no SIGCHLD handler (which would
    // fight with any other part of the process that starts processes) and
    // keeps working after the window has stopped its busy timer.
    void reap(pid_t pid) {
        try {
            std::thread(waitFor, pid).detach();
        } catch (const std::system_error&) {
            const std::lock_guard lock(mutex);
            unreaped.push_back(pid);
        }
    }
};

SystemLauncher::SystemLauncher() : state_(std::make_unique<State>()) {}

SystemLauncher::~SystemLauncher() {
    state_->pollUnreaped();
}

std::int64_t SystemLauncher::lastProcessId() const {
    return state_->lastProcessId;
}

bool SystemLauncher::launch(const LaunchRequest& request) {
    state_->pollUnreaped();

    const std::string program = findProgram(request.file, request.directory);
    if (program.empty()) {
        return false;
    }

    // argv[0] is the name the program was asked for by, as on Windows.
    std::vector<std::string> arguments = splitParameters(request.parameters);
    arguments.insert(arguments.begin(), request.file);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (!setup.prepare(request.directory)) {
        return false;
    }
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(),
                      environ) != 0) {
        return false;
    }
    state_->lastProcessId = pid;
    state_->reap(pid);
    return true;
}

double SystemClock::now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return dateTimeFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}

void SystemSleeper::sleep(unsigned milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
}

std::string runningProgramFile() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) {
        throw std::runtime_error("cannot find the program's own file: " + error.message());
    }
    return self.string();
}

bool SystemFolders::folderExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace brimwick

#endif // !_WIN32
