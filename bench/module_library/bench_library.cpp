// Benchmarks of OrbiskCfgDll, run across the two-namespace lab. Each figure
// is measured side by side with its baseline in the same run:
//   - search time for 1, 10 and 100 modules, against one request with a
//     fixed 1-second collection window on the same path; the time of a
//     search that finds nothing and of one whose answers come 250 ms late;
//     Orbisk_SEARCH_EX with 150 and 1000 modules;
//   - read and write round trips, against a raw UDP echo of the same size
//     on the same path (broadcast out through the adapter, broadcast back),
//     with the answering processes on this process's CPU, on another CPU,
//     and where the scheduler puts them;
//   - with 20 % loss on the modules side's ingress: the share of searches
//     that find every module, and the share of reads that succeed.
// Usage: orbisk_bench_library [--lab NAME] [--quick]
//        orbisk_bench_library --echo-server PORT   (runs on the modules side)
#include "OrbiskCfgDll.h"
#include "client.h"
#include "orbisk/posix_udp.h"
#include "orbisk/protocol.h"
#include "transport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Brings up a lab with a pc side and a modules side, moves this process into the pc side, and
// times OrbiskCfgDll calls against plain network baselines. main wraps the lab's set-up and
// removal around benchmarks, which starts simulators through Remote, collects samples and reduces
// them with median and percentile before judging them against the goals. Started with
// --echo-server, the same program is instead the responder that echoRoundTrips talks to, and
// benchmarks launches it that way itself. gLab is shared by every lab command, so it has to be
// settled before the first one runs.
extern char** environ;

namespace {

using namespace orbisk;
using Seconds = std::chrono::duration<double>;
using Ms = std::chrono::duration<double, std::milli>;
using Us = std::chrono::duration<double, std::micro>;

// Both ends use this port: benchmarks passes it to the echo server and echoRoundTrips opens its
// transport on it. The simulator and the echo server run at the same time during the round-trip
// part.
constexpr std::uint16_t kEchoPort = 47731;
std::string gLab = "obench";
// The same address in two forms, which must be changed together: the text goes into the library's
// adapter field, the bytes go to findAdapter for the baselines. If they differed, the two sides of
// a ratio would use different paths.
const char* kAdapterText = "192.168.77.1";
const protocol::Ipv4 kAdapterIp{192, 168, 77, 1};
const protocol::HardwareAddress kAdapterMac{0x02, 0x00, 0x00, 0x77, 0x00, 0x01};

// --- processes ---

int run(const std::vector<std::string>& argv) {
    // The pointers borrow the strings in argv, which outlive the child's start. A null pointer
    // must close the list, since posix_spawnp finds the end of the arguments by it.
    std::vector<char*> a;
    for (const auto& s : argv) {
        a.push_back(const_cast<char*>(s.c_str()));
    }
    a.push_back(nullptr);
    pid_t pid;
    if (::posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so EINTR means wait again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit status and gives -1, the same as one that could not
    // be started. Callers need only compare with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program on the modules side, started and waited for until it prints a
// line beginning with READY.
class Remote {
  public:
    // Runs the command through the lab script so that it lands on the modules side, then blocks
    // until its first line has been read. A constructed Remote is therefore ready to answer.
    // Failure is reported by an exception, never by a half-started object.
    explicit Remote(std::vector<std::string> args) {
        std::vector<std::string> argv{ORBISK_LAB_SCRIPT, "modules", gLab, "--"};
        // Copied rather than moved, because args[0] is still needed for the error messages below.
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> a;
        for (auto& s : argv) {
            a.push_back(s.data());
        }
        a.push_back(nullptr);
        int p[2];
        // Close-on-exec keeps both pipe ends out of the child except for the copy that adddup2
        // places on its standard output. Together with closing the write end here, this makes read
        // report end of file if the child dies early, instead of waiting for the timeout.
        if (::pipe2(p, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, p[1], 1);
        if (::posix_spawn(&pid_, a[0], &fa, nullptr, a.data(), environ) != 0) {
            throw std::runtime_error("cannot start " + args[0]);
        }
        posix_spawn_file_actions_destroy(&fa);
        ::close(p[1]);
        std::string line;
        char c;
        pollfd pf{p[0], POLLIN, 0};
        // Reads byte by byte up to the first newline. The 30000 ms limit applies to each wait for
        // a byte, not to the whole line. A timeout, an error or end of file also ends the loop and
        // leaves whatever has arrived to the check below.
        while (line.find('\n') == std::string::npos && ::poll(&pf, 1, 30000) > 0 &&
               ::read(p[0], &c, 1) == 1) {
            line.push_back(c);
        }
        ::close(p[0]);
        // Only the first line is looked at, so a program that prints anything else before READY
        // counts as failed.
        if (line.rfind("READY", 0) != 0) {
            // The destructor does not run for an object whose constructor throws, so the child has
            // to be ended here or it would be left running.
            stop();
            throw std::runtime_error(args[0] + " did not get ready");
        }
    }
    ~Remote() { stop(); }
    Remote(const Remote&) = delete;
    pid_t pid() const { return pid_; }
    Remote& operator=(const Remote&) = delete;
    // Asks the child to end and waits until it has, so the next scenario does not start beside it.
    // Setting pid_ to -1 makes a second call harmless: the destructor may follow an explicit stop
    // without signalling a process number that has since been reused.
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int st;
            ::waitpid(pid_, &st, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
};

// Starts a simulator with the given number of modules; state is the path handed to --state, and
// more is appended last for options of one scenario, such as --delay 250.
Remote simulator(std::size_t modules, const std::string& state,
                 const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{ORBISK_SIMULATOR, "--count",      std::to_string(modules),
                                  "--subnet",       "10.99.0.0/22", "--quiet",
                                  "--state",        state};
    args.insert(args.end(), more.begin(), more.end());
    // Remote cannot be copied, and declares no move. Returning the temporary directly works
    // because it is constructed in the caller's variable; a named local returned here would not
    // compile.
    return Remote(args);
}

// --- placement on CPUs ---

// Where this process (the caller) and the answering processes run; -1: where
// the scheduler likes.
struct Placement {
    const char* name;
    // CPU numbers come from allowedCpus, so they need not start at 0 or be consecutive.
    int clientCpu;
    int serverCpu;
};

// Lists the CPUs the scheduler may use for this process, in ascending order. It must be asked
// before place pins the process, or it would see just the pinned one. If the query fails the list
// is empty, and the caller then treats the machine as having one CPU.
std::vector<int> allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> out;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &set)) {
                out.push_back(c);
            }
        }
    }
    return out;
}

