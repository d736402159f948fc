// The text rules of shared/include/quillon: hardware-address texts (full and
// short form, groups and bare digits) and bytes in hexadecimal.
#include "quillon/hardware_address_text.h"
#include "quillon/hex_text.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace quillon {
namespace {

// Holds a zero byte, bytes below 0x10 and a byte with two significant digits, so the full and the
// short form differ in some groups and agree in others.
const HardwareAddress kMac{0x00, 0x0A, 0x35, 0x01, 0x02, 0xFF};

// Separators stand only between bytes: one byte gives no dash, and no bytes give an empty text.
// The count is not tied to the six bytes of a hardware address.
TEST(HardwareAddressText, FullFormHasTwoUpperCaseDigitsPerByteOfAnyCount) {
    EXPECT_EQ(mac::fullText(kMac), "00-0A-35-01-02-FF");
    const std::vector<std::uint8_t> eight{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0xF0, 0x0F};
    EXPECT_EQ(mac::fullText(eight), "00-1A-2B-3C-4D-5E-F0-0F");
    EXPECT_EQ(mac::fullText(std::vector<std::uint8_t>{0xAB}), "AB");
    EXPECT_EQ(mac::fullText(std::vector<std::uint8_t>{}), "");
}

// Only a leading zero goes. 0x10 keeps its trailing zero, and 0x00 still leaves one digit, because
// an empty group could not be read back.
TEST(HardwareAddressText, ShortFormDropsLeadingZeros) {
    EXPECT_EQ(mac::shortText(kMac), "0-A-35-1-2-FF");
    EXPECT_EQ(mac::shortText(HardwareAddress{0x10, 0xAB, 0xCD, 0xEF, 0x00, 0x09}),
              "10-AB-CD-EF-0-9");
}

TEST(HardwareAddressText, EveryAddressReadsBackFromBothForms) {
    for (int b = 0; b < 256; ++b) {
        const auto v = static_cast<std::uint8_t>(b);
        // Every byte value passes through three of the six positions. The fixed 0x10 and 0x0F
        // would show a zero dropped from the wrong side: for b = 5 the short text is
        // 5-FA-0-5-10-F.
        const HardwareAddress address{v, static_cast<std::uint8_t>(255 - v), 0, v, 0x10, 0x0F};
        EXPECT_EQ(mac::parseGroups(mac::fullText(address), "-"), address) << b;
        EXPECT_EQ(mac::parseGroups(mac::shortText(address), "-"), address) << b;
    }
}

TEST(HardwareAddressText, GroupsOfOneOrTwoDigitsSplitByTheSeparatorsGiven) {
    struct Row {
        const char* text;
        const char* separators;
        std::optional<HardwareAddress> want;
    };
    // The separators are a set of characters, any of which may stand between two groups. The
    // refused rows cover a separator outside the set, too few or too many groups, an empty group,
    // and three digits in a group even when its value would fit a byte. Blanks, signs and 0x are
    // refused too, though the C library's number readers would take some of them, so a parser
    // built on those needs its own digit check.
    const std::vector<Row> rows = {
        {"00-0A-35-01-02-FF", "-", kMac},
        {"0-A-35-1-2-FF", "-", kMac},
        {"0-a-35-1-2-ff", "-", kMac},
        {"00-0a-35-1-02-Ff", "-", kMac},
        {"00:0a:35:01:02:ff", "-:", kMac},
        {"00-0A:35-01:02-FF", "-:", kMac}, // mixed, as the protocol allows
        {"0:A:35:1:2:FF", "-", std::nullopt},
        {"", "-", std::nullopt},
        {"0000000000000000", "-", std::nullopt}, // a tool's initial adapterMac
        {"AB", "-", std::nullopt},
        {"0-A-35-1-2", "-", std::nullopt},
        {"0-A-35-1-2-FF-0", "-", std::nullopt},
        {"0-A-35-1-2-", "-", std::nullopt},
        {"-0-A-35-1-2", "-", std::nullopt},
        {"0--A-35-1-2", "-", std::nullopt},
        {"0-A-35-1-2--1", "-", std::nullopt},
        {"000-A-35-1-2-F", "-", std::nullopt},
        {"00-0A-35-01-02-0FF", "-", std::nullopt},
        {"0-G-35-1-2-FF", "-", std::nullopt},
        {"0-A-35-1-2-F ", "-", std::nullopt},
        {"0-A-35-1-2- F", "-", std::nullopt},
        {"0-A-35-1-2-+F", "-", std::nullopt},
        {"+0-0A-35-01-02-FF", "-", std::nullopt},
        {"0-A-35-1-2-0x", "-", std::nullopt},
        {"00-1A-2B-3C-4D-5E-6F-70", "-", std::nullopt},
    };
    for (const auto& row : rows) {
        // An empty optional equals only another empty one, so a single comparison covers both the
        // accepted and the refused rows.
        EXPECT_EQ(mac::parseGroups(row.text, row.separators), row.want)
            << '"' << row.text << "\" with \"" << row.separators << '"';
    }
}

TEST(HardwareAddressText, BareFormIsTwelveDigits) {
    EXPECT_EQ(mac::parseBare("000A350102FF"), kMac);
    EXPECT_EQ(mac::parseBare("000a350102ff"), kMac);
    // The first three are empty, one digit short and one digit long. The other four have exactly
    // twelve characters, so a check of the length alone would let them through.
    for (const char* bad : {"", "000A350102F", "000A350102FF0", "0x0A35010203", "000A350102F ",
                            "+00A350102FF", "000A35-102FF"}) {
        EXPECT_FALSE(mac::parseBare(bad).has_value()) << '"' << bad << '"';
    }
}

TEST(HexText, LowerCasePairsOptionallySpaced) {
    const std::vector<std::uint8_t> bytes{0x00, 0xAB, 0x4F};
    EXPECT_EQ(hex::bytesText(bytes), "00ab4f");
    EXPECT_EQ(hex::bytesText(bytes, true), "00 ab 4f");
    EXPECT_EQ(hex::bytesText(std::vector<std::uint8_t>{}, true), "");
    // All 256 byte values go out and back. The spaced text needs the space among the allowed
    // blanks, while the unspaced one is read with no blanks allowed at all.
    std::vector<std::uint8_t> all(256);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>(i);
    }
    EXPECT_EQ(hex::parseBytes(hex::bytesText(all, true), " ").bytes, all);
    EXPECT_EQ(hex::parseBytes(hex::bytesText(all), "").bytes, all);
}

