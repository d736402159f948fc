// The tool's two texts of a hardware address (adapter form, device-list form)
// and reading them back, as the tool's choices among the shared rules of
// quillon/hardware_address_text.h.
#include "hardware_address.h"

#include "quillon/hardware_address_text.h"

#include <algorithm>

namespace quillon {

std::string
formatAdapterHardwareAddress(std::span<const std::uint8_t, kAdapterAddressBytes> address,
                             std::uint32_t addressLength) {
    // Lengths 0, 6 and 12 give counts 1, 6 and 8, which keeps first() inside the span.
    const std::size_t count =
        addressLength == 0 ? 1 : std::min<std::size_t>(addressLength, kAdapterAddressBytes);
    return mac::fullText(std::span<const std::uint8_t>(address).first(count));
}

std::string formatDeviceHardwareAddress(const HardwareAddress& address) {
    return mac::shortText(address);
}

Result<HardwareAddress> parseHardwareAddress(std::string_view text, std::string_view field) {
    const auto address = mac::parseGroups(text, "-");
    if (!address) {
        return refuse(Refusal::BadHardwareAddress, field);
    }
    return *address;
}

} // namespace quillon
