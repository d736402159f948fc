// Search entries as the device list shows them, from entry bytes written out
// by hand, and a table's count clamped to what the table holds.
#include "device_entry.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using test::hex;

// Bytes missing from the text stay zero. The copy has no bound of its own, so the text must not
// describe more than 32 bytes.
DeviceEntry entryFromHex(const std::string& text) {
    const auto bytes = hex(text);
    DeviceEntry e;
    std::copy(bytes.begin(), bytes.end(), e.bytes.begin());
    return e;
}

class DeviceRows : public testing::Test {
  protected:
    std::unique_ptr<AnsiCodec> codec = makeCp936Codec();
};

TEST_F(DeviceRows, EntryBytesBecomeTheFourColumns) {
    //                      ip          mac               name "Mod1"                         ver
    const DeviceEntry e =
        entryFromHex("C0 A8 01 07  00 0A 35 01 02 FF  4D 6F 64 31 00 00 00 00 00 00 "
                     "00 00 00 00 00 00 00 00 00 00 00  03");
    // Hardware address bytes are shown in hexadecimal without leading zeros, so 0A becomes "A" and
    // 00 becomes "0". The IP address is not padded either, unlike in the form's address boxes.
    EXPECT_EQ(deviceRow(e, *codec), (DeviceRow{"Mod1", "192.168.1.7", "0-A-35-1-2-FF", "3"}));
    EXPECT_EQ(e.ip(), (std::array<std::uint8_t, 4>{192, 168, 1, 7}));
    EXPECT_EQ(e.mac(), (HardwareAddress{0x00, 0x0A, 0x35, 0x01, 0x02, 0xFF}));
    EXPECT_EQ(e.version(), 3);
}

TEST_F(DeviceRows, NamesAreAnsiUpToTheFirstZeroOrAllTwentyOneBytes) {
    DeviceEntry full =
        entryFromHex("0A 00 00 01  01 02 03 04 05 06  "
                     "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55  FF");
    const DeviceRow row = deviceRow(full, *codec);
    EXPECT_EQ(row.name, "ABCDEFGHIJKLMNOPQRSTU");
    EXPECT_EQ(row.version, "255");
    EXPECT_EQ(row.ip, "10.0.0.1");
    EXPECT_EQ(row.mac, "1-2-3-4-5-6");

    // Name bytes 10..30 of the entry.
    DeviceEntry zh;
    const std::string gbk = test::kZhongWenGbk + "A";
    std::copy(gbk.begin(), gbk.end(), zh.bytes.begin() + 10);
    zh.bytes[16] = 'z'; // after the zero byte: not shown
    EXPECT_EQ(deviceRow(zh, *codec).name, test::kZhongWen + "A");

    // The name is bytes 10..30 and nothing else: the mac's last byte before
    // it and the version after it stay out of the column.
    const DeviceEntry marked =
        entryFromHex("00 00 00 00  00 00 00 00 00 51  "
                     "58 58 58 58 58 58 58 58 58 58 58 58 58 58 58 58 58 58 58 58 58  59");
    EXPECT_EQ(deviceRow(marked, *codec).name, std::string(21, 'X'));
}

TEST_F(DeviceRows, TableCountIsClampedToTheTableAndTheBuffer) {
    SearchTable table;
    for (std::size_t i = 0; i < kSearchTableEntries; ++i) {
        // Entry i at i * 32: ip 10.0.0.i at +0, version i at +31.
        const std::size_t at = i * 32;
        table.bytes[at] = 10;
        table.bytes[at + 3] = static_cast<std::uint8_t>(i);
        table.bytes[at + 31] = static_cast<std::uint8_t>(i);
    }
    EXPECT_TRUE(deviceRows(table.bytes, 0, *codec).empty());
    EXPECT_TRUE(deviceRows(table.bytes, -5, *codec).empty());
    EXPECT_TRUE(deviceRows(table.bytes, INT32_MIN, *codec).empty());

    const auto one = deviceRows(table.bytes, 1, *codec);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].ip, "10.0.0.0");

    const auto all = deviceRows(table.bytes, 100, *codec);
    ASSERT_EQ(all.size(), 100u);
    EXPECT_EQ(all[99].ip, "10.0.0.99");
    EXPECT_EQ(all[99].version, "99");

    EXPECT_EQ(deviceRows(table.bytes, 101, *codec).size(), 100u);
    EXPECT_EQ(deviceRows(table.bytes, 32767, *codec).size(), 100u);

    // A buffer holding fewer entries than the count: only whole entries.
    const std::vector<std::uint8_t> shortTable(table.bytes.begin(),
                                               table.bytes.begin() + 3 * 32 + 31);
    EXPECT_EQ(deviceRows(shortTable, 50, *codec).size(), 3u);
    EXPECT_TRUE(deviceRows({}, 5, *codec).empty());

    EXPECT_EQ(table.entry(42).version(), 42);
}

} // namespace
} // namespace quillon
