// Fuzzes the texts the user types and the bytes a module or the library
// sends: hardware-address parsing, the number and address boxes, the ANSI
// codec, and the whole block read-then-write.
//
// Input: one selector byte, then the text or bytes for that coding.
#include "adapter_address.h"
#include "config_form.h"
#include "decimal.h"
#include "device_entry.h"
#include "hardware_address.h"
#include "utf.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quillon;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void hardwareAddress(std::string_view text) {
    auto parsed = parseHardwareAddress(text, "设备MAC");
    if (!parsed) {
        return;
    }
    // Whatever parses, both printed forms parse back to the same bytes.
    check(parseHardwareAddress(formatDeviceHardwareAddress(parsed.value()), "m").value() ==
          parsed.value());
    std::array<std::uint8_t, kAdapterAddressBytes> field{};
    std::copy(parsed.value().begin(), parsed.value().end(), field.begin());
    check(parseHardwareAddress(formatAdapterHardwareAddress(field, 6), "m").value() ==
          parsed.value());
}

void serialBoxes(std::string_view text) {
    // The serial boxes take the number the text begins with, so both boxes
    // read the same number and differ only in the range they accept.
    const auto baud = storeBaudRate(text, "波特率");
    const auto byte = storeSerialByte(text, "数据位");
    if (baud) {
        check(byte.ok() == (baud.value() >= 0 && baud.value() <= 255));
        if (byte) {
            check(byte.value() == baud.value());
        }
        // The canonical text of a stored value stores it again.
        check(storeBaudRate(std::to_string(baud.value()), "b").value() == baud.value());
    } else {
        check(!byte.ok());
    }
    if (byte) {
        check(storeSerialByte(std::to_string(byte.value()), "b").value() == byte.value());
    }
    // What follows the number, and blanks before it, change nothing.
    const std::string tail = std::string(text) + "x";
    const std::string lead = " " + std::string(text);
    for (const std::string& variant : {tail, lead}) {
        const auto again = storeSerialByte(variant, "数据位");
        check(again.ok() == byte.ok());
        if (again && byte) {
            check(again.value() == byte.value());
        }
    }
    // Plain digits read as the number they spell.
    if (!text.empty() && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int32_t expected = 0;
        check(std::from_chars(text.data(), text.data() + text.size(), expected).ec == std::errc{});
        check(baud && baud.value() == expected);
        check(byte.ok() == (expected <= 255));
    }
}

void numbers(std::string_view text) {
    if (auto port = storePort(text, "本地端口")) {
        check(storePort(showPort(port.value()), "p").value() == port.value());
    }
    if (auto pack = storePackValue(text, "RX打包长度")) {
        check(storePackValue(showPackValue(pack.value()), "p").value() == pack.value());
    }
    serialBoxes(text);
    if (auto any = parseLeadingDecimal(text, -1000, 1000, "f")) {
        check(any.value() >= -1000 && any.value() <= 1000);
        check(parseDecimal(std::to_string(any.value()), -1000, 1000, "f").value() == any.value());
    }
}

void ipv4(std::string_view text) {
    auto parsed = parseIpv4Box(text, "设备IP");
    if (parsed && parsed.value()) {
        check(parseIpv4Box(showIpv4(*parsed.value()), "ip").value() == parsed.value());
    }
}

void ansi(std::span<const std::uint8_t> bytes) {
    const auto& codec = systemAnsiCodec();
    const std::string text = codec.fromAnsi(bytes);
    check(utf::decodeUtf8(text).has_value());
    // A field written back with the text it shows keeps its bytes.
    std::vector<std::uint8_t> field(bytes.begin(), bytes.end());
    check(storeText(showText(field, codec), field, codec, "设备名").ok());
    check(std::equal(field.begin(), field.end(), bytes.begin(), bytes.end()));
    // Text to ANSI and back, when representable, is the identity.
    const std::string_view asText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto encoded = codec.toAnsi(asText)) {
        check(codec.fromAnsi(encoded.value()) == asText);
    }
    (void)adapterAddressBytes(makeAdapterIp(asText), codec);
    (void)deviceRows(bytes, static_cast<int>(bytes.size()), codec);
}

void block(std::span<const std::uint8_t> bytes) {
    const auto& codec = systemAnsiCodec();
    ConfigBuffers b;
    std::copy_n(bytes.begin(), std::min(bytes.size(), b.cfgIn.bytes.size()), b.cfgIn.bytes.begin());
    b.keepRead();
    // What the read shows; the serial boxes hold the form's initial texts.
    FormValues shown{
        {"Text5[0]", {"115200"}}, {"Text5[1]", {"8"}}, {"Text5[2]", {"1"}}, {"Text5[3]", {"4"}}};
    for (const FieldSpec& field : fieldTable()) {
        if (!field.control.empty() && field.read != FieldRead::Never) {
            shown[std::string(field.control)] = showControl(field, b.cfgOut, codec);
        }
    }
    // Whatever a module sends, writing it back untouched must encode, and
    // may change only the fields whose coding rewrites them.
    check(storeForm(shown, b, codec).ok());
    for (std::size_t i = 0; i < ModuleConfig::kSize; ++i) {
        if (b.cfgOut.bytes[i] == b.cfgIn.bytes[i]) {
            continue;
        }
        const bool rewritten = i == 95 ||                            // serialNegotiation
                               (i >= 116 && i <= 123) || i == 134 || // port 2 serial, close, kind
                               (i >= 181 && i <= 188) || i == 199;   // port 1 likewise
        check(rewritten);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    switch (data[0] % 5) {
    case 0:
        hardwareAddress(text);
        break;
    case 1:
        numbers(text);
        break;
    case 2:
        ipv4(text);
        break;
    case 3:
        ansi(rest);
        break;
    default:
        block(rest);
        break;
    }
    return 0;
}
