// The network tests' helpers: a network namespace of the test's own with
// loopback up (or a lab of its own), and the simulator as a child process,
// waited for by its ready line and stopped by its process id.
#include "net_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Moves the calling process between network namespaces and runs the child processes of the network
// tests. A child inherits the namespace of the thread that spawns it, so a test enters its network
// first and starts programs afterwards. runProgram sees a command through to its end, while
// SimulatorProcess holds one child from construction until stop, its standard error going to a
// temporary log. Both pass this environment on and treat a process id of -1 as no child.
extern char** environ;

namespace orbisk::test {

// Only the first 18 characters are compared, so a form with a value, such as --gtest_list_tests=1,
// counts too. Call it before InitGoogleTest, which takes the flags it recognises out of argv.
bool onlyListingTests(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) {
            return true;
        }
    }
    return false;
}

bool enterPrivateNetwork() {
    // unshare moves only the calling thread; threads started later inherit the new namespace, so
    // this has to come before any are created.
    if (::unshare(CLONE_NEWNET) != 0) {
        std::fprintf(stderr,
                     "cannot create a network namespace (%s): these tests need root, and "
                     "must not broadcast into the machine's own network\n",
                     std::strerror(errno));
        return false;
    }
    // Serves only as a handle for the ioctls. A socket belongs to the namespace it was created in,
    // so it must be opened after unshare to reach the new loopback, which starts down.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    // IFF_UP is added to the flags just read, so the others survive. If that read failed, ok is
    // already false and nothing is set.
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    ::close(fd);
    if (!ok) {
        std::fprintf(stderr, "cannot bring loopback up in the new namespace\n");
    }
    return ok;
}

bool enterNamedNetwork(const std::string& name) {
    const std::string path = "/run/netns/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // CLONE_NEWNET makes the call fail if the descriptor is not a network namespace.
    const bool ok = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    if (!ok) {
        std::fprintf(stderr, "cannot enter %s: %s\n", path.c_str(), std::strerror(errno));
    }
    return ok;
}

int runInOwnLab(const std::string& lab, const std::function<int()>& tests) {
    // Opened before the switch: this descriptor is the way back to the original namespace.
    const int home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (runProgram({ORBISK_LAB_SCRIPT, "up", lab}) != 0) {
        std::fprintf(stderr, "cannot set up the lab %s (root and nftables needed)\n", lab.c_str());
        if (home >= 0) {
            ::close(home);
        }
        return 1;
    }
    // Stays 1 if the pc side cannot be entered, so a run in which no test ran counts as failed.
    int rc = 1;
    if (enterNamedNetwork(lab + "-pc")) {
        rc = tests();
    }
    // Back home before the lab goes: its removal stops what runs inside.
    if (home >= 0) {
        ::setns(home, CLONE_NEWNET);
        ::close(home);
    }
    runProgram({ORBISK_LAB_SCRIPT, "down", lab});
    return rc;
}

namespace {

// The pointers refer into argv's own strings, so the result is usable only while argv lives
// unchanged. The closing null is the end mark that the spawn calls need.
std::vector<char*> cArgv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const auto& a : argv) {
        out.push_back(const_cast<char*>(a.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

// Returns the exit code, or -1 if the program could not be started or was ended by a signal. If it
// did not start, output is left untouched.
int runProgram(const std::vector<std::string>& argv, std::string* output) {
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    auto args = cArgv(argv);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipefd[1]);
    if (rc != 0) {
        ::close(pipefd[0]);
        return -1;
    }
    std::string out;
    char buf[4096];
    ssize_t n;
    // End of file comes only once every write end is closed, which is why the parent closed its
    // own first. Reading comes before waitpid because a child facing a full pipe would block and
    // never exit.
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(pipefd[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output != nullptr) {
        *output = out;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& args,
                                   const std::vector<std::string>& prefix) {
    char logTemplate[] = "/tmp/orbisk-sim-log-XXXXXX";
    const int logFd = ::mkstemp(logTemplate);
    if (logFd < 0) {
        throw std::runtime_error("cannot create a log file");
    }
    logPath_ = logTemplate;
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) {
        ::close(logFd);
        throw std::runtime_error("pipe failed");
    }
    // The prefix goes in front, so a lab script's words ending in "--" are followed by the
    // simulator's path and its arguments.
    std::vector<std::string> argv = prefix;
    argv.push_back(ORBISK_SIMULATOR);
    argv.insert(argv.end(), args.begin(), args.end());
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&fa, logFd, 2);
    auto cargs = cArgv(argv);
    // Unlike runProgram's posix_spawnp, this does not search PATH.
    const int rc = ::posix_spawn(&pid_, cargs[0], &fa, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipefd[1]);
    ::close(logFd);
    if (rc != 0) {
        ::close(pipefd[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0]);
    }
    // The ready line, with a generous bound: a slow machine is not a failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string line;
    // The line may arrive in pieces, so reading goes on until a newline. Timeout and end of file
    // just leave the loop; the check for "READY " below decides.
    while (line.find('\n') == std::string::npos) {
        // Recomputed on each pass, so the 30 seconds bound the whole wait and not each read.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{pipefd[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char c[256];
        const ssize_t n = ::read(pipefd[0], c, sizeof c);
        if (n <= 0) {
            break;
        }
        line.append(c, static_cast<std::size_t>(n));
    }
    ::close(pipefd[0]);
    if (line.rfind("READY ", 0) != 0) {
        const std::string log = this->log();
        // A constructor that throws gets no destructor call, so the child has to be ended and
        // reaped here.
        killHard();
        throw std::runtime_error("simulator did not get ready: " + line + log);
    }
    ready_ = line.substr(0, line.find('\n'));
}

SimulatorProcess::~SimulatorProcess() {
    if (pid_ > 0) {
        stop();
    }
    if (!logPath_.empty()) {
        ::unlink(logPath_.c_str());
    }
}

// Waits without a time limit for the child to act on SIGTERM. Resetting pid_ makes a second call
// return -1 instead of signalling a process id that may have been reused. The log stays readable
// until destruction.
int SimulatorProcess::stop() {
    if (pid_ <= 0) {
        return -1;
    }
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SimulatorProcess::killHard() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

std::string SimulatorProcess::log() const {
    return readFile(logPath_);
}

std::array<unsigned char, 16> adapter(const std::string& text) {
    std::array<unsigned char, 16> a;
    a.fill(' ');
    std::memcpy(a.data(), text.data(), std::min<std::size_t>(text.size(), 16));
    return a;
}

// A file that cannot be opened yields an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream f(path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    // Closed before the check, since buffered text may fail only when it is flushed.
    f.close();
    if (!f) {
        throw std::runtime_error("cannot write " + path);
    }
}

TempDir::TempDir() {
    // On tmpfs where there is one. The simulator stores each write (two
    // fsyncs) before it acknowledges it; on a disk busy writing back a
    // build, one fsync can outlast every retry of the library's write, and
    // a test that is not about the disk then fails.
    const std::filesystem::path base = ::access("/dev/shm", W_OK | X_OK) == 0
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string templ = (base / "orbisk-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so templ then holds the real name.
    if (::mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = templ;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace orbisk::test
