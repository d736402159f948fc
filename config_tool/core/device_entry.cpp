// A search entry's four list columns: the entry's own bytes turned into the
// texts the device list shows, and a table's rows read without ever going
// past its 100 entries or the caller's buffer.
#include "device_entry.h"

#include "field_codec.h"

#include <algorithm>

namespace quillon {

namespace {
// A copy of entry `index` of a table that holds it whole.
DeviceEntry entryAt(std::span<const std::uint8_t> table, std::size_t index) {
    DeviceEntry e;
    // Entries lie back to back, so entry 3 starts at byte 96. The index is not checked here;
    // callers limit it first.
    std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(index * DeviceEntry::kSize),
                DeviceEntry::kSize, e.bytes.begin());
    return e;
}
} // namespace

HardwareAddress DeviceEntry::mac() const {
    HardwareAddress mac{};
    std::copy_n(bytes.begin() + kMacOffset, mac.size(), mac.begin());
    return mac;
}

DeviceRow deviceRow(const DeviceEntry& entry, const AnsiCodec& codec) {
    DeviceRow row;
    row.name = showText(entry.name(), codec);
    const auto ip = entry.ip();
    row.ip = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) +
             "." + std::to_string(ip[3]);
    row.mac = formatDeviceHardwareAddress(entry.mac());
    row.version = std::to_string(entry.version());
    return row;
}

DeviceEntry SearchTable::entry(std::size_t index) const {
    // An index of 100 or more yields an all-zero entry instead of reading beyond the table.
    return index < kSearchTableEntries ? entryAt(bytes, index) : DeviceEntry{};
}

std::vector<DeviceRow> deviceRows(std::span<const std::uint8_t> table, int count,
                                  const AnsiCodec& codec) {
    // Negative counts are caught before the cast, which would turn -1 into a huge unsigned number.
    std::size_t n = count <= 0 ? 0 : static_cast<std::size_t>(count);
    // The division drops a partial last entry: 70 bytes with a count of 5 give 2 rows.
    n = std::min({n, kSearchTableEntries, table.size() / DeviceEntry::kSize});
    std::vector<DeviceRow> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        rows.push_back(deviceRow(entryAt(table, i), codec));
    }
    return rows;
}

} // namespace quillon
