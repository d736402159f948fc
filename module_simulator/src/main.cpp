// orbisk_simulator: serves any number of simulated modules on one UDP port.
// Switches are described in module_simulator/README.md and by --help.
#include "bridge.h"
#include "fixture.h"
#include "orbisk/posix_udp.h"
#include "simulator.h"
#include "store.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <iostream>
#include <map>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace orbisk;
using namespace orbisk::sim;
using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t gStop = 0;
volatile std::sig_atomic_t gCablePull = 0;
void onSignal(int) {
    gStop = 1;
}
void onCablePull(int) {
    gCablePull = 1;
}

const char* kUsage = R"(usage: orbisk_simulator [options]
       orbisk_simulator --dump-state DIR MAC

Modules (one of):
  --fixture FILE         modules described in FILE (see README.md)
  --count N              N generated modules (default 1)
  --subnet ADDR/PREFIX   network of the generated modules (default 10.77.0.0/16)
Listening:
  --bind ADDR            listen address (default 0.0.0.0)
  --port N               UDP port (default 47730; 0 picks a free one)
Serial ports (bridged to the network as each module's block says):
  --serial-dir DIR       bridge the ports; DIR/<MAC>.port1 and .port2 link to
                         their pseudo-terminals
  --interface IF         add each module's address to IF while running
  --dhcp-pool FIRST-LAST[/PREFIX]
                         addresses for modules with DHCP on (default prefix 24)
  SIGUSR1                pulls every module's network cable (and plugs it back)
State:
  --state DIR            keep each module's block in DIR/<MAC>.hex, reload on start
  --dump-state DIR MAC   print the block stored for MAC in hexadecimal and exit
Faults (all random choices follow --seed):
  --loss PCT             drop PCT % of incoming requests (per module)
  --reply-loss PCT       drop PCT % of replies, after carrying out the request
  --drop-first-replies N drop the first N replies
  --delay MS             send every reply MS milliseconds late
  --duplicate            send every reply twice
  --corrupt PCT          change one byte of PCT % of replies
  --stray                precede each reply by replies with a wrong transaction id
                         and wrong hardware addresses
  --refuse OPS           refuse operations: comma list of search,get,set,reset
  --seed N               seed of the random choices (default 1)
Other:
  --quiet                do not log each request
  --help
)";

[[noreturn]] void usageError(const std::string& what) {
    std::cerr << "orbisk_simulator: " << what << "\n" << kUsage;
    std::exit(2);
}

// A leading "-" is refused; after white space, "-0" still reads as 0, as it
// always has.
unsigned parseUint(const std::string& opt, const char* v, unsigned max) {
    const auto n = *v == '-' ? std::nullopt : parseInteger(v);
    if (!n || *n < 0 || *n > max) {
        usageError(opt + " wants a number from 0 to " + std::to_string(max));
    }
    return static_cast<unsigned>(*n);
}

struct Options {
    std::string fixture;
    std::size_t count = 1;
    bool countGiven = false;
    protocol::Ipv4 subnet{10, 77, 0, 0};
    unsigned prefix = 16;
    protocol::Ipv4 bind{0, 0, 0, 0};
    unsigned port = protocol::kModulePort;
    std::string state;
    Faults faults;
    bool quiet = false;
    BridgeOptions bridges;
};

