// Decimal texts: whole-text numbers with halves rounded to even and their
// ranges, and numbers that a text begins with.
#include "decimal.h"
#include "refusal_texts_zh.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Widened to 64 bits, so values just outside the 32-bit range can be compared without overflow.
constexpr std::int64_t kI32Min = INT32_MIN;
constexpr std::int64_t kI32Max = INT32_MAX;

// One input with its expected outcome, shared by the table tests of both parsers.
struct Case {
    const char* text;
    std::int64_t expected; // meaningful when ok
    bool ok;
};

// The order of rounding and range check matters: 65535.4 rounds down and fits, while 65535.5 is a
// tie that goes to the even 65536 and is refused.
TEST(ParseDecimal, WholeTextRoundsHalvesToEvenAndChecksRange) {
    const Case cases[] = {
        {"0", 0, true},          {"65535", 65535, true},
        {"65536", 0, false},     {"12.5", 12, true},
        {"13.5", 14, true},      {"12.51", 13, true},
        {"12.4999", 12, true},   {"0.5", 0, true},
        {"1.5", 2, true},        {".5", 0, true},
        {"5.", 5, true},         {"65535.4", 65535, true},
        {"65535.5", 0, false}, // rounds to 65536
        {"-0.4", 0, true},     // rounds to zero, inside 0..65535
        {"-0.5", 0, true},     // half to even: 0
        {"-0.6", 0, false},    // rounds to -1
        {"-1", 0, false},        {"+80", 80, true},
        {"  8080 ", 8080, true}, // blanks around are ignored
        {"\t21", 21, true},      {"00080", 80, true},
        {"", 0, false},          {"   ", 0, false},
        {"abc", 0, false},       {"80a", 0, false},
        {"8 0", 0, false},       {"1e3", 0, false},
        {".", 0, false},         {"-", 0, false},
        {"0x10", 0, false},      {"99999999999999999999999", 0, false},
        {"1.2.3", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = parseDecimal(c.text, 0, 65535, "本地端口");
        // Stops at a mismatch, because the lines below read either the value or the error and only
        // one of them exists.
        ASSERT_EQ(r.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.value(), c.expected);
        } else {
            EXPECT_EQ(r.error().field, "本地端口");
        }
    }
}

// Ties at the two ends behave differently. The lower limit is even, so -2147483648.5 rounds back
// onto it, while the upper limit is odd and 2147483647.5 rounds out of range.
TEST(ParseDecimal, SignedRangeEdges) {
    const Case cases[] = {
        {"-3", -3, true},
        {"-2.5", -2, true},
        {"-3.5", -4, true},
        {"2147483647", kI32Max, true},
        {"2147483647.5", 0, false}, // 2147483648 after rounding
        {"2147483646.5", 2147483646, true},
        {"2147483648", 0, false},
        {"-2147483648", kI32Min, true},
        {"-2147483648.5", kI32Min, true}, // half to even: ...648 is even
        {"-2147483649", 0, false},
        {"-2147483647.5", kI32Min, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = parseDecimal(c.text, kI32Min, kI32Max, "RX打包长度");
        ASSERT_EQ(r.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.value(), c.expected);
        }
    }
}

TEST(ParseDecimal, ErrorsSayWhetherNotANumberOrOutOfRange) {
    auto notNumber = parseDecimal("x", 0, 10, "f");
    ASSERT_FALSE(notNumber);
    EXPECT_EQ(windowReason(notNumber.error()), "不是数字");
    auto outOfRange = parseDecimal("11", 0, 10, "f");
    ASSERT_FALSE(outOfRange);
    EXPECT_NE(windowReason(outOfRange.error()).find("超出范围"), std::string::npos);
    EXPECT_NE(windowReason(outOfRange.error()).find("0..10"), std::string::npos);
    EXPECT_EQ(windowText(outOfRange.error()), "f：" + windowReason(outOfRange.error()));
}

// Reading stops at the first character that cannot continue the number, so "4 5" gives 4 and
// "96bps" gives 96. A number that is present but out of range is still refused, not cut to fit or
// turned into 0.
TEST(ParseLeadingDecimal, TakesTheNumberTheTextBeginsWith) {
    const Case cases[] = {
        {"  96", 96, true}, {"96bps", 96, true},
        {"8.5", 8, true},   {"8.5x", 8, true},
        {"9.5", 10, true},  {"", 0, true}, // no number: 0
        {"abc", 0, true},   {"   ", 0, true},
        {"-", 0, true},     {".", 0, true},
        {"x8", 0, true},    {"4 5", 4, true},
        {"255", 255, true}, {"255.5", 0, false}, // 256 after rounding
        {"256", 0, false},  {"-1", 0, false},
        {"-0.5", 0, true},  {"999999999999999999999", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = parseLeadingDecimal(c.text, 0, 255, "数据位");
        ASSERT_EQ(r.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.value(), c.expected);
        } else {
            EXPECT_EQ(r.error().field, "数据位");
        }
    }
}

TEST(ParseLeadingDecimal, NoNumberOutsideTheRangeIsAnError) {
    // 0 stands for "no number"; a range without 0 cannot take it.
    EXPECT_FALSE(parseLeadingDecimal("abc", 1, 10, "f"));
    // Trailing letters are no obstacle here: the leading 5 lies within 1..10.
    EXPECT_TRUE(parseLeadingDecimal("5abc", 1, 10, "f"));
}

} // namespace
} // namespace quillon