// A cpu of 0 or more restricts the process to that CPU; a negative one restores the mask in all. A
// pid of 0 means the caller itself.
void pin(pid_t pid, int cpu, const cpu_set_t& all) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (cpu >= 0) {
        CPU_SET(cpu, &set);
    }
    (void)::sched_setaffinity(pid, sizeof set, cpu >= 0 ? &set : &all);
}

void place(const Placement& p, std::initializer_list<pid_t> servers) {
    // Captured once, on the first call and before the first pin, so it holds the original mask.
    // Taking it on each call would record the previous placement's single CPU and "unpinned" could
    // never be restored.
    static const cpu_set_t all = [] {
        cpu_set_t s;
        CPU_ZERO(&s);
        (void)::sched_getaffinity(0, sizeof s, &s);
        return s;
    }();
    pin(0, p.clientCpu, all);
    for (const pid_t pid : servers) {
        pin(pid, p.serverCpu, all);
    }
}

// Samples in microseconds for one placement, gathered over all rounds. The echo lists can be
// shorter than the others, since an echo that times out leaves no sample while a failed library
// call still does.
struct RoundTrips {
    std::vector<double> get, set, echoGet, echoSet;
};

// --- the echo server on the modules side ---

int echoServer(unsigned port) {
    posix_udp::Options o;
    o.broadcast = true;
    // Needed to learn the arrival interface of each datagram, which the reply below is sent out
    // through.
    o.packetInfo = true;
    const int fd = posix_udp::open({0, 0, 0, 0}, static_cast<std::uint16_t>(port), o);
    if (fd < 0) {
        std::perror("echo: bind");
        return 1;
    }
    // The loop below has no other way out, so SIGTERM from Remote::stop is the normal end. _Exit
    // may be called in a signal handler, whereas exit may not. The handler is in place before
    // READY is printed, so an early stop still ends with status 0.
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    std::printf("READY echo %u\n", port);
    // Standard output is a pipe here and so is buffered in full; without the flush READY would
    // stay in the buffer and Remote would give up waiting.
    std::fflush(stdout);
    std::vector<std::uint8_t> buf(2048);
    while (true) {
        sockaddr_in from{};
        unsigned ifindex = 0;
        const ssize_t n = posix_udp::receive(fd, buf, from, ifindex, 0);
        if (n < 0) {
            continue;
        }
        // Back the way a module answers a requester on another subnet:
        // limited broadcast through the interface the datagram came in on.
        sockaddr_in to = posix_udp::address({255, 255, 255, 255}, 0);
        // Copied as it stands, since sin_port is already in network byte order; passing it through
        // address as a plain number would need a conversion first.
        to.sin_port = from.sin_port;
        (void)posix_udp::send(fd, to, std::span(buf).first(static_cast<std::size_t>(n)), ifindex);
    }
}

