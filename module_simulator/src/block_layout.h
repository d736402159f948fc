// Where the simulator finds what it acts on in a module's 286-byte block: the
// device's own address and the two serial port records. The offsets are the
// ones the configuration tool uses (quillon/block_layout.h), named here as
// the simulator reads them: the basic fields as offsets in the block, the
// port fields as offsets in a port record. The module keeps every other byte
// as the configuration tool wrote it.
#pragma once

#include "orbisk/protocol.h"
#include "quillon/block_layout.h"

#include <cstddef>

namespace orbisk::sim::block {

namespace layout = quillon::layout;

// The basic settings record and its fields (offsets in the block).
inline constexpr std::size_t kBasicOffset = layout::kBasicOffset;
inline constexpr std::size_t kDeviceName = kBasicOffset + layout::kDeviceNameOffset;
inline constexpr std::size_t kDeviceIp = kBasicOffset + layout::kDeviceIpOffset;
inline constexpr std::size_t kGateway = kBasicOffset + layout::kGatewayOffset;
inline constexpr std::size_t kSubnetMask = kBasicOffset + layout::kSubnetMaskOffset;
inline constexpr std::size_t kDhcp = kBasicOffset + layout::kDhcpOffset;

// The port records, port 2's first.
inline constexpr std::size_t kPortRecordSize = layout::kPortConfigSize;
inline constexpr std::size_t kPort2Offset = layout::kPort2Offset;
inline constexpr std::size_t kPort1Offset = layout::kPort1Offset;

// A port record's fields (offsets in the record).
inline constexpr std::size_t kPortEnabled = layout::kPortEnabledOffset;
inline constexpr std::size_t kNetworkMode = layout::kNetworkModeOffset;
inline constexpr std::size_t kRandomLocalPort = layout::kRandomLocalPortOffset;
inline constexpr std::size_t kLocalPort = layout::kLocalPortOffset; // u16
inline constexpr std::size_t kDestIp = layout::kDestIpOffset;
inline constexpr std::size_t kDestPort = layout::kDestPortOffset; // u16
inline constexpr std::size_t kBaudRate = layout::kBaudRateOffset; // i32
inline constexpr std::size_t kDataBits = layout::kDataBitsOffset;
inline constexpr std::size_t kStopBits = layout::kStopBitsOffset;
inline constexpr std::size_t kParity = layout::kParityOffset;
inline constexpr std::size_t kCloseOnCableLoss = layout::kCloseOnCableLossOffset;
inline constexpr std::size_t kPackLength = layout::kRxPackLengthOffset;   // i32
inline constexpr std::size_t kPackTimeout = layout::kRxPackTimeoutOffset; // i32, units of 10 ms
inline constexpr std::size_t kClearOnConnect = layout::kClearSerialOnConnectOffset;
inline constexpr std::size_t kDestIsDomain = layout::kDestIsDomainOffset;
inline constexpr std::size_t kDnsName = layout::kDnsNameOffset;
inline constexpr std::size_t kDnsNameWidth = layout::kDnsNameWidth;

static_assert(layout::kModuleConfigSize == protocol::kConfigSize);
static_assert(layout::kDeviceNameWidth == protocol::kNameSize);

} // namespace orbisk::sim::block
