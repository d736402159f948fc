// The adapter record of the adapter-information call in the layout of the
// 32-bit system: 640 bytes with 4-byte links. The configuration tool reads a
// chain of these in every build (config_tool/core/adapter_info.h); on 64-bit
// Windows, IPHLPAPI2.DLL writes them (windows/iphlpapi2/adapter_chain32.h)
// from the system's own 704-byte records with 8-byte pointers.
//
// Integers are little-endian (quillon/le_bytes.h); texts are ANSI, ending at
// their first zero byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillon::record32 {

// One adapter record.
inline constexpr std::size_t kSize = 640;
// The same record as the 64-bit system lays it out (8-byte pointers).
inline constexpr std::size_t kSize64 = 704;

inline constexpr std::size_t kNext = 0;        // link, 4
inline constexpr std::size_t kComboIndex = 4;  // 4
inline constexpr std::size_t kAdapterName = 8; // text, 260
inline constexpr std::size_t kAdapterNameWidth = 260;
inline constexpr std::size_t kDescription = 268; // text, 132
inline constexpr std::size_t kDescriptionWidth = 132;
inline constexpr std::size_t kAddressLength = 400; // 4
inline constexpr std::size_t kAddress = 404;       // 8
inline constexpr std::size_t kAddressWidth = 8;
inline constexpr std::size_t kIndex = 412;               // 4
inline constexpr std::size_t kType = 416;                // 4
inline constexpr std::size_t kDhcpEnabled = 420;         // 4
inline constexpr std::size_t kCurrentIpAddress = 424;    // link, 4
inline constexpr std::size_t kIpAddressList = 428;       // address entry, 40
inline constexpr std::size_t kGatewayList = 468;         // address entry, 40
inline constexpr std::size_t kDhcpServer = 508;          // address entry, 40
inline constexpr std::size_t kHaveWins = 548;            // 4
inline constexpr std::size_t kPrimaryWinsServer = 552;   // address entry, 40
inline constexpr std::size_t kSecondaryWinsServer = 592; // address entry, 40
inline constexpr std::size_t kLeaseObtained = 632;       // seconds since 1970, signed 32-bit
inline constexpr std::size_t kLeaseExpires = 636;        // seconds since 1970, signed 32-bit

// One address entry (embedded in the record, or a further entry of a list).
inline constexpr std::size_t kEntrySize = 40;
inline constexpr std::size_t kEntryNext = 0;      // link, 4
inline constexpr std::size_t kEntryIpAddress = 4; // text, 16
inline constexpr std::size_t kEntryIpMask = 20;   // text, 16
inline constexpr std::size_t kEntryTextWidth = 16;
inline constexpr std::size_t kEntryContext = 36; // 4

// The texts the configuration tool reads: the first entry of each list.
inline constexpr std::size_t kIpAddressText = kIpAddressList + kEntryIpAddress;
inline constexpr std::size_t kGatewayText = kGatewayList + kEntryIpAddress;
// The first address's mask, for the commissioning commands' subnet rules.
inline constexpr std::size_t kIpMaskText = kIpAddressList + kEntryIpMask;

static_assert(kComboIndex + 4 == kAdapterName);
static_assert(kAdapterName + kAdapterNameWidth == kDescription);
static_assert(kDescription + kDescriptionWidth == kAddressLength);
static_assert(kAddress + kAddressWidth == kIndex);
static_assert(kCurrentIpAddress + 4 == kIpAddressList);
static_assert(kIpAddressList + kEntrySize == kGatewayList);
static_assert(kGatewayList + kEntrySize == kDhcpServer);
static_assert(kDhcpServer + kEntrySize == kHaveWins);
static_assert(kPrimaryWinsServer + kEntrySize == kSecondaryWinsServer);
static_assert(kSecondaryWinsServer + kEntrySize == kLeaseObtained);
static_assert(kLeaseExpires + 4 == kSize);
static_assert(kEntryIpAddress + kEntryTextWidth == kEntryIpMask);
static_assert(kEntryContext + 4 == kEntrySize);
static_assert(kIpAddressText == 432 && kGatewayText == 472 && kIpMaskText == 448);

// Links are 4 bytes: each holds the low 32 bits of the address of what it
// points to, and a link of 0 ends a list. So an item at an address whose low
// 32 bits are 0 cannot be linked: its link would read as the end. The reader
// stops at such a link; the writer never places a linked item there.
constexpr std::uint32_t linkTo(std::uint64_t address) noexcept {
    return static_cast<std::uint32_t>(address & 0xFFFFFFFFu);
}
constexpr bool linkEndsChain(std::uint32_t link) noexcept {
    return link == 0;
}
constexpr bool addressEndsChain(std::uint64_t address) noexcept {
    return linkEndsChain(linkTo(address));
}

} // namespace quillon::record32
