// The adapter address that every library call takes first: the chosen
// adapter's IPv4 text as exactly 16 ANSI bytes, blank-padded, with no
// terminating zero.
#pragma once

#include "ansi_text.h"
#include "result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::size_t kAdapterAddressSize = 16;
using AdapterAddress = std::array<std::uint8_t, kAdapterAddressSize>;

// The value of adapterIp and adapterMac before any adapter is chosen.
inline std::string initialAdapterText() {
    return std::string(kAdapterAddressSize, '\0');
}

// adapterIp from the chosen item's IPv4 text: padded with blanks to 16
// characters, cut after 16 when longer. "192.168.1.100" -> "192.168.1.100   ".
// Characters, not bytes: a multi-byte UTF-8 sequence is never split.
std::string makeAdapterIp(std::string_view ipText);

// The 16 bytes handed to the library: adapterIp in ANSI, padded with blanks
// or cut to 16 bytes. The initial 16 zero characters give 16 zero bytes. A
// text the code page cannot represent is an Error naming "网卡IP".
Result<AdapterAddress> adapterAddressBytes(std::string_view adapterIp, const AnsiCodec& codec);

} // namespace quillon
