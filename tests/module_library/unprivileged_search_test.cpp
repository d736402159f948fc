// A hundred modules found by an ordinary user. Without CAP_NET_ADMIN the
// library's 1 MiB receive buffer is cut to net.core.rmem_max; the search
// must still find every module. The test process (root) makes a network
// namespace of its own and starts the simulator there; the search runs in a
// child process as the user nobody, once with this machine's limit and once
// with the kernel's default limit of 212992 bytes (emulated by a preloaded
// shim where this machine's limit was raised).
#include "net_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace orbisk::test {
namespace {

constexpr int kRuns = 3;

long rmemMax() {
    std::ifstream f("/proc/sys/net/core/rmem_max");
    long v = 0;
    f >> v;
    return v;
}

struct Outcome {
    std::string output; // the probe's lines
    std::string trace;
};

// Runs the probe as nobody (no capabilities), with `preload` if not empty.
Outcome searchAsNobody(const std::string& preload) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777); // for nobody's trace file
    const std::string trace = dir.path() + "/trace.txt";
    std::vector<std::string> argv = {
        "setpriv", "--reuid=65534", "--regid=65534",        "--clear-groups", "--inh-caps=-all",
        "--",      "env",           "ORBISK_TRACE=" + trace};
    if (!preload.empty()) {
        // The sanitizers' runtime wants to come first; the shim only wraps
        // one libc routine.
        argv.push_back("LD_PRELOAD=" + preload);
        argv.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
    }
    argv.push_back(ORBISK_SEARCH_PROBE);
    argv.push_back("127.0.0.1");
    argv.push_back(std::to_string(kRuns));
    Outcome o;
    EXPECT_EQ(runProgram(argv, &o.output), 0);
    o.trace = readFile(trace);
    return o;
}

void expectEveryRunFindsAll(const Outcome& o) {
    const std::regex line(R"(found=([0-9]+) ms=([0-9]+))");
    int runs = 0;
    for (auto it = std::sregex_iterator(o.output.begin(), o.output.end(), line);
         it != std::sregex_iterator(); ++it) {
        ++runs;
        EXPECT_EQ((*it)[1].str(), "100") << o.output;
    }
    EXPECT_EQ(runs, kRuns) << o.output;
}

TEST(UnprivilegedSearch, FindsAHundredModulesWithThisMachinesLimit) {
    SimulatorProcess sim({"--count", "100", "--quiet"});
    const Outcome o = searchAsNobody("");
    expectEveryRunFindsAll(o);
    // What an ordinary user gets: the FORCE option refused, the plain one
    // capped at rmem_max (reported doubled).
    const long granted = 2 * std::min(1048576L, rmemMax());
    EXPECT_NE(o.trace.find("socket: receive buffer asked 1048576 bytes, granted " +
                           std::to_string(granted) +
                           ", SO_RCVBUFFORCE refused: Operation not permitted\n"),
              std::string::npos)
        << o.trace;
}

TEST(UnprivilegedSearch, FindsAHundredModulesWithTheDefaultLimit) {
    SimulatorProcess sim({"--count", "100", "--quiet"});
    const Outcome o = searchAsNobody(ORBISK_RMEM_CAP_SHIM);
    expectEveryRunFindsAll(o);
    EXPECT_NE(o.trace.find("socket: receive buffer asked 1048576 bytes, granted 425984, "
                           "SO_RCVBUFFORCE refused: Operation not permitted\n"),
              std::string::npos)
        << o.trace;
}

} // namespace
} // namespace orbisk::test
