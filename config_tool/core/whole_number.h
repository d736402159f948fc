// An unsigned whole number that makes up a whole text, as std::from_chars
// reads it: digits of `base` only (no sign, blank, prefix or separator),
// leading zeros allowed. Empty texts, anything after the digits and values
// beyond T's range give nothing.
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace quillon {

template <std::unsigned_integral T>
std::optional<T> parseWholeNumber(std::string_view text, int base = 10) {
    T value{};
    const char* const end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value, base);
    if (ec != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace quillon
