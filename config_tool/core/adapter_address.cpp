// The adapter address of every library call: the adapter's IPv4 text in the
// code page, blank-padded to 16 bytes, as the library reads it.
#include "adapter_address.h"

#include <algorithm>

namespace quillon {

std::string makeAdapterIp(std::string_view ipText) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < ipText.size() && characters < kAdapterAddressSize;) {
        // Take a whole UTF-8 sequence: the lead byte and its continuation bytes.
        std::size_t j = i + 1;
        while (j < ipText.size() && (static_cast<unsigned char>(ipText[j]) & 0xC0) == 0x80) {
            ++j;
        }
        out.append(ipText.substr(i, j - i));
        ++characters;
        i = j;
    }
    // The loop stops at 16 characters, so this subtraction cannot wrap; a 13-character text gets 3
    // blanks.
    out.append(kAdapterAddressSize - characters, ' ');
    return out;
}

Result<AdapterAddress> adapterAddressBytes(std::string_view adapterIp, const AnsiCodec& codec) {
    auto ansi = codec.toAnsi(adapterIp);
    if (!ansi) {
        return ansi.error().about("网卡IP");
    }
    AdapterAddress bytes;
    bytes.fill(static_cast<std::uint8_t>(' '));
    const std::string& text = ansi.value();
    std::transform(text.begin(),
                   text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), bytes.size())),
                   bytes.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
    return bytes;
}

} // namespace quillon
