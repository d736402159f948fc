// The adapter address the window hands the library: the IPv4 text padded
// with blanks to 16 characters (or cut) and its 16 ANSI bytes.
#include "adapter_address.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(AdapterIp, PaddedWithBlanksToSixteenOrCut) {
    EXPECT_EQ(makeAdapterIp("192.168.1.100"), "192.168.1.100   ");
    EXPECT_EQ(makeAdapterIp("192.168.100.200"), "192.168.100.200 ");
    EXPECT_EQ(makeAdapterIp("1234567890123456"), "1234567890123456");
    EXPECT_EQ(makeAdapterIp("12345678901234567890"), "1234567890123456");
    EXPECT_EQ(makeAdapterIp(""), std::string(16, ' '));
    // Characters, not bytes: a Chinese character is never split.
    const std::string zh15 = std::string(15, 'a') + test::kZhongWen; // 17 characters
    // The result has 16 characters but 18 UTF-8 bytes, so a cut by bytes would leave a broken
    // character.
    EXPECT_EQ(makeAdapterIp(zh15), std::string(15, 'a') + "\xE4\xB8\xAD");
}

TEST(AdapterAddress, SixteenAnsiBytesWithoutTerminator) {
    auto codec = makeCp936Codec();
    auto a = adapterAddressBytes(makeAdapterIp("192.168.1.100"), *codec);
    ASSERT_TRUE(a);
    EXPECT_EQ(test::toHex(a.value()), "31 39 32 2E 31 36 38 2E 31 2E 31 30 30 20 20 20");

    auto initial = adapterAddressBytes(initialAdapterText(), *codec);
    ASSERT_TRUE(initial);
    EXPECT_EQ(initial.value(), AdapterAddress{});

    // A short text is padded, a long one cut, in bytes.
    EXPECT_EQ(test::toHex(adapterAddressBytes("1.2", *codec).value()),
              "31 2E 32 20 20 20 20 20 20 20 20 20 20 20 20 20");
    EXPECT_EQ(test::toHex(adapterAddressBytes("123456789012345678", *codec).value()),
              "31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36");

    // A Thai letter has no CP936 form. The error must name the field for the user.
    auto bad = adapterAddressBytes("\xE0\xB8\x81", *codec);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().field, "网卡IP");
}

} // namespace
} // namespace quillon
