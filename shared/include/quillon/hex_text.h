// Bytes as hexadecimal text: the one rule for the block dumps of the module
// simulator's state files and for the "hex" texts of the tool's configuration
// files. Lower-case pairs of digits, optionally one blank between bytes; read
// back pair by pair, blanks between pairs allowed, a byte split by a blank
// refused.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quillon::hex {

// One byte's two digits, no sign or prefix: "4f", "4F"; nothing for "4", "+f",
// "x1" or anything longer or shorter than two characters.
inline std::optional<std::uint8_t> parseByte(std::string_view pair) {
    unsigned value = 0;
    const char* const end = pair.data() + pair.size();
    const auto [stop, ec] = std::from_chars(pair.data(), end, value, 16);
    if (pair.size() != 2 || ec != std::errc() || stop != end) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

// Two digits per byte, lower case; with `spaced`, one blank between bytes.
inline std::string bytesText(std::span<const std::uint8_t> bytes, bool spaced = false) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (spaced && i > 0) {
            text += ' ';
        }
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

// What reading a text of byte pairs gave: the bytes, or where the first pair
// that is no byte starts (for the caller's message).
struct Parsed {
    std::vector<std::uint8_t> bytes;
    std::optional<std::size_t> badAt;

    explicit operator bool() const { return !badAt; }
};

// Pairs of digits (either case); any character of `blanks` may stand between
// pairs. An empty text is no bytes.
inline Parsed parseBytes(std::string_view text, std::string_view blanks) {
    Parsed out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (blanks.find(text[i]) != std::string_view::npos) {
            ++i;
            continue;
        }
        const auto byte = parseByte(text.substr(i, 2));
        if (!byte) {
            out.bytes.clear();
            out.badAt = i;
            return out;
        }
        out.bytes.push_back(*byte);
        i += 2;
    }
    return out;
}

} // namespace quillon::hex
