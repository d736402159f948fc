#include "field_table.h"

#include "decimal.h"
#include "field_codec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace quillon {

namespace {

namespace L = layout;

// clang-format off
constexpr FieldSpec kTable[] = {
    {"deviceName", FieldRecord::Basic, L::kDeviceNameOffset, L::kDeviceNameWidth, FieldCoding::Text, "Text1", "设备名"},
    {"dhcp", FieldRecord::Basic, L::kDhcpOffset, 1, FieldCoding::Flag, "Check1[0]", "DHCP", FieldRead::Fill, "", true},
    {"deviceIp", FieldRecord::Basic, L::kDeviceIpOffset, 4, FieldCoding::Address, "MBox1[0]", "设备IP"},
    {"subnetMask", FieldRecord::Basic, L::kSubnetMaskOffset, 4, FieldCoding::Address, "MBox1[1]", "子网掩码"},
    {"gateway", FieldRecord::Basic, L::kGatewayOffset, 4, FieldCoding::Address, "MBox1[2]", "网关"},
    {"serialNegotiation", FieldRecord::Basic, L::kSerialNegotiationOffset, 1, FieldCoding::SerialNegotiation, "Check1[1]", "串口协商配置"},
    {"port1.portEnabled", FieldRecord::Port1, L::kPortEnabledOffset, 1, FieldCoding::Flag, "", "端口1 启用"},
    {"port1.networkMode", FieldRecord::Port1, L::kNetworkModeOffset, 1, FieldCoding::NetworkMode, "Combo3", "端口1 网络模式"},
    {"port1.randomLocalPort", FieldRecord::Port1, L::kRandomLocalPortOffset, 1, FieldCoding::Flag, "Check2", "端口1 本地端口随机"},
    {"port1.localPort", FieldRecord::Port1, L::kLocalPortOffset, 2, FieldCoding::Port, "Text2[0]", "端口1 本地端口"},
    {"port1.destPort", FieldRecord::Port1, L::kDestPortOffset, 2, FieldCoding::Port, "Text2[1]", "端口1 目的端口号"},
    {"port1.closeOnCableLoss", FieldRecord::Port1, L::kCloseOnCableLossOffset, 1, FieldCoding::CloseOnCableLoss, "Check3", "端口1 网线断开"},
    {"port1.rxPackLength", FieldRecord::Port1, L::kRxPackLengthOffset, 4, FieldCoding::PackValue, "Text3", "端口1 RX打包长度"},
    {"port1.rxPackTimeout", FieldRecord::Port1, L::kRxPackTimeoutOffset, 4, FieldCoding::PackValue, "Text4", "端口1 RX打包超时"},
    {"port1.clearSerialOnConnect", FieldRecord::Port1, L::kClearSerialOnConnectOffset, 1, FieldCoding::Flag, "Check4", "端口1 清空串口数据"},
    {"port1.destIsDomain", FieldRecord::Port1, L::kDestIsDomainOffset, 1, FieldCoding::DestIsDomain, "Combo4", "端口1 目的IP/域名"},
    {"port1.dnsName", FieldRecord::Port1, L::kDnsNameOffset, L::kDnsNameWidth, FieldCoding::Text, "Text2[2]", "端口1 DNS名"},
    {"port1.destIp", FieldRecord::Port1, L::kDestIpOffset, 4, FieldCoding::Address, "MBox1[3]", "端口1 目的IP"},
    {"port1.baudRate", FieldRecord::Port1, L::kBaudRateOffset, 4, FieldCoding::BaudRate, "Text5[0]", "端口1 波特率", FieldRead::Never, "波特率"},
    {"port1.dataBits", FieldRecord::Port1, L::kDataBitsOffset, 1, FieldCoding::SerialByte, "Text5[1]", "端口1 数据位", FieldRead::Never, "数据位"},
    {"port1.stopBits", FieldRecord::Port1, L::kStopBitsOffset, 1, FieldCoding::SerialByte, "Text5[2]", "端口1 停止位", FieldRead::Never, "停止位"},
    {"port1.parity", FieldRecord::Port1, L::kParityOffset, 1, FieldCoding::SerialByte, "Text5[3]", "端口1 校验位", FieldRead::Never, "校验位"},
    {"port2.portEnabled", FieldRecord::Port2, L::kPortEnabledOffset, 1, FieldCoding::Flag, "Check8", "启用端口2"},
    {"port2.networkMode", FieldRecord::Port2, L::kNetworkModeOffset, 1, FieldCoding::NetworkMode, "Combo6", "端口2 网络模式"},
    {"port2.randomLocalPort", FieldRecord::Port2, L::kRandomLocalPortOffset, 1, FieldCoding::Flag, "Check7", "端口2 本地端口随机"},
    {"port2.localPort", FieldRecord::Port2, L::kLocalPortOffset, 2, FieldCoding::Port, "Text2[3]", "端口2 本地端口"},
    {"port2.destPort", FieldRecord::Port2, L::kDestPortOffset, 2, FieldCoding::Port, "Text2[4]", "端口2 目的端口号"},
    {"port2.closeOnCableLoss", FieldRecord::Port2, L::kCloseOnCableLossOffset, 1, FieldCoding::CloseOnCableLoss, "Check6", "端口2 网线断开"},
    {"port2.rxPackLength", FieldRecord::Port2, L::kRxPackLengthOffset, 4, FieldCoding::PackValue, "Text7", "端口2 RX打包长度"},
    {"port2.rxPackTimeout", FieldRecord::Port2, L::kRxPackTimeoutOffset, 4, FieldCoding::PackValue, "Text6", "端口2 RX打包超时"},
    {"port2.clearSerialOnConnect", FieldRecord::Port2, L::kClearSerialOnConnectOffset, 1, FieldCoding::Flag, "Check5", "端口2 清空串口数据"},
    {"port2.destIsDomain", FieldRecord::Port2, L::kDestIsDomainOffset, 1, FieldCoding::DestIsDomain, "Combo5", "端口2 目的IP/域名", FieldRead::Fill, "", true},
    {"port2.dnsName", FieldRecord::Port2, L::kDnsNameOffset, L::kDnsNameWidth, FieldCoding::Text, "Text2[5]", "端口2 DNS名", FieldRead::FillIfShown},
    {"port2.destIp", FieldRecord::Port2, L::kDestIpOffset, 4, FieldCoding::Address, "MBox1[4]", "端口2 目的IP", FieldRead::FillIfShown},
    {"port2.baudRate", FieldRecord::Port2, L::kBaudRateOffset, 4, FieldCoding::BaudRate, "Text5[0]", "端口2 波特率", FieldRead::Never, "波特率"},
    {"port2.dataBits", FieldRecord::Port2, L::kDataBitsOffset, 1, FieldCoding::SerialByte, "Text5[1]", "端口2 数据位", FieldRead::Never, "数据位"},
    {"port2.stopBits", FieldRecord::Port2, L::kStopBitsOffset, 1, FieldCoding::SerialByte, "Text5[2]", "端口2 停止位", FieldRead::Never, "停止位"},
    {"port2.parity", FieldRecord::Port2, L::kParityOffset, 1, FieldCoding::SerialByte, "Text5[3]", "端口2 校验位", FieldRead::Never, "校验位"},
};
// clang-format on

std::size_t recordOffset(FieldRecord record) {
    switch (record) {
    case FieldRecord::Basic:
        return L::kBasicOffset;
    case FieldRecord::Port1:
        return L::kPort1Offset;
    case FieldRecord::Port2:
        return L::kPort2Offset;
    }
    return 0;
}

// A check-box word as a box state, or -1.
int boxState(std::string_view text) {
    const std::string word = lowerWord(trimmedWord(text));
    if (word == "off" || word == "0" || word == "false" || word == "no") {
        return kUnchecked;
    }
    if (word == "on" || word == "1" || word == "true" || word == "yes") {
        return kChecked;
    }
    if (word == "grayed" || word == "2") {
        return kGrayed;
    }
    return -1;
}

constexpr std::array<std::string_view, kNetworkModeCount> kModeNames{
    "tcp-server", "tcp-client", "udp-server", "udp-client"};
// The window's list items, as they read.
constexpr std::array<std::string_view, kNetworkModeCount> kModeItems{
    "tcp server", "tcp clent", "udp server", "udp client"};

int modeIndex(std::string_view text) {
    const std::string word = lowerWord(trimmedWord(text));
    for (int i = 0; i < kNetworkModeCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (word == kModeNames[at] || word == kModeItems[at] || word == std::to_string(i)) {
            return i;
        }
    }
    return kNetworkModeCount; // beyond the list: the coding refuses it
}

int kindIndex(std::string_view text) {
    const std::string word = lowerWord(trimmedWord(text));
    if (word == "ip" || word == "0") {
        return 0;
    }
    if (word == "domain" || word == "域名" || word == "1") {
        return 1;
    }
    return -1;
}

std::string dotted(std::span<const std::uint8_t> b) {
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

std::string showText(const FieldSpec& field, std::span<const std::uint8_t> bytes,
                     FieldCoding coding, const AnsiCodec& codec) {
    switch (coding) {
    case FieldCoding::Text:
        return quillon::showText(bytes, codec);
    case FieldCoding::Address:
        return dotted(bytes);
    case FieldCoding::Flag:
        switch (showFlag(bytes[0]).state) {
        case kChecked:
            return "on";
        case kGrayed:
            return "grayed";
        default:
            return "off";
        }
    case FieldCoding::SerialNegotiation:
        return showSerialNegotiation(bytes[0]) == kChecked ? "on" : "off";
    case FieldCoding::CloseOnCableLoss:
        return showCloseOnCableLoss(bytes[0]) == kChecked ? "on" : "off";
    case FieldCoding::NetworkMode: {
        const ListShown shown = showNetworkMode(bytes[0]);
        return shown.index < 0 ? std::string() : std::string(kModeNames[static_cast<std::size_t>(shown.index)]);
    }
    case FieldCoding::DestIsDomain:
        return showDestIsDomain(bytes[0]) == 1 ? "domain" : "ip";
    case FieldCoding::Port:
        return showPort(le::loadU16(bytes, 0));
    case FieldCoding::PackValue:
    case FieldCoding::BaudRate:
        return showPackValue(le::toSigned(le::loadU32(bytes, 0)));
    case FieldCoding::SerialByte:
        return std::to_string(bytes[0]);
    }
    (void)field;
    return {};
}

template <class T> Status putInteger(Result<T> value, std::span<std::uint8_t> out) {
    if (!value) {
        return value.error();
    }
    if constexpr (sizeof(T) == 1) {
        out[0] = static_cast<std::uint8_t>(value.value());
    } else if constexpr (sizeof(T) == 2) {
        le::storeU16(out, 0, static_cast<std::uint16_t>(value.value()));
    } else {
        le::storeU32(out, 0, le::toUnsigned(static_cast<std::int32_t>(value.value())));
    }
    return {};
}

// The codings whose value is a number typed as text.
Status storeNumber(FieldCoding coding, std::string_view text, std::string_view caption,
                   std::span<std::uint8_t> out) {
    switch (coding) {
    case FieldCoding::Port:
        return putInteger(storePort(text, caption), out);
    case FieldCoding::PackValue:
        return putInteger(storePackValue(text, caption), out);
    case FieldCoding::BaudRate:
        return putInteger(storeBaudRate(text, caption), out);
    case FieldCoding::SerialByte:
        return putInteger(storeSerialByte(text, caption), out);
    default:
        break;
    }
    return makeError(std::string(caption), "未知编码");
}

} // namespace

std::size_t FieldSpec::blockOffset() const {
    return recordOffset(record) + offset;
}

std::span<const FieldSpec> fieldTable() {
    return kTable;
}

const FieldSpec* findField(std::string_view name) {
    const auto it = std::find_if(std::begin(kTable), std::end(kTable),
                                 [&](const FieldSpec& f) { return f.name == name; });
    return it == std::end(kTable) ? nullptr : &*it;
}

std::span<const std::uint8_t> fieldBytes(const FieldSpec& field, const ModuleConfig& block) {
    return std::span<const std::uint8_t>(block.bytes).subspan(field.blockOffset(), field.width);
}

std::span<std::uint8_t> fieldBytes(const FieldSpec& field, ModuleConfig& block) {
    return std::span<std::uint8_t>(block.bytes).subspan(field.blockOffset(), field.width);
}

ControlKind controlKind(FieldCoding coding) {
    switch (coding) {
    case FieldCoding::Address:
        return ControlKind::AddressBox;
    case FieldCoding::Flag:
    case FieldCoding::SerialNegotiation:
    case FieldCoding::CloseOnCableLoss:
        return ControlKind::CheckBox;
    case FieldCoding::NetworkMode:
    case FieldCoding::DestIsDomain:
        return ControlKind::List;
    case FieldCoding::Text:
    case FieldCoding::Port:
    case FieldCoding::PackValue:
    case FieldCoding::BaudRate:
    case FieldCoding::SerialByte:
        break;
    }
    return ControlKind::TextBox;
}

FieldShown showField(const FieldSpec& field, const ModuleConfig& block, const AnsiCodec& codec) {
    const auto bytes = fieldBytes(field, block);
    FieldShown shown{showText(field, bytes, field.coding, codec), true};
    // Readable only if the text stores the very bytes it came from; the
    // check-box and list codings also need a byte they have a state for.
    bool codable = true;
    if (field.coding == FieldCoding::Flag) {
        codable = !showFlag(bytes[0]).unshowable;
    } else if (field.coding == FieldCoding::NetworkMode) {
        codable = !showNetworkMode(bytes[0]).unshowable;
    }
    ModuleConfig copy = block;
    if (field.coding == FieldCoding::Text) {
        // Over a cleared field, so that the text has to carry every byte.
        const auto cleared = fieldBytes(field, copy);
        std::fill(cleared.begin(), cleared.end(), std::uint8_t{0});
    }
    const bool same = codable && storeField(field, shown.text, copy, codec).ok() && copy == block;
    shown.readable = same;
    return shown;
}

Status storeField(const FieldSpec& field, std::string_view text, ModuleConfig& block,
                  const AnsiCodec& codec) {
    const std::span<std::uint8_t> out = fieldBytes(field, block);
    const std::string_view caption = field.caption;
    switch (field.coding) {
    case FieldCoding::Text:
        if (text.empty()) {
            std::fill(out.begin(), out.end(), std::uint8_t{0});
            return {};
        }
        return storeText(text, out, codec, caption);
    case FieldCoding::Address: {
        auto address = parseIpv4Box(trimmedWord(text), caption);
        if (!address) {
            return address.error();
        }
        if (!address.value()) {
            return makeError(std::string(caption), kReasonIpv4Malformed);
        }
        std::copy(address.value()->begin(), address.value()->end(), out.begin());
        return {};
    }
    case FieldCoding::Flag:
        return putInteger(storeFlag(boxState(text), out[0], caption), out);
    case FieldCoding::SerialNegotiation:
    case FieldCoding::CloseOnCableLoss: {
        const int state = boxState(text);
        if (state < 0) {
            return makeError(std::string(caption), kReasonBadCheckState);
        }
        out[0] = field.coding == FieldCoding::SerialNegotiation ? storeSerialNegotiation(state)
                                                                 : storeCloseOnCableLoss(state);
        return {};
    }
    case FieldCoding::NetworkMode:
        return putInteger(storeNetworkMode(modeIndex(text), out[0], caption), out);
    case FieldCoding::DestIsDomain:
        return putInteger(storeDestIsDomain(kindIndex(text), caption), out);
    case FieldCoding::Port:
    case FieldCoding::PackValue:
    case FieldCoding::BaudRate:
    case FieldCoding::SerialByte:
        break;
    }
    return storeNumber(field.coding, text, caption, out);
}

ControlValue showControl(const FieldSpec& field, const ModuleConfig& block,
                         const AnsiCodec& codec) {
    const auto bytes = fieldBytes(field, block);
    switch (field.coding) {
    case FieldCoding::Text:
        return {quillon::showText(bytes, codec)};
    case FieldCoding::Address:
        return {showIpv4(loadIpv4(bytes, 0))};
    case FieldCoding::Flag: {
        const FlagShown flag = showFlag(bytes[0]);
        return {{}, flag.state, false, flag.unshowable};
    }
    case FieldCoding::SerialNegotiation:
        return {{}, showSerialNegotiation(bytes[0])};
    case FieldCoding::CloseOnCableLoss:
        return {{}, showCloseOnCableLoss(bytes[0])};
    case FieldCoding::NetworkMode: {
        const ListShown mode = showNetworkMode(bytes[0]);
        return {{}, mode.index, false, mode.unshowable};
    }
    case FieldCoding::DestIsDomain:
        return {{}, showDestIsDomain(bytes[0])};
    case FieldCoding::Port:
    case FieldCoding::PackValue:
    case FieldCoding::BaudRate:
    case FieldCoding::SerialByte:
        break;
    }
    return {showText(field, bytes, field.coding, codec)};
}

Status storeControl(const FieldSpec& field, const ControlValue& value, ModuleConfig& block,
                    const AnsiCodec& codec) {
    const std::span<std::uint8_t> out = fieldBytes(field, block);
    const std::string_view caption = field.formCaption();
    switch (field.coding) {
    case FieldCoding::Text:
        return storeText(value.text, out, codec, caption);
    case FieldCoding::Address: {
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
            return makeError(std::string(caption), kReasonIpv4Empty);
        }
        return {};
    }
    case FieldCoding::Flag:
        return putInteger(storeFlag(value.state, out[0], caption), out);
    case FieldCoding::SerialNegotiation:
        out[0] = storeSerialNegotiation(value.state);
        return {};
    case FieldCoding::CloseOnCableLoss:
        out[0] = storeCloseOnCableLoss(value.state);
        return {};
    case FieldCoding::NetworkMode:
        return putInteger(storeNetworkMode(value.state, out[0], caption), out);
    case FieldCoding::DestIsDomain:
        return putInteger(storeDestIsDomain(value.state, caption), out);
    case FieldCoding::Port:
    case FieldCoding::PackValue:
    case FieldCoding::BaudRate:
    case FieldCoding::SerialByte:
        break;
    }
    return storeNumber(field.coding, value.text, caption, out);
}

Status storeFieldBytes(const FieldSpec& field, std::span<const std::uint8_t> bytes,
                       ModuleConfig& block) {
    if (bytes.size() != field.width) {
        return makeError(std::string(field.caption),
                         "字节数应为" + std::to_string(field.width));
    }
    std::copy(bytes.begin(), bytes.end(), fieldBytes(field, block).begin());
    return {};
}

std::string_view trimmedWord(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r";
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

std::string lowerWord(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace quillon
