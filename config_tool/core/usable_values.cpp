// What no module can use, beyond the window's codings: the rules of one
// field's value and the rules across the fields of a block (usable_values.h).
#include "usable_values.h"

#include "field_coding.h"
#include "ipv4_number.h"
#include "quillon/le_bytes.h"

#include <algorithm>
#include <string>

namespace quillon {

namespace {

constexpr std::int64_t kBaudRateMax = 4'000'000;

// The part of a port field's name after "portN.", or the whole name.
std::string_view baseName(const FieldSpec& field) {
    const auto dot = field.name.find('.');
    return dot == std::string_view::npos ? field.name : field.name.substr(dot + 1);
}

bool isNumber(const FieldSpec& field) {
    return field.coding == &codings::kPort || field.coding == &codings::kPackValue ||
           field.coding == &codings::kBaudRate || field.coding == &codings::kSerialByte;
}

// Digits with an optional sign: what "a whole decimal number" means here
// (the window's boxes also take "12.5" and "9600bps").
bool isWholeDecimal(std::string_view text) {
    text = trimmedWord(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// RFC 1123 host names: labels of letters, digits and "-", not beginning or
// ending with "-", joined by single dots.
bool isHostName(std::string_view name) {
    if (name.empty()) {
        return true; // clears the field
    }
    std::size_t start = 0;
    while (true) {
        const auto dot = name.find('.', start);
        const std::string_view label = name.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-';
            if (!ok) {
                return false;
            }
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

// A text field's bytes up to their first zero byte.
std::string_view textUpToZero(std::span<const std::uint8_t> bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return {reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::size_t>(end - bytes.begin())};
}

// The rules one field's stored bytes answer alone.
Status checkStoredValue(const FieldSpec& field, std::span<const std::uint8_t> stored) {
    const std::string_view name = baseName(field);
    auto within = [&](std::int64_t value, std::int64_t min, std::int64_t max) -> Status {
        if (value < min || value > max) {
            return refuseRange(field.caption, min, max);
        }
        return {};
    };
    if (name == "baudRate") {
        return within(static_cast<std::int32_t>(le::loadU32(stored, 0)), 1, kBaudRateMax);
    }
    if (name == "dataBits") {
        return within(stored[0], 5, 8);
    }
    if (name == "stopBits") {
        return within(stored[0], 1, 2);
    }
    if (name == "parity") {
        return within(stored[0], 0, 4);
    }
    if (name == "subnetMask" && !isContiguousMask(toNumber(stored))) {
        return refuse(Refusal::MaskNotContiguous, field.caption);
    }
    if (name == "dnsName" && !isHostName(textUpToZero(stored))) {
        return refuse(Refusal::NotAHostName, field.caption);
    }
    if (name == "deviceIp") {
        if (const auto refusal = hostAddressRefusal(toNumber(stored))) {
            return refuse(*refusal, field.caption);
        }
    }
    return {};
}

const FieldSpec& named(std::string_view name) {
    return *findField(name);
}

bool differs(const FieldSpec& field, const ModuleConfig& before, const ModuleConfig& after) {
    const auto a = fieldBytes(field, before);
    const auto b = fieldBytes(field, after);
    return !std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

Status checkUsableValue(const FieldSpec& field, std::string_view text,
                        std::span<const std::uint8_t> stored) {
    if (isNumber(field) && !isWholeDecimal(text)) {
        return refuse(Refusal::NotANumber, field.caption);
    }
    const bool twoStates =
        field.coding == &codings::kSerialNegotiation || field.coding == &codings::kCloseOnCableLoss;
    if (twoStates) {
        const std::string word = lowerWord(trimmedWord(text));
        if (word == "grayed" || word == "2") {
            return refuse(Refusal::BadCheckState, field.caption);
        }
    }
    return checkStoredValue(field, stored);
}

std::vector<UnusableValue> unusableValues(const ModuleConfig& before, const ModuleConfig& after,
                                          const std::optional<Ipv4>& adapterIp) {
    std::vector<UnusableValue> found;
    const FieldSpec& deviceIp = named("deviceIp");
    const FieldSpec& mask = named("subnetMask");
    const bool addressChanged = differs(deviceIp, before, after) || differs(mask, before, after);
    if (addressChanged) {
        if (const auto why = subnetAddressRefusal(toNumber(fieldBytes(deviceIp, after)),
                                                  toNumber(fieldBytes(mask, after)))) {
            found.push_back({&deviceIp, refuse(*why, deviceIp.caption)});
        }
    }
    if (adapterIp && differs(deviceIp, before, after)) {
        const auto ip = fieldBytes(deviceIp, after);
        if (std::equal(ip.begin(), ip.end(), adapterIp->begin())) {
            found.push_back({&deviceIp, refuse(Refusal::AddressIsAdapters, deviceIp.caption)});
        }
    }

    // A server that listens on port 0 without the random box is reached by
    // nobody; each port on its own.
    for (std::string_view port : {"port1.", "port2."}) {
        const std::string prefix(port);
        const FieldSpec& mode = named(prefix + "networkMode");
        const FieldSpec& local = named(prefix + "localPort");
        const FieldSpec& random = named(prefix + "randomLocalPort");
        if (!differs(mode, before, after) && !differs(local, before, after) &&
            !differs(random, before, after)) {
            continue;
        }
        const std::uint8_t modeByte = fieldBytes(mode, after)[0];
        const bool server = modeByte == 0 || modeByte == 2; // tcp-server, udp-server
        if (server && le::loadU16(fieldBytes(local, after), 0) == 0 &&
            fieldBytes(random, after)[0] != 1) {
            found.push_back({&local, refuse(Refusal::ServerPortZero, local.caption)});
        }
    }
    return found;
}

} // namespace quillon
