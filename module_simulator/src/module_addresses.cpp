// The modules' addresses: the DHCP pool's leases and the host addresses the
// bridges bind to.
#include "module_addresses.h"

#include "host_address.h"
#include "port_settings.h"

#include <algorithm>
#include <fstream>
#include <net/if.h>
#include <stdexcept>

namespace orbisk::sim {

using protocol::Ipv4;

// Keeps track of which address each module bridges on and which pool entry it has leased. assign()
// settles a module's address from its block or the pool, and the two release() overloads give it
// back. Modules may share an address: held_ counts the users of each one, so that the interface
// changes only for the first and the last of them. openInterface() has to run before assign() for
// addresses to be added to the interface.
ModuleAddresses::ModuleAddresses(std::string interface, std::vector<Ipv4> pool, Ipv4 mask,
                                 std::ostream& log)
    : interface_(std::move(interface)), pool_(std::move(pool)), mask_(mask), log_(log),
      poolUsed_(pool_.size(), false) {}

void ModuleAddresses::openInterface() {
    if (!interface_.empty()) {
        ifindex_ = ::if_nametoindex(interface_.c_str());
        if (ifindex_ == 0) {
            throw std::runtime_error("no interface " + interface_);
        }
        acceptLocalSources();
    }
}

void ModuleAddresses::acceptLocalSources() {
    // A module may have been given a requester's address before this start
    // (it is in its stored block). While that address is on the interface
    // the kernel drops the requester's datagrams as martians, coming "from"
    // this host, and the simulator would never learn to give it back. With
    // accept_local they arrive, and the first one takes the address off.
    const std::string path = "/proc/sys/net/ipv4/conf/" + interface_ + "/accept_local";
    std::ofstream f(path);
    f << "1\n";
    f.flush();
    if (!f) {
        log_ << "cannot switch on " << path
             << ": a module holding a requester's address may keep that requester unheard\n";
    }
}

bool ModuleAddresses::hold(const Ipv4& ip, const std::string& who) {
    Held& h = held_[ip];
    // The count rises before the other tests, so later users are counted without touching the
    // interface. An address the host already has keeps added false, and release() then leaves it
    // in place.
    if (h.users++ > 0 || ifindex_ == 0 || isLocalAddress(ip)) {
        return true;
    }
    const std::string error = addHostAddress(ifindex_, ip);
    if (!error.empty()) {
        log_ << who << ": cannot add the address " << protocol::formatIpv4(ip) << " to "
             << interface_ << ": " << error << "\n";
        return false;
    }
    h.added = true;
    return true;
}

void ModuleAddresses::release(const Ipv4& ip) {
    auto it = held_.find(ip);
    // With two users the first release goes from 2 to 1 and stops here; the second reaches 0 and
    // goes on to the removal.
    if (it == held_.end() || --it->second.users > 0) {
        return;
    }
    if (it->second.added) {
        (void)removeHostAddress(ifindex_, ip);
    }
    held_.erase(it);
}

void ModuleAddresses::release(AddressHolding& h) {
    if (h.addr) {
        release(*h.addr);
        h.addr.reset();
    }
}

std::optional<Ipv4> ModuleAddresses::assign(const protocol::HardwareAddress& mac, AddressHolding& m,
                                            const protocol::ConfigBlock& block) {
    const std::string who = protocol::formatMac(mac);
    const ModuleAddress a = parseAddress(block);
    Ipv4 ip = a.ip;
    if (a.dhcp && !pool_.empty()) {
        if (!m.poolIndex) {
            const auto free = std::find(poolUsed_.begin(), poolUsed_.end(), false);
            if (free == poolUsed_.end()) {
                log_ << who << ": DHCP on, but the address pool is used up: no address\n";
                return std::nullopt;
            }
            *free = true;
            m.poolIndex = static_cast<std::size_t>(free - poolUsed_.begin());
            log_ << who << ": DHCP gave it " << protocol::formatIpv4(pool_[*m.poolIndex]) << "\n";
        }
        ip = pool_[*m.poolIndex];
    } else if (m.poolIndex) {
        poolUsed_[*m.poolIndex] = false;
        m.poolIndex.reset();
    }
    if (ip[0] == 0 || ip[0] >= 224 || ip[0] == 127) {
        log_ << who << ": no bridges on the address " << protocol::formatIpv4(ip) << "\n";
        release(m);
        return std::nullopt;
    }
    if (forbidden_.contains(ip)) {
        if (m.refused != ip) {
            m.refused = ip;
            log_ << who << ": the address " << protocol::formatIpv4(ip)
                 << " is a requester's: not put on the interface, no bridges\n";
        }
        release(m);
        return std::nullopt;
    }
    if (m.addr != ip) {
        hold(ip, who);
        if (m.addr) {
            release(*m.addr);
        }
        m.addr = ip;
    }
    return ip;
}

std::optional<Lease> ModuleAddresses::lease(const AddressHolding& h) const {
    if (!h.poolIndex) {
        return std::nullopt;
    }
    return Lease{pool_[*h.poolIndex], mask_};
}

} // namespace orbisk::sim
