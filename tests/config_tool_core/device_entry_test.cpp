/*
 * Checks how a search result becomes the rows of the device list. An entry is 32 bytes: address,
 * hardware address, a 21-byte name and a version. deviceRow turns one entry into display texts,
 * and deviceRows does so for as many entries as both the reported count and the buffer allow.
 */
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
    // The name fills its field and the version byte FF follows directly, so reading on in search
    // of a zero byte would pull the version into the name.
    DeviceEntry full =
        entryFromHex("0A 00 00 01  01 02 03 04 05 06  "
                     "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55  FF");
    const DeviceRow row = deviceRow(full, *codec);
    EXPECT_EQ(row.name, "ABCDEFGHIJKLMNOPQRSTU");
    EXPECT_EQ(row.version, "255");
    EXPECT_EQ(row.ip, "10.0.0.1");
    EXPECT_EQ(row.mac, "1-2-3-4-5-6");

    DeviceEntry zh;
    // Two characters of two bytes each plus "A" take bytes 0 to 4, which leaves byte 5 as the zero
    // that ends the name.
    const std::string gbk = test::kZhongWenGbk + "A";
    std::copy(gbk.begin(), gbk.end(), zh.name().begin());
    zh.name()[6] = 'z'; // after the zero byte: not shown
    EXPECT_EQ(deviceRow(zh, *codec).name, test::kZhongWen + "A");

    // The name's accessor covers bytes 10..30 and nothing else.
    DeviceEntry marked;
    std::fill(marked.name().begin(), marked.name().end(), std::uint8_t{0x58});
    // Each byte prints as two digits and a space, so 30 characters cover the ten bytes before the
    // name.
    EXPECT_EQ(test::toHex(marked.bytes).substr(0, 30), "00 00 00 00 00 00 00 00 00 00 ");
    EXPECT_EQ(marked.bytes[31], 0);
    EXPECT_EQ(marked.bytes[30], 0x58);
}

TEST_F(DeviceRows, TableCountIsClampedToTheTableAndTheBuffer) {
    SearchTable table;
    for (std::size_t i = 0; i < kSearchTableEntries; ++i) {
        DeviceEntry e;
        // The index goes into both the address and the version, so a row taken from the wrong
        // place can be recognised.
        e.setIp({10, 0, 0, static_cast<std::uint8_t>(i)});
        e.setVersion(static_cast<std::uint8_t>(i));
        std::copy(e.bytes.begin(), e.bytes.end(),
                  table.bytes.begin() + static_cast<std::ptrdiff_t>(i * 32));
    }
    EXPECT_TRUE(deviceRows(table.bytes, 0, *codec).empty());
    // A negative count gives no rows; converted to an unsigned size it would become huge.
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
    // The buffer holds 3 * 32 + 31 = 127 bytes, so the fourth entry lacks one byte and is left
    // out.
    EXPECT_EQ(deviceRows(shortTable, 50, *codec).size(), 3u);
    EXPECT_TRUE(deviceRows({}, 5, *codec).empty());

    EXPECT_EQ(table.entry(42).version(), 42);
}

} // namespace
} // namespace quillon
