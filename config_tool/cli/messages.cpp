// The console tool's English words for the core's refusals, one text per
// code, and its message for a library that cannot be loaded. Each text says
// what the field accepts, so that the user can put the command right.
#include "messages.h"

#include <optional>

namespace quillon::cli {

namespace {

// One pattern per refusal code, so a new code needs a row here. consoleReason() supplies {value},
// {number}, {accepted} and {byteCount} itself; other names, such as {min}, {max}, {group} and
// {said}, are looked up in the error by refusalParameter().
constexpr RefusalText kTexts[] = {
    {Refusal::NotANumber, "{value} is not a number; {accepted} is accepted"},
    {Refusal::OutOfRange, "{number} is out of range {min}..{max}"},
    {Refusal::TooLong, "{value} is longer than {bytes} bytes in the code page"},
    {Refusal::HasNul, "the text holds a NUL character"},
    {Refusal::NotRepresentable, "{value} has characters that the code page cannot hold"},
    {Refusal::InvalidUtf8, "the value is not UTF-8 text"},
    {Refusal::AddressEmpty, "an empty address is not accepted; {accepted} is"},
    {Refusal::AddressMalformed, "{value} is not {accepted}"},
    {Refusal::AddressGroupCount, "{value} is not {accepted} (four groups are needed)"},
    {Refusal::AddressGroupEmpty, "{value} is not {accepted} (group {group} is empty)"},
    {Refusal::AddressGroupDigits, "{value} is not {accepted} (group {group} is not a number)"},
    {Refusal::AddressGroupAbove, "{value} is not {accepted} (group {group} is above 255)"},
    {Refusal::BadCheckState, "{value} is not one of {accepted}"},
    {Refusal::NothingChosen, "{value} is not one of {accepted}"},
    {Refusal::WrongByteCount, "{\"hex\": ...} needs {byteCount} for this field"},
    {Refusal::BadHardwareAddress, "{value} is not a hardware address (like 00-0A-35-01-02-0B)"},
    {Refusal::NoControlValue, "the form holds no value for this field; every control is needed"},
    {Refusal::NoCodePage,
     "the system has no text conversion for code page 936 (GBK), which the module names need"},
    {Refusal::MaskNotContiguous,
     "{value} is not a subnet mask: its ones must come first, as in 255.255.255.0"},
    {Refusal::NotAHostName,
     "{value} is not a host name: letters, digits and \"-\" in labels joined by dots, no label "
     "beginning or ending with \"-\", as in log.plant.example"},
    {Refusal::AddressUnspecified,
     "{value} means no address, which a module cannot have; a host address like 192.168.1.5 is "
     "accepted"},
    {Refusal::AddressLimitedBroadcast,
     "{value} is the broadcast address, which a module cannot have; a host address like "
     "192.168.1.5 is accepted"},
    {Refusal::AddressLoopback,
     "{value} is a loopback address (127.0.0.0/8), which a module cannot have; a host address "
     "like 192.168.1.5 is accepted"},
    {Refusal::AddressMulticast,
     "{value} is a multicast or reserved address (224.0.0.0 and above), which a module cannot "
     "have; a host address like 192.168.1.5 is accepted"},
    {Refusal::AddressSubnetNetwork,
     "{value} is the network address of the module's subnet (its subnetMask); an address between "
     "the subnet's network and broadcast addresses is accepted"},
    {Refusal::AddressSubnetBroadcast,
     "{value} is the broadcast address of the module's subnet (its subnetMask); an address "
     "between the subnet's network and broadcast addresses is accepted"},
    {Refusal::AddressIsAdapters,
     "{value} is this computer's own address (the adapter in use); the module needs an address "
     "of its own"},
    {Refusal::ServerPortZero,
     "a server on local port 0 is reached by nobody; a port 1..65535, or the random local port "
     "(randomLocalPort=on), is accepted"},
    {Refusal::Message, "{said}"},
};

// The quotes make an empty value visible: it shows as "" instead of leaving a gap in the sentence.
std::string quoted(std::string_view value) {
    return "\"" + std::string(value) + "\"";
}

// The pattern filled in; `value` and `accepted` are unknown (nullopt) where
// no field is at hand.
std::string consoleReason(const Error& error, std::optional<std::string_view> value,
                          std::optional<std::string_view> accepted) {
    // fillPattern() asks the lambda for the text of a name. The lambda holds references to this
    // function's parameters, so it must not be kept beyond the call.
    return fillPattern(
        consolePattern(error.code), [&](std::string_view name) -> std::optional<std::string> {
            if (name == "value") {
                // With no value at hand the sentence still reads: "the value is not a hardware
                // address (like 00-0A-35-01-02-0B)".
                return value ? quoted(*value) : std::string("the value");
            }
            if (name == "number") {
                // Trimmed and without quotes, unlike {value}: " 70000 " gives "70000 is out of
                // range 0..65535" where the error carries those limits.
                return value ? std::string(trimmedWord(*value)) : std::string("the value");
            }
            if (name == "accepted") {
                return accepted ? std::string(*accepted) : std::string("what the field takes");
            }
            if (name == "byteCount") {
                // Number and noun are made together for the singular: 1 gives "1 byte", 4 gives "4
                // bytes".
                return std::to_string(error.bytes) + (error.bytes == 1 ? " byte" : " bytes");
            }
            // Reached by the names not answered above, whose texts depend on the error alone and
            // not on the field or the value typed.
            return refusalParameter(error, name);
        });
}

} // namespace

// Gives the pattern with its placeholders still in it; consoleReason() is what fills them.
std::string_view consolePattern(Refusal code) {
    return patternOf(kTexts, code);
}

// The field's name leads, as it is what the user types, and the window's caption closes the text
// in parentheses. Callers may append to it: storeTextValue() adds its --any-value hint after the
// caption.
std::string refusalText(const FieldSpec& field, std::string_view value, const Error& error) {
    return std::string(field.name) + ": " + consoleReason(error, value, field.coding->accepted) +
           " (" + std::string(field.caption) + ")";
}

std::string messageText(const Error& error) {
    return consoleReason(error, std::nullopt, std::nullopt);
}

// Tells two failures apart because their cures differ: a library that did not load can be put in
// place, while one that loaded without a needed routine is the wrong one for this program.
std::string bindingText(const BindingError& error) {
    if (error.missing() == BindingError::Missing::Library) {
        return "the library " + error.library() +
               " cannot be loaded; put it beside quillon-cli or where the system looks for "
               "libraries" +
               (error.detail().empty() ? "" : " (" + error.detail() + ")");
    }
    // Anything other than a missing library ends here, so error.routine() is expected to name the
    // routine.
    return "the library " + error.library() + " has no routine " + error.routine() +
           ", which quillon-cli needs";
}

} // namespace quillon::cli
