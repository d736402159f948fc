// Helpers of the network tests: a private network namespace for the test
// process, and the simulator as a child process.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orbisk::test {

// True when the command line only asks for the list of tests: the build
// lists them without root, so that must work before any namespace is made.
bool onlyListingTests(int argc, char** argv);

// Moves this process into a new network namespace with only loopback, up.
// Everything the test sends stays there. False (with a message on stderr)
// where that is not possible; the tests must not run then.
bool enterPrivateNetwork();

// Moves this process into an existing named namespace (/run/netns/NAME).
bool enterNamedNetwork(const std::string& name);

// Brings up the lab `lab` (scripts/lab), runs `tests` on its pc side and
// removes the lab again, also when the tests fail: a lab of the test
// process's own, so that test programs running side by side never meet.
// The exit status of `tests`, or 1 when the lab cannot be made or entered.
int runInOwnLab(const std::string& lab, const std::function<int()>& tests);

// Runs a program to its end; its exit status (or -1).
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

class SimulatorProcess {
  public:
    // Starts `prefix` + simulator + `args` and waits (at most 30 s) for the
    // ready line. Throws std::runtime_error if it does not come.
    SimulatorProcess(const std::vector<std::string>& args,
                     const std::vector<std::string>& prefix = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // SIGTERM and wait; the exit status.
    int stop();
    // SIGKILL and wait.
    void killHard();
    // What it logged to standard error so far.
    std::string log() const;
    const std::string& readyLine() const { return ready_; }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::string logPath_;
    std::string ready_;
};

// The 16-byte adapter address the library takes: `text` padded with blanks.
std::array<unsigned char, 16> adapter(const std::string& text);

// The whole content of a file; empty if it cannot be read.
std::string readFile(const std::string& path);
// Writes `text` as the whole content of the file at `path`; throws if it
// cannot.
void writeFile(const std::string& path, const std::string& text);

// A fresh empty folder (on tmpfs where there is one), removed with its
// contents at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

} // namespace orbisk::test
