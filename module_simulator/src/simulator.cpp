// The modules' side of the protocol without sockets: searches, reads,
// writes and resets answered, with the faults the options ask for.
#include "simulator.h"

#include "block_layout.h"

#include <algorithm>
#include <cstdio>

namespace orbisk::sim {

using namespace protocol;

namespace {

// Turns one request datagram into the list of datagrams the modules would send back. handle
// decodes it and passes it to handleSearch, which visits every module, or to handleSingle, which
// serves one; both hand their replies to emit, which applies the reply faults and appends to the
// caller's list. Nothing is sent or waited for here: each entry carries its own delay. The random
// generator, the counters and the number of replies still to drop are shared by all modules, so
// the order of requests and of rolls decides which faults strike.
constexpr std::size_t kRemembered = 32; // transactions a module remembers
// Caps the random part of a search reply's delay, so that a request cannot postpone it at will.
constexpr unsigned kMaxSpreadMs = 1000; // whatever a request asks for

std::string peerText(const Peer& p) {
    return formatIpv4(p.ip) + ":" + std::to_string(p.port);
}

std::string txidText(std::uint32_t t) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", t);
    return b;
}

// The interface index is left out of the comparison, so a retry that arrives over another
// interface still finds its transaction.
template <class List> auto findAnswered(List& d, const Peer& from, std::uint32_t txid) {
    return std::find_if(d.begin(), d.end(), [&](const auto& a) {
        return a.txid == txid && a.peer.ip == from.ip && a.peer.port == from.port;
    });
}

} // namespace

bool sameSubnet(const Ipv4& a, const Ipv4& b, const Ipv4& mask) {
    for (std::size_t i = 0; i < 4; ++i) {
        if ((a[i] & mask[i]) != (b[i] & mask[i])) {
            return false;
        }
    }
    return true;
}

// The store and the log are kept by pointer and reference, so both must outlive the simulator.
// Whether to log is settled here once; a buffer given to the stream later does not change it.
Simulator::Simulator(std::vector<ModuleProfile> modules, Faults faults, const Store* store,
                     std::ostream& log)
    : faults_(faults), store_(store), log_(log), logging_(log.rdbuf() != nullptr),
      rng_(faults.seed), dropsLeft_(faults.dropFirstReplies) {
    modules_.reserve(modules.size());
    for (auto& profile : modules) {
        Module m;
        m.profile = profile;
        m.current = profile.factory;
        if (store_ != nullptr) {
            // A stored file that cannot be read as a block makes load throw, and the exception
            // leaves the constructor: the simulator does not start with the factory block in its
            // place.
            if (auto stored = store_->load(profile.mac)) {
                m.current = *stored;
            }
        }
        modules_.push_back(std::move(m));
    }
}

Ipv4 Simulator::Module::heldIp() const {
    if (leased) {
        return leased->ip;
    }
    Ipv4 ip{};
    std::copy_n(current.begin() +
                    static_cast<std::ptrdiff_t>(layout::kBasicOffset + layout::kDeviceIpOffset),
                ip.size(), ip.begin());
    return ip;
}

const ConfigBlock* Simulator::currentBlock(const HardwareAddress& mac) const {
    for (const auto& m : modules_) {
        if (m.profile.mac == mac) {
            return &m.current;
        }
    }
    return nullptr;
}

// The index must be below moduleCount(). Passing nullopt ends the lease and brings the profile's
// address back.
void Simulator::setLeasedAddress(std::size_t index, std::optional<Address> address) {
    modules_[index].leased = address;
}

void Simulator::setPresent(std::size_t index, bool present) {
    modules_[index].present = present;
}

void Simulator::noteRequester(const Peer& from) {
    if (!requesters_.insert(from.ip).second || !logging_) {
        return;
    }
    for (auto& m : modules_) {
        if (m.heldIp() == from.ip) {
            m.clashLogged = from.ip;
            log_ << formatMac(m.profile.mac) << ": its address " << formatIpv4(from.ip)
                 << " is the requester's (" << peerText(from)
                 << "): not taken, the module answers by broadcast\n";
        }
    }
}

