// The trace of the exported routines, switched on by ORBISK_TRACE, against
// the simulator process in a network namespace of this test's own: the
// outcome line of each kind of failure, the datagram lines, the receive
// buffer granted, and that nothing at all is written while it is off.
#include "OrbiskCfgDll.h"
#include "net_support.h"
#include "orbisk/protocol.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace orbisk::test {
namespace {

using namespace orbisk::protocol;

// The adapter field passed to the exported routines, padded by the helper; data() hands them the
// raw bytes.
const auto kLoopback = adapter("127.0.0.1");
const HardwareAddress kAdapterMac{0x00, 0x0C, 0x29, 0x3A, 0x5B, 0x7C};
const HardwareAddress kFirst{0x02, 0x4F, 0x52, 0x00, 0x00, 0x01};
// Belongs to no simulated module in these tests, so a call for it runs through all its attempts
// and ends without an answer.
const HardwareAddress kUnknown{0x02, 0x4F, 0x52, 0x00, 0x77, 0x77};

// The trace lines, without the "orbisk #N +T.Tms " in front of each.
std::vector<std::string> bodies(const std::string& text) {
    // Turns "orbisk #3 +1.2ms text" into "text". A line without that prefix is kept and marked
    // instead of dropped, so that stray output shows up in the checks.
    std::vector<std::string> out;
    std::istringstream in(text);
    const std::regex head(R"(^orbisk #[0-9]+ \+[0-9]+\.[0-9]ms (.*)$)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        out.push_back(std::regex_match(line, m, head) ? m[1].str() : "UNEXPECTED: " + line);
    }
    return out;
}

// Each line ends in a line feed, the last one too. The searches below rely on that to anchor a
// pattern at the end of a line.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += l + "\n";
    }
    return out;
}

// Standard error of this process into a file for a while.
class CapturedStderr {
  public:
    // Flushes first, so that text written earlier does not land in the file. A duplicate of
    // descriptor 2 is kept for the way back; after dup2 the file stays open through descriptor 2
    // and fd can be closed.
    explicit CapturedStderr(const std::string& path) : path_(path) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Puts standard error back even if a failed ASSERT leaves the test before text() is called.
    ~CapturedStderr() { restore(); }
    // Ends the capture before reading, so the text is complete. What is written afterwards goes to
    // the real standard error.
    std::string text() {
        restore();
        return readFile(path_);
    }

  private:
    void restore() {
        // Runs at most once: text() and the destructor both call it, and -1 marks the work as
        // done.
        if (saved_ >= 0) {
            // Buffered text has to go out while descriptor 2 still points at the file.
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
    }
    std::string path_;
    int saved_ = -1;
};

// Points ORBISK_TRACE at a file in a folder of the test's own. The variable belongs to the whole
// process, so TearDown removes it; otherwise later tests would go on tracing.
class TraceFile : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("ORBISK_TRACE", path.c_str(), 1); }
    void TearDown() override { ::unsetenv("ORBISK_TRACE"); }
    // Reads the file anew on each call. A test that deletes it between two exchanges therefore
    // sees only the lines of the second.
    std::vector<std::string> lines() const { return bodies(readFile(path)); }
    bool has(const std::string& line) const {
        const auto l = lines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }

    TempDir dir;
    // Uses dir in its initialiser and so has to stay declared after it.
    std::string path = dir.path() + "/trace.txt";
};

// One call and the outcome line it must end with.
struct OutcomeCase {
    const char* name;
    // Arguments for the simulator process that is started for this case alone.
    std::vector<std::string> simulator;
    // Held back as a function so that it runs only after the simulator has been started and the
    // old trace removed.
    std::function<short()> call;
    short result;
    std::string last; // a regex
};

