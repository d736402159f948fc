// Hardware (MAC) addresses and their texts.
//
// The tool keeps hardware addresses as texts and turns them into the six
// bytes that the library takes only when calling it. Two text forms exist:
//   - the adapter form, from an adapter record: two upper-case hex digits per
//     byte joined by "-" ("00-1A-2B-3C-4D-5E");
//   - the device-list form, from a search entry: upper-case hex without
//     leading zeros ("0-A-35-1-2-FF").
// Both parse back with parseHardwareAddress(). The rules of both forms are
// quillon/hardware_address_text.h (mac::fullText, mac::shortText,
// mac::parseGroups), shared with the module library and the command line.
#pragma once

#include "quillon/hardware_address.h" // HardwareAddress
#include "result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::size_t kAdapterAddressBytes = 8; // width of the adapter record's field

// Adapter form of the first `addressLength` bytes of `address`. A length of 0
// gives the first byte alone (two digits). A length above 8 (the field's
// width, which a well-formed record never exceeds) is treated as 8.
std::string
formatAdapterHardwareAddress(std::span<const std::uint8_t, kAdapterAddressBytes> address,
                             std::uint32_t addressLength);

// Device-list form of six bytes.
std::string formatDeviceHardwareAddress(const HardwareAddress& address);

// Splits at "-"; each part must be one or two hexadecimal digits (either
// case). Exactly six parts give the address; anything else, including the
// initial adapterMac of 16 zero characters and an empty text, is
// Refusal::BadHardwareAddress naming `field` (e.g. "设备MAC", "网卡MAC").
Result<HardwareAddress> parseHardwareAddress(std::string_view text, std::string_view field);

} // namespace quillon