// --- figures ---

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    // Sorting works on the by-value copy, so the caller's samples keep their order. With 21
    // samples the result is v[10]; with 4 it is the mean of v[1] and v[2].
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Takes the sample at index p times n, rounded down and capped at the last one, without
// interpolation. For p = 0.9, 21 samples give 18.9 and so v[18], while 5 samples give 4.5 and so
// v[4], the maximum.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The field is 16 bytes padded with spaces and has no terminating zero. The 12 characters of the
// address are followed by 4 spaces; a text longer than 16 characters would overrun the array.
std::array<unsigned char, 16> adapterField() {
    std::array<unsigned char, 16> a;
    a.fill(' ');
    std::memcpy(a.data(), kAdapterText, std::strlen(kAdapterText));
    return a;
}

short timedSearch(double& seconds) {
    // Allocated before the clock starts, so that the figure covers the call alone. The table has
    // room for ORBISK_TABLE_ENTRIES entries, as the call takes no capacity.
    std::vector<unsigned char> table(ORBISK_TABLE_ENTRIES * ORBISK_ENTRY_SIZE, 0);
    const auto a = adapterField();
    const auto t0 = std::chrono::steady_clock::now();
    const short n = Orbisk_SEARCH(a.data(), table.data());
    seconds = Seconds(std::chrono::steady_clock::now() - t0).count();
    return n;
}

// Orbisk_SEARCH_EX into a table of `capacity` entries; what it filled.
int timedSearchEx(int capacity, int waitMs, int& answered, double& seconds) {
    std::vector<unsigned char> table(static_cast<std::size_t>(capacity) * ORBISK_ENTRY_SIZE, 0);
    const auto a = adapterField();
    const auto t0 = std::chrono::steady_clock::now();
    const int n = Orbisk_SEARCH_EX(a.data(), table.data(), capacity, waitMs, &answered);
    seconds = Seconds(std::chrono::steady_clock::now() - t0).count();
    return n;
}

// One search request, then whatever arrives in exactly one second: what a
// search with a fixed collection window would find.
std::size_t fixedWindowSearch() {
    // A missing adapter or transport yields 0, which shows up in the printed table as nothing
    // found rather than stopping the run.
    const auto adapter = findAdapter(kAdapterIp);
    auto t = adapter ? openTransport(*adapter, protocol::kModulePort) : nullptr;
    if (!t) {
        return 0;
    }
    const protocol::Header h{randomTxid(), protocol::kBroadcastMac, adapter->mac};
    t->broadcast(protocol::encode(h, protocol::SearchRequest{0, 30, {}}));
    std::set<protocol::HardwareAddress> found;
    std::array<std::uint8_t, protocol::kMaxDatagram> buf{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (true) {
        // The time left is worked out anew on each pass, so replies arriving in between do not
        // lengthen the window.
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= Clock::duration::zero()) {
            break;
        }
        const auto got = t->receive(buf, left);
        if (!got) {
            continue;
        }
        const auto r = protocol::decodeReply(std::span(buf).first(got->size));
        // Matching the transaction number drops late replies to earlier searches. The set counts a
        // module once even if it answers more than once.
        if (r && r->header.txid == h.txid) {
            found.insert(r->header.sender);
        }
    }
    return found.size();
}

