// The bridges of all modules and their place in the simulator's single poll
// loop: the serial ports of the simulated modules, bridged to the network as
// each module's block says (a pseudo-terminal per enabled port, the serial
// side, and a TCP or UDP socket on the module's own address, the network
// side). The owner asks for the descriptors to watch and the next deadline,
// then hands back what poll saw. One port is port.h, the addresses
// module_addresses.h.
#pragma once

#include "module_addresses.h"
#include "orbisk/protocol.h"
#include "port_settings.h"

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <poll.h>
#include <set>
#include <string>
#include <vector>

namespace orbisk::sim {

struct BridgeOptions {
    std::string serialDir;                // where the links to the terminals go
    std::string interface;                // where module addresses are added; empty: none
    std::vector<protocol::Ipv4> dhcpPool; // addresses handed to modules with DHCP on
    protocol::Ipv4 dhcpMask{255, 255, 255, 0};
};

class Bridges {
  public:
    using Clock = std::chrono::steady_clock;

    // Throws std::runtime_error when the folder or the interface is unusable.
    Bridges(BridgeOptions options, std::ostream& log);
    // Closes everything, removes the links and the addresses it added.
    ~Bridges();
    Bridges(const Bridges&) = delete;
    Bridges& operator=(const Bridges&) = delete;

    // Brings module `index` in line with `block`, as a module does when it
    // restarts: ports whose settings (and the module's address) are unchanged
    // keep their connections, the others close and open again.
    void apply(std::size_t index, const protocol::HardwareAddress& mac,
               const protocol::ConfigBlock& block);
    std::optional<Lease> lease(std::size_t index) const;

    // Addresses no module may take (ModuleAddresses::forbid); takes effect
    // at each module's next apply().
    void forbidAddresses(const std::set<protocol::Ipv4>& addresses) {
        addresses_.forbid(addresses);
    }

    // The cable of every module pulled and plugged back in: ports that close
    // on cable loss drop their connections.
    void cablePull();

    // Appends the descriptors to watch; handle() gets the same entries back
    // (from `first` on) after poll.
    void addPoll(std::vector<pollfd>& fds);
    void handle(const std::vector<pollfd>& fds, std::size_t first);
    std::optional<Clock::time_point> nextDeadline() const;
    void onTime();

    // Where port `port` (1 or 2) of a module has its link.
    std::string linkPath(const protocol::HardwareAddress& mac, int port) const;

    struct Port;
    struct Module;

  private:
    // Calls f(Port&) for every bridged port.
    template <class F> void eachPort(F&& f) const;

    BridgeOptions options_;
    std::ostream& log_;
    ModuleAddresses addresses_;
    std::vector<std::unique_ptr<Module>> modules_;
    // What add_poll() handed out, for handle().
    struct Watch {
        Port* port;
        int fd;
        int role;
    };
    std::vector<Watch> watches_;
};

} // namespace orbisk::sim
