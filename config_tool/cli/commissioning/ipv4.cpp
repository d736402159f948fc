// IPv4 addresses as 32-bit numbers: masks, subnets, texts.
#include "commissioning/ipv4.h"

#include "ipv4_number.h"
#include "messages.h"
#include "whole_number.h"

namespace quillon::cli::commissioning {

std::string ipv4Text(const Ipv4& address) {
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
           std::to_string(address[2]) + "." + std::to_string(address[3]);
}

Result<Ipv4> parseIpv4(std::string_view text, std::string_view what) {
    Ipv4 out{};
    std::string_view rest = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t dot = i + 1 < out.size() ? rest.find('.') : rest.size();
        const std::string_view group = rest.substr(0, dot);
        const auto value = parseWholeNumber<unsigned>(group);
        if (dot == std::string_view::npos || group.size() > 3 || !value || *value > 255) {
            return messageError(std::string(what) + ": \"" + std::string(text) +
                                "\" is not an IPv4 address (like 192.168.1.5)");
        }
        out[i] = static_cast<std::uint8_t>(*value);
        rest.remove_prefix(std::min(rest.size(), dot + 1));
    }
    return out;
}

bool isContiguousMask(const Ipv4& mask) {
    return quillon::isContiguousMask(toNumber(mask));
}

int prefixLength(const Ipv4& mask) {
    int ones = 0;
    for (std::uint32_t m = toNumber(mask); m & 0x80000000u; m <<= 1) {
        ++ones;
    }
    return ones;
}

bool sameSubnet(const Ipv4& a, const Ipv4& b, const Ipv4& mask) {
    return (toNumber(a) & toNumber(mask)) == (toNumber(b) & toNumber(mask));
}

Ipv4 networkAddress(const Ipv4& address, const Ipv4& mask) {
    return fromNumber(toNumber(address) & toNumber(mask));
}

std::string subnetText(const Ipv4& address, const Ipv4& mask) {
    const std::string network = ipv4Text(networkAddress(address, mask));
    if (isContiguousMask(mask)) {
        return network + "/" + std::to_string(prefixLength(mask));
    }
    return network + " mask " + ipv4Text(mask);
}

std::optional<std::string> unusableReason(const Ipv4& address) {
    const auto refusal = hostAddressRefusal(toNumber(address));
    if (!refusal) {
        return std::nullopt;
    }
    switch (*refusal) {
    case Refusal::AddressUnspecified:
        return "0.0.0.0 means no address";
    case Refusal::AddressLimitedBroadcast:
        return "255.255.255.255 is the broadcast address";
    case Refusal::AddressLoopback:
        return ipv4Text(address) + " is a loopback address (127.0.0.0/8)";
    default:
        return ipv4Text(address) + " is a multicast or reserved address (224.0.0.0 and above)";
    }
}

} // namespace quillon::cli::commissioning