// Raw UDP echo of `size` bytes on the lab path, through the same transport.
std::vector<double> echoRoundTrips(std::size_t size, int count) {
    // Sends one datagram at a time and waits for its echo, so at most count samples come back, in
    // microseconds. size must be at least 1 because the first byte carries the tag.
    const auto adapter = findAdapter(kAdapterIp);
    auto t = adapter ? openTransport(*adapter, kEchoPort) : nullptr;
    std::vector<double> out;
    if (!t) {
        return out;
    }
    std::vector<std::uint8_t> data(size, 0x42);
    std::array<std::uint8_t, 2048> buf{};
    for (int i = 0; i < count; ++i) {
        // The low 8 bits of i tag the datagram. They repeat after 256 sends, well beyond the 100
        // at most that benchmarks asks for in one call.
        data[0] = static_cast<std::uint8_t>(i);
        const auto t0 = std::chrono::steady_clock::now();
        t->broadcast(data);
        while (true) {
            // A wait of 200 ms without a datagram gives this echo up as lost. A datagram of
            // another size or tag, such as a late echo, is skipped and the wait starts again.
            const auto got = t->receive(buf, std::chrono::milliseconds(200));
            if (!got) {
                break;
            }
            if (got->size == size && buf[0] == data[0]) {
                out.push_back(Us(std::chrono::steady_clock::now() - t0).count());
                break;
            }
        }
    }
    return out;
}

// The text always passes through printf, so a literal percent sign must be written twice even when
// there are no arguments. The flush makes each line visible at once when the output is redirected.
void printLine(const char* fmt, auto... args) {
    std::printf(fmt, args...);
    std::fflush(stdout);
}

// Puts n into the last two bytes, high byte first: module 3 ends in 00 03 and module 1000 in 03
// E8. Numbers above 65535 would wrap.
protocol::HardwareAddress moduleMac(unsigned n) {
    return {0x02,
            0x4F,
            0x52,
            0x00,
            static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n & 0xFF)};
}

