// Adding and removing an IPv4 address of this host (rtnetlink), so that a
// simulated module can be reached at its own address. Needs CAP_NET_ADMIN,
// which the simulator has inside the namespaces of the lab.
#pragma once

#include "orbisk/protocol.h"

#include <string>

namespace orbisk::sim {

// True if `ip` is already an address of this host (a socket can bind it).
bool isLocalAddress(const protocol::Ipv4& ip);

// Adds ip/32 to the interface; an empty string on success, else the reason.
std::string addHostAddress(unsigned ifindex, const protocol::Ipv4& ip);
std::string removeHostAddress(unsigned ifindex, const protocol::Ipv4& ip);

} // namespace orbisk::sim