// FIRST-LAST[/PREFIX], at most 256 addresses.
void parsePool(const std::string& v, BridgeOptions& b) {
    const auto dash = v.find('-');
    const auto slash = v.find('/');
    const auto first = protocol::parseIpv4(v.substr(0, dash));
    const auto last =
        dash == std::string::npos
            ? std::nullopt
            : protocol::parseIpv4(v.substr(
                  dash + 1, slash == std::string::npos ? std::string::npos : slash - dash - 1));
    if (!first || !last) {
        usageError("--dhcp-pool wants FIRST-LAST[/PREFIX]");
    }
    if (slash != std::string::npos) {
        b.dhcpMask = prefixMask(parseUint("--dhcp-pool", v.c_str() + slash + 1, 32));
    }
    auto number = [](const protocol::Ipv4& ip) {
        return (std::uint32_t{ip[0]} << 24) | (std::uint32_t{ip[1]} << 16) |
               (std::uint32_t{ip[2]} << 8) | ip[3];
    };
    const std::uint32_t from = number(*first), to = number(*last);
    if (to < from || to - from >= 256) {
        usageError("--dhcp-pool: FIRST to LAST must hold 1 to 256 addresses");
    }
    for (std::uint32_t n = from; n <= to; ++n) {
        b.dhcpPool.push_back({static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                              static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
}

Options parseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usageError(a + " needs a value");
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (a == "--fixture") {
            o.fixture = value();
        } else if (a == "--count") {
            o.count = parseUint(a, value(), 65000);
            o.countGiven = true;
        } else if (a == "--subnet") {
            const std::string v = value();
            const auto slash = v.find('/');
            const auto ip = protocol::parseIpv4(v.substr(0, slash));
            if (!ip || slash == std::string::npos) {
                usageError("--subnet wants ADDR/PREFIX");
            }
            o.subnet = *ip;
            o.prefix = parseUint(a, v.c_str() + slash + 1, 30);
        } else if (a == "--bind") {
            const auto ip = protocol::parseIpv4(value());
            if (!ip) {
                usageError("--bind wants an IPv4 address");
            }
            o.bind = *ip;
        } else if (a == "--port") {
            o.port = parseUint(a, value(), 65535);
        } else if (a == "--state") {
            o.state = value();
        } else if (a == "--loss") {
            o.faults.lossPct = parseUint(a, value(), 100);
        } else if (a == "--reply-loss") {
            o.faults.replyLossPct = parseUint(a, value(), 100);
        } else if (a == "--drop-first-replies") {
            o.faults.dropFirstReplies = parseUint(a, value(), 1000000);
        } else if (a == "--delay") {
            o.faults.delayMs = parseUint(a, value(), 600000);
        } else if (a == "--duplicate") {
            o.faults.duplicate = true;
        } else if (a == "--corrupt") {
            o.faults.corruptPct = parseUint(a, value(), 100);
        } else if (a == "--stray") {
            o.faults.stray = true;
        } else if (a == "--refuse") {
            std::string list = value();
            std::size_t pos = 0;
            while (pos <= list.size()) {
                const auto comma = list.find(',', pos);
                const std::string op =
                    list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
                if (op == "search") {
                    o.faults.refuseSearch = true;
                } else if (op == "get") {
                    o.faults.refuseGet = true;
                } else if (op == "set") {
                    o.faults.refuseSet = true;
                } else if (op == "reset") {
                    o.faults.refuseReset = true;
                } else {
                    usageError("--refuse: unknown operation \"" + op + "\"");
                }
                if (comma == std::string::npos) {
                    break;
                }
                pos = comma + 1;
            }
        } else if (a == "--seed") {
            o.faults.seed = parseUint(a, value(), 0xFFFFFFFFU);
        } else if (a == "--serial-dir") {
            o.bridges.serialDir = value();
        } else if (a == "--interface") {
            o.bridges.interface = value();
        } else if (a == "--dhcp-pool") {
            parsePool(value(), o.bridges);
        } else if (a == "--quiet") {
            o.quiet = true;
        } else {
            usageError("unknown switch " + a);
        }
    }
    if (!o.fixture.empty() && o.countGiven) {
        usageError("--fixture and --count exclude each other");
    }
    if (o.bridges.serialDir.empty() &&
        (!o.bridges.interface.empty() || !o.bridges.dhcpPool.empty())) {
        usageError("--interface and --dhcp-pool need --serial-dir");
    }
    return o;
}

int dumpState(int argc, char** argv) {
    if (argc != 4) {
        usageError("--dump-state wants DIR and MAC");
    }
    const auto mac = protocol::parseMac(argv[3]);
    if (!mac) {
        usageError(std::string("bad hardware address ") + argv[3]);
    }
    struct stat st {};
    if (::stat(argv[2], &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::cerr << "orbisk_simulator: no state folder " << argv[2] << "\n";
        return 1;
    }
    try {
        const Store store(argv[2]);
        const auto block = store.load(*mac);
        if (!block) {
            std::cerr << "orbisk_simulator: no block stored for " << protocol::formatMac(*mac)
                      << " in " << argv[2] << "\n";
            return 1;
        }
        std::cout << protocol::toHex(*block) << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "orbisk_simulator: " << e.what() << "\n";
        return 1;
    }
}

in_addr_t toIn(const protocol::Ipv4& ip) {
    in_addr_t a;
    std::memcpy(&a, ip.data(), 4);
    return a;
}

int openSocket(const protocol::Ipv4& addr, unsigned port, bool receiveOnly) {
    constexpr int kBuffer = 1 << 20;
    posix_udp::Options o;
    o.reuseAddress = true;
    o.packetInfo = true;
    o.receiveBuffer = kBuffer;
    if (!receiveOnly) {
        o.broadcast = true;
        o.sendBuffer = kBuffer;
    }
    return posix_udp::open(addr, static_cast<std::uint16_t>(port), o);
}

// A socket bound to one unicast address hears no broadcast, so a simulator
// told to listen on one address also listens on the broadcasts that reach it.
std::vector<protocol::Ipv4> broadcastsFor(const protocol::Ipv4& addr) {
    std::vector<protocol::Ipv4> out{{255, 255, 255, 255}};
    if (addr[0] == 127) {
        out.push_back({127, 255, 255, 255});
        return out;
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
            if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET ||
                i->ifa_netmask == nullptr) {
                continue;
            }
            const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            const auto* nm = reinterpret_cast<const sockaddr_in*>(i->ifa_netmask);
            if (in->sin_addr.s_addr != toIn(addr)) {
                continue;
            }
            const in_addr_t b = in->sin_addr.s_addr | ~nm->sin_addr.s_addr;
            protocol::Ipv4 ip{};
            std::memcpy(ip.data(), &b, 4);
            if (ip != out[0] && ip != addr) {
                out.push_back(ip);
            }
        }
        ::freeifaddrs(list);
    }
    return out;
}

