// Texts of the protocol's values: hardware addresses, IPv4 addresses and
// bytes in hexadecimal (see orbisk/protocol_text.h).
#include "orbisk/protocol_text.h"

#include "quillon/hardware_address_text.h"
#include "quillon/hex_text.h"

#include <charconv>
#include <system_error>

namespace orbisk::protocol {

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text) {
    auto parsed = quillon::hex::parseBytes(text, " \t\n\r");
    if (!parsed) {
        return std::nullopt;
    }
    return std::move(parsed.bytes);
}

std::string toHex(std::span<const std::uint8_t> bytes, bool spaced) {
    return quillon::hex::bytesText(bytes, spaced);
}

std::optional<Ipv4> parseIpv4(std::string_view text) {
    Ipv4 ip{};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (std::size_t group = 0; group < ip.size(); ++group) {
        if (group > 0) {
            if (at == end || *at != '.') {
                return std::nullopt;
            }
            ++at;
        }
        // One to three decimal digits; a longer run, even of zeros, is no
        // group (from_chars reads all of it, so its length tells).
        unsigned value = 0;
        const auto [stop, ec] = std::from_chars(at, end, value, 10);
        if (ec == std::errc::invalid_argument || stop - at > 3 || value > 255) {
            return std::nullopt;
        }
        ip[group] = static_cast<std::uint8_t>(value);
        at = stop;
    }
    if (at != end) {
        return std::nullopt;
    }
    return ip;
}

std::string formatIpv4(const Ipv4& ip) {
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

std::optional<HardwareAddress> parseMac(std::string_view text) {
    if (text.size() == 12 && text.find_first_of("-:") == std::string_view::npos) {
        return quillon::mac::parseBare(text);
    }
    return quillon::mac::parseGroups(text, "-:");
}

std::string formatMac(const HardwareAddress& mac) {
    return quillon::mac::fullText(mac);
}

} // namespace orbisk::protocol
