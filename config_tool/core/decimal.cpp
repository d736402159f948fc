// Scanning and rounding the decimal numbers typed into the form, on the
// digits themselves so that no floating-point error moves a value across a
// bound.
#include "decimal.h"

#include <string>

namespace quillon {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A scanned number: sign, the digits before and after the point.
struct Scanned {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
    std::size_t length = 0; // characters consumed, 0 when no number was found
};

// Scans the longest number at the start of `s` (no blanks skipped).
Scanned scanNumber(std::string_view s) {
    Scanned n;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        n.negative = s[i] == '-';
        ++i;
    }
    const std::size_t wholeStart = i;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
    }
    n.whole = s.substr(wholeStart, i - wholeStart);
    std::size_t end = i;
    if (i < s.size() && s[i] == '.') {
        const std::size_t fracStart = i + 1;
        std::size_t j = fracStart;
        while (j < s.size() && isDigit(s[j])) {
            ++j;
        }
        n.fraction = s.substr(fracStart, j - fracStart);
        // "5." is a number; "." alone is not.
        if (!n.whole.empty() || !n.fraction.empty()) {
            end = j;
        }
    }
    // A lone sign or point ends here. Returning a fresh Scanned also drops a sign already
    // recorded, and its length of 0 is how callers recognise that there was no number.
    if (n.whole.empty() && n.fraction.empty()) {
        return Scanned{};
    }
    n.length = end;
    return n;
}

// Rounds the scanned magnitude half to even. Values too large to matter are
// reported as `huge` so that every caller's range check rejects them.
struct Rounded {
    std::int64_t value = 0;
    bool huge = false;
};

// The sign is applied last, so negative values round by magnitude: "-2.5" has the even magnitude
// 2, stays there and gives -2.
Rounded roundHalfEven(const Scanned& n) {
    std::string_view whole = n.whole;
    while (!whole.empty() && whole.front() == '0') {
        whole.remove_prefix(1);
    }
    // Leading zeros are gone by now, so only significant digits count. At most 15 of them keep the
    // int64 arithmetic below, including the later increment, clear of overflow.
    if (whole.size() > 15) { // far beyond any field's range
        return Rounded{0, true};
    }
    std::int64_t magnitude = 0;
    for (char c : whole) {
        magnitude = magnitude * 10 + (c - '0');
    }
    if (!n.fraction.empty()) {
        const char first = n.fraction.front();
        bool restNonZero = false;
        for (char c : n.fraction.substr(1)) {
            restNonZero = restNonZero || c != '0';
        }
        bool up = false;
        if (first > '5') {
            up = true;
        } else if (first == '5') {
            // An exact half moves only an odd magnitude: "13.5" becomes 14 and "12.5" stays 12,
            // but "12.501" has a nonzero rest and becomes 13.
            up = restNonZero || (magnitude % 2 == 1);
        }
        if (up) {
            ++magnitude;
        }
    }
    return Rounded{n.negative ? -magnitude : magnitude, false};
}

Result<std::int64_t> checkRange(const Scanned& n, std::int64_t min, std::int64_t max,
                                std::string_view field) {
    const Rounded r = roundHalfEven(n);
    if (r.huge || r.value < min || r.value > max) {
        return refuseRange(field, min, max);
    }
    return r.value;
}

} // namespace

Result<std::int64_t> parseDecimal(std::string_view text, std::int64_t min, std::int64_t max,
                                  std::string_view field) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    const Scanned n = scanNumber(text);
    if (n.length == 0 || n.length != text.size()) {
        return refuse(Refusal::NotANumber, field);
    }
    return checkRange(n, min, max, field);
}

Result<std::int64_t> parseLeadingDecimal(std::string_view text, std::int64_t min, std::int64_t max,
                                         std::string_view field) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    const Scanned n = scanNumber(text);
    if (n.length == 0) {
        if (0 < min || 0 > max) {
            return refuseRange(field, min, max);
        }
        return std::int64_t{0};
    }
    return checkRange(n, min, max, field);
}

} // namespace quillon