void sendOut(int fd, const Outgoing& o) {
    // Answers leave through the interface the request came in on, like a
    // module's single port: this is also what lets a limited broadcast out
    // where there is no default route.
    const protocol::Ipv4 to = o.broadcast ? protocol::Ipv4{255, 255, 255, 255} : o.to.ip;
    if (!posix_udp::send(fd, posix_udp::address(to, o.to.port), o.bytes, o.to.ifindex)) {
        std::cerr << "orbisk_simulator: reply to " << protocol::formatIpv4(to) << ":" << o.to.port
                  << " not sent: " << std::strerror(errno) << "\n";
    }
}

std::optional<std::vector<std::uint8_t>> receive(int fd, Peer& from) {
    std::vector<std::uint8_t> buf(protocol::kMaxDatagram + 1);
    sockaddr_in sa{};
    const ssize_t n = posix_udp::receive(fd, buf, sa, from.ifindex, MSG_DONTWAIT);
    if (n < 0) {
        return std::nullopt;
    }
    std::memcpy(from.ip.data(), &sa.sin_addr.s_addr, 4);
    from.port = ntohs(sa.sin_port);
    // The buffer is one byte longer than any datagram of ours: a longer one
    // arrives cut, but still too long, and the codec rejects it.
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

// Standard error with the seconds since start in front of every line, so a
// log shows how long each step took.
class StampedLog : public std::streambuf {
  public:
    explicit StampedLog(std::streambuf* out) : out_(out), start_(Clock::now()) {}

  protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) {
            return traits_type::not_eof(c);
        }
        if (atLineStart_) {
            char stamp[32];
            const double s = std::chrono::duration<double>(Clock::now() - start_).count();
            const int n = std::snprintf(stamp, sizeof stamp, "%10.6f ", s);
            out_->sputn(stamp, n);
        }
        atLineStart_ = c == '\n';
        return out_->sputc(static_cast<char>(c));
    }
    int sync() override { return out_->pubsync(); }

  private:
    std::streambuf* out_;
    Clock::time_point start_;
    bool atLineStart_ = true;
};

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--dump-state") {
        return dumpState(argc, argv);
    }
    const Options opt = parseArgs(argc, argv);

    std::vector<ModuleProfile> modules;
    std::unique_ptr<Store> store;
    try {
        modules = opt.fixture.empty() ? generateModules(opt.count, opt.subnet, opt.prefix)
                                      : loadFixture(opt.fixture);
        if (!opt.state.empty()) {
            store = std::make_unique<Store>(opt.state);
        }
    } catch (const std::exception& e) {
        std::cerr << "orbisk_simulator: " << e.what() << "\n";
        return 2;
    }

    std::ostream nullLog(nullptr);
    StampedLog stamped(std::cerr.rdbuf());
    std::ostream stampedLog(&stamped);
    std::ostream& log = opt.quiet ? nullLog : stampedLog;
    std::unique_ptr<Simulator> sim;
    try {
        sim = std::make_unique<Simulator>(modules, opt.faults, store.get(), log);
    } catch (const std::exception& e) {
        std::cerr << "orbisk_simulator: " << e.what() << "\n";
        return 2;
    }

    // Each bridged port holds a terminal pair and a socket or two.
    std::unique_ptr<Bridges> bridges;
    if (!opt.bridges.serialDir.empty()) {
        rlimit lim{};
        if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
            lim.rlim_cur = lim.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &lim);
        }
        try {
            bridges = std::make_unique<Bridges>(opt.bridges, log);
        } catch (const std::exception& e) {
            std::cerr << "orbisk_simulator: " << e.what() << "\n";
            return 2;
        }
    }
    // Brings the bridges in line with the blocks, as a module does when it
    // restarts after a write or a reset.
    auto syncBridges = [&] {
        if (!bridges) {
            return;
        }
        for (std::size_t i = 0; i < sim->moduleCount(); ++i) {
            bridges->apply(i, sim->profile(i).mac, sim->block(i));
            const auto lease = bridges->lease(i);
            sim->setLeasedAddress(i, lease ? std::optional<Simulator::Address>(
                                                 Simulator::Address{lease->ip, lease->mask})
                                           : std::nullopt);
        }
        log.flush();
    };
    syncBridges();
    unsigned appliedSeen = sim->counters().applied;

    const int mainFd = openSocket(opt.bind, opt.port, false);
    if (mainFd < 0) {
        std::cerr << "orbisk_simulator: cannot listen on " << protocol::formatIpv4(opt.bind) << ":"
                  << opt.port << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(mainFd, reinterpret_cast<sockaddr*>(&bound), &len);
    const unsigned port = ntohs(bound.sin_port);
    std::vector<int> fds{mainFd};
    if (opt.bind != protocol::Ipv4{0, 0, 0, 0}) {
        for (const auto& b : broadcastsFor(opt.bind)) {
            const int fd = openSocket(b, port, true);
            if (fd >= 0) {
                fds.push_back(fd);
            }
        }
    }

    // SIGTERM and SIGINT are blocked except inside ppoll, so a signal can
    // never slip in between the check of g_stop and the wait.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    struct sigaction cable {};
    cable.sa_handler = onCablePull;
    sigemptyset(&cable.sa_mask);
    ::sigaction(SIGUSR1, &cable, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t block, waitMask;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &block, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGUSR1);

    std::printf("READY %s:%u modules=%zu\n", protocol::formatIpv4(opt.bind).c_str(), port,
                sim->moduleCount());
    std::fflush(stdout);

    std::multimap<Clock::time_point, Outgoing> pending;
    std::vector<pollfd> pfds;
    for (int fd : fds) {
        pfds.push_back(pollfd{fd, POLLIN, 0});
    }
    auto sendDue = [&] {
        const auto now = Clock::now();
        while (!pending.empty() && pending.begin()->first <= now) {
            sendOut(mainFd, pending.begin()->second);
            pending.erase(pending.begin());
        }
    };
    const std::size_t udpCount = pfds.size();
    while (gStop == 0) {
        if (gCablePull != 0) {
            gCablePull = 0;
            log << "cable pulled and plugged back in\n";
            if (bridges) {
                bridges->cablePull();
            }
            log.flush();
        }
        sendDue();
        std::optional<Clock::time_point> due;
        if (!pending.empty()) {
            due = pending.begin()->first;
        }
        pfds.resize(udpCount);
        if (bridges) {
            bridges->addPoll(pfds);
            const auto next = bridges->nextDeadline();
            if (next && (!due || *next < *due)) {
                due = next;
            }
        }
        timespec ts{};
        timespec* tsp = nullptr;
        if (due) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::nanoseconds>(*due - Clock::now());
            const long long ns = std::max<long long>(0, wait.count());
            ts.tv_sec = static_cast<time_t>(ns / 1000000000);
            ts.tv_nsec = static_cast<long>(ns % 1000000000);
            tsp = &ts;
        }
        const int r = ::ppoll(pfds.data(), pfds.size(), tsp, &waitMask);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("orbisk_simulator: ppoll");
            return 1;
        }
        if (bridges) {
            bridges->handle(pfds, udpCount);
            bridges->onTime();
        }
        for (std::size_t i = 0; i < udpCount; ++i) {
            const pollfd& p = pfds[i];
            if ((p.revents & POLLIN) == 0) {
                continue;
            }
            Peer from;
            while (auto datagram = receive(p.fd, from)) {
                const auto at = Clock::now();
                auto replies = sim->handle(*datagram, from);
                // A module restarts with a new block before it answers, so
                // that its bridges are open once the write is acknowledged.
                if (sim->counters().applied != appliedSeen) {
                    appliedSeen = sim->counters().applied;
                    syncBridges();
                }
                for (auto& o : replies) {
                    if (o.delay.count() == 0) {
                        sendOut(mainFd, o);
                    } else {
                        pending.emplace(at + o.delay, std::move(o));
                    }
                }
                // Answers that fell due while requests were being handled go
                // out now, not after the whole queue of requests.
                sendDue();
            }
        }
        log.flush();
    }
    bridges.reset();
    for (int fd : fds) {
        ::close(fd);
    }
    log << "orbisk_simulator: stopped\n";
    log.flush();
    return 0;
}