// Returns 0 when the goals are met, 3 when one is missed and 1 when the loss rule cannot be set.
// Remote throws through it if a program does not start. Each simulator lives in its own scope, so
// it has ended before the next begins.
int benchmarks(bool quick) {
    const auto adapter = adapterField();
    // Module state on tmpfs, so that the write figure measures the library
    // and the path rather than this machine's disk; a disk run follows.
    const std::string shmState = "/dev/shm/orbisk-bench-" + std::to_string(::getpid());
    const std::string diskState =
        (std::filesystem::temp_directory_path() / ("orbisk-bench-" + std::to_string(::getpid())))
            .string();
    const int searches = quick ? 5 : 21;
    const int roundTrips = quick ? 100 : 1000;
    const int lossSearches = quick ? 20 : 100;
    const int lossReads = quick ? 200 : 1000;

    printLine("== Search time (Orbisk_SEARCH) against a fixed 1-second window, same path ==\n");
    printLine("%8s %8s %12s %12s %12s %10s %14s %8s\n", "modules", "runs", "all found", "median s",
              "p90 s", "max s", "1-s window", "ratio");
    bool searchGoal = true;
    for (std::size_t n : {1U, 10U, 100U}) {
        Remote sim = simulator(n, shmState);
        std::vector<double> times;
        int all = 0;
        for (int i = 0; i < searches; ++i) {
            double s = 0;
            const short got = timedSearch(s);
            times.push_back(s);
            // A run counts only if the number found is exactly n; too many is a miss as well as
            // too few.
            all += got == static_cast<short>(n) ? 1 : 0;
        }
        std::vector<std::size_t> fixed;
        for (int i = 0; i < 3; ++i) {
            fixed.push_back(fixedWindowSearch());
        }
        const double med = median(times);
        // The window is fixed at one second, so the ratio is simply the median over 1.0. The count
        // beside it is the worst of the three windows.
        printLine("%8zu %8d %8d/%-3d %12.3f %12.3f %10.3f %8zu found %7.2fx\n", n, searches, all,
                  searches, med, percentile(times, 0.9),
                  *std::max_element(times.begin(), times.end()),
                  *std::min_element(fixed.begin(), fixed.end()), med / 1.0);
        searchGoal = searchGoal && all == searches && med <= 0.4;
    }
    printLine("goal (1, 10 and 100 modules: all found, median <= 0.4 s): %s\n\n",
              searchGoal ? "met" : "NOT met");

    printLine("== Searches that wait: nothing answers, answers 250 ms late ==\n");
    printLine("%-34s %8s %12s %12s %10s\n", "case", "runs", "all found", "median s", "max s");
    bool waitGoal = true;
    {
        struct Case {
            const char* name;
            std::size_t modules;
            std::vector<std::string> more;
        };
        const std::vector<Case> cases = {{"no module (Orbisk_SEARCH)", 0, {}},
                                         {"10 modules, --delay 250", 10, {"--delay", "250"}}};
        for (const auto& c : cases) {
            Remote sim = simulator(c.modules, shmState, c.more);
            std::vector<double> times;
            int all = 0;
            for (int i = 0; i < searches; ++i) {
                double sec = 0;
                all += timedSearch(sec) == static_cast<short>(c.modules) ? 1 : 0;
                times.push_back(sec);
            }
            printLine("%-34s %8d %8d/%-3d %12.3f %10.3f\n", c.name, searches, all, searches,
                      median(times), *std::max_element(times.begin(), times.end()));
            if (c.modules == 0) {
                // Assigned, not combined with the earlier value, so the case without modules has
                // to stay first in the list; placed later it would overwrite the other case's
                // result.
                waitGoal = median(times) <= 1.1;
            } else {
                waitGoal = waitGoal && all == searches;
            }
        }
    }
    printLine("goal (nothing found: median <= 1.1 s; 250 ms late: all found): %s\n\n",
              waitGoal ? "met" : "NOT met");
    searchGoal = searchGoal && waitGoal;

    printLine("== Orbisk_SEARCH_EX: more modules than the four routines' table ==\n");
    printLine("%8s %10s %8s %12s %12s %10s\n", "modules", "table", "runs", "all counted",
              "median s", "max s");
    for (std::size_t n : {150U, 1000U}) {
        Remote sim = simulator(n, shmState);
        for (const int capacity : {100, static_cast<int>(n)}) {
            std::vector<double> times;
            int all = 0;
            for (int i = 0; i < searches; ++i) {
                double sec = 0;
                int answered = 0;
                const int filled = timedSearchEx(capacity, 0, answered, sec);
                // Both numbers must be right: with 150 modules and a table of 100, answered has to
                // be 150 while filled is 100. These results are printed but do not enter the exit
                // status.
                all += answered == static_cast<int>(n) &&
                               filled == std::min(capacity, static_cast<int>(n))
                           ? 1
                           : 0;
                times.push_back(sec);
            }
            printLine("%8zu %10d %8d %8d/%-3d %12.3f %10.3f\n", n, capacity, searches, all,
                      searches, median(times), *std::max_element(times.begin(), times.end()));
        }
    }
    printLine("\n");

    printLine("== Round trips against a raw UDP echo of the same size, same path ==\n");
    bool rtGoal = true;
    {
        Remote sim = simulator(10, shmState);
        Remote echo({ORBISK_BENCH, "--echo-server", std::to_string(kEchoPort)});
        const auto mac = moduleMac(3);
        // The echo carries this size in both directions, matching the read's reply; setSize below
        // matches the write's request.
        const std::size_t getSize =
            protocol::kHeaderSize + protocol::kGetConfigReplyOkSize + protocol::kCrcSize;
        const std::size_t setSize =
            protocol::kHeaderSize + protocol::kSetConfigRequestSize + protocol::kCrcSize;
        protocol::ConfigBlock block{};
        // Where the scheduler puts the answering process decides a round
        // trip's time more than any code on the path (bench/README.md): each
        // placement is measured on its own, the call and its echo alike.
        std::vector<Placement> placements = {{"one CPU only", -1, -1}};
        // With fewer than two usable CPUs there is nothing to choose between, and the single
        // unpinned row stands and is judged instead.
        if (const auto cpus = allowedCpus(); cpus.size() >= 2) {
            placements = {{"one CPU, shared", cpus[0], cpus[0]},
                          {"two CPUs", cpus[0], cpus[1]},
                          {"unpinned", -1, -1}};
        }
        std::vector<RoundTrips> figures(placements.size());
        int failures = 0;
        // Interleaved in rounds, so that a slow spell of the machine hits
        // every placement and both sides of a ratio alike.
        for (int round = 0; round < 10; ++round) {
            for (std::size_t p = 0; p < placements.size(); ++p) {
                place(placements[p], {sim.pid(), echo.pid()});
                auto& f = figures[p];
                // Ten rounds of a tenth each: 1000 round trips in a full run are 100 per round,
                // 100 in a quick run are 10.
                for (int i = 0; i < roundTrips / 10; ++i) {
                    const auto t0 = std::chrono::steady_clock::now();
                    failures += Orbisk_GETCFG(adapter.data(), mac.data(), block.data()) ? 0 : 1;
                    f.get.push_back(Us(std::chrono::steady_clock::now() - t0).count());
                }
                for (double v : echoRoundTrips(getSize, roundTrips / 10)) {
                    f.echoGet.push_back(v);
                }
                for (int i = 0; i < roundTrips / 10; ++i) {
                    // Changes the first byte so that successive writes within a batch differ; the
                    // rest of the block stays as it was.
                    block[0] = static_cast<std::uint8_t>(i);
                    const auto t0 = std::chrono::steady_clock::now();
                    failures +=
                        Orbisk_SETCFG(adapter.data(), kAdapterMac.data(), mac.data(), block.data())
                            ? 0
                            : 1;
                    f.set.push_back(Us(std::chrono::steady_clock::now() - t0).count());
                }
                for (double v : echoRoundTrips(setSize, roundTrips / 10)) {
                    f.echoSet.push_back(v);
                }
            }
        }
        // Children inherit the CPU mask of the process that starts them, so without this the
        // simulators started below would be confined to the last pinned CPU if the list ended in a
        // pinned placement.
        place({"unpinned", -1, -1}, {sim.pid(), echo.pid()});
        printLine("%-17s %-26s %6s %10s %10s %12s %8s\n", "placement", "operation", "runs",
                  "median us", "p90 us", "echo median", "ratio");
        for (std::size_t p = 0; p < placements.size(); ++p) {
            const auto& f = figures[p];
            // If no echo came back its median is 0 and the ratio is infinite, which misses the
            // goal.
            const double rGet = median(f.get) / median(f.echoGet);
            const double rSet = median(f.set) / median(f.echoSet);
            printLine("%-17s %-26s %6zu %10.0f %10.0f %12.0f %7.2fx\n", placements[p].name,
                      "Orbisk_GETCFG (315 B back)", f.get.size(), median(f.get),
                      percentile(f.get, 0.9), median(f.echoGet), rGet);
            printLine("%-17s %-26s %6zu %10.0f %10.0f %12.0f %7.2fx\n", "",
                      "Orbisk_SETCFG (321 B out)", f.set.size(), median(f.set),
                      percentile(f.set, 0.9), median(f.echoSet), rSet);
            // Unpinned, the call and its echo may each land in either
            // placement: that row shows the lottery, the goal is judged on
            // the pinned ones.
            if (placements[p].clientCpu >= 0 || placements.size() == 1) {
                rtGoal = rtGoal && rGet <= 2.0 && rSet <= 3.0;
            }
        }
        printLine("failed calls: %d\n", failures);
        rtGoal = rtGoal && failures == 0;
    }
    {
        // The same write with the module's state on this machine's disk:
        // each acknowledgement waits for an fsync.
        Remote sim = simulator(10, diskState);
        const auto mac = moduleMac(3);
        protocol::ConfigBlock block{};
        std::vector<double> set;
        for (int i = 0; i < roundTrips / 5; ++i) {
            block[0] = static_cast<std::uint8_t>(i);
            const auto t0 = std::chrono::steady_clock::now();
            Orbisk_SETCFG(adapter.data(), kAdapterMac.data(), mac.data(), block.data());
            set.push_back(Us(std::chrono::steady_clock::now() - t0).count());
        }
        printLine("%-26s %6zu %10.0f %10.0f %12s\n", "Orbisk_SETCFG, disk state", set.size(),
                  median(set), percentile(set, 0.9), "-");
    }
    printLine(
        "goal (each pinned placement, tmpfs state: read median <= 2x echo, write <= 3x): %s\n\n",
        rtGoal ? "met" : "NOT met");

    printLine("== With 20%% loss on the modules side's ingress ==\n");
    bool lossGoal = true;
    for (std::size_t modules : {100U, 50U}) {
        // 100 modules fill the table and end the search; 50 leave it to the
        // quiet period to decide when every module has answered.
        Remote sim = simulator(modules, shmState);
        // The rule is set after the simulator is ready and taken off at the end of each pass, so
        // the next simulator starts on a path without loss.
        if (run({ORBISK_LAB_SCRIPT, "loss", gLab, "20"}) != 0) {
            printLine("cannot set the loss rule\n");
            return 1;
        }
        int all = 0;
        std::vector<double> times;
        for (int i = 0; i < lossSearches; ++i) {
            double s = 0;
            all += timedSearch(s) == static_cast<short>(modules) ? 1 : 0;
            times.push_back(s);
        }
        const double searchShare = 100.0 * all / lossSearches;
        printLine("searches finding all %zu modules: %d/%d = %.1f%% (median %.3f s, max %.3f s)\n",
                  modules, all, lossSearches, searchShare, median(times),
                  *std::max_element(times.begin(), times.end()));
        // With 100 searches one may miss a module. In a quick run a single miss in 20 gives 95%,
        // so all must succeed.
        lossGoal = lossGoal && searchShare >= 99.0;
        if (modules == 100) {
            int ok = 0;
            std::vector<double> reads;
            protocol::ConfigBlock block{};
            for (int i = 0; i < lossReads; ++i) {
                // Cycles through modules 1 to 100, so 1000 reads ask each one ten times.
                const auto mac = moduleMac(static_cast<unsigned>(1 + i % 100));
                const auto t0 = std::chrono::steady_clock::now();
                ok += Orbisk_GETCFG(adapter.data(), mac.data(), block.data()) ? 1 : 0;
                reads.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
            }
            const double readShare = 100.0 * ok / lossReads;
            printLine("reads that succeed: %d/%d = %.2f%% (median %.2f ms, p99 %.1f ms)\n", ok,
                      lossReads, readShare, median(reads), percentile(reads, 0.99));
            // One failure in 1000 reads gives exactly 99.9% and passes; one in the 200 of a quick
            // run gives 99.5% and does not.
            lossGoal = lossGoal && readShare >= 99.9;
        }
        run({ORBISK_LAB_SCRIPT, "loss", gLab, "0"});
    }
    printLine("goal (searches >= 99%%, reads >= 99.9%%): %s\n", lossGoal ? "met" : "NOT met");
    std::filesystem::remove_all(shmState);
    std::filesystem::remove_all(diskState);
    return searchGoal && rtGoal && lossGoal ? 0 : 3;
}

} // namespace