// Each row starts a simulator, makes one call and checks its return value and last trace line.
// Literal dots and brackets are escaped where they matter, and elapsed times are matched as digits
// because they vary.
TEST_F(TraceFile, EachFailureEndsWithItsReason) {
    ConfigBlock block{};
    const auto zeros = std::array<unsigned char, 16>{};
    const std::vector<OutcomeCase> cases = {
        {"null table",
         {"--count", "1"},
         [] { return Orbisk_SEARCH(kLoopback.data(), nullptr); },
         0,
         R"(Orbisk_SEARCH -> 0: no table \(null pointer\))"},
        {"null block",
         {"--count", "1"},
         [] { return Orbisk_GETCFG(kLoopback.data(), kFirst.data(), nullptr); },
         0,
         R"(Orbisk_GETCFG -> 0: no block \(null pointer\))"},
        {"no adapter chosen",
         {"--count", "1"},
         [&] { return Orbisk_RESET(zeros.data(), kFirst.data()); },
         0,
         R"(Orbisk_RESET -> 0: the adapter address "" is not an IPv4 address)"},
        {"junk after the address",
         {"--count", "1"},
         [] { return Orbisk_RESET(adapter("127.0.0.1 junk").data(), kFirst.data()); },
         0,
         R"(Orbisk_RESET -> 0: the adapter address "127.0.0.1 junk" is not an IPv4 address)"},
        {"adapter not on this computer",
         {"--count", "1"},
         [&] { return Orbisk_GETCFG(adapter("10.1.2.3").data(), kFirst.data(), block.data()); },
         0,
         R"(Orbisk_GETCFG -> 0: no adapter with the address 10\.1\.2\.3 on this computer)"},
        {"refused",
         {"--count", "1", "--refuse", "set"},
         [&] {
             return Orbisk_SETCFG(kLoopback.data(), kAdapterMac.data(), kFirst.data(),
                                  block.data());
         },
         0,
         R"(Orbisk_SETCFG -> 0: 02-4F-52-00-00-01: refused by the module \(status 1\))"},
        {"no answer",
         {"--count", "1"},
         [&] { return Orbisk_GETCFG(kLoopback.data(), kUnknown.data(), block.data()); },
         0,
         R"(Orbisk_GETCFG -> 0: 02-4F-52-00-77-77: no answer after 6 attempts \([0-9]+ ms\))"},
        {"all replies corrupted",
         {"--count", "1", "--corrupt", "100"},
         [&] { return Orbisk_RESET(kLoopback.data(), kFirst.data()); },
         0,
         R"(Orbisk_RESET -> 0: 02-4F-52-00-00-01: no answer after 6 attempts \([0-9]+ ms\))"},
        {"nobody answers a search",
         {"--count", "2", "--refuse", "search"},
         [] {
             std::vector<unsigned char> t(3200);
             return Orbisk_SEARCH(kLoopback.data(), t.data());
         },
         0,
         R"(Orbisk_SEARCH -> 0: no module answered)"},
        {"success",
         {"--count", "3"},
         [] {
             std::vector<unsigned char> t(3200);
             return Orbisk_SEARCH(kLoopback.data(), t.data());
         },
         3,
         R"(Orbisk_SEARCH -> 3: 3 modules found)"},
        {"read",
         {"--count", "1"},
         [&] { return Orbisk_GETCFG(kLoopback.data(), kFirst.data(), block.data()); },
         1,
         R"(Orbisk_GETCFG -> 1: 02-4F-52-00-00-01: block read)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the last line could come from the previous case and a call that wrote
        // nothing would pass.
        std::filesystem::remove(path);
        SimulatorProcess sim(c.simulator);
        EXPECT_EQ(c.call(), c.result);
        const auto l = lines();
        ASSERT_FALSE(l.empty());
        // regex_match has to cover the entire line, so text added before or after the expected
        // outcome fails as well.
        EXPECT_TRUE(std::regex_match(l.back(), std::regex(c.last))) << joined(l);
        for (const auto& line : l) {
            EXPECT_EQ(line.rfind("UNEXPECTED", 0), std::string::npos) << line;
        }
    }
}

TEST_F(TraceFile, DatagramLinesOfACorruptedAndAStrayExchange) {
    {
        SimulatorProcess sim({"--count", "1", "--corrupt", "100"});
        ConfigBlock b{};
        EXPECT_EQ(Orbisk_GETCFG(kLoopback.data(), kFirst.data(), b.data()), 0);
    }
    const auto corrupt = lines();
    // One answer to each attempt, each with one byte changed: mostly a CRC
    // mismatch, or whatever check comes first for the byte hit.
    const std::regex dropped(R"(drop .* size=315: (CRC mismatch|bad magic|unsupported protocol )"
                             R"(version|payload length disagrees with datagram size))");
    const auto drops = std::count_if(corrupt.begin(), corrupt.end(), [&](const std::string& l) {
        return std::regex_match(l, dropped);
    });
    // A read makes 6 attempts before giving up, and each brings one damaged answer: 6 drops. The
    // size of 315 is the 286-byte block and 29 bytes around it.
    EXPECT_EQ(drops, 6) << joined(corrupt);
    // Starts the second exchange with an empty trace, so its lines cannot be confused with the
    // drops above.
    std::filesystem::remove(path);
    {
        SimulatorProcess sim({"--count", "1", "--stray"});
        ConfigBlock b{};
        EXPECT_EQ(Orbisk_GETCFG(kLoopback.data(), kFirst.data(), b.data()), 1);
    }
    const std::string text = joined(lines());
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(send get-config txid=([0-9a-f]{8}) module=02-4F-52-00-00-01 )"
                         R"(size=29 attempt=0\n)")))
        << text;
    // The simulator sends three look-alikes before the true answer. Each must be dropped for a
    // reason of its own, and the closing line feed makes the reason the end of its line.
    for (const char* reason : {"another transaction id", "from another module than the one asked",
                               "addressed to another requester"}) {
        EXPECT_NE(text.find(std::string(": ") + reason + "\n"), std::string::npos) << text;
    }
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(recv get-config-reply txid=[0-9a-f]{8} module=02-4F-52-00-00-01 )"
                         R"(size=315: accepted\n)")))
        << text;
}

