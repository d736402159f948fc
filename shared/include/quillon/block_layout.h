// Where the fields of a module's 286-byte configuration block lie: the
// records and, inside each, the fields that anybody interprets. The tool
// (module_config.h, field_table.cpp) and the simulator both take their
// offsets from here, so that a field is placed once. Integers are
// little-endian (le_bytes.h); the layout has no padding. The tours keep a
// copy under the same names (scripts/tour/block.py), checked against this
// one; a new field is placed by the recipe in config_tool/core/README.md
// ("Adding a field").
#pragma once

#include <cstddef>

namespace quillon {

namespace layout {
inline constexpr std::size_t kModuleConfigSize = 286;
inline constexpr std::size_t kBasicConfigSize = 74;
inline constexpr std::size_t kPortConfigSize = 65;

// Where the records lie in the block.
inline constexpr std::size_t kBasicOffset = 30;
inline constexpr std::size_t kPort2Offset = 104;
inline constexpr std::size_t kPort1Offset = 169;

// BasicConfig fields (offsets inside the record).
inline constexpr std::size_t kDeviceNameOffset = 5;
inline constexpr std::size_t kDeviceNameWidth = 21;
inline constexpr std::size_t kDeviceIpOffset = 32;
inline constexpr std::size_t kGatewayOffset = 36; // the gateway comes before the mask
inline constexpr std::size_t kSubnetMaskOffset = 40;
inline constexpr std::size_t kDhcpOffset = 44;
inline constexpr std::size_t kSerialNegotiationOffset = 65;

// PortConfig fields (offsets inside the record).
inline constexpr std::size_t kPortEnabledOffset = 1;
inline constexpr std::size_t kNetworkModeOffset = 2;
inline constexpr std::size_t kRandomLocalPortOffset = 3;
inline constexpr std::size_t kLocalPortOffset = 4; // u16
inline constexpr std::size_t kDestIpOffset = 6;    // 4 bytes
inline constexpr std::size_t kDestPortOffset = 10; // u16
inline constexpr std::size_t kBaudRateOffset = 12; // i32
inline constexpr std::size_t kDataBitsOffset = 16;
inline constexpr std::size_t kStopBitsOffset = 17;
inline constexpr std::size_t kParityOffset = 18;
inline constexpr std::size_t kCloseOnCableLossOffset = 19;
inline constexpr std::size_t kRxPackLengthOffset = 20;  // i32
inline constexpr std::size_t kRxPackTimeoutOffset = 24; // i32, units of 10 ms
inline constexpr std::size_t kClearSerialOnConnectOffset = 29;
inline constexpr std::size_t kDestIsDomainOffset = 30;
inline constexpr std::size_t kDnsNameOffset = 31;
inline constexpr std::size_t kDnsNameWidth = 20;

static_assert(kBasicOffset + kBasicConfigSize == kPort2Offset);
static_assert(kPort2Offset + kPortConfigSize == kPort1Offset);
static_assert(kPort1Offset + kPortConfigSize + 52 == kModuleConfigSize);
static_assert(kDeviceNameOffset + kDeviceNameWidth == 26);
static_assert(kSerialNegotiationOffset < kBasicConfigSize);
static_assert(kDnsNameOffset + kDnsNameWidth == 51);
static_assert(kDnsNameOffset + kDnsNameWidth <= kPortConfigSize);
} // namespace layout

} // namespace quillon
