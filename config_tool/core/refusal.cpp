// The code names of the core's refusals and the filling of the text tables'
// patterns, shared by the window's Chinese table and the console's English
// one so that both name the parameters alike.
#include "refusal.h"

#include <algorithm>
#include <array>

namespace quillon {

namespace {

constexpr std::array<std::string_view, kRefusalCount> kNames{
    "NotANumber",
    "OutOfRange",
    "TooLong",
    "HasNul",
    "NotRepresentable",
    "InvalidUtf8",
    "AddressEmpty",
    "AddressMalformed",
    "AddressGroupCount",
    "AddressGroupEmpty",
    "AddressGroupDigits",
    "AddressGroupAbove",
    "BadCheckState",
    "NothingChosen",
    "WrongByteCount",
    "BadHardwareAddress",
    "NoControlValue",
    "NoCodePage",
    "MaskNotContiguous",
    "NotAHostName",
    "AddressUnspecified",
    "AddressLimitedBroadcast",
    "AddressLoopback",
    "AddressMulticast",
    "AddressSubnetNetwork",
    "AddressSubnetBroadcast",
    "AddressIsAdapters",
    "ServerPortZero",
    "Message",
};

} // namespace

std::string_view refusalName(Refusal code) {
    const auto at = static_cast<std::size_t>(code);
    return at < kNames.size() ? kNames[at] : std::string_view("?");
}

std::string_view patternOf(std::span<const RefusalText> table, Refusal code) {
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const RefusalText& t) { return t.code == code; });
    return it == table.end() ? std::string_view() : it->pattern;
}

std::string fillPattern(std::string_view pattern,
                        const std::function<std::optional<std::string>(std::string_view)>& lookup) {
    std::string out;
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find('{', at);
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t close = pattern.find('}', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        out.append(pattern.substr(at, open - at));
        if (auto value = lookup(pattern.substr(open + 1, close - open - 1))) {
            out += *value;
            at = close + 1;
        } else {
            out += '{';
            at = open + 1;
        }
    }
    out.append(pattern.substr(at));
    return out;
}

std::optional<std::string> refusalParameter(const Error& error, std::string_view name) {
    if (name == "field") {
        return error.field;
    }
    if (name == "min") {
        return std::to_string(error.min);
    }
    if (name == "max") {
        return std::to_string(error.max);
    }
    if (name == "bytes") {
        return std::to_string(error.bytes);
    }
    if (name == "group") {
        return std::to_string(error.group);
    }
    if (name == "said") {
        return error.said;
    }
    return std::nullopt;
}

} // namespace quillon
