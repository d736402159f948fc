// Little-endian integers in byte buffers: the one place where the project
// turns bytes on the wire, in a module's block or in an adapter record into
// integers and back. Nothing relies on the host's byte order or on alignment.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillon::le {

// The value held in exactly sizeof(T) bytes, least significant byte first.
template <std::unsigned_integral T>
constexpr T load(std::span<const std::uint8_t, sizeof(T)> b) noexcept {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    std::copy(b.begin(), b.end(), bytes.begin());
    if constexpr (std::endian::native == std::endian::big) {
        std::reverse(bytes.begin(), bytes.end());
    }
    return std::bit_cast<T>(bytes);
}

template <std::unsigned_integral T>
constexpr void store(std::span<std::uint8_t, sizeof(T)> b, T v) noexcept {
    auto bytes = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(v);
    if constexpr (std::endian::native == std::endian::big) {
        std::reverse(bytes.begin(), bytes.end());
    }
    std::copy(bytes.begin(), bytes.end(), b.begin());
}

// The same at a byte offset; the offset must leave room for the value.
constexpr std::uint16_t loadU16(std::span<const std::uint8_t> b, std::size_t at) noexcept {
    return load<std::uint16_t>(b.subspan(at).first<2>());
}
constexpr std::uint32_t loadU32(std::span<const std::uint8_t> b, std::size_t at) noexcept {
    return load<std::uint32_t>(b.subspan(at).first<4>());
}
constexpr void storeU16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) noexcept {
    store<std::uint16_t>(b.subspan(at).first<2>(), v);
}
constexpr void storeU32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) noexcept {
    store<std::uint32_t>(b.subspan(at).first<4>(), v);
}

// Two's complement conversions for signed fields stored as unsigned bytes.
constexpr std::int32_t toSigned(std::uint32_t v) noexcept {
    return std::bit_cast<std::int32_t>(v);
}
constexpr std::uint32_t toUnsigned(std::int32_t v) noexcept {
    return std::bit_cast<std::uint32_t>(v);
}

} // namespace quillon::le
