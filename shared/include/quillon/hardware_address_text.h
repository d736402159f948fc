// Hardware (MAC) addresses as text: the one rule for each form, for the
// module library and simulator, the configuration tool and its command line.
//
// Two written forms, both upper-case hexadecimal groups joined by "-":
//   - full: two digits per byte, "00-0A-35-01-02-FF". The protocol's form
//     (library, simulator, their logs and state files), the form the tool
//     builds from an adapter record, and the command line's;
//   - short: no leading zeros, "0-A-35-1-2-FF". The tool's own device list
//     shows a module's address this way.
// Reading: six groups of one or two digits (either case) split by the
// separators the caller accepts, so both forms read back; and the bare form of
// twelve digits ("000A350102FF").
#pragma once

#include "quillon/hardware_address.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace quillon::mac {

namespace detail {

inline constexpr char kDigits[] = "0123456789ABCDEF";

// One group: one or two hexadecimal digits, nothing else (no sign, blank or
// prefix).
inline std::optional<std::uint8_t> group(std::string_view text) {
    unsigned value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value, 16);
    if (text.empty() || text.size() > 2 || ec != std::errc() || stop != end) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

} // namespace detail

// Full form of any number of bytes (an adapter's address may have other than
// six).
inline std::string fullText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            text += '-';
        }
        text += detail::kDigits[bytes[i] >> 4];
        text += detail::kDigits[bytes[i] & 0x0F];
    }
    return text;
}

// Short form: a byte below 0x10 is one digit.
inline std::string shortText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            text += '-';
        }
        if (bytes[i] >= 0x10) {
            text += detail::kDigits[bytes[i] >> 4];
        }
        text += detail::kDigits[bytes[i] & 0x0F];
    }
    return text;
}

// Exactly six groups of one or two digits, each pair of groups split by one
// character of `separators`; nothing before, after or between.
inline std::optional<HardwareAddress> parseGroups(std::string_view text,
                                                  std::string_view separators) {
    HardwareAddress bytes{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::size_t end = start;
        while (end < text.size() && separators.find(text[end]) == std::string_view::npos) {
            ++end;
        }
        // The last group runs to the end of the text; every other one ends at
        // a separator.
        if ((i + 1 < bytes.size()) == (end == text.size())) {
            return std::nullopt;
        }
        const auto value = detail::group(text.substr(start, end - start));
        if (!value) {
            return std::nullopt;
        }
        bytes[i] = *value;
        start = end + 1;
    }
    return bytes;
}

// Twelve digits, two per byte, no separator.
inline std::optional<HardwareAddress> parseBare(std::string_view text) {
    if (text.size() != 12) {
        return std::nullopt;
    }
    HardwareAddress bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto value = detail::group(text.substr(2 * i, 2));
        if (!value) {
            return std::nullopt;
        }
        bytes[i] = *value;
    }
    return bytes;
}

} // namespace quillon::mac
