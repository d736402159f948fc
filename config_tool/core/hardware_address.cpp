#include "hardware_address.h"

#include "whole_number.h"

#include <algorithm>

namespace quillon {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
} // namespace

std::string
formatAdapterHardwareAddress(std::span<const std::uint8_t, kAdapterAddressBytes> address,
                             std::uint32_t addressLength) {
    const std::size_t count =
        addressLength == 0 ? 1 : std::min<std::size_t>(addressLength, kAdapterAddressBytes);
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += '-';
        }
        text += kHexDigits[address[i] >> 4];
        text += kHexDigits[address[i] & 0x0F];
    }
    return text;
}

std::string formatDeviceHardwareAddress(const HardwareAddress& address) {
    std::string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) {
            text += '-';
        }
        if (address[i] >= 0x10) {
            text += kHexDigits[address[i] >> 4];
        }
        text += kHexDigits[address[i] & 0x0F];
    }
    return text;
}

Result<HardwareAddress> parseHardwareAddress(std::string_view text, std::string_view field) {
    HardwareAddress address{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dash = text.find('-', start);
        const std::string_view part = text.substr(
            start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        if (count == address.size() || part.size() > 2) {
            return makeError(std::string(field), kReasonBadHardwareAddress);
        }
        const auto value = parseWholeNumber<std::uint8_t>(part, 16);
        if (!value) {
            return makeError(std::string(field), kReasonBadHardwareAddress);
        }
        address[count++] = *value;
        if (dash == std::string_view::npos) {
            break;
        }
        start = dash + 1;
    }
    if (count != address.size()) {
        return makeError(std::string(field), kReasonBadHardwareAddress);
    }
    return address;
}

} // namespace quillon
