/*
 * Gives tests a network namespace of their own with a working loopback, and runs a helper program
 * whose standard output can be awaited line by line. A ChildProcess owns the process id and the
 * read end of a pipe from start() until stop(), which the destructor also calls; both are -1 when
 * nothing is held. Failures to set up come back as false with the reason in `why`.
 */
#include "namespace_support.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace quillon::test {

bool enterPrivateNetwork(std::string& why) {
    if (unshare(CLONE_NEWNET) != 0) {
        why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
        return false;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    ifreq request{};
    // The request is zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name stays
    // terminated.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The present flags are read first because SIOCSIFFLAGS replaces the whole set; IFF_UP is
    // added to them.
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        ok = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (!ok) {
        // Read errno before close(), which may overwrite it.
        why = std::string("bringing lo up: ") + std::strerror(errno);
    }
    close(fd);
    return ok;
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::start(const std::vector<std::string>& argv, std::string& why) {
    int pipeFds[2];
    // Both ends close on exec; the copy that dup2 makes as standard output does not, so it is the
    // only one the child keeps.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // These pointers refer to the strings in argv, which needs at least one entry: the program's
    // path, since posix_spawn does not search PATH.
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end, read() would never report the end of output after the
    // child exits.
    close(pipeFds[1]);
    // posix_spawn returns the error number itself, so the message uses rc and not errno.
    if (rc != 0) {
        close(pipeFds[0]);
        pid_ = -1;
        why = std::string("posix_spawn ") + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    out_ = pipeFds[0];
    return true;
}

bool ChildProcess::waitForLine(const std::string& prefix, double seconds, std::string& line) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Lines are used up as they are examined: with "a\nready 1\nre" pending and prefix
        // "ready", "a" is dropped, "ready 1" is returned and "re" waits for the next call. This
        // comes before the deadline check, so a buffered line is found even with 0 seconds.
        for (auto newline = pending_.find('\n'); newline != std::string::npos;
             newline = pending_.find('\n')) {
            line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            if (line.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || out_ < 0) {
            return false;
        }
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the deadline check above ends the
        // loop.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        char chunk[512];
        const ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0) {
            return false;
        }
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

void ChildProcess::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waiting collects the exit status, so no zombie remains; resetting the id makes a second
        // stop() harmless.
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (out_ >= 0) {
        close(out_);
        out_ = -1;
    }
}

} // namespace quillon::test