// `badAt` is an index into the text, counting blanks, not a count of bytes. In "4f 5 2" the pair
// 4f is good, the blank at 2 is skipped, and the pair starting at 3 is "5 ", so the result is 3.
TEST(HexText, PairsBetweenTheBlanksGivenAndWhereTheFirstBadPairStarts) {
    struct Row {
        const char* text;
        const char* blanks;
        std::vector<std::uint8_t> want;
        std::optional<std::size_t> badAt;
    };
    // Blanks may stand before, between and after pairs, never inside one. A text of blanks only is
    // a success with no bytes. When a later pair is bad, the good ones before it are not returned:
    // "4f5" gives no bytes and position 2.
    const std::vector<Row> rows = {
        {"4f 52\n42 4B", " \t\n\r", {0x4F, 0x52, 0x42, 0x4B}, std::nullopt},
        {"\r\n4f\t52 ", " \t\n\r", {0x4F, 0x52}, std::nullopt},
        {"", " ", {}, std::nullopt},
        {"   ", " ", {}, std::nullopt},
        {"4f52", "", {0x4F, 0x52}, std::nullopt},
        {"4f\n52", " \t", {}, 2}, // a blank the caller does not allow
        {"4f 52", "", {}, 2},
        {"4", " ", {}, 0},
        {"4 f", " ", {}, 0}, // a byte split by a blank
        {"4f5", " ", {}, 2},
        {"4f 5 2", " ", {}, 3},
        {"zz", " ", {}, 0},
        {"4fz", " ", {}, 2},
        {"-1", " ", {}, 0},
        {"+1", " ", {}, 0},
        {"0x12", " ", {}, 0},
        {"4\n", " \n", {}, 0},
    };
    for (const auto& row : rows) {
        const auto parsed = hex::parseBytes(row.text, row.blanks);
        EXPECT_EQ(parsed.badAt, row.badAt) << '"' << row.text << '"';
        // A result converts to true exactly when there is no bad position. Empty bytes alone do
        // not mean failure, since an empty text is accepted.
        EXPECT_EQ(static_cast<bool>(parsed), !row.badAt) << '"' << row.text << '"';
        EXPECT_EQ(parsed.bytes, row.want) << '"' << row.text << '"';
    }
    // One byte takes exactly two digits, in either case. A single digit is refused here, unlike in
    // a group of a hardware address.
    EXPECT_EQ(hex::parseByte("Ab"), 0xAB);
    EXPECT_FALSE(hex::parseByte("A").has_value());
    EXPECT_FALSE(hex::parseByte("ABC").has_value());
}

} // namespace
} // namespace quillon
