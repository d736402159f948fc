// Small pieces the coding_*.cpp files share; not for other users.
#pragma once

#include "field_codec.h"
#include "quillon/le_bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quillon::coding_parts {

// A stored value, or the refusal, into a field of 1, 2 or 4 bytes.
template <class T> Status putInteger(Result<T> value, std::span<std::uint8_t> out) {
    if (!value) {
        return value.error();
    }
    if constexpr (sizeof(T) == 1) {
        out[0] = static_cast<std::uint8_t>(value.value());
    } else if constexpr (sizeof(T) == 2) {
        le::storeU16(out, 0, static_cast<std::uint16_t>(value.value()));
    } else {
        le::storeU32(out, 0, le::toUnsigned(static_cast<std::int32_t>(value.value())));
    }
    return {};
}

} // namespace quillon::coding_parts
