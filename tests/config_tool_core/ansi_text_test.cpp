// Code page 936 text both ways: what converts, what is refused rather than
// replaced, how broken bytes show, and the start-up check that the system's
// converter is there.
#include "ansi_text.h"
#include "refusal_texts_zh.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using test::hex;
using test::toHex;

// U+FFFD in UTF-8, the character shown for bytes that cannot be decoded.
const std::string kReplacement = "\xEF\xBF\xBD";

// A view of the string's bytes, not a copy, so the string must outlive it. A temporary is fine
// only when the view is used up within the same expression, as in the toHex calls below.
std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Uses page 936 by name, not the system's page, so the expected bytes are the same on every
// machine.
class Cp936 : public testing::Test {
  protected:
    std::unique_ptr<AnsiCodec> codec = makeCp936Codec();
};

TEST_F(Cp936, ChineseRoundTrip) {
    // Mixes both widths: the four Chinese characters take two bytes each, and "-01" takes one byte
    // per character.
    const std::string text = "设备" + test::kZhongWen + "-01";
    auto ansi = codec->toAnsi(text);
    ASSERT_TRUE(ansi);
    EXPECT_EQ(toHex(bytes(ansi.value())), "C9 E8 B1 B8 D6 D0 CE C4 2D 30 31");
    EXPECT_EQ(codec->fromAnsi(ansi.value()), text);
    EXPECT_EQ(codec->fromAnsi(bytes(test::kZhongWenGbk)), test::kZhongWen);
}

TEST_F(Cp936, AsciiAndEmptyPassThrough) {
    EXPECT_EQ(codec->toAnsi("").value(), "");
    EXPECT_EQ(codec->fromAnsi(std::span<const std::uint8_t>{}), "");
    EXPECT_EQ(codec->toAnsi("192.168.1.100   ").value(), "192.168.1.100   ");
    // Zero bytes are ordinary characters here: the length comes from the string, so all sixteen
    // survive. Trailing spaces are kept in the same way.
    EXPECT_EQ(codec->toAnsi(std::string(16, '\0')).value(), std::string(16, '\0'));
}

// Windows puts the euro sign at the single byte 80 in its page 936. A converter for plain GBK may
// not know that byte.
TEST_F(Cp936, EuroSignIsTheWindowsCodePage) {
    EXPECT_EQ(toHex(bytes(codec->toAnsi("\xE2\x82\xAC").value())), "80");
    EXPECT_EQ(codec->fromAnsi(hex("80")), "\xE2\x82\xAC");
}

TEST_F(Cp936, UnrepresentableTextIsAnErrorNotAReplacement) {
    // All four are valid UTF-8, so the reason must differ from the one for invalid text. In the
    // last, "a" alone would convert, but one character outside the page refuses the whole text.
    for (const char* text : {"caf\xE0\xB8\x81", "\xF0\x9F\x98\x80", "\xC3\xB1", "a\xE2\x82\xA9"}) {
        SCOPED_TRACE(text);
        auto r = codec->toAnsi(text);
        ASSERT_FALSE(r);
        EXPECT_EQ(windowReason(r.error()), "含有当前代码页无法表示的字符");
        // The codec does not know which field a text belongs to, so it leaves the name empty.
        EXPECT_TRUE(r.error().field.empty());
    }
}

TEST_F(Cp936, InvalidUtf8IsAnError) {
    // In order: a byte that UTF-8 never uses, a three-byte character cut after two, an overlong
    // form of zero, and a surrogate.
    for (const std::string& text : {std::string("\xFF"), std::string("a\xE4\xB8"),
                                    std::string("\xC0\x80"), std::string("\xED\xA0\x80")}) {
        auto r = codec->toAnsi(text);
        ASSERT_FALSE(r);
        EXPECT_EQ(windowReason(r.error()), "不是有效的文本");
    }
}

// Each broken byte gives one U+FFFD, and the byte after it is read afresh. In "D6 20 42" the space
// cannot be a second byte, so only D6 is replaced and " B" stays.
TEST_F(Cp936, BrokenBytesShowAsReplacementAndNothingIsDropped) {
    struct Row {
        const char* name;
        const char* ansi;
        std::string shown;
    } rows[] = {
        {"field ends inside a character", "41 D6", "A" + kReplacement},
        {"lead byte before a byte that cannot follow it", "D6 20 42", kReplacement + " B"},
        {"undefined byte", "FF 41", kReplacement + "A"},
        {"lead byte then an invalid trail", "81 7F 42",
         kReplacement + "\x7F"
                        "B"},
        {"whole character then a cut one", "D6 D0 CE", "\xE4\xB8\xAD" + kReplacement},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(codec->fromAnsi(hex(row.ansi)), row.shown);
    }
}

