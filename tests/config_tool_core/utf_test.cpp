// The UTF-8 and UTF-16 helpers: surrogate pairs, unpaired surrogates and
// stray bytes replaced rather than dropped.
#include "utf.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf, Utf16ConvertsPairsAndReplacesUnpairedSurrogates) {
    EXPECT_EQ(utf::utf16ToUtf8(u"A\u4E2D"), "A\xE4\xB8\xAD");
    EXPECT_EQ(utf::utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    const char16_t lone[] = {0xD83D, u'x', 0};
    EXPECT_EQ(utf::utf16ToUtf8(lone), kReplacement + "x");
    const char16_t trailFirst[] = {0xDE00, 0xD83D, 0};
    EXPECT_EQ(utf::utf16ToUtf8(trailFirst), kReplacement + kReplacement);
}

TEST(Utf, Utf8ToUtf16RoundTripsAndRejectsInvalidText) {
    const std::string text = "a\xE4\xB8\xAD\xF0\x9F\x98\x80";
    const auto wide = utf::utf8ToUtf16(text);
    ASSERT_TRUE(wide);
    EXPECT_EQ(*wide, (std::u16string{u'a', 0x4E2D, 0xD83D, 0xDE00}));
    EXPECT_EQ(utf::utf16ToUtf8(*wide), text);
    // In order: a lone continuation byte, overlong forms of two and three bytes, an encoded
    // surrogate (U+D800), a value past U+10FFFF, and a cut-off sequence.
    for (const std::string& bad :
         {std::string("\x80"), std::string("\xC0\xAF"), std::string("\xE0\x80\x80"),
          std::string("\xED\xA0\x80"), std::string("\xF4\x90\x80\x80"), std::string("\xE4\xB8")}) {
        EXPECT_FALSE(utf::utf8ToUtf16(bad));
    }
}

TEST(Utf, SanitizeReplacesEachStrayByte) {
    EXPECT_EQ(utf::sanitizeUtf8("ok"), "ok");
    // The literal is split because a hex escape takes every hex digit after it, and b is one.
    EXPECT_EQ(utf::sanitizeUtf8("a\xFF"
                                "b"),
              "a" + kReplacement + "b");
    EXPECT_EQ(utf::sanitizeUtf8("\xE4\xB8"), kReplacement + kReplacement);
    EXPECT_EQ(utf::sanitizeUtf8("\xE4\xB8\xAD"), "\xE4\xB8\xAD");
}

} // namespace
} // namespace quillon
