// The core's ANSI conversion on Windows follows the system code page
// (CP_ACP). Run twice under Wine: with a Chinese locale (code page 936, the
// systems the module names come from) and with a Western one (1252), which
// QUILLON_EXPECT_ACP names.
#include "ansi_text.h"
#include "refusal_texts_zh.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <windows.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

unsigned expectedCodePage() {
    const char* v = std::getenv("QUILLON_EXPECT_ACP");
    return v != nullptr ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : 0;
}

class SystemCodePage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(expectedCodePage(), 0u) << "QUILLON_EXPECT_ACP not set";
        ASSERT_EQ(GetACP(), expectedCodePage()) << "the locale did not give the expected code page";
    }
    const quillon::AnsiCodec& codec = quillon::systemAnsiCodec();
};

TEST_F(SystemCodePage, Chinese936) {
    if (expectedCodePage() != 936) {
        GTEST_SKIP();
    }
    // "搜索网卡" in code page 936, both ways.
    const Bytes gbk{0xCB, 0xD1, 0xCB, 0xF7, 0xCD, 0xF8, 0xBF, 0xA8};
    const auto ansi = codec.toAnsi("搜索网卡");
    ASSERT_TRUE(ansi.ok()) << quillon::windowText(ansi.error());
    EXPECT_EQ(bytesOf(ansi.value()), gbk);
    EXPECT_EQ(codec.fromAnsi(gbk), "搜索网卡");
    // Mixed with ASCII, as in a module name.
    EXPECT_EQ(bytesOf(codec.toAnsi("模块A1").value()), (Bytes{0xC4, 0xA3, 0xBF, 0xE9, 'A', '1'}));
    // The euro sign is 0x80 in Windows' code page 936.
    EXPECT_EQ(bytesOf(codec.toAnsi("€").value()), Bytes{0x80});

    // The same bytes as the fixed 936 codec that the POSIX build uses.
    const auto fixed = quillon::makeCp936Codec();
    for (const char* text : {"搜索网卡", "设备名", "串口服务器 COM1", "€"}) {
        EXPECT_EQ(codec.toAnsi(text).value(), fixed->toAnsi(text).value()) << text;
    }

    // What the code page lacks is refused, never replaced by '?'.
    const auto emoji = codec.toAnsi("模块😀");
    ASSERT_FALSE(emoji.ok());
    EXPECT_EQ(quillon::windowReason(emoji.error()), "含有当前代码页无法表示的字符");
    const auto hangul = codec.toAnsi("한");
    EXPECT_FALSE(hangul.ok());

    // A field that ends inside a double-byte character, and a byte pair the
    // code page does not define: shown as U+FFFD, nothing dropped.
    EXPECT_EQ(codec.fromAnsi(Bytes{'A', 0xCB}), "A\xEF\xBF\xBD");
    EXPECT_EQ(codec.fromAnsi(Bytes{0xFF, 'B'}), "\xEF\xBF\xBD"
                                                "B");
}

TEST_F(SystemCodePage, Western1252) {
    if (expectedCodePage() != 1252) {
        GTEST_SKIP();
    }
    EXPECT_EQ(bytesOf(codec.toAnsi("é").value()), Bytes{0xE9});
    EXPECT_EQ(codec.fromAnsi(Bytes{0xE9, 0x80}), "é€");
    // Chinese text has no place in this code page: refused, not turned
    // into question marks.
    const auto chinese = codec.toAnsi("搜索");
    ASSERT_FALSE(chinese.ok());
    EXPECT_EQ(quillon::windowReason(chinese.error()), "含有当前代码页无法表示的字符");
    // The fixed codec still gives code page 936, whatever the system's.
    EXPECT_EQ(bytesOf(quillon::makeCp936Codec()->toAnsi("搜索").value()),
              (Bytes{0xCB, 0xD1, 0xCB, 0xF7}));
}

// A named code page is that page under either locale: the bytes a Chinese
// and a Western system write, each read on the other.
TEST_F(SystemCodePage, NamedCodePagesWhateverTheSystems) {
    EXPECT_EQ(codec.codePage(), expectedCodePage());
    const auto chinese = quillon::makeCodePageCodec(936);
    const auto western = quillon::makeCodePageCodec(1252);
    ASSERT_NE(chinese, nullptr);
    ASSERT_NE(western, nullptr);
    EXPECT_EQ(bytesOf(chinese->toAnsi("模块A1").value()),
              (Bytes{0xC4, 0xA3, 0xBF, 0xE9, 'A', '1'}));
    EXPECT_EQ(chinese->fromAnsi(Bytes{0xC4, 0xA3, 0xBF, 0xE9}), "模块");
    EXPECT_EQ(bytesOf(western->toAnsi("é").value()), Bytes{0xE9});
    EXPECT_EQ(western->fromAnsi(Bytes{0xE9, 0x80}), "é€");
    EXPECT_FALSE(western->toAnsi("模块").ok());
    EXPECT_EQ(quillon::makeCodePageCodec(65001)->toAnsi("模块").value(), "模块");
    EXPECT_EQ(quillon::makeCodePageCodec(12345), nullptr);
    EXPECT_EQ(quillon::makeCodePageCodec(1200), nullptr); // UTF-16 is no ANSI page
}

TEST_F(SystemCodePage, InvalidUtf8IsRefused) {
    const auto bad = codec.toAnsi("\xC3\x28");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(quillon::windowReason(bad.error()), "不是有效的文本");
    EXPECT_EQ(codec.toAnsi("").value(), "");
}

} // namespace
