// A hardware (MAC) address as six bytes, first byte first: the one type for
// it in the module library, the simulator, their protocol, the configuration
// tool and its command line. Its texts are quillon/hardware_address_text.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillon {

inline constexpr std::size_t kHardwareAddressSize = 6;
using HardwareAddress = std::array<std::uint8_t, kHardwareAddressSize>;

} // namespace quillon
