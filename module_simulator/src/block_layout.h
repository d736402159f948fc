// Where the simulator finds what it acts on in a module's 286-byte block: the
// device's own address and the two serial port records. Integers are
// little-endian (quillon/le_bytes.h). The module keeps every other byte as
// the configuration tool wrote it.
#pragma once

#include "orbisk/protocol.h"

#include <cstddef>

namespace orbisk::sim::block {

// The basic settings record and its fields (offsets in the block).
inline constexpr std::size_t kBasicOffset = 30;
inline constexpr std::size_t kDeviceName = kBasicOffset + 5; // name, kNameSize bytes
inline constexpr std::size_t kDeviceIp = kBasicOffset + 32;
inline constexpr std::size_t kGateway = kBasicOffset + 36; // the gateway comes before the mask
inline constexpr std::size_t kSubnetMask = kBasicOffset + 40;
inline constexpr std::size_t kDhcp = kBasicOffset + 44;

// The port records, port 2's first.
inline constexpr std::size_t kPortRecordSize = 65;
inline constexpr std::size_t kPort2Offset = 104;
inline constexpr std::size_t kPort1Offset = 169;

// A port record's fields (offsets in the record).
inline constexpr std::size_t kPortEnabled = 1;
inline constexpr std::size_t kNetworkMode = 2;
inline constexpr std::size_t kRandomLocalPort = 3;
inline constexpr std::size_t kLocalPort = 4; // u16
inline constexpr std::size_t kDestIp = 6;
inline constexpr std::size_t kDestPort = 10; // u16
inline constexpr std::size_t kBaudRate = 12; // i32
inline constexpr std::size_t kDataBits = 16;
inline constexpr std::size_t kStopBits = 17;
inline constexpr std::size_t kParity = 18;
inline constexpr std::size_t kCloseOnCableLoss = 19;
inline constexpr std::size_t kPackLength = 20;  // i32
inline constexpr std::size_t kPackTimeout = 24; // i32, units of 10 ms
inline constexpr std::size_t kClearOnConnect = 29;
inline constexpr std::size_t kDestIsDomain = 30;
inline constexpr std::size_t kDnsName = 31;
inline constexpr std::size_t kDnsNameWidth = 20;

static_assert(kDeviceName + protocol::kNameSize <= kDeviceIp);
static_assert(kPort2Offset == kBasicOffset + 74 && kPort1Offset == kPort2Offset + kPortRecordSize);
static_assert(kPort1Offset + kPortRecordSize <= protocol::kConfigSize);
static_assert(kDnsName + kDnsNameWidth <= kPortRecordSize);

} // namespace orbisk::sim::block
