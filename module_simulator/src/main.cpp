// orbisk_simulator: serves any number of simulated modules on one UDP port.
// Switches are described in module_simulator/README.md and by --help
// (options.cpp). main() reads the command line, starts the service (modules,
// bridges, sockets, signals) and runs its loop until SIGTERM or SIGINT.
#include "bridge.h"
#include "fixture.h"
#include "options.h"
#include "orbisk/posix_udp.h"
#include "simulator.h"
#include "stamped_log.h"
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
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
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

int dumpState(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << usageErrorText("--dump-state wants DIR and MAC");
        return 2;
    }
    const auto mac = protocol::parseMac(argv[3]);
    if (!mac) {
        std::cerr << usageErrorText(std::string("bad hardware address ") + argv[3]);
        return 2;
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
    // Only the sockets that hear the broadcasts share their port (with each
    // other and with the main socket, whose address is another): a second
    // simulator on the same port must fail to start, not share the requests.
    o.reuseAddress = receiveOnly;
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

// A start that cannot go on: the message (without the program's name) and
// the exit status.
struct StartError : std::runtime_error {
    StartError(const std::string& what, int exitStatus)
        : std::runtime_error(what), status(exitStatus) {}
    int status;
};

// The running simulator: its modules, their bridges, its sockets, and the
// replies waiting for their time.
class Service {
  public:
    explicit Service(const Options& opt)
        : opt_(opt), stamped_(std::cerr.rdbuf()), stampedLog_(&stamped_),
          log_(opt.quiet ? nullLog_ : stampedLog_) {
        createModules();
        openBridges();
        syncBridges();
        appliedSeen_ = sim_->counters().applied;
        openSockets();
        installSignals();
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Serves until SIGTERM or SIGINT: 0, or 1 when waiting fails.
    int run() {
        std::printf("READY %s:%u modules=%zu\n", protocol::formatIpv4(opt_.bind).c_str(), port_,
                    sim_->moduleCount());
        std::fflush(stdout);
        started_ = Clock::now();
        while (gStop == 0) {
            plugInArrivals();
            pullCableIfAsked();
            sendDue();
            const int r = wait();
            if (r < 0) {
                if (errno == EINTR) {
                    continue;
                }
                std::perror("orbisk_simulator: ppoll");
                return 1;
            }
            if (bridges_) {
                bridges_->handle(pfds_, udpCount_);
                bridges_->onTime();
            }
            for (std::size_t i = 0; i < udpCount_; ++i) {
                if ((pfds_[i].revents & POLLIN) != 0) {
                    answerRequests(pfds_[i].fd);
                }
            }
            log_.flush();
        }
        stop();
        return 0;
    }

  private:
    void stop() {
        bridges_.reset();
        for (int fd : fds_) {
            ::close(fd);
        }
        log_ << "orbisk_simulator: stopped\n";
        log_.flush();
    }

    void createModules() {
        try {
            const auto modules = !opt_.fixture.empty() ? loadFixture(opt_.fixture)
                                 : opt_.factory
                                     ? generateFactoryModules(opt_.count)
                                     : generateModules(opt_.count, opt_.subnet, opt_.prefix);
            if (!opt_.state.empty()) {
                store_ = std::make_unique<Store>(opt_.state);
            }
            sim_ = std::make_unique<Simulator>(modules, opt_.faults, store_.get(), log_);
        } catch (const std::exception& e) {
            throw StartError(e.what(), 2);
        }
        if (opt_.arriveEvery.count() > 0) {
            for (std::size_t i = 0; i < sim_->moduleCount(); ++i) {
                sim_->setPresent(i, false);
            }
        }
    }

    // --arrive-every: the next module is plugged in once its time has come.
    std::optional<Clock::time_point> nextArrival() const {
        if (opt_.arriveEvery.count() == 0 || arrived_ >= sim_->moduleCount()) {
            return std::nullopt;
        }
        return started_ + opt_.arriveEvery * static_cast<long>(arrived_ + 1);
    }

    void plugInArrivals() {
        for (auto due = nextArrival(); due && *due <= Clock::now(); due = nextArrival()) {
            sim_->setPresent(arrived_, true);
            ++arrived_;
            log_ << protocol::formatMac(sim_->profile(arrived_ - 1).mac) << ": plugged in ("
                 << arrived_ << " of " << sim_->moduleCount() << ")\n";
        }
        log_.flush();
    }

    // Each bridged port holds a terminal pair and a socket or two.
    void openBridges() {
        if (opt_.bridges.serialDir.empty()) {
            return;
        }
        rlimit lim{};
        if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
            lim.rlim_cur = lim.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &lim);
        }
        try {
            bridges_ = std::make_unique<Bridges>(opt_.bridges, log_);
        } catch (const std::exception& e) {
            throw StartError(e.what(), 2);
        }
    }

    // Brings the bridges in line with the blocks, as a module does when it
    // restarts after a write or a reset.
    void syncBridges() {
        if (!bridges_) {
            return;
        }
        for (std::size_t i = 0; i < sim_->moduleCount(); ++i) {
            bridges_->apply(i, sim_->profile(i).mac, sim_->block(i));
            const auto lease = bridges_->lease(i);
            sim_->setLeasedAddress(i, lease ? std::optional<Simulator::Address>(
                                                  Simulator::Address{lease->ip, lease->mask})
                                            : std::nullopt);
        }
        log_.flush();
    }

    // The listening socket, and where it is bound to one address, sockets
    // for the broadcasts that reach that address.
    void openSockets() {
        mainFd_ = openSocket(opt_.bind, opt_.port, false);
        if (mainFd_ < 0 && errno == EADDRINUSE) {
            throw StartError("UDP port " + std::to_string(opt_.port) + " on " +
                                 protocol::formatIpv4(opt_.bind) +
                                 " is already in use (another simulator?)",
                             1);
        }
        if (mainFd_ < 0) {
            throw StartError("cannot listen on " + protocol::formatIpv4(opt_.bind) + ":" +
                                 std::to_string(opt_.port) + ": " + std::strerror(errno),
                             1);
        }
        fds_.push_back(mainFd_);
        sockaddr_in bound{};
        socklen_t len = sizeof bound;
        ::getsockname(mainFd_, reinterpret_cast<sockaddr*>(&bound), &len);
        port_ = ntohs(bound.sin_port);
        if (opt_.bind != protocol::Ipv4{0, 0, 0, 0}) {
            for (const auto& b : broadcastsFor(opt_.bind)) {
                const int fd = openSocket(b, port_, true);
                if (fd >= 0) {
                    fds_.push_back(fd);
                }
            }
        }
        for (int fd : fds_) {
            pfds_.push_back(pollfd{fd, POLLIN, 0});
        }
        udpCount_ = pfds_.size();
    }

    // SIGTERM and SIGINT are blocked except inside ppoll, so a signal can
    // never slip in between the check of gStop and the wait.
    void installSignals() {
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
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGTERM);
        sigaddset(&block, SIGINT);
        sigaddset(&block, SIGUSR1);
        ::sigprocmask(SIG_BLOCK, &block, &waitMask_);
        sigdelset(&waitMask_, SIGTERM);
        sigdelset(&waitMask_, SIGINT);
        sigdelset(&waitMask_, SIGUSR1);
    }

    void pullCableIfAsked() {
        if (gCablePull == 0) {
            return;
        }
        gCablePull = 0;
        log_ << "cable pulled and plugged back in\n";
        if (bridges_) {
            bridges_->cablePull();
        }
        log_.flush();
    }

    void sendDue() {
        const auto now = Clock::now();
        while (!pending_.empty() && pending_.begin()->first <= now) {
            sendOut(mainFd_, pending_.begin()->second);
            pending_.erase(pending_.begin());
        }
    }

    // Waits for a datagram, a bridge's descriptor, the next delayed reply or
    // the bridges' next deadline, whichever comes first; ppoll's result.
    int wait() {
        std::optional<Clock::time_point> due = nextArrival();
        if (!pending_.empty() && (!due || pending_.begin()->first < *due)) {
            due = pending_.begin()->first;
        }
        pfds_.resize(udpCount_);
        if (bridges_) {
            bridges_->addPoll(pfds_);
            const auto next = bridges_->nextDeadline();
            if (next && (!due || *next < *due)) {
                due = next;
            }
        }
        timespec ts{};
        timespec* tsp = nullptr;
        if (due) {
            const auto left =
                std::chrono::duration_cast<std::chrono::nanoseconds>(*due - Clock::now());
            const long long ns = std::max<long long>(0, left.count());
            ts.tv_sec = static_cast<time_t>(ns / 1000000000);
            ts.tv_nsec = static_cast<long>(ns % 1000000000);
            tsp = &ts;
        }
        return ::ppoll(pfds_.data(), pfds_.size(), tsp, &waitMask_);
    }

    // Every request waiting on `fd`, answered (or its answer scheduled).
    void answerRequests(int fd) {
        Peer from;
        while (auto datagram = receive(fd, from)) {
            const auto at = Clock::now();
            auto replies = sim_->handle(*datagram, from);
            // A requester's address is taken off the interface as soon as it
            // is known to be one: while this host holds it, the kernel would
            // drop that requester's datagrams as its own.
            const bool newRequester = sim_->requesters().size() != requestersSeen_;
            if (newRequester && bridges_) {
                requestersSeen_ = sim_->requesters().size();
                bridges_->forbidAddresses(sim_->requesters());
            }
            // A module restarts with a new block before it answers, so that
            // its bridges are open once the write is acknowledged.
            if (sim_->counters().applied != appliedSeen_ || (newRequester && bridges_)) {
                appliedSeen_ = sim_->counters().applied;
                syncBridges();
            }
            for (auto& o : replies) {
                if (o.delay.count() == 0) {
                    sendOut(mainFd_, o);
                } else {
                    pending_.emplace(at + o.delay, std::move(o));
                }
            }
            // Answers that fell due while requests were being handled go out
            // now, not after the whole queue of requests.
            sendDue();
        }
    }

    const Options& opt_;
    std::ostream nullLog_{nullptr};
    StampedLog stamped_;
    std::ostream stampedLog_;
    std::ostream& log_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Simulator> sim_;
    std::unique_ptr<Bridges> bridges_;
    unsigned appliedSeen_ = 0;
    std::size_t requestersSeen_ = 0;
    Clock::time_point started_ = Clock::now();
    std::size_t arrived_ = 0; // modules plugged in so far (--arrive-every)
    int mainFd_ = -1;
    unsigned port_ = 0;
    std::vector<int> fds_;
    std::vector<pollfd> pfds_;
    std::size_t udpCount_ = 0;
    sigset_t waitMask_{};
    std::multimap<Clock::time_point, Outgoing> pending_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--dump-state") {
        return dumpState(argc, argv);
    }
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (!commandLine.options) {
        std::cout << commandLine.out;
        std::cerr << commandLine.err;
        return commandLine.exitStatus;
    }
    try {
        Service service(*commandLine.options);
        return service.run();
    } catch (const StartError& e) {
        std::cerr << "orbisk_simulator: " << e.what() << "\n";
        return e.status;
    }
}