bool Simulator::roll(unsigned pct) {
    // A fault that is switched off draws no number, so it does not shift the random sequence the
    // other faults see. Otherwise the draw is 0 to 99: 30 percent means 0 to 29, and 100 percent
    // is always true.
    if (pct == 0) {
        return false;
    }
    return std::uniform_int_distribution<unsigned>(0, 99)(rng_) < pct;
}

std::vector<Outgoing> Simulator::handle(std::span<const std::uint8_t> datagram, const Peer& from) {
    std::vector<Outgoing> out;
    ++counters_.requests;
    const auto req = decodeRequest(datagram);
    if (!req) {
        ++counters_.ignored;
        if (logging_) {
            log_ << "ignored datagram of " << datagram.size() << " bytes from " << peerText(from)
                 << ": " << to_string(req.error()) << "\n";
        }
        return out;
    }
    noteRequester(from);
    if (std::holds_alternative<SearchRequest>(req->message)) {
        handleSearch(req.value(), from, out);
    } else {
        handleSingle(req.value(), from, out);
    }
    return out;
}

SearchReply Simulator::searchReply(const Module& m) {
    // A module reports what its block now holds, as a real one does after a
    // write: its name, and its address and mask, or those of its DHCP lease.
    SearchReply r{{}, m.profile.mac, {}, m.profile.version, {}};
    const auto at = [&](std::size_t offset) {
        return m.current.begin() + static_cast<std::ptrdiff_t>(offset);
    };
    std::copy_n(at(layout::kBasicOffset + layout::kDeviceNameOffset), r.name.size(),
                r.name.begin());
    if (m.leased) {
        r.ip = m.leased->ip;
        r.mask = m.leased->mask;
    } else {
        std::copy_n(at(layout::kBasicOffset + layout::kDeviceIpOffset), r.ip.size(), r.ip.begin());
        std::copy_n(at(layout::kBasicOffset + layout::kSubnetMaskOffset), r.mask.size(),
                    r.mask.begin());
    }
    return r;
}

void Simulator::handleSearch(const DecodedRequest& req, const Peer& from,
                             std::vector<Outgoing>& out) {
    const auto& s = std::get<SearchRequest>(req.message);
    out.reserve(modules_.size());
    unsigned answering = 0, lost = 0, repeated = 0, quiet = 0;
    for (auto& m : modules_) {
        if (!m.present ||
            (req.header.target != kBroadcastMac && req.header.target != m.profile.mac)) {
            continue;
        }
        if (std::find(s.known.begin(), s.known.end(), m.profile.mac) != s.known.end()) {
            ++quiet;
            continue;
        }
        if (roll(faults_.lossPct)) {
            ++lost;
            continue;
        }
        // The requester sends every round twice; answer each round once.
        SearchSeen* seen = nullptr;
        for (auto& r : m.searches) {
            if (r.txid == req.header.txid && r.peer.ip == from.ip && r.peer.port == from.port &&
                r.rounds.any()) {
                seen = &r;
            }
        }
        if (seen == nullptr) {
            seen = &m.searches[m.nextSearch];
            m.nextSearch = (m.nextSearch + 1) % m.searches.size();
            *seen = SearchSeen{from, req.header.txid, {}};
        }
        if (seen->rounds.test(s.attempt)) {
            ++repeated;
            continue;
        }
        seen->rounds.set(s.attempt);
        if (faults_.refuseSearch) {
            continue;
        }
        const unsigned spread = std::min<unsigned>(s.spreadMs, kMaxSpreadMs);
        const auto jitter = std::uniform_int_distribution<unsigned>(0, spread)(rng_);
        SearchReply r = searchReply(m);
        emit(m, req.header, r, from, std::chrono::milliseconds(jitter + faults_.delayMs), out);
        ++answering;
    }
    if (!logging_) {
        return;
    }
    log_ << "search txid=" << txidText(req.header.txid) << " round=" << unsigned(s.attempt)
         << " known=" << s.known.size() << " from " << peerText(from) << ": " << answering
         << " answering";
    if (faults_.refuseSearch) {
        log_ << " (searches refused)";
    }
    if (lost + repeated != 0) {
        log_ << ", " << lost << " lost, " << repeated << " already answered";
    }
    log_ << "\n";
}

