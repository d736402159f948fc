// Why the core refuses an input, as a code and its parameters, never as a
// sentence: the window words a refusal in Chinese (refusal_texts_zh.h), the
// console tool in English (cli/messages.h), each from one table keyed
// by the code, so that rewording one text cannot break the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quillon {

// Each code names one reason; the comment says which parameters of Error it
// fills. Every code has a text in both tables (a test checks it).
enum class Refusal : std::uint8_t {
    NotANumber,         // a text that is not one decimal number
    OutOfRange,         // a number outside [min, max]
    TooLong,            // a text longer than `bytes` bytes in the code page
    HasNul,             // a text holding a NUL character
    NotRepresentable,   // a text the code page cannot hold
    InvalidUtf8,        // bytes that are not UTF-8 text
    AddressEmpty,       // an address box left empty while it is shown
    AddressMalformed,   // an address that is not four dotted groups, no detail
    AddressGroupCount,  // an address of more or fewer than four groups
    AddressGroupEmpty,  // group `group` (1..4) of an address is empty
    AddressGroupDigits, // group `group` holds a character that is not a digit
    AddressGroupAbove,  // group `group` is above 255
    BadCheckState,      // a check-box state (or word) that is none of the box's
    NothingChosen,      // a list with no entry chosen (or a word that names none)
    WrongByteCount,     // raw bytes for a field that takes `bytes` bytes
    BadHardwareAddress, // not six hexadecimal bytes separated by "-"
    NoControlValue,     // the form handed over no value for a field's control
    NoCodePage,         // the system has no converter for code page 936
    // What no module can use (usable_values.h), beyond the window's codings:
    MaskNotContiguous,       // a subnet mask whose ones do not all come first
    NotAHostName,            // a DNS name that is not a host name
    AddressUnspecified,      // a device address 0.0.0.0
    AddressLimitedBroadcast, // a device address 255.255.255.255
    AddressLoopback,         // a device address in 127.0.0.0/8
    AddressMulticast,        // a device address 224.0.0.0 or above
    AddressSubnetNetwork,    // a device address that is its mask's network address
    AddressSubnetBroadcast,  // a device address that is its mask's broadcast address
    AddressIsAdapters,       // a device address equal to this computer's adapter's
    ServerPortZero,          // a server on local port 0 without the random local port
    Message,                 // a text the window or the console tool made itself: `said`
};

// How many codes there are, for the tables and the test that checks them.
inline constexpr std::size_t kRefusalCount = static_cast<std::size_t>(Refusal::Message) + 1;

// The code's name as written here ("OutOfRange"), for tests and traces.
std::string_view refusalName(Refusal code);

struct Error {
    Refusal code = Refusal::Message;
    // The field's caption as the form shows it, without the trailing colon
    // ("设备名", "端口1 本地端口"); empty when the refusal is not about one
    // field.
    std::string field;
    std::int64_t min = 0; // OutOfRange: the bounds
    std::int64_t max = 0;
    std::size_t bytes = 0; // TooLong: the most a field takes; WrongByteCount: its width
    int group = 0;         // AddressGroup*: which group, from 1
    std::string said;      // Message: the text as the user is to read it

    // The same refusal about another field.
    Error about(std::string_view caption) const {
        Error e = *this;
        e.field = std::string(caption);
        return e;
    }

    bool operator==(const Error&) const = default;
};

// A refusal about `field` (or about no field).
inline Error refuse(Refusal code, std::string_view field = {}) {
    Error e;
    e.code = code;
    e.field = std::string(field);
    return e;
}
inline Error refuseRange(std::string_view field, std::int64_t min, std::int64_t max) {
    Error e = refuse(Refusal::OutOfRange, field);
    e.min = min;
    e.max = max;
    return e;
}
inline Error refuseBytes(Refusal code, std::string_view field, std::size_t bytes) {
    Error e = refuse(code, field);
    e.bytes = bytes;
    return e;
}
inline Error refuseGroup(Refusal code, std::string_view field, int group) {
    Error e = refuse(code, field);
    e.group = group;
    return e;
}
// A text the edge made itself, already in its user's language.
inline Error messageError(std::string said) {
    Error e;
    e.said = std::move(said);
    return e;
}

// One row of a text table: a code and its pattern. Each table lists every
// code once, in any order.
struct RefusalText {
    Refusal code;
    std::string_view pattern;
};

// The pattern `table` gives `code`; empty when the table lacks the code.
std::string_view patternOf(std::span<const RefusalText> table, Refusal code);

// Fills a text table's pattern: each "{name}" that `lookup` knows is replaced
// by its value; any other brace stays as written (the English texts show
// {"hex": ...}). The values themselves are not scanned again.
std::string fillPattern(std::string_view pattern,
                        const std::function<std::optional<std::string>(std::string_view)>& lookup);

// The parameters every table may name: {field}, {min}, {max}, {bytes},
// {group} and {said}.
std::optional<std::string> refusalParameter(const Error& error, std::string_view name);

} // namespace quillon
