/*
 * Converts single record fields to control values and back. Show functions accept every byte
 * value; most store functions can refuse, returning an Error that carries the caption passed in.
 * Where a control cannot represent a stored byte or text, the store function also receives the
 * current content, so that an untouched control can put it back. Numeric fields leave parsing and
 * range checks to the decimal parsers, whose bounds make the narrowing casts here lossless.
 */
#include "field_codec.h"

#include "decimal.h"
#include "whole_number.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace quillon {

namespace {
Error fieldError(std::string_view field, std::string reason) {
    return makeError(std::string(field), std::move(reason));
}
} // namespace

FlagShown showFlag(std::uint8_t byte) {
    if (byte <= kGrayed) {
        return FlagShown{byte, false};
    }
    return FlagShown{kGrayed, true};
}

Result<std::uint8_t> storeFlag(int state, std::uint8_t current, std::string_view field) {
    if (state < kUnchecked || state > kGrayed) {
        return fieldError(field, kReasonBadCheckState);
    }
    // Grayed is only ever set by a read; over a byte above 2 it stands for
    // that byte, which the user has not touched.
    if (state == kGrayed && current > kGrayed) {
        // With a current byte of 7, grayed returns 7; with a current byte of 1 it falls through
        // and stores 2.
        return current;
    }
    return static_cast<std::uint8_t>(state);
}

int showSerialNegotiation(std::uint8_t byte) {
    return byte == 1 ? kChecked : kUnchecked;
}
std::uint8_t storeSerialNegotiation(int state) {
    return state == kChecked ? 1 : 0;
}

int showCloseOnCableLoss(std::uint8_t byte) {
    return byte == 1 ? kChecked : kUnchecked;
}
std::uint8_t storeCloseOnCableLoss(int state) {
    // Unchecked is stored as 2, not 0, so a field that held 0 shows unchecked and becomes 2 on the
    // next write.
    return state == kChecked ? 1 : 2;
}

ListShown showNetworkMode(std::uint8_t byte) {
    if (byte < kNetworkModeCount) {
        return ListShown{byte, false};
    }
    return ListShown{-1, true};
}

Result<std::uint8_t> storeNetworkMode(int index, std::uint8_t current, std::string_view field) {
    if (index >= 0 && index < kNetworkModeCount) {
        return static_cast<std::uint8_t>(index);
    }
    // Index -1 is accepted only when the current byte itself has no list entry: over 7 it keeps 7,
    // over 2 it is refused because a valid mode would have shown a selection.
    if (index == -1 && current >= kNetworkModeCount) {
        return current;
    }
    return fieldError(field, kReasonNothingChosen);
}

int showDestIsDomain(std::uint8_t byte) {
    return byte == 1 ? 1 : 0;
}

Result<std::uint8_t> storeDestIsDomain(int index, std::string_view field) {
    if (index == 0 || index == 1) {
        return static_cast<std::uint8_t>(index);
    }
    return fieldError(field, kReasonNothingChosen);
}

std::string showText(std::span<const std::uint8_t> field, const AnsiCodec& codec) {
    // Without a zero byte, find returns the end, so a name that fills the whole field is shown
    // completely and nothing past the field is read.
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return codec.fromAnsi(field.first(static_cast<std::size_t>(end - field.begin())));
}

Status storeText(std::string_view text, std::span<std::uint8_t> field, const AnsiCodec& codec,
                 std::string_view fieldCaption) {
    // An empty text, or the very text the field already shows, leaves the
    // field byte for byte: a read and an untouched write must not lose the
    // bytes after the name's zero byte, nor fail on a stored byte that the
    // code page does not define (shown as U+FFFD, which no code page holds).
    if (text.empty() || text == showText(field, codec)) {
        return {};
    }
    if (text.find('\0') != std::string_view::npos) {
        return fieldError(fieldCaption, kReasonHasNul);
    }
    // Conversion comes before the length check because the limit counts ANSI bytes, and a
    // character can take a different number of bytes in UTF-8.
    auto ansi = codec.toAnsi(text);
    if (!ansi) {
        return fieldError(fieldCaption, ansi.error().reason);
    }
    const std::string& bytes = ansi.value();
    if (bytes.size() > field.size()) {
        return fieldError(fieldCaption, std::string(kReasonTooLong) + "（最多" +
                                            std::to_string(field.size()) + "字节）");
    }
    // The field is first touched here, after every refusal, which is what keeps it intact on
    // error. Clearing before copying removes the tail of a longer old text; a text exactly as long
    // as the field leaves no zero byte.
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    std::transform(bytes.begin(), bytes.end(), field.begin(),
                   [](char c) { return static_cast<std::uint8_t>(c); });
    return {};
}

