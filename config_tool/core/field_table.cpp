// The field table itself, one row per field of the block, and the walks
// over it that show and store a field by name or through its control.
#include "field_table.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quillon {

namespace {

namespace L = layout;
namespace C = codings;

// clang-format off
constexpr FieldSpec kTable[] = {
    {"deviceName", FieldRecord::Basic, L::kDeviceNameOffset, L::kDeviceNameWidth, &C::kText, "Text1", "设备名"},
    {"dhcp", FieldRecord::Basic, L::kDhcpOffset, 1, &C::kFlag, "Check1[0]", "DHCP", FieldRead::Fill, "", true},
    {"deviceIp", FieldRecord::Basic, L::kDeviceIpOffset, 4, &C::kAddress, "MBox1[0]", "设备IP"},
    {"subnetMask", FieldRecord::Basic, L::kSubnetMaskOffset, 4, &C::kAddress, "MBox1[1]", "子网掩码"},
    {"gateway", FieldRecord::Basic, L::kGatewayOffset, 4, &C::kAddress, "MBox1[2]", "网关"},
    {"serialNegotiation", FieldRecord::Basic, L::kSerialNegotiationOffset, 1, &C::kSerialNegotiation, "Check1[1]", "串口协商配置"},
    {"port1.portEnabled", FieldRecord::Port1, L::kPortEnabledOffset, 1, &C::kFlag, "", "端口1 启用"},
    {"port1.networkMode", FieldRecord::Port1, L::kNetworkModeOffset, 1, &C::kNetworkMode, "Combo3", "端口1 网络模式"},
    {"port1.randomLocalPort", FieldRecord::Port1, L::kRandomLocalPortOffset, 1, &C::kFlag, "Check2", "端口1 本地端口随机"},
    {"port1.localPort", FieldRecord::Port1, L::kLocalPortOffset, 2, &C::kPort, "Text2[0]", "端口1 本地端口"},
    {"port1.destPort", FieldRecord::Port1, L::kDestPortOffset, 2, &C::kPort, "Text2[1]", "端口1 目的端口号"},
    {"port1.closeOnCableLoss", FieldRecord::Port1, L::kCloseOnCableLossOffset, 1, &C::kCloseOnCableLoss, "Check3", "端口1 网线断开"},
    {"port1.rxPackLength", FieldRecord::Port1, L::kRxPackLengthOffset, 4, &C::kPackValue, "Text3", "端口1 RX打包长度"},
    {"port1.rxPackTimeout", FieldRecord::Port1, L::kRxPackTimeoutOffset, 4, &C::kPackValue, "Text4", "端口1 RX打包超时"},
    {"port1.clearSerialOnConnect", FieldRecord::Port1, L::kClearSerialOnConnectOffset, 1, &C::kFlag, "Check4", "端口1 清空串口数据"},
    {"port1.destIsDomain", FieldRecord::Port1, L::kDestIsDomainOffset, 1, &C::kDestIsDomain, "Combo4", "端口1 目的IP/域名"},
    {"port1.dnsName", FieldRecord::Port1, L::kDnsNameOffset, L::kDnsNameWidth, &C::kText, "Text2[2]", "端口1 DNS名"},
    {"port1.destIp", FieldRecord::Port1, L::kDestIpOffset, 4, &C::kAddress, "MBox1[3]", "端口1 目的IP"},
    {"port1.baudRate", FieldRecord::Port1, L::kBaudRateOffset, 4, &C::kBaudRate, "Text5[0]", "端口1 波特率", FieldRead::Never, "波特率"},
    {"port1.dataBits", FieldRecord::Port1, L::kDataBitsOffset, 1, &C::kSerialByte, "Text5[1]", "端口1 数据位", FieldRead::Never, "数据位"},
    {"port1.stopBits", FieldRecord::Port1, L::kStopBitsOffset, 1, &C::kSerialByte, "Text5[2]", "端口1 停止位", FieldRead::Never, "停止位"},
    {"port1.parity", FieldRecord::Port1, L::kParityOffset, 1, &C::kSerialByte, "Text5[3]", "端口1 校验位", FieldRead::Never, "校验位"},
    {"port2.portEnabled", FieldRecord::Port2, L::kPortEnabledOffset, 1, &C::kFlag, "Check8", "启用端口2"},
    {"port2.networkMode", FieldRecord::Port2, L::kNetworkModeOffset, 1, &C::kNetworkMode, "Combo6", "端口2 网络模式"},
    {"port2.randomLocalPort", FieldRecord::Port2, L::kRandomLocalPortOffset, 1, &C::kFlag, "Check7", "端口2 本地端口随机"},
    {"port2.localPort", FieldRecord::Port2, L::kLocalPortOffset, 2, &C::kPort, "Text2[3]", "端口2 本地端口"},
    {"port2.destPort", FieldRecord::Port2, L::kDestPortOffset, 2, &C::kPort, "Text2[4]", "端口2 目的端口号"},
    {"port2.closeOnCableLoss", FieldRecord::Port2, L::kCloseOnCableLossOffset, 1, &C::kCloseOnCableLoss, "Check6", "端口2 网线断开"},
    {"port2.rxPackLength", FieldRecord::Port2, L::kRxPackLengthOffset, 4, &C::kPackValue, "Text7", "端口2 RX打包长度"},
    {"port2.rxPackTimeout", FieldRecord::Port2, L::kRxPackTimeoutOffset, 4, &C::kPackValue, "Text6", "端口2 RX打包超时"},
    {"port2.clearSerialOnConnect", FieldRecord::Port2, L::kClearSerialOnConnectOffset, 1, &C::kFlag, "Check5", "端口2 清空串口数据"},
    {"port2.destIsDomain", FieldRecord::Port2, L::kDestIsDomainOffset, 1, &C::kDestIsDomain, "Combo5", "端口2 目的IP/域名", FieldRead::Fill, "", true},
    {"port2.dnsName", FieldRecord::Port2, L::kDnsNameOffset, L::kDnsNameWidth, &C::kText, "Text2[5]", "端口2 DNS名", FieldRead::FillIfShown},
    {"port2.destIp", FieldRecord::Port2, L::kDestIpOffset, 4, &C::kAddress, "MBox1[4]", "端口2 目的IP", FieldRead::FillIfShown},
    {"port2.baudRate", FieldRecord::Port2, L::kBaudRateOffset, 4, &C::kBaudRate, "Text5[0]", "端口2 波特率", FieldRead::Never, "波特率"},
    {"port2.dataBits", FieldRecord::Port2, L::kDataBitsOffset, 1, &C::kSerialByte, "Text5[1]", "端口2 数据位", FieldRead::Never, "数据位"},
    {"port2.stopBits", FieldRecord::Port2, L::kStopBitsOffset, 1, &C::kSerialByte, "Text5[2]", "端口2 停止位", FieldRead::Never, "停止位"},
    {"port2.parity", FieldRecord::Port2, L::kParityOffset, 1, &C::kSerialByte, "Text5[3]", "端口2 校验位", FieldRead::Never, "校验位"},
};
// clang-format on

std::size_t recordOffset(FieldRecord record) {
    // Each FieldRecord has its own case, so a new record kind needs one here too.
    switch (record) {
    case FieldRecord::Basic:
        return L::kBasicOffset;
    case FieldRecord::Port1:
        return L::kPort1Offset;
    case FieldRecord::Port2:
        return L::kPort2Offset;
    }
    // Reached only by a value that is none of the enumerators; it keeps the function from ending
    // without a result.
    return 0;
}

} // namespace