void Simulator::handleSingle(const DecodedRequest& req, const Peer& from,
                             std::vector<Outgoing>& out) {
    const Opcode op = opcodeOf(req.message);
    const std::uint8_t attempt = std::visit(
        [](const auto& m) -> std::uint8_t {
            if constexpr (requires { m.attempt; }) {
                return m.attempt;
            } else {
                return 0;
            }
        },
        req.message);
    if (logging_) {
        log_ << opcodeName(op) << " " << formatMac(req.header.target)
             << " txid=" << txidText(req.header.txid) << " attempt=" << unsigned(attempt)
             << " from " << peerText(from) << ": ";
    }
    // A cloned unit answers as its twin does: every module holding the
    // address carries the request out.
    bool any = false;
    for (auto& m : modules_) {
        if (m.present && m.profile.mac == req.header.target) {
            if (any) {
                log_ << "  and its clone: ";
            }
            any = true;
            handleOne(m, req, attempt, from, out);
        }
    }
    if (!any) {
        ++counters_.ignored;
        log_ << "no such module\n";
    }
}

void Simulator::handleOne(Module& module, const DecodedRequest& req, std::uint8_t attempt,
                          const Peer& from, std::vector<Outgoing>& out) {
    Module* m = &module;
    if (roll(faults_.lossPct)) {
        log_ << "lost\n";
        return;
    }
    auto seen = findAnswered(m->transactions, from, req.header.txid);
    if (seen != m->transactions.end()) {
        if (seen->attempts.test(attempt)) {
            log_ << "second copy, ignored\n";
            return;
        }
        // A retry of something already carried out: the answer is sent again,
        // the request is not carried out a second time.
        seen->attempts.set(attempt);
        ++counters_.replayed;
        log_ << "replayed\n";
        emit(*m, req.header, seen->reply, from, std::chrono::milliseconds(faults_.delayMs), out);
        return;
    }
    const Reply reply = carryOut(*m, req.message);
    Answered a{from, req.header.txid, {}, reply};
    a.attempts.set(attempt);
    if (m->transactions.size() >= kRemembered) {
        m->transactions.erase(m->transactions.begin());
    }
    m->transactions.push_back(std::move(a));
    emit(*m, req.header, reply, from, std::chrono::milliseconds(faults_.delayMs), out);
}

// Ends the log line that handleSingle began, on every path. Searches never get here, so what is
// neither a get nor a set is a reset.
Reply Simulator::carryOut(Module& m, const Request& req) {
    if (std::holds_alternative<GetConfigRequest>(req)) {
        if (faults_.refuseGet) {
            log_ << "refused\n";
            return GetConfigReply{kStatusRefused, {}};
        }
        log_ << "sent block\n";
        return GetConfigReply{kStatusOk, m.current};
    }
    if (const auto* set = std::get_if<SetConfigRequest>(&req)) {
        if (faults_.refuseSet) {
            log_ << "refused\n";
            return SetConfigReply{kStatusRefused};
        }
        // On disk first, then in memory, then the acknowledgement: a module
        // that acknowledged a write has it, even if it dies the next moment.
        if (store_ != nullptr && !store_->save(m.profile.mac, set->config)) {
            log_ << "could not persist, refused\n";
            return SetConfigReply{kStatusStorageFailed};
        }
        m.current = set->config;
        ++counters_.applied;
        if (logging_) {
            log_ << "applied (adapter " << formatMac(set->adapterMac) << ")\n";
        }
        return SetConfigReply{kStatusOk};
    }
    if (faults_.refuseReset) {
        log_ << "refused\n";
        return ResetReply{kStatusRefused};
    }
    // The factory block is written over the stored one and the file is not deleted, so a restart
    // loads the factory block from disk.
    if (store_ != nullptr && !store_->save(m.profile.mac, m.profile.factory)) {
        log_ << "could not persist, refused\n";
        return ResetReply{kStatusStorageFailed};
    }
    m.current = m.profile.factory;
    ++counters_.applied;
    log_ << "applied: factory block restored\n";
    return ResetReply{kStatusOk};
}

