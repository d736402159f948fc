// The codings shown in boxes the user types into: texts, IPv4 addresses and
// whole numbers.
#include "coding_parts.h"
#include "decimal.h"
#include "whole_number.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace quillon {

std::string showText(std::span<const std::uint8_t> field, const AnsiCodec& codec) {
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
        return refuse(Refusal::HasNul, fieldCaption);
    }
    auto ansi = codec.toAnsi(text);
    if (!ansi) {
        return ansi.error().about(fieldCaption);
    }
    const std::string& bytes = ansi.value();
    if (bytes.size() > field.size()) {
        return refuseBytes(Refusal::TooLong, fieldCaption, field.size());
    }
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    std::transform(bytes.begin(), bytes.end(), field.begin(),
                   [](char c) { return static_cast<std::uint8_t>(c); });
    return {};
}

std::string showIpv4(const Ipv4& address) {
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
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (group >= 4) {
            return refuse(Refusal::AddressGroupCount, field);
        }
        const int groupNumber = static_cast<int>(group) + 1;
        if (part.empty()) {
            return refuseGroup(Refusal::AddressGroupEmpty, field, groupNumber);
        }
        if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return refuseGroup(Refusal::AddressGroupDigits, field, groupNumber);
        }
        // Leading zeros do not count ("010" is 10); a value too large for
        // any integer is above 255 too.
        const auto value = parseWholeNumber<unsigned>(part);
        if (!value || *value > 255) {
            return refuseGroup(Refusal::AddressGroupAbove, field, groupNumber);
        }
        address[group++] = static_cast<std::uint8_t>(*value);
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (group != 4) {
        return refuse(Refusal::AddressGroupCount, field);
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
    auto v = parseDecimal(text, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max(), field);
    if (!v) {
        return v.error();
    }
    return static_cast<std::int32_t>(v.value());
}

Result<std::int32_t> storeBaudRate(std::string_view text, std::string_view field) {
    auto v = parseLeadingDecimal(text, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max(), field);
    if (!v) {
        return v.error();
    }
    return static_cast<std::int32_t>(v.value());
}

Result<std::uint8_t> storeSerialByte(std::string_view text, std::string_view field) {
    auto v = parseLeadingDecimal(text, 0, 255, field);
    if (!v) {
        return v.error();
    }
    return static_cast<std::uint8_t>(v.value());
}

} // namespace quillon

namespace quillon::codings {

namespace {

using coding_parts::putInteger;

// --- Text: ANSI text in a fixed-width field.

ControlValue showTextBox(std::span<const std::uint8_t> bytes, const AnsiCodec& codec) {
    return {showText(bytes, codec)};
}

Status storeTextBox(const ControlValue& value, std::span<std::uint8_t> out,
                    std::string_view caption, const AnsiCodec& codec) {
    return storeText(value.text, out, codec, caption);
}

// Named values clear the field with an empty text; the window's empty box
// keeps it.
Status storeNamedText(std::string_view text, std::span<std::uint8_t> out, std::string_view caption,
                      const AnsiCodec& codec) {
    if (text.empty()) {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return {};
    }
    return storeText(text, out, codec, caption);
}

// --- Address: IPv4, 4 bytes, first octet first. The window shows
// "192.168.001.005", named values read "192.168.1.5".

ControlValue showAddressBox(std::span<const std::uint8_t> bytes, const AnsiCodec&) {
    return {showIpv4(loadIpv4(bytes, 0))};
}

Status storeAddressBox(const ControlValue& value, std::span<std::uint8_t> out,
                       std::string_view caption, const AnsiCodec&) {
    // A box without any digit holds no address. While the box is shown
    // that is an address the user emptied or never filled in, and it is
    // refused like any other malformed address: leaving the field alone
    // would report success while the module keeps its old address. A
    // hidden box is one the user cannot fill in (port 1's destination in
    // a server mode, port 2's address while its destination is a domain
    // name); port 2's address box is exactly the one the read leaves
    // unfilled for a module in domain mode, so an empty hidden box
    // leaves its field as the last read returned it, and such a module
    // can still be written.
    auto parsed = parseIpv4Box(value.text, caption);
    if (!parsed) {
        return parsed.error();
    }
    if (parsed.value()) {
        std::copy(parsed.value()->begin(), parsed.value()->end(), out.begin());
    } else if (!value.hidden) {
        return refuse(Refusal::AddressEmpty, caption);
    }
    return {};
}

std::string dottedAddress(std::span<const std::uint8_t> b, const AnsiCodec&) {
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

Status storeNamedAddress(std::string_view text, std::span<std::uint8_t> out,
                         std::string_view caption, const AnsiCodec&) {
    auto address = parseIpv4Box(trimmedWord(text), caption);
    if (!address) {
        return address.error();
    }
    if (!address.value()) {
        return refuse(Refusal::AddressMalformed, caption);
    }
    std::copy(address.value()->begin(), address.value()->end(), out.begin());
    return {};
}

// --- Whole numbers: one text, in the box and as a named value alike.

std::string portText(std::span<const std::uint8_t> bytes, const AnsiCodec&) {
    return showPort(le::loadU16(bytes, 0));
}

std::string signed32Text(std::span<const std::uint8_t> bytes, const AnsiCodec&) {
    return showPackValue(le::toSigned(le::loadU32(bytes, 0)));
}

std::string byteText(std::span<const std::uint8_t> bytes, const AnsiCodec&) {
    return std::to_string(bytes[0]);
}

// The box shows the number's text and stores what the number's `store`
// makes of the text it holds.
template <std::string (*show)(std::span<const std::uint8_t>, const AnsiCodec&)>
ControlValue showNumberBox(std::span<const std::uint8_t> bytes, const AnsiCodec& codec) {
    return {show(bytes, codec)};
}

template <auto store>
Status storeNumber(std::string_view text, std::span<std::uint8_t> out, std::string_view caption,
                   const AnsiCodec&) {
    return putInteger(store(text, caption), out);
}

template <auto store>
Status storeNumberBox(const ControlValue& value, std::span<std::uint8_t> out,
                      std::string_view caption, const AnsiCodec& codec) {
    return storeNumber<store>(value.text, out, caption, codec);
}

template <std::string (*show)(std::span<const std::uint8_t>, const AnsiCodec&), auto store>
constexpr FieldCoding numberCoding(std::string_view accepted) {
    return FieldCoding{ControlKind::TextBox,
                       showNumberBox<show>,
                       storeNumberBox<store>,
                       show,
                       nullptr,
                       storeNumber<store>,
                       false,
                       true,
                       accepted};
}

} // namespace

constinit const FieldCoding kText{
    ControlKind::TextBox, showTextBox, storeTextBox, showText, nullptr,
    storeNamedText,       true,        false,        "a text"};

constinit const FieldCoding kAddress{ControlKind::AddressBox,
                                     showAddressBox,
                                     storeAddressBox,
                                     dottedAddress,
                                     nullptr,
                                     storeNamedAddress,
                                     false,
                                     false,
                                     "an IPv4 address like 192.168.1.5"};

constinit const FieldCoding kPort = numberCoding<portText, storePort>("a whole number 0..65535");
constinit const FieldCoding kPackValue =
    numberCoding<signed32Text, storePackValue>("a whole number");
constinit const FieldCoding kBaudRate = numberCoding<signed32Text, storeBaudRate>("a whole number");
constinit const FieldCoding kSerialByte =
    numberCoding<byteText, storeSerialByte>("a whole number 0..255");

} // namespace quillon::codings