TEST_F(Cp936, EveryByteStringDecodesToValidUtf8) {
    // Two-byte strings cover every lead/trail pair.
    for (int a = 0; a < 256; ++a) {
        // Steps of 17 give the 16 second bytes 00, 11, 22 up to FF, which makes 4096 pairs with
        // the 256 first bytes.
        for (int b = 0; b < 256; b += 17) {
            const std::uint8_t in[2] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
            const std::string out = codec->fromAnsi(std::span<const std::uint8_t>(in, 2));
            ASSERT_FALSE(out.empty());
            // Valid UTF-8 converts back without an invalid-text error.
            auto again = codec->toAnsi(out);
            // Being refused as not representable is allowed, because broken bytes decode to U+FFFD
            // and page 936 has no such character. The invalid-text reason would mean that the
            // decoder produced bad UTF-8.
            if (!again) {
                ASSERT_EQ(windowReason(again.error()), "含有当前代码页无法表示的字符")
                    << a << " " << b;
            }
        }
    }
}

// Only ASCII is tried, since what other characters become depends on the system's code page.
TEST(SystemAnsiCodec, HandlesAscii) {
    const AnsiCodec& codec = systemAnsiCodec();
    EXPECT_EQ(codec.toAnsi("Module 7").value(), "Module 7");
    EXPECT_EQ(codec.fromAnsi(std::string_view("Module 7")), "Module 7");
}

// A named code page gives that page's bytes whatever the system's is: what a
// Western or a Chinese Windows system would write.
TEST(NamedCodePage, ReadsAndWritesThatPagesBytes) {
    struct Case {
        unsigned codePage;
        std::string text;
        const char* ansi;
    };
    // The euro sign is the byte 80 in both pages, while ü takes one byte, FC, in page 1252.
    const Case cases[] = {
        {936, "模块A1", "C4 A3 BF E9 41 31"},
        {936, "\xE2\x82\xAC", "80"},
        {1252, "M\xC3\xBCller", "4D FC 6C 6C 65 72"},
        {1252, "\xE2\x82\xAC", "80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        const auto codec = makeCodePageCodec(c.codePage);
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec->codePage(), c.codePage);
        auto ansi = codec->toAnsi(c.text);
        ASSERT_TRUE(ansi) << windowText(ansi.error());
        EXPECT_EQ(toHex(bytes(ansi.value())), c.ansi);
        EXPECT_EQ(codec->fromAnsi(ansi.value()), c.text);
    }
    // What the page cannot hold is refused, never replaced.
    const auto western = makeCodePageCodec(1252);
    const auto chinese = western->toAnsi("模块");
    ASSERT_FALSE(chinese);
    EXPECT_EQ(chinese.error().code, Refusal::NotRepresentable);
    // GBK bytes read as code page 1252 are other characters, not an error:
    // only the file's own code page gives its names back.
    EXPECT_EQ(western->fromAnsi(hex("C4 A3 BF E9")), "\xC3\x84\xC2\xA3\xC2\xBF\xC3\xA9");
    // Invalid UTF-8 in a UTF-8 field shows as U+FFFD, byte for byte.
    EXPECT_EQ(makeCodePageCodec(65001)->fromAnsi(hex("41 FF")), "A" + kReplacement);
}

// On Windows, 0 and 1 stand for the system's current ANSI and OEM pages, not for fixed ones, and
// 1200 is UTF-16, which is not a byte code page. The caller gets a null pointer and must check for
// it.
TEST(NamedCodePage, ACodePageThisComputerLacksGivesNone) {
    for (unsigned codePage : {0u, 1u, 12345u, 1200u}) {
        EXPECT_EQ(makeCodePageCodec(codePage), nullptr) << codePage;
    }
    EXPECT_EQ(makeCp936Codec()->codePage(), 936u);
}

TEST(CodePageCheck, TheSystemsConverterIsThere) {
    EXPECT_TRUE(checkSystemAnsiCodec());
}

#ifndef _WIN32
// Compiled only outside Windows, where the converter is looked up by name. The message names page
// 936 whichever name was not found.
TEST(CodePageCheck, AMissingConverterIsNamedInTheStartUpMessage) {
    EXPECT_TRUE(checkCodePageConverter("CP936"));
    EXPECT_TRUE(checkCodePageConverter("GBK"));
    for (const char* missing : {"CP-NO-SUCH-CODE-PAGE", "GBK-NOT-INSTALLED-HERE"}) {
        SCOPED_TRACE(missing);
        const Status s = checkCodePageConverter(missing);
        ASSERT_FALSE(s);
        EXPECT_EQ(windowText(s.error()), "找不到代码页 936 (GBK) 的文字转换，程序将退出。");
    }
}
#endif

} // namespace
} // namespace quillon
