// The bridges of all modules: each module's ports brought in line with its
// block, and the ports' descriptors and deadlines in the one poll loop.
#include "bridge.h"

#include "name_lookup.h"
#include "port.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace orbisk::sim {

using namespace std::chrono_literals;
using protocol::Ipv4;

namespace {

// A pending name lookup adds no descriptor to the poll set, so nextDeadline() asks for a wake-up
// this soon and onTime() checks on it.
constexpr std::chrono::milliseconds kResolvePoll = 50ms;

// Says which of a port's descriptors a watch stands for, so that handle() knows what to compare it
// with and whom to call.
enum Role { kMaster, kListen, kConn, kUdp };

} // namespace

// A null port is one that is not bridged; loops over the ports must skip it.
struct Bridges::Module {
    protocol::HardwareAddress mac{};
    AddressHolding address;
    std::array<std::unique_ptr<Port>, 2> ports;
};

Bridges::Bridges(BridgeOptions options, std::ostream& log)
    : options_(std::move(options)), log_(log),
      addresses_(options_.interface, options_.dhcpPool, options_.dhcpMask, log) {
    std::error_code ec;
    std::filesystem::create_directories(options_.serialDir, ec);
    if (ec) {
        throw std::runtime_error("cannot create " + options_.serialDir + ": " + ec.message());
    }
    addresses_.openInterface();
}

// Ports close before their module's address is released, so that their sockets are gone by then.
Bridges::~Bridges() {
    for (auto& m : modules_) {
        for (auto& p : m->ports) {
            if (p) {
                p->closeNetwork();
                p->closeSerial();
            }
        }
        addresses_.release(m->address);
    }
}

std::string Bridges::linkPath(const protocol::HardwareAddress& mac, int port) const {
    return options_.serialDir + "/" + protocol::formatMac(mac) + ".port" + std::to_string(port);
}

std::optional<Lease> Bridges::lease(std::size_t index) const {
    if (index >= modules_.size()) {
        return std::nullopt;
    }
    return addresses_.lease(modules_[index]->address);
}

void Bridges::apply(std::size_t index, const protocol::HardwareAddress& mac,
                    const protocol::ConfigBlock& block) {
    // An index past the end fills the gap with empty modules, which have no ports until their own
    // apply().
    while (modules_.size() <= index) {
        modules_.push_back(std::make_unique<Module>());
    }
    Module& m = *modules_[index];
    m.mac = mac;
    const auto addr = addresses_.assign(mac, m.address, block);
    for (int port = 1; port <= 2; ++port) {
        auto& slot = m.ports[static_cast<std::size_t>(port - 1)];
        std::array<std::uint8_t, layout::kPortConfigSize> record;
        std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(portRecordOffset(port)),
                    layout::kPortConfigSize, record.begin());
        // Only this port's record and the module's address count: a change elsewhere in the block
        // leaves the connection alone. A port that was refused has no slot, so it is tried and
        // logged again at each call.
        if (slot && addr && slot->record == record && slot->addr == *addr) {
            continue; // unchanged: its connections stay
        }
        const std::string label = protocol::formatMac(mac) + " port " + std::to_string(port);
        const PortSettings s = parsePort(block, port);
        std::string why;
        if (!s.enabled) {
            why = "port off";
        } else if (!s.error.empty()) {
            why = "not bridged: " + s.error;
        } else if (!addr) {
            why = "not bridged: the module has no address";
        }
        if (!why.empty()) {
            // Unlike a change of settings, this closes the terminal as well as the network side.
            if (slot) {
                slot->closeNetwork();
                slot->closeSerial();
                slot.reset();
            }
            log_ << label << ": " << why << "\n";
            continue;
        }
        // An existing port closes only its network side and keeps its terminal, so openPty() runs
        // just for new ones.
        if (slot) {
            slot->closeNetwork();
        } else {
            slot = std::make_unique<Port>();
            slot->log = &log_;
            slot->label = label;
            slot->link = linkPath(mac, port);
            if (!slot->openPty()) {
                slot.reset();
                continue;
            }
        }
        // The settings and address must be stored first, since setSerial() and openNetwork() take
        // no arguments and work from the port itself.
        slot->record = record;
        slot->s = s;
        slot->addr = *addr;
        const auto serial = slot->setSerial();
        if (!serial.error.empty()) {
            log_ << label << ": not bridged: " << serial.error << "\n";
            slot->closeSerial();
            slot.reset();
            continue;
        }
        // Said once for these settings: later writes that keep them would
        // repeat it (the terminal takes and refuses them in turn).
        if (!serial.note.empty() && slot->notedSerial != serialSummary(s)) {
            log_ << label << ": " << serial.note << "\n";
            slot->notedSerial = serialSummary(s);
        }
        log_ << label << ": serial " << slot->link << " -> " << slot->ptyName << " at "
             << serialSummary(s) << "\n";
        slot->openNetwork();
    }
}

// Being const does not protect the ports: they are reached through unique_ptr, so `f` may change
// them, as cablePull() and onTime() do.
template <class F> void Bridges::eachPort(F&& f) const {
    for (const auto& m : modules_) {
        for (const auto& p : m->ports) {
            if (p) {
                f(*p);
            }
        }
    }
}

