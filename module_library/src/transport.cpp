// What every transport needs from a caller's adapter: its 16-byte address
// text read strictly, and the directed broadcast of its subnet.
#include "transport.h"

#include <string_view>

namespace orbisk {

std::optional<protocol::Ipv4> parseAdapterAddress(const unsigned char* text16) {
    if (text16 == nullptr) {
        return std::nullopt;
    }
    // The text ends at the first blank or zero byte; everything after it must
    // be padding as well, so that "1.2.3.4 junk" is not taken for 1.2.3.4.
    std::size_t end = 0;
    while (end < 16 && text16[end] != ' ' && text16[end] != 0) {
        ++end;
    }
    for (std::size_t i = end; i < 16; ++i) {
        if (text16[i] != ' ' && text16[i] != 0) {
            return std::nullopt;
        }
    }
    if (end == 0) {
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(text16), end);
    return protocol::parseIpv4(text);
}

std::optional<protocol::Ipv4> directedBroadcast(const LocalAdapter& a) {
    if (a.ip[0] == 127) {
        return protocol::Ipv4{127, 255, 255, 255};
    }
    protocol::Ipv4 b{};
    bool allOnes = true;
    bool sameAsIp = true;
    for (std::size_t i = 0; i < 4; ++i) {
        b[i] = static_cast<std::uint8_t>(a.ip[i] | static_cast<std::uint8_t>(~a.mask[i]));
        allOnes = allOnes && b[i] == 0xFF;
        sameAsIp = sameAsIp && b[i] == a.ip[i];
    }
    if (allOnes || sameAsIp) {
        return std::nullopt;
    }
    return b;
}

} // namespace orbisk
