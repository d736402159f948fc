// IPv4 addresses as 32-bit numbers (first octet in the high byte), for the
// rules that judge an address as a whole: whether a mask is contiguous, and
// which addresses no host may have. quillon-cli's checks of what a module
// can use and its commissioning commands share these, so that both refuse
// the same addresses.
#pragma once

#include "module_config.h"
#include "refusal.h"

#include <cstdint>
#include <optional>
#include <span>

namespace quillon {

// 192.168.1.5 -> 0xC0A80105; the first four bytes of `bytes`.
inline std::uint32_t toNumber(std::span<const std::uint8_t> bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

inline Ipv4 fromNumber(std::uint32_t number) {
    return {static_cast<std::uint8_t>(number >> 24), static_cast<std::uint8_t>(number >> 16),
            static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number)};
}

// Ones first, then zeros: the host part, inverted, is a run of low bits
// (255.255.0.0 is contiguous, 255.0.255.0 is not).
inline bool isContiguousMask(std::uint32_t mask) {
    const std::uint32_t host = ~mask;
    return (host & (host + 1)) == 0;
}

// Why no host can have this address, whatever its subnet: 0.0.0.0,
// 255.255.255.255, loopback 127.0.0.0/8, multicast and reserved 224.0.0.0
// and above. nullopt when a host can.
inline std::optional<Refusal> hostAddressRefusal(std::uint32_t ip) {
    if (ip == 0) {
        return Refusal::AddressUnspecified;
    }
    if (ip == 0xFFFFFFFFu) {
        return Refusal::AddressLimitedBroadcast;
    }
    if ((ip >> 24) == 127) {
        return Refusal::AddressLoopback;
    }
    if ((ip >> 24) >= 224) {
        return Refusal::AddressMulticast;
    }
    return std::nullopt;
}

// Why no host can have this address in the subnet that `mask` makes: it is
// the subnet's network address (host part all zeros) or its broadcast
// address (all ones). /31 and /32 have neither; a mask that is not
// contiguous makes no subnet to judge by. nullopt when a host can.
inline std::optional<Refusal> subnetAddressRefusal(std::uint32_t ip, std::uint32_t mask) {
    if (!isContiguousMask(mask) || ~mask <= 1u) {
        return std::nullopt;
    }
    if ((ip & ~mask) == 0) {
        return Refusal::AddressSubnetNetwork;
    }
    if ((ip | mask) == 0xFFFFFFFFu) {
        return Refusal::AddressSubnetBroadcast;
    }
    return std::nullopt;
}

} // namespace quillon
