// The little-endian helpers every piece reads and writes integers with
// (quillon/le_bytes.h): the bytes are written out by hand here, so that a
// helper that got the order wrong cannot agree with itself.
#include "quillon/le_bytes.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

namespace le = quillon::le;

TEST(LeBytes, IntegersLieLeastSignificantByteFirstAtAnyOffset) {
    struct Row {
        std::size_t at;
        std::uint32_t value;
        std::array<std::uint8_t, 4> bytes;
    } rows[] = {
        {0, 0x00000000u, {0x00, 0x00, 0x00, 0x00}}, {0, 0x12345678u, {0x78, 0x56, 0x34, 0x12}},
        {1, 0x000001C2u, {0xC2, 0x01, 0x00, 0x00}}, // 450, at an odd offset
        {3, 0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}}, {4, 0x80000001u, {0x01, 0x00, 0x00, 0x80}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        std::vector<std::uint8_t> b(8, 0xCC);
        le::storeU32(b, row.at, row.value);
        std::vector<std::uint8_t> expected(8, 0xCC);
        std::copy(row.bytes.begin(), row.bytes.end(),
                  expected.begin() + static_cast<std::ptrdiff_t>(row.at));
        EXPECT_EQ(b, expected);
        EXPECT_EQ(le::loadU32(b, row.at), row.value);

        // The low half the same way, as a 16-bit field.
        const auto low = static_cast<std::uint16_t>(row.value & 0xFFFFu);
        std::vector<std::uint8_t> b16(8, 0xCC);
        le::storeU16(b16, row.at, low);
        std::vector<std::uint8_t> expected16(8, 0xCC);
        expected16[row.at] = row.bytes[0];
        expected16[row.at + 1] = row.bytes[1];
        EXPECT_EQ(b16, expected16);
        EXPECT_EQ(le::loadU16(b16, row.at), low);
    }
}

TEST(LeBytes, SignedFieldsAreTwosComplement) {
    struct Row {
        std::int32_t value;
        std::uint32_t stored;
    } rows[] = {
        {0, 0u},
        {1, 1u},
        {-1, 0xFFFFFFFFu},
        {-5, 0xFFFFFFFBu},
        {std::numeric_limits<std::int32_t>::max(), 0x7FFFFFFFu},
        {std::numeric_limits<std::int32_t>::min(), 0x80000000u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(le::toUnsigned(row.value), row.stored);
        EXPECT_EQ(le::toSigned(row.stored), row.value);
    }
}

} // namespace
