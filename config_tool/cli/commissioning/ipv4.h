// IPv4 arithmetic for the commissioning commands: subnets, masks and
// ranges as 32-bit numbers, so that "is it in my subnet" and "the next free
// address" are one expression each instead of four byte loops.
#pragma once

#include "ipv4_number.h"
#include "module_config.h"
#include "result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::cli::commissioning {

// First octet in the high byte: 192.168.1.5 -> 0xC0A80105 (the core's).
using quillon::fromNumber;
using quillon::toNumber;

// "192.168.1.5", no leading zeros.
std::string ipv4Text(const Ipv4& address);

// "192.168.1.5" or the padded "192.168.001.005"; an Error (in English,
// naming `what`) for anything else, an empty text included.
Result<Ipv4> parseIpv4(std::string_view text, std::string_view what);

// Whether the mask's ones come first and its zeros after (255.255.0.0 is,
// 255.0.255.0 is not).
bool isContiguousMask(const Ipv4& mask);
// The number of leading ones of a contiguous mask.
int prefixLength(const Ipv4& mask);

bool sameSubnet(const Ipv4& a, const Ipv4& b, const Ipv4& mask);
Ipv4 networkAddress(const Ipv4& address, const Ipv4& mask);
// "192.168.77.0/24" for a contiguous mask, "192.168.77.0 mask 255.0.255.0"
// otherwise.
std::string subnetText(const Ipv4& address, const Ipv4& mask);

// Why no host can have this address (0.0.0.0, 255.255.255.255, loopback
// 127.0.0.0/8, multicast and reserved 224.0.0.0 and above), or nullopt
// when a host can.
std::optional<std::string> unusableReason(const Ipv4& address);

} // namespace quillon::cli::commissioning