std::string showIpv4(const Ipv4& address) {
    // Four groups of three digits, three dots and the terminating zero fill exactly 16 characters.
    char text[16];
    std::snprintf(text, sizeof text, "%03u.%03u.%03u.%03u", unsigned{address[0]},
                  unsigned{address[1]}, unsigned{address[2]}, unsigned{address[3]});
    return text;
}

Result<std::optional<Ipv4>> parseIpv4Box(std::string_view text, std::string_view field) {
    // A box nobody filled in: only separators, prompt characters and blanks.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return c == '.' || c == '_' || c == ' '; })) {
        return std::optional<Ipv4>{};
    }
    Ipv4 address{};
    std::size_t group = 0;
    std::size_t start = 0;
    // Each pass takes the part up to the next dot and leaves after the part with no dot behind it.
    // After a trailing dot, start equals the text size, which substr accepts and returns as an
    // empty part.
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Checked before address is written, so a fifth group cannot index past the array.
        // "1.2.3.4." also ends here, its empty fifth part being reported as a wrong group count.
        if (group >= 4) {
            return fieldError(field, std::string(kReasonIpv4Malformed) + "（应为四段）");
        }
        const std::string groupName = "第" + std::to_string(group + 1) + "段";
        if (part.empty()) {
            return fieldError(field,
                              std::string(kReasonIpv4Malformed) + "（" + groupName + "为空）");
        }
        if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return fieldError(field,
                              std::string(kReasonIpv4Malformed) + "（" + groupName + "不是数字）");
        }
        // Leading zeros do not count ("010" is 10); a value too large for
        // any integer is above 255 too.
        const auto value = parseWholeNumber<unsigned>(part);
        if (!value || *value > 255) {
            return fieldError(field,
                              std::string(kReasonIpv4Malformed) + "（" + groupName + "大于255）");
        }
        address[group++] = static_cast<std::uint8_t>(*value);
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    // Catches too few groups: "1.2.3" leaves the loop with group at 3.
    if (group != 4) {
        return fieldError(field, std::string(kReasonIpv4Malformed) + "（应为四段）");
    }
    return std::optional<Ipv4>{address};
}

std::string showPort(std::uint16_t value) {
    return std::to_string(value);
}

Result<std::uint16_t> storePort(std::string_view text, std::string_view field) {
    auto v = parseDecimal(text, 0, 65535, field);
    if (!v) {
        return v.error();
    }
    return static_cast<std::uint16_t>(v.value());
}

std::string showPackValue(std::int32_t value) {
    return std::to_string(value);
}

Result<std::int32_t> storePackValue(std::string_view text, std::string_view field) {
    // The parser works in 64 bits, so 2147483648 is still represented exactly and refused, not
    // wrapped to a negative number. Negative values within the range are accepted.
    auto v = parseDecimal(text, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max(), field);
    if (!v) {
        return v.error();
    }
    return static_cast<std::int32_t>(v.value());
}

Result<std::int32_t> storeBaudRate(std::string_view text, std::string_view field) {
    // Unlike storePackValue, this tolerates trailing text and stores 0 for an empty box; the sign
    // is not restricted, so "-5" is stored as -5.
    auto v = parseLeadingDecimal(text, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max(), field);
    if (!v) {
        return v.error();
    }
    return static_cast<std::int32_t>(v.value());
}

Result<std::uint8_t> storeSerialByte(std::string_view text, std::string_view field) {
    // Rounding precedes the range check: "1.5" is stored as 2 and "255.4" as 255, while "255.5"
    // becomes 256 and is refused.
    auto v = parseLeadingDecimal(text, 0, 255, field);
    if (!v) {
        return v.error();
    }
    return static_cast<std::uint8_t>(v.value());
}

} // namespace quillon
