// Helpers shared by the core tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace quillon::test {

// "50 C3" -> {0x50, 0xC3}; blanks between bytes are optional.
inline std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::string digits;
    for (char c : text) {
        if (c != ' ') {
            digits += c;
        }
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

inline std::string toHex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

// A byte pattern that differs at every position, so that a value landing at
// the wrong offset or a byte not carried through shows up.
template <std::size_t N> std::array<std::uint8_t, N> pattern(std::uint8_t seed) {
    std::array<std::uint8_t, N> a{};
    for (std::size_t i = 0; i < N; ++i) {
        a[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 3));
    }
    return a;
}

// UTF-8 of 中文 and their code page 936 bytes.
inline const std::string kZhongWen = "\xE4\xB8\xAD\xE6\x96\x87";
inline const std::string kZhongWenGbk = "\xD6\xD0\xCE\xC4";

} // namespace quillon::test