int main(int argc, char** argv) {
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--echo-server" && i + 1 < argc) {
            // Returns before any lab set-up, because this process was started inside a lab that
            // already exists.
            return echoServer(static_cast<unsigned>(std::stoul(argv[i + 1])));
        } else if (a == "--lab" && i + 1 < argc) {
            gLab = argv[++i];
        } else if (a == "--quick") {
            quick = true;
        } else {
            std::fprintf(stderr, "usage: orbisk_bench_library [--lab NAME] [--quick]\n");
            return 2;
        }
    }
    if (run({ORBISK_LAB_SCRIPT, "up", gLab}) != 0) {
        std::fprintf(stderr, "cannot set up the lab (root needed)\n");
        return 1;
    }
    // This process works from the pc side; it returns home before the lab
    // goes, since removing the lab stops what runs inside it.
    const int home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int pc = ::open(("/run/netns/" + gLab + "-pc").c_str(), O_RDONLY | O_CLOEXEC);
    // Programs started from here on inherit the pc side's network, and so do the sockets opened by
    // the library and the baselines.
    if (home < 0 || pc < 0 || ::setns(pc, CLONE_NEWNET) != 0) {
        std::perror("cannot enter the lab's pc side");
        return 1;
    }
    ::close(pc);
    // Stays 1 if benchmarks throws. The exception is caught here so that the way home and the
    // lab's removal still follow, and unwinding has by then stopped the Remote objects.
    int rc = 1;
    try {
        rc = benchmarks(quick);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
    }
    ::setns(home, CLONE_NEWNET);
    ::close(home);
    run({ORBISK_LAB_SCRIPT, "down", gLab});
    return rc;
}