// The row's offset counts from the start of its record, so the record's start is added here. The
// two localPort rows share L::kLocalPortOffset and differ only by this addend.
std::size_t FieldSpec::blockOffset() const {
    return recordOffset(record) + offset;
}

// The span views the constant table itself, so it and pointers to its rows stay valid for the
// whole run. Walking it gives the rows in the order written above.
std::span<const FieldSpec> fieldTable() {
    return kTable;
}

// A linear search for the exact name, with no trimming or case folding: "deviceName" is found,
// "devicename" is not. If two rows had the same name, the first would win.
const FieldSpec* findField(std::string_view name) {
    const auto it = std::find_if(std::begin(kTable), std::end(kTable),
                                 [&](const FieldSpec& f) { return f.name == name; });
    return it == std::end(kTable) ? nullptr : &*it;
}

// A view into the block, not a copy, so it must not outlive the block. subspan does not check its
// range, so a row's offset and width must stay inside the block.
std::span<const std::uint8_t> fieldBytes(const FieldSpec& field, const ModuleConfig& block) {
    return std::span<const std::uint8_t>(block.bytes).subspan(field.blockOffset(), field.width);
}

// The writable twin: whatever is written through this span changes the block at once. The store
// functions below hand it to the codings as their output.
std::span<std::uint8_t> fieldBytes(const FieldSpec& field, ModuleConfig& block) {
    return std::span<std::uint8_t>(block.bytes).subspan(field.blockOffset(), field.width);
}

