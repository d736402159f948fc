// The modules' side of the protocol, without sockets: a datagram and who sent
// it go in, the datagrams to send (and when, and how addressed) come out.
#pragma once

#include "fixture.h"
#include "orbisk/protocol.h"
#include "store.h"

#include <array>
#include <bitset>
#include <chrono>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <vector>

namespace orbisk::sim {

struct Faults {
    unsigned lossPct = 0;          // incoming requests dropped, per module
    unsigned replyLossPct = 0;     // replies dropped after the request was carried out
    unsigned dropFirstReplies = 0; // the first N replies dropped
    unsigned delayMs = 0;          // added to every reply
    bool duplicate = false;        // every reply sent twice
    unsigned corruptPct = 0;       // replies with one byte changed
    bool stray = false;            // replies that match nothing, sent before each reply
    bool refuseSearch = false;     // stays silent
    bool refuseGet = false;        // answers with a refusal
    bool refuseSet = false;
    bool refuseReset = false;
    std::uint64_t seed = 1;
};

struct Peer {
    protocol::Ipv4 ip{};
    std::uint16_t port = 0;
    unsigned ifindex = 0; // interface the request came in on
    bool operator==(const Peer&) const = default;
};

struct Outgoing {
    std::vector<std::uint8_t> bytes;
    Peer to;                // the requester
    bool broadcast = false; // limited broadcast on the requester's interface
    std::chrono::milliseconds delay{0};
};

struct Counters {
    unsigned requests = 0;
    unsigned ignored = 0;
    unsigned applied = 0;  // writes and resets carried out
    unsigned replayed = 0; // stored answers sent again for a retry
};

class Simulator {
  public:
    // `store` may be null (nothing persisted); blocks it holds replace the
    // factory blocks. `log` receives one line per request; a stream without
    // a buffer logs nothing and costs nothing.
    Simulator(std::vector<ModuleProfile> modules, Faults faults, const Store* store,
              std::ostream& log);

    std::vector<Outgoing> handle(std::span<const std::uint8_t> datagram, const Peer& from);

    std::size_t moduleCount() const { return modules_.size(); }
    const protocol::ConfigBlock* currentBlock(const protocol::HardwareAddress& mac) const;
    const Counters& counters() const { return counters_; }
    const ModuleProfile& profile(std::size_t index) const { return modules_[index].profile; }
    const protocol::ConfigBlock& block(std::size_t index) const { return modules_[index].current; }

    // An address a module took by DHCP (or none): searches report it, and
    // replies are addressed as from it, in place of the fixture's address.
    struct Address {
        protocol::Ipv4 ip{};
        protocol::Ipv4 mask{};
    };
    void setLeasedAddress(std::size_t index, std::optional<Address> address);

    // A module not yet plugged in hears nothing and answers nothing (all are
    // present unless told otherwise).
    void setPresent(std::size_t index, bool present);

    // The addresses requests came from. A module must not take one of them:
    // the owner keeps them off the host's interface, and a module whose
    // address is one answers by broadcast.
    const std::set<protocol::Ipv4>& requesters() const { return requesters_; }

  private:
    // A search transaction a module has seen, and which of its rounds.
    struct SearchSeen {
        Peer peer;
        std::uint32_t txid = 0;
        std::bitset<256> rounds;
    };
    // A get, set or reset a module carried out, and its answer.
    struct Answered {
        Peer peer;
        std::uint32_t txid = 0;
        std::bitset<256> attempts;
        protocol::Reply reply;
    };
    struct Module {
        ModuleProfile profile;
        protocol::ConfigBlock current{};
        // Searches come often and to every module: a small ring, no allocation.
        std::array<SearchSeen, 8> searches{};
        std::size_t nextSearch = 0;
        std::vector<Answered> transactions; // oldest first
        std::optional<Address> leased;
        bool present = true;
        // The requester's address this module was last told it holds, so
        // that the log says it once, not for every reply.
        std::optional<protocol::Ipv4> clashLogged;
        const protocol::Ipv4& ip() const { return leased ? leased->ip : profile.ip; }
        const protocol::Ipv4& mask() const { return leased ? leased->mask : profile.mask; }
        // The address the module now holds: its lease, or what its block says.
        protocol::Ipv4 heldIp() const;
    };

    static protocol::SearchReply searchReply(const Module& m);
    void handleSearch(const protocol::DecodedRequest& req, const Peer& from,
                      std::vector<Outgoing>& out);
    void handleSingle(const protocol::DecodedRequest& req, const Peer& from,
                      std::vector<Outgoing>& out);
    void handleOne(Module& m, const protocol::DecodedRequest& req, std::uint8_t attempt,
                   const Peer& from, std::vector<Outgoing>& out);
    protocol::Reply carryOut(Module& m, const protocol::Request& req);
    void emit(Module& m, const protocol::Header& reqHeader, const protocol::Reply& reply,
              const Peer& to, std::chrono::milliseconds delay, std::vector<Outgoing>& out);
    bool roll(unsigned pct);
    void noteRequester(const Peer& from);

    std::vector<Module> modules_;
    Faults faults_;
    const Store* store_;
    std::ostream& log_;
    bool logging_;
    std::mt19937_64 rng_;
    unsigned dropsLeft_;
    Counters counters_;
    std::set<protocol::Ipv4> requesters_;
};

bool sameSubnet(const protocol::Ipv4& a, const protocol::Ipv4& b, const protocol::Ipv4& mask);

} // namespace orbisk::sim