void Simulator::emit(Module& m, const Header& reqHeader, const Reply& reply, const Peer& to,
                     std::chrono::milliseconds delay, std::vector<Outgoing>& out) {
    // A module answers by broadcast when the requester is outside its subnet:
    // a unicast to another subnet would find no route. So does a module
    // given a requester's address: that address is not its own to answer
    // from, and a unicast to it might never leave this host.
    const Ipv4 held = m.heldIp();
    const bool clash = requesters_.contains(held);
    if (clash && m.clashLogged != held) {
        m.clashLogged = held;
        if (logging_) {
            log_ << "  " << formatMac(m.profile.mac) << ": its address " << formatIpv4(held)
                 << " is a requester's: not taken, the module answers by broadcast\n";
        }
    }
    const bool broadcast = clash || !sameSubnet(to.ip, m.ip(), m.mask());
    const Header header{reqHeader.txid, reqHeader.sender, m.profile.mac};
    auto push = [&](std::vector<std::uint8_t> bytes) {
        out.push_back(Outgoing{std::move(bytes), to, broadcast, delay});
    };

    if (dropsLeft_ > 0) {
        --dropsLeft_;
        log_ << "  reply dropped (drop-first-replies)\n";
        return;
    }
    if (roll(faults_.replyLossPct)) {
        log_ << "  reply dropped (reply-loss)\n";
        return;
    }
    if (faults_.stray) {
        // Look-alikes that a careful requester must ignore: another
        // transaction, another module, another requester. Their contents
        // differ from the real answer so that taking one shows.
        Reply fake = reply;
        if (auto* g = std::get_if<GetConfigReply>(&fake)) {
            g->status = kStatusOk;
            g->config.fill(0xEE);
        } else if (auto* s = std::get_if<SetConfigReply>(&fake)) {
            s->status = kStatusRefused;
        } else if (auto* r = std::get_if<ResetReply>(&fake)) {
            r->status = kStatusRefused;
        }
        Header otherTx = header;
        otherTx.txid ^= 0x5A5A5A5AU;
        Header otherTarget = header;
        otherTarget.target[5] ^= 0x01;
        otherTarget.target[0] ^= 0x02;
        if (auto* sr = std::get_if<SearchReply>(&fake)) {
            // A search accepts any module, so a foreign module would be real:
            // the strays of a search name a module that does not exist.
            sr->mac[0] = 0x0A;
            sr->mac[1] = 0xEE;
            otherTx.sender = sr->mac;
            otherTarget.sender = sr->mac;
        } else {
            Header otherModule = header;
            otherModule.sender[5] ^= 0x80;
            push(encode(otherModule, fake));
        }
        push(encode(otherTx, fake));
        push(encode(otherTarget, fake));
    }
    auto bytes = encode(header, reply);
    if (roll(faults_.corruptPct)) {
        const auto at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng_);
        bytes[at] = static_cast<std::uint8_t>(bytes[at] ^ 0x5A);
    }
    if (faults_.duplicate) {
        push(bytes);
    }
    push(std::move(bytes));
}

} // namespace orbisk::sim
