// The modules' own addresses: the block's address or, with DHCP on, one
// leased from the pool; put on the host's interface while some module uses
// it, and taken off again by whoever put it there.
#pragma once

#include "orbisk/protocol.h"

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace orbisk::sim {

// The address a module took from the pool, as its search reply reports it.
struct Lease {
    protocol::Ipv4 ip{};
    protocol::Ipv4 mask{};
};

// What one module holds: the address its bridges use, and its lease.
struct AddressHolding {
    std::optional<protocol::Ipv4> addr;
    std::optional<std::size_t> poolIndex;
    std::optional<protocol::Ipv4> refused; // a requester's address, logged once
};

class ModuleAddresses {
  public:
    ModuleAddresses(std::string interface, std::vector<protocol::Ipv4> pool, protocol::Ipv4 mask,
                    std::ostream& log);
    // Finds the interface; throws std::runtime_error when there is none.
    // Without a name addresses are only counted, never added.
    void openInterface();

    // The address module `mac` bridges on with `block`, taken (and leased)
    // for it, the one it held before given back; none when it has none that
    // can be bridged (said in the log).
    std::optional<protocol::Ipv4> assign(const protocol::HardwareAddress& mac, AddressHolding& h,
                                         const protocol::ConfigBlock& block);
    std::optional<Lease> lease(const AddressHolding& h) const;
    // The module's address given back (at exit).
    void release(AddressHolding& h);

    // Addresses that other hosts use (requesters): never put on the
    // interface, so that a module given one cannot make this host drop the
    // requests of the host that owns it. Modules holding one lose it at their
    // next assign().
    void forbid(const std::set<protocol::Ipv4>& addresses) { forbidden_ = addresses; }

  private:
    void acceptLocalSources();
    bool hold(const protocol::Ipv4& ip, const std::string& who);
    void release(const protocol::Ipv4& ip);

    std::string interface_;
    std::vector<protocol::Ipv4> pool_;
    protocol::Ipv4 mask_;
    std::ostream& log_;
    unsigned ifindex_ = 0;
    struct Held {
        unsigned users = 0;
        bool added = false; // by us, so removed by us
    };
    std::map<protocol::Ipv4, Held> held_;
    std::vector<bool> poolUsed_;
    std::set<protocol::Ipv4> forbidden_;
};

} // namespace orbisk::sim
