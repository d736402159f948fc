// Texts of the protocol's values, for logs, traces, the simulator's options
// and state files: hardware addresses, IPv4 addresses and bytes in
// hexadecimal. The rules of the hardware-address and hex texts are the
// project's one copy in quillon/hardware_address_text.h and
// quillon/hex_text.h; these name the protocol's choice among them.
#pragma once

#include "orbisk/protocol.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbisk::protocol {

// "4f 52 ab" (any whitespace, either case) -> bytes; nullopt on anything else.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text);
// Lower case, two digits per byte; with `spaced`, one blank between bytes.
std::string toHex(std::span<const std::uint8_t> bytes, bool spaced = false);
// Dotted decimal, exactly four groups of 1 to 3 decimal digits, each 0..255.
// Leading zeros are decimal ("010" is ten), never octal.
std::optional<Ipv4> parseIpv4(std::string_view text);
std::string formatIpv4(const Ipv4& ip);
// Six hexadecimal groups of 1 or 2 digits joined by '-' or ':', or 12 digits.
std::optional<HardwareAddress> parseMac(std::string_view text);
// Upper case, two digits per byte, joined by '-' (the full form).
std::string formatMac(const HardwareAddress& mac);

} // namespace orbisk::protocol
