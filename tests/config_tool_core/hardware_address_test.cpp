// The tool's two hardware-address texts and reading them back; anything but
// six groups of hexadecimal digits is a refusal naming the field.
#include "adapter_address.h"
#include "hardware_address.h"
#include "refusal_texts_zh.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(AdapterHardwareAddress, TwoUpperCaseDigitsPerByte) {
    const std::array<std::uint8_t, 8> address{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0xF0, 0x0F};
    EXPECT_EQ(formatAdapterHardwareAddress(address, 6), "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(formatAdapterHardwareAddress(address, 8), "00-1A-2B-3C-4D-5E-F0-0F");
    EXPECT_EQ(formatAdapterHardwareAddress(address, 1), "00");
    const std::array<std::uint8_t, 8> bytes0a{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0, 0};
    EXPECT_EQ(formatAdapterHardwareAddress(bytes0a, 6), "0A-0B-0C-0D-0E-0F");
}

// The length counts the bytes to print but is held to 1..8: 0 still prints one byte, and 9 or
// 0xFFFFFFFF stop after the eighth.
TEST(AdapterHardwareAddress, LengthZeroGivesTheFirstByteAndOversizedLengthsStopAtTheField) {
    const std::array<std::uint8_t, 8> address{0xAB, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(formatAdapterHardwareAddress(address, 0), "AB");
    EXPECT_EQ(formatAdapterHardwareAddress(address, 9), "AB-01-02-03-04-05-06-07");
    EXPECT_EQ(formatAdapterHardwareAddress(address, 0xFFFFFFFFu), "AB-01-02-03-04-05-06-07");
}

TEST(DeviceHardwareAddress, UpperCaseWithoutLeadingZeros) {
    EXPECT_EQ(formatDeviceHardwareAddress({0x00, 0x0A, 0x35, 0x01, 0x02, 0xFF}), "0-A-35-1-2-FF");
    EXPECT_EQ(formatDeviceHardwareAddress({0x10, 0xAB, 0xCD, 0xEF, 0x00, 0x09}), "10-AB-CD-EF-0-9");
}

TEST(ParseHardwareAddress, BothFormsParseBackToTheSameBytes) {
    const HardwareAddress bytes{0x00, 0x0A, 0x35, 0x01, 0x02, 0xFF};
    for (const char* text :
         {"0-A-35-1-2-FF", "00-0A-35-01-02-FF", "0-a-35-1-2-ff", "00-0a-35-1-02-Ff"}) {
        SCOPED_TRACE(text);
        auto r = parseHardwareAddress(text, "设备MAC");
        ASSERT_TRUE(r);
        EXPECT_EQ(r.value(), bytes);
    }
    // Every address survives both of its texts.
    for (int b = 0; b < 256; ++b) {
        const auto v = static_cast<std::uint8_t>(b);
        // For b = 10 the device text is A-F5-0-A-10-F, so one-digit and two-digit parts both make
        // the trip back.
        const HardwareAddress address{v, static_cast<std::uint8_t>(255 - v), 0, v, 0x10, 0x0F};
        EXPECT_EQ(parseHardwareAddress(formatDeviceHardwareAddress(address), "m").value(), address);
        std::array<std::uint8_t, 8> field{};
        std::copy(address.begin(), address.end(), field.begin());
        // Length 6 keeps the field's two unused zero bytes out of the text; length 8 would give
        // eight parts, which the parser refuses.
        EXPECT_EQ(parseHardwareAddress(formatAdapterHardwareAddress(field, 6), "m").value(),
                  address);
    }
}

TEST(ParseHardwareAddress, AnythingButSixHexPartsIsAnError) {
    const std::string sixteenZeros = initialAdapterText();
    for (const std::string& text :
         {std::string(""), sixteenZeros, std::string("0-A-35-1-2"), std::string("0-A-35-1-2-FF-0"),
          std::string("0-A-35-1-2-"), std::string("-0-A-35-1-2"), std::string("0--A-35-1-2"),
          std::string("000-A-35-1-2-F"), std::string("0-G-35-1-2-FF"), std::string("0-A-35-1-2-F "),
          std::string("0:A:35:1:2:FF"), std::string("0-A-35-1-2-+F"), std::string("AB"),
          std::string("00-1A-2B-3C-4D-5E-6F-70"), std::string("0-A-35-1-2- F"),
          std::string("0-A-35-1-2-0x"), std::string("0-A-35-1-2--1")}) {
        SCOPED_TRACE(text);
        auto r = parseHardwareAddress(text, "网卡MAC");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().field, "网卡MAC");
        EXPECT_EQ(windowReason(r.error()), "硬件地址格式错误");
    }
}

} // namespace
} // namespace quillon
