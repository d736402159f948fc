// quillon-cli itself against the simulator across the two-namespace lab
// (scripts/lab): this process lives on the pc side, the simulator on the
// modules side, on another subnet. Every module block is compared with what
// the simulator stores (--dump-state), byte for byte.
#include "net_support.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Drives the built command-line program as a child process and judges it by its exit status, its
// printed text and the blocks a simulator has stored. main names a lab after the process id and
// runs the tests inside it; the name in gLab must be set first, because the simulator's launch
// words and the loss setting read it. A test starts a simulator on the modules side, calls cli()
// one or more times, then compares texts, the simulator's log or its state. The packet loss
// belongs to the lab, which the tests share, so the fixture sets it back to 0 after each one.
extern char** environ;

namespace {

using orbisk::test::runProgram;
using orbisk::test::SimulatorProcess;
using orbisk::test::TempDir;

// Set in main before the tests run; it stays empty when the process only lists its tests.
std::string gLab;

// A status of -1 means that no exit status was had: no pipe, no child, or a child ended by a
// signal. It differs from every status the tests expect.
struct Ran {
    int status = -1;
    std::string output; // standard output and error together
};

// Runs quillon-cli with `args`; no shell anywhere.
Ran cli(const std::vector<std::string>& args) {
    // These strings own the text that the pointers in c refer to, so argv must not grow or move
    // once c is being filled.
    std::vector<std::string> argv{QUILLON_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> c;
    for (auto& a : argv) {
        c.push_back(a.data());
    }
    // The argument vector handed to a new program ends with a null pointer.
    c.push_back(nullptr);
    int pipefd[2];
    // Close-on-exec keeps the child from holding the pipe's own descriptors; the copies made as 1
    // and 2 do not carry the flag and stay open.
    if (::pipe2(pipefd, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
    pid_t pid = -1;
    // The path is taken as given, without a search through PATH. A failure comes back as the
    // result, not through errno.
    const int rc = ::posix_spawn(&pid, c[0], &fa, nullptr, c.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipefd[1]);
    Ran ran;
    if (rc != 0) {
        ::close(pipefd[0]);
        return ran;
    }
    char buf[4096];
    ssize_t n;
    // Reading ends when no write end is open, which is why the parent has closed its own by now.
    // Reading comes before waiting: a child that filled the pipe would block, and the two would
    // wait for each other.
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            ran.output.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(pipefd[0]);
    int status = 0;
    // Reaps the child, so that no zombie stays; a wait broken off by a signal starts again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// Launch words for SimulatorProcess: the lab script, the side, this process's lab, and the "--"
// that ends them.
std::vector<std::string> onModulesSide() {
    return {ORBISK_LAB_SCRIPT, "modules", gLab, "--"};
}

// What the simulator stores for `mac`, 572 hexadecimal digits.
std::string stored(const std::string& state, const std::string& mac) {
    std::string out;
    runProgram({ORBISK_SIMULATOR, "--dump-state", state, mac}, &out);
    // The line end goes, so that the text can equal what hexOf gives.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

// Lower case with no blanks, as the comparison with the stored block is one of plain strings: 0x4F
// gives "4f".
std::string hexOf(const std::vector<std::uint8_t>& bytes) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (auto b : bytes) {
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same 286 bytes on
// every run; the cast keeps the low eight bits.
std::vector<std::uint8_t> patterned(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> b(286);
    for (auto& x : b) {
        x = static_cast<std::uint8_t>(random());
    }
    return b;
}

// Counts occurrences, not lines. The search goes on one character after each hit, so a text that
// overlaps itself would count more often; "set-config" cannot.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Writes the simulator carried out. A retry that its replay cache answered
// (an answer slower than the first attempt's wait, on a loaded machine) is
// not one.
std::size_t writesCarriedOut(const std::string& log) {
    std::istringstream in(log);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("set-config ") != std::string::npos &&
            line.find(": applied") != std::string::npos) {
            ++n;
        }
    }
    return n;
}

// Binary mode keeps the bytes as they are; a file that cannot be opened gives an empty text.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Generated modules (--count) are 02-4F-52-00-00-01 upward.
std::string generated(int n) {
    // The text is 17 characters and a NUL. The number fills the last two bytes: 99 ends in 00-63,
    // 256 in 01-00.
    char mac[20];
    std::snprintf(mac, sizeof mac, "02-4F-52-00-%02X-%02X", n / 256, n % 256);
    return mac;
}

class CliLab : public ::testing::Test {
  protected:
    // Runs even when an ASSERT has left the test early, so loss set by one test does not reach the
    // next.
    void TearDown() override { runProgram({ORBISK_LAB_SCRIPT, "loss", gLab, "0"}); }
};

// Blocks the window would rewrite: flags above 2, modes above 3, a
// close-on-cable-loss of 0, a name without NUL, a name with bytes after it,
// bytes that are no text of the code page.
TEST_F(CliLab, ReadThenWriteSendsTheSameBlockByteForByte) {
    TempDir dir;
    std::vector<std::uint8_t> odd = patterned(11);
    odd[74] = 7;                    // dhcp
    odd[105] = 200;                 // port 2 enabled
    odd[106] = 9;                   // port 2 mode
    odd[171] = 4;                   // port 1 mode
    odd[188] = 0;                   // port 1 close on cable loss
    odd[95] = 2;                    // serial negotiation
    for (int i = 35; i < 56; ++i) { // device name: 21 letters, no NUL
        odd[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('A' + i - 35);
    }
    const char dns[20] = {'h', 'o', 's', 't', 0, 'X', 'Y'}; // bytes after the NUL
    std::copy(dns, dns + 20, odd.begin() + 200);
    odd[135] = 0xFF; // port 2 DNS name: not text
    const std::string fixture = dir.path() + "/modules.conf";
    {
        std::ofstream f(fixture);
        f << "[module]\nmac = 00-0A-35-00-00-01\nip = 10.77.0.21\nblock = " << hexOf(odd)
          << "\n[module]\nmac = 00-0A-35-00-00-02\nip = 10.77.0.22\nblock = "
          << hexOf(patterned(12)) << "\n";
    }
    const std::string state = dir.path() + "/state";
    SimulatorProcess sim({"--fixture", fixture, "--state", state, "--quiet"}, onModulesSide());

    const std::string file = dir.path() + "/odd.json";
    const Ran read = cli({"read", "00-0A-35-00-00-01", "-o", file});
    ASSERT_EQ(read.status, 0) << read.output;
    const std::string text = slurp(file);
    EXPECT_NE(text.find("\"dhcp\": {"), std::string::npos) << "kept as bytes";

    // To the other module, taking its place: it now holds the odd block exactly.
    const Ran other = cli({"write", "00-0A-35-00-00-02", file, "--take-over"});
    EXPECT_EQ(other.status, 0) << other.output;
    EXPECT_EQ(stored(state, "00-0A-35-00-00-02"), hexOf(odd));
    // And back to its own module: nothing rewritten, nothing sent (the
    // simulator stores a block only when one is written), and the module
    // still holds the odd block.
    const Ran same = cli({"write", "00-0A-35-00-00-01", file});
    EXPECT_EQ(same.status, 0) << same.output;
    EXPECT_NE(same.output.find("unchanged"), std::string::npos) << same.output;
    EXPECT_EQ(stored(state, "00-0A-35-00-00-01"), "");
    const std::string again = dir.path() + "/again.json";
    ASSERT_EQ(cli({"read", "00-0A-35-00-00-01", "-o", again}).status, 0);
    EXPECT_EQ(slurp(again), text);
}

// A cloned unit: two modules answer with one hardware address. The search
// lists both, and nothing is written to either.
TEST_F(CliLab, AClonedModuleIsListedTwiceAndNeverWritten) {
    TempDir dir;
    const std::string fixture = dir.path() + "/modules.conf";
    {
        std::ofstream f(fixture);
        f << "[module]\nmac = 00-0A-35-00-00-01\nip = 10.77.0.21\nname = Pump\n"
          << "[module]\nmac = 00-0A-35-00-00-01\nip = 10.77.0.31\nname = Pump\nclone = yes\n";
    }
    const std::string state = dir.path() + "/state";
    SimulatorProcess sim({"--fixture", fixture, "--state", state, "--quiet"}, onModulesSide());
    const Ran search = cli({"search"});
    EXPECT_EQ(search.status, 0) << search.output;
    EXPECT_EQ(count(search.output, "[2 modules answer with this hardware address]"), 2u)
        << search.output;
    const Ran set = cli({"set", "00-0A-35-00-00-01", "deviceName=Line-7"});
    EXPECT_EQ(set.status, 1) << set.output;
    EXPECT_NE(set.output.find("two modules answer with hardware address 00-0A-35-00-00-01 "
                              "(10.77.0.21 \"Pump\", 10.77.0.31 \"Pump\")"),
              std::string::npos)
        << set.output;
    EXPECT_EQ(stored(state, "00-0A-35-00-00-01"), "") << "nothing written";
}

// More modules than the four routines' 100 entries: our library's
// Orbisk_SEARCH_EX finds them all, and a backup saves every one.
TEST_F(CliLab, MoreThanAHundredModulesAreAllBackedUp) {
    TempDir dir;
    SimulatorProcess sim({"--count", "150", "--quiet"}, onModulesSide());
    const Ran backup = cli({"backup", dir.path() + "/b"});
    EXPECT_EQ(backup.status, 0) << backup.output;
    EXPECT_NE(backup.output.find("150 modules saved: 150 saved, 0 failed"), std::string::npos)
        << backup.output;
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/b/" + generated(150) + ".json"));
}

TEST_F(CliLab, RefusalsAndMissingModulesAreReported) {
    TempDir dir;
    {
        SimulatorProcess sim({"--count", "3", "--refuse", "set,reset", "--quiet"}, onModulesSide());
        const Ran set = cli({"set", generated(2), "port1.localPort=6000"});
        EXPECT_EQ(set.status, 1) << set.output;
        EXPECT_NE(set.output.find("设置设备数据失败"), std::string::npos) << set.output;
        const Ran reset = cli({"reset", generated(2)});
        EXPECT_EQ(reset.status, 1);
        EXPECT_NE(reset.output.find("设备初始化失败！"), std::string::npos) << reset.output;
        const Ran missing = cli({"get", "02-4F-52-00-00-63", "deviceName"});
        EXPECT_EQ(missing.status, 1);
        EXPECT_NE(missing.output.find("not found"), std::string::npos) << missing.output;
        const Ran value = cli({"set", generated(1), "port1.destIp=10.0.0.300"});
        EXPECT_EQ(value.status, 101);
        EXPECT_NE(value.output.find("port1.destIp: \"10.0.0.300\" is not an IPv4 address"),
                  std::string::npos)
            << value.output;
        const Ran adapter = cli({"--adapter", "10.9.9.9", "search"});
        EXPECT_EQ(adapter.status, 102);
        EXPECT_NE(adapter.output.find("192.168.77.1"), std::string::npos) << adapter.output;
    }
    SimulatorProcess sim({"--count", "3", "--refuse", "get", "--quiet"}, onModulesSide());
    const Ran read = cli({"read", generated(1)});
    EXPECT_EQ(read.status, 1);
    EXPECT_NE(read.output.find("a search lists the module"), std::string::npos) << read.output;
}

TEST_F(CliLab, ApplyGoesOnPastAFailingModuleAndASecondRunWritesNothing) {
    TempDir dir;
    const std::string state = dir.path() + "/state";
    SimulatorProcess sim({"--count", "5", "--state", state}, onModulesSide());
    const std::string plan = dir.path() + "/plan.csv";
    {
        std::ofstream f(plan);
        f << "mac,deviceName,port1.localPort,port1.networkMode\n"
          << generated(1) << ",Line-1,5001,tcp-client\n"
          << generated(2) << ",Line-2,5002,\n"
          << "02-4F-52-00-00-63,Ghost,5099,\n" // in the middle, not there
          << generated(3) << ",,5003,udp-server\n"
          << generated(4) << ",Line-4,,\n";
    }
    const Ran first = cli({"apply", plan});
    EXPECT_EQ(first.status, 1) << first.output;
    EXPECT_NE(first.output.find("5 modules planned: 4 applied, 0 unchanged, 1 failed"),
              std::string::npos)
        << first.output;
    const Ran got = cli({"get", generated(3), "port1.localPort", "port1.networkMode"});
    EXPECT_EQ(got.output, "port1.localPort=5003\nport1.networkMode=udp-server\n");

    const std::size_t writes = count(sim.log(), "set-config");
    EXPECT_EQ(writesCarriedOut(sim.log()), 4u) << sim.log();
    const Ran second = cli({"apply", plan});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.output.find("0 applied, 4 unchanged, 1 failed"), std::string::npos)
        << second.output;
    EXPECT_EQ(count(sim.log(), "set-config"), writes);
}

TEST_F(CliLab, BackupAndRestoreRoundTrip) {
    TempDir dir;
    const std::string state = dir.path() + "/state";
    SimulatorProcess sim({"--count", "6", "--state", state, "--quiet"}, onModulesSide());
    const std::string saved = dir.path() + "/saved";
    const Ran backup = cli({"backup", saved});
    ASSERT_EQ(backup.status, 0) << backup.output;
    EXPECT_NE(backup.output.find("6 modules saved: 6 saved, 0 failed"), std::string::npos)
        << backup.output;
    std::vector<std::string> before;
    for (int i = 1; i <= 6; ++i) {
        EXPECT_TRUE(std::filesystem::exists(saved + "/" + generated(i) + ".json")) << i;
        // Kept as printed text, taken before any change, so that the later comparison covers the
        // whole file form.
        before.push_back(cli({"read", generated(i)}).output);
    }
    for (int i = 1; i <= 6; ++i) {
        ASSERT_EQ(cli({"set", generated(i), "deviceName=changed", "port2.destPort=1"}).status, 0);
    }
    const Ran restore = cli({"restore", saved});
    EXPECT_EQ(restore.status, 0) << restore.output;
    EXPECT_NE(restore.output.find("6 applied"), std::string::npos) << restore.output;
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(cli({"read", generated(i)}).output, before[static_cast<std::size_t>(i - 1)]);
    }
}

TEST_F(CliLab, AHundredModulesThroughTwentyPercentLoss) {
    TempDir dir;
    SimulatorProcess sim({"--count", "100", "--state", dir.path() + "/state"}, onModulesSide());
    ASSERT_EQ(runProgram({ORBISK_LAB_SCRIPT, "loss", gLab, "20"}), 0);
    const std::string plan = dir.path() + "/plan.csv";
    {
        std::ofstream f(plan);
        f << "mac,port1.localPort,port2.networkMode\n";
        for (int i = 1; i <= 100; ++i) {
            f << generated(i) << "," << 7000 + i << ",udp-client\n";
        }
    }
    const Ran first = cli({"apply", plan});
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("100 modules planned: 100 applied, 0 unchanged, 0 failed"),
              std::string::npos)
        << first.output;
    // Under loss a write may be sent more than once, so this count can be above 100; the second
    // run is compared with it, not with 100.
    const std::size_t writes = count(sim.log(), "set-config");
    const Ran second = cli({"apply", plan});
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("0 applied, 100 unchanged, 0 failed"), std::string::npos)
        << second.output;
    EXPECT_EQ(count(sim.log(), "set-config"), writes) << "the second run writes nothing";
}

} // namespace

int main(int argc, char** argv) {
    if (orbisk::test::onlyListingTests(argc, argv)) {
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    // A lab of this process's own; this process then lives on its pc side.
    using namespace orbisk::test;
    gLab = "qcl" + std::to_string(::getpid());
    // The backups that apply, restore and reset take go under the user's
    // data folder: here one of this run's own.
    const TempDir data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return runInOwnLab(gLab, [] { return RUN_ALL_TESTS(); });
}