TEST_F(TraceFile, ReceiveBufferGrantedIsReported) {
    // The call comes first because the socket lines appear only once a call has needed the socket.
    SimulatorProcess sim({"--count", "1"});
    ConfigBlock b{};
    EXPECT_EQ(Orbisk_GETCFG(kLoopback.data(), kFirst.data(), b.data()), 1);
    if (has("adapter 127.0.0.1: socket kept from the last call")) {
        // ctest runs each test in a process of its own; run together, an
        // earlier test's socket is reused and reports nothing new.
        GTEST_SKIP() << "the socket of an earlier test was kept";
    }
    // As root the forced size is granted; Linux reports twice what was set
    // (its bookkeeping counts in).
    EXPECT_TRUE(has("socket: receive buffer asked 1048576 bytes, granted 2097152"))
        << joined(lines());
    EXPECT_TRUE(has("adapter 127.0.0.1 mask 255.0.0.0 mac=00-00-00-00-00-00 interface 1 "
                    "(loopback)"))
        << joined(lines());
}

TEST(TraceSwitch, OffByDefaultWritesNothing) {
    ::unsetenv("ORBISK_TRACE");
    TempDir dir;
    // Started before standard error is redirected, so the capture file is not what it inherits.
    // The fixed seed makes the same answers suffer in each run.
    SimulatorProcess sim({"--count", "2", "--corrupt", "50", "--seed", "4"});
    CapturedStderr err(dir.path() + "/stderr.txt");
    std::vector<unsigned char> t(3200);
    // Both modules are found despite the damaged answers. This call and the failing one below go
    // through drops, retries and a failure, the places where a trace line could slip out.
    EXPECT_EQ(Orbisk_SEARCH(kLoopback.data(), t.data()), 2);
    ConfigBlock b{};
    EXPECT_EQ(Orbisk_GETCFG(kLoopback.data(), kUnknown.data(), b.data()), 0);
    EXPECT_EQ(err.text(), "");
    // The capture file itself lies in this folder, so one entry means that no trace file was
    // created beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "only the captured standard error";
}

TEST(TraceSwitch, StandardErrorAndAnUnwritableFile) {
    TempDir dir;
    SimulatorProcess sim({"--count", "1"});
    ConfigBlock b{};
    {
        ::setenv("ORBISK_TRACE", "stderr", 1);
        // The name "stderr" selects standard error and not a file of that name; the lines carry
        // the usual prefix, which bodies removes.
        CapturedStderr err(dir.path() + "/stderr.txt");
        EXPECT_EQ(Orbisk_GETCFG(kLoopback.data(), kFirst.data(), b.data()), 1);
        const auto l = bodies(err.text());
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(l.back(), "Orbisk_GETCFG -> 1: 02-4F-52-00-00-01: block read");
    }
    {
        ::setenv("ORBISK_TRACE", (dir.path() + "/no/such/folder/trace.txt").c_str(), 1);
        CapturedStderr err(dir.path() + "/stderr2.txt");
        // A trace that cannot be opened must not affect the call: the block is read and 1 returned
        // as usual.
        EXPECT_EQ(Orbisk_GETCFG(kLoopback.data(), kFirst.data(), b.data()), 1);
        // Compared as a whole: one message for the failed open, and no trace lines diverted to
        // standard error in place of the file.
        EXPECT_EQ(err.text(), "orbisk: cannot open the trace file " + dir.path() +
                                  "/no/such/folder/trace.txt: No such file or directory\n");
    }
    ::unsetenv("ORBISK_TRACE");
}

} // namespace
} // namespace orbisk::test
