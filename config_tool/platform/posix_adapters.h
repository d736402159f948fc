// The pieces of the POSIX adapter source, separated from the system calls so
// that they can be tested with made-up input.
#pragma once

#include "adapter_info.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::posix_adapters {

// One interface as the system reports it.
struct Interface {
    std::string name; // "eth0"
    std::string ipv4; // first IPv4 address, dotted; interfaces without one are not adapters
    std::vector<std::uint8_t> hardwareAddress; // from the link layer; may be empty
    std::string ipv4Mask;                      // the first address's mask, dotted
};

// Default gateways per interface from the text of /proc/net/route: for each
// interface, the gateway of its usable default route (destination and mask
// 0, route up and through a gateway) with the lowest metric. Lines that do
// not parse are skipped.
std::map<std::string, std::string> defaultGateways(std::string_view procNetRoute);

// The record fields of the adapters, in the order given. An interface
// without a default gateway gets an empty gateway text, so that the
// window's gateway rule leaves it out (loopback never has one). Hardware
// addresses longer than the record's 8 bytes are cut to 8.
std::vector<AdapterRecordFields> adapterFields(const std::vector<Interface>& interfaces,
                                               const std::map<std::string, std::string>& gateways);

// The system's IPv4 interfaces, in the order the system lists them.
std::vector<Interface> systemInterfaces();

// The text of /proc/net/route, or empty when it cannot be read.
std::string readRouteTable();

} // namespace quillon::posix_adapters
