// The search table: up to 100 DeviceEntry records of 32 bytes that the
// library fills, and the four texts of the device list that each becomes.
#pragma once

#include "ansi_text.h"
#include "hardware_address.h"
#include "module_config.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillon {

// One module as the library reports it.
//   offset 0  ip       4 bytes, first octet first
//   offset 4  mac      6 bytes, first byte first
//   offset 10 name     21 bytes of ANSI text, zero-filled after the name
//   offset 31 version  unsigned 8-bit
class DeviceEntry {
  public:
    static constexpr std::size_t kSize = 32;
    static constexpr std::size_t kIpOffset = 0;
    static constexpr std::size_t kMacOffset = 4;
    static constexpr std::size_t kNameOffset = 10;
    static constexpr std::size_t kNameWidth = 21;
    static constexpr std::size_t kVersionOffset = 31;
    static_assert(kNameOffset + kNameWidth == kVersionOffset);

    std::array<std::uint8_t, kSize> bytes{};

    // The library writes the entries; the tool only reads them.
    Ipv4 ip() const { return loadIpv4(bytes, kIpOffset); }
    HardwareAddress mac() const;
    std::span<const std::uint8_t, kNameWidth> name() const {
        return std::span<const std::uint8_t, kSize>(bytes).subspan<kNameOffset, kNameWidth>();
    }
    std::uint8_t version() const { return bytes[kVersionOffset]; }

    bool operator==(const DeviceEntry&) const = default;
};
static_assert(sizeof(DeviceEntry) == DeviceEntry::kSize);

// The four columns of one device-list row: "设备名", "设备IP", "设备MAC", "版本".
struct DeviceRow {
    std::string name;    // ANSI name up to its first zero byte (all 21 bytes when none)
    std::string ip;      // "192.168.1.7": decimal without leading zeros
    std::string mac;     // device-list form "0-A-35-1-2-FF"
    std::string version; // decimal
    bool operator==(const DeviceRow&) const = default;
};

DeviceRow deviceRow(const DeviceEntry& entry, const AnsiCodec& codec);

// The zero-filled table handed to the library's search, 100 entries.
inline constexpr std::size_t kSearchTableEntries = 100;
inline constexpr std::size_t kSearchTableSize = kSearchTableEntries * DeviceEntry::kSize;
struct SearchTable {
    std::array<std::uint8_t, kSearchTableSize> bytes{};
    std::uint8_t* data() { return bytes.data(); }
    DeviceEntry entry(std::size_t index) const; // index below kSearchTableEntries
};

// The rows of the first `count` entries of a table. The count, as the
// library returned it, is clamped to 0..100 and to the whole entries that
// `table` holds, so nothing past the buffer or past entry 99 is ever read.
std::vector<DeviceRow> deviceRows(std::span<const std::uint8_t> table, int count,
                                  const AnsiCodec& codec);

} // namespace quillon
