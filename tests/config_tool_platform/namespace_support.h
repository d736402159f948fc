// Network tests run in network namespaces of their own: nothing they send
// can leave the machine.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace quillon::test {

// Moves this process into a new, empty network namespace with loopback up.
// Returns false (with the reason in `why`) when that is not possible.
bool enterPrivateNetwork(std::string& why);

// A child process whose standard output the test reads.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const std::vector<std::string>& argv, std::string& why);
    // Reads lines until one starts with `prefix`; false after `seconds`
    // without one or when the child closes its output.
    bool waitForLine(const std::string& prefix, double seconds, std::string& line);
    // SIGTERM, then waits for the child.
    void stop();

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

} // namespace quillon::test