void Bridges::cablePull() {
    eachPort([](Port& p) { p.cablePull(); });
}

// Appends to `fds` and keeps watches_ in step. The caller notes fds.size() beforehand and passes
// it to handle() as `first`: with 2 entries already there, watches_[0] belongs to fds[2]. The
// watches point at the ports, so apply(), which can destroy one, must not run in between.
void Bridges::addPoll(std::vector<pollfd>& fds) {
    watches_.clear();
    auto watch = [&](Port* p, int fd, int role, short events) {
        // Poll reports errors and hang-ups even where no event is asked for, so a descriptor with
        // nothing wanted is left out entirely.
        if (fd >= 0 && events != 0) {
            fds.push_back(pollfd{fd, events, 0});
            watches_.push_back(Watch{p, fd, role});
        }
    };
    for (auto& m : modules_) {
        for (auto& slot : m->ports) {
            Port* p = slot.get();
            if (p == nullptr) {
                continue;
            }
            short serial = 0;
            // With no room left the terminal is not read, which holds its writer back instead of
            // losing bytes.
            if (p->serialRoom() > 0) {
                serial |= POLLIN;
            }
            if (!p->toSerial.empty()) {
                serial |= POLLOUT;
            }
            watch(p, p->master, kMaster, serial);
            watch(p, p->listenFd, kListen, POLLIN);
            short conn = 0;
            // A connection in progress shows its outcome by becoming writable, so POLLOUT is
            // needed even with nothing queued.
            if (p->connecting || !p->toNet.empty()) {
                conn |= POLLOUT;
            }
            // Once kQueueCap bytes wait for the serial side, reading stops and TCP slows the peer
            // down. Datagrams below are read regardless.
            if (!p->connecting && p->toSerial.size() < kQueueCap) {
                conn |= POLLIN;
            }
            watch(p, p->connFd, kConn, conn);
            watch(p, p->udpFd, kUdp, POLLIN);
        }
    }
}

void Bridges::handle(const std::vector<pollfd>& fds, std::size_t first) {
    for (std::size_t i = 0; i < watches_.size() && first + i < fds.size(); ++i) {
        const Watch& w = watches_[i];
        const short ev = fds[first + i].revents;
        if (ev == 0) {
            continue;
        }
        Port& p = *w.port;
        switch (w.role) {
        case kMaster:
            // A handler run earlier in this pass may have closed or replaced the descriptor; its
            // events then no longer apply.
            if (w.fd != p.master) {
                break;
            }
            if ((ev & POLLOUT) != 0) {
                p.writeSerial();
            }
            if ((ev & POLLIN) != 0) {
                p.readSerial();
            }
            break;
        case kListen:
            if (w.fd == p.listenFd) {
                p.acceptClient();
            }
            break;
        case kConn:
            if (w.fd != p.connFd) {
                break;
            }
            // Errors and hang-ups go to the write side while connecting or with data queued,
            // otherwise straight to the read below.
            if ((ev & (POLLOUT | POLLERR | POLLHUP)) != 0 && (p.connecting || !p.toNet.empty())) {
                p.writeConnection();
            }
            // Checked afresh because writeConnection() may have closed the connection or finished
            // connecting.
            if (w.fd == p.connFd && !p.connecting && (ev & (POLLIN | POLLHUP | POLLERR)) != 0) {
                p.readConnection();
            }
            break;
        case kUdp:
            if (w.fd == p.udpFd) {
                p.readDatagrams();
            }
            break;
        default:
            break;
        }
    }
    watches_.clear();
}

// The earliest time onTime() has work, or nullopt if poll may wait without limit. With a flush due
// in 20 ms, a retry in 500 ms and a lookup pending (50 ms), the flush decides.
std::optional<Bridges::Clock::time_point> Bridges::nextDeadline() const {
    std::optional<Clock::time_point> next;
    auto consider = [&](std::optional<Clock::time_point> t) {
        if (t && (!next || *t < *next)) {
            next = t;
        }
    };
    eachPort([&](const Port& p) {
        consider(p.packDeadline());
        consider(p.retry.due());
        if (p.lookup.pending()) {
            consider(Clock::now() + kResolvePoll);
        }
    });
    // Abandoned lookups belong to no port, so they need a wake-up of their own to be reaped.
    if (abandonedLookups()) {
        consider(Clock::now() + kResolvePoll);
    }
    return next;
}

void Bridges::onTime() {
    reapAbandonedLookups();
    const auto now = Clock::now();
    eachPort([&](Port& p) {
        p.checkLookup();
        if (const auto due = p.packDeadline(); due && *due <= now) {
            p.flush(true);
        }
        // take() clears the due time, so each scheduled retry runs once; another needs a new
        // schedule().
        if (p.retry.take(now)) {
            if (p.s.mode == NetworkMode::TcpClient) {
                p.connectNow();
            } else {
                p.setDestination();
            }
        }
    });
}

} // namespace orbisk::sim