FieldShown showField(const FieldSpec& field, const ModuleConfig& block, const AnsiCodec& codec) {
    const FieldCoding& coding = *field.coding;
    const auto bytes = fieldBytes(field, block);
    // The text is filled in even when it turns out not to be readable; `true` is only a starting
    // value, replaced once the trial store below is done.
    FieldShown shown{coding.showText(bytes, codec), true};
    // Readable only if the text stores the very bytes it came from; the
    // check-box and list codings also need a byte they have a state for.
    const bool codable = coding.hasText == nullptr || coding.hasText(bytes);
    // The trial store writes, so it works on a copy and the caller's block stays as it is.
    ModuleConfig copy = block;
    if (coding.textFillsField) {
        // Over a cleared field, so that the text has to carry every byte.
        const auto cleared = fieldBytes(field, copy);
        // Over the old bytes, a store that keeps what the text does not mention would hide a loss.
        // Take a name field holding "AB", a zero byte, then "C": it shows as "AB", and storing
        // that over zeros does not bring back the "C", so the field counts as not readable.
        std::fill(cleared.begin(), cleared.end(), std::uint8_t{0});
    }
    // The order matters: a byte without a text (a flag of 7, say) skips the trial, and the
    // comparison makes sense only after storeField has written into `copy`. Whole blocks are
    // compared, not just the field.
    const bool same = codable && storeField(field, shown.text, copy, codec).ok() && copy == block;
    shown.readable = same;
    return shown;
}

Status storeField(const FieldSpec& field, std::string_view text, ModuleConfig& block,
                  const AnsiCodec& codec) {
    // The coding gets the field's live bytes, so it can see the current value while it decides
    // what to store.
    return field.coding->storeText(text, fieldBytes(field, block), field.caption, codec);
}

ControlValue showControl(const FieldSpec& field, const ModuleConfig& block,
                         const AnsiCodec& codec) {
    // The row's `read` rule is not applied here; a caller filling the window has to check it
    // itself.
    return field.coding->showControl(fieldBytes(field, block), codec);
}

Status storeControl(const FieldSpec& field, const ControlValue& value, ModuleConfig& block,
                    const AnsiCodec& codec) {
    // Unlike storeField, this names the box: port1.baudRate and port2.baudRate both use Text5[0],
    // so a refusal says "波特率" rather than one port's caption.
    return field.coding->storeControl(value, fieldBytes(field, block), field.formCaption(), codec);
}

Status storeFieldBytes(const FieldSpec& field, std::span<const std::uint8_t> bytes,
                       ModuleConfig& block) {
    // The size must be checked before the copy, which writes as many bytes as it is given: five
    // bytes for a 4-byte address would run into whatever follows the field, and three would leave
    // an old byte in place.
    if (bytes.size() != field.width) {
        return refuseBytes(Refusal::WrongByteCount, field.caption, field.width);
    }
    std::copy(bytes.begin(), bytes.end(), fieldBytes(field, block).begin());
    return {};
}

// The result is a view into the caller's text, so it is valid only as long as that text is. Blanks
// inside the text stay.
std::string_view trimmedWord(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r";
    const auto first = text.find_first_not_of(kBlank);
    // An empty or all-blank text ends here; substr would throw if given npos as its start.
    if (first == std::string_view::npos) {
        return {};
    }
    // Both positions are inclusive, hence the + 1: for " on\r" first is 1 and the last is 2, which
    // gives the two characters "on".
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

std::string lowerWord(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // tolower is undefined for negative values other than EOF, and the bytes of UTF-8 words
        // such as "域名" can be negative as plain char, so each goes through unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace quillon
