// The two text tables of the core's refusals, the window's Chinese and the
// console's English, against the codes: every code has both, and one refusal
// of each kind reads as the window shows it and as quillon-cli prints it.
#include "ansi_text.h"
#include "config_form.h"
#include "field_table.h"
#include "hardware_address.h"
#include "messages.h"
#include "refusal_texts_zh.h"
#include "usable_values.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace quillon;
using namespace quillon::cli;

namespace {

TEST(RefusalTexts, EveryCodeHasAWindowTextAndAConsoleText) {
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < kRefusalCount; ++i) {
        const auto code = static_cast<Refusal>(i);
        SCOPED_TRACE(refusalName(code));
        EXPECT_NE(refusalName(code), "?");
        names.insert(refusalName(code));
        EXPECT_FALSE(windowPattern(code).empty());
        EXPECT_FALSE(consolePattern(code).empty());
    }
    EXPECT_EQ(names.size(), kRefusalCount); // no name written twice
    // Past the last code there is nothing; the tables end where the codes do.
    EXPECT_TRUE(windowPattern(static_cast<Refusal>(kRefusalCount)).empty());
    EXPECT_TRUE(consolePattern(static_cast<Refusal>(kRefusalCount)).empty());
}

TEST(RefusalTexts, PatternsFillOnlyTheNamesTheyKnow) {
    Error e = refuseRange("f", -1, 7);
    e.said = "x";
    const auto lookup = [&](std::string_view name) { return refusalParameter(e, name); };
    EXPECT_EQ(fillPattern("{field} {min}..{max} {said}", lookup), "f -1..7 x");
    EXPECT_EQ(fillPattern("{\"hex\": ...} {unknown} {min", lookup),
              "{\"hex\": ...} {unknown} {min");
    // A value is not scanned again.
    e.field = "{min}";
    EXPECT_EQ(fillPattern("{field}", lookup), "{min}");
}

// One refusal of each kind: what makes it, the window's message (as its
// message box shows it, before "，设置未发送！") and quillon-cli's line.
struct Case {
    const char* kind;
    std::function<Error(const AnsiCodec&)> make;
    const char* field; // the field the console names, or "" for messageText
    const char* value;
    const char* window;
    const char* console;
};

Error fromField(const char* name, std::string_view value, const AnsiCodec& codec) {
    ModuleConfig block;
    const Status stored = storeField(*findField(name), value, block, codec);
    return stored.ok() ? messageError("stored") : stored.error();
}

// What no module can use: a value stored as the window stores it, then judged.
Error unusable(const char* name, std::string_view value, const AnsiCodec& codec) {
    ModuleConfig block;
    const FieldSpec& field = *findField(name);
    if (const Status stored = storeField(field, value, block, codec); !stored) {
        return stored.error();
    }
    const Status usable = checkUsableValue(field, value, fieldBytes(field, block));
    return usable.ok() ? messageError("usable") : usable.error();
}

// The same across the block: `edit` changes a block of a module at
// 192.168.77.21/24 with port 1 a TCP server on 4001.
Error unusableInBlock(const std::function<void(ModuleConfig&)>& edit) {
    ModuleConfig before;
    const std::uint8_t ip[] = {192, 168, 77, 21};
    const std::uint8_t mask[] = {255, 255, 255, 0};
    std::copy(std::begin(ip), std::end(ip), before.bytes.begin() + 62);
    std::copy(std::begin(mask), std::end(mask), before.bytes.begin() + 70);
    before.bytes[173] = 0xA1; // port 1 local port 4001
    before.bytes[174] = 0x0F;
    ModuleConfig after = before;
    edit(after);
    const auto found = unusableValues(before, after, Ipv4{192, 168, 77, 1});
    return found.empty() ? messageError("usable") : found.front().error;
}

Error fromBox(const char* name, ControlValue value, const AnsiCodec& codec) {
    ModuleConfig block;
    const Status stored = storeControl(*findField(name), value, block, codec);
    return stored.ok() ? messageError("stored") : stored.error();
}

TEST(RefusalTexts, EachKindReadsInTheWindowAndOnTheConsole) {
    const auto codec = makeCp936Codec();
    const std::string nul("a\0b", 3);
    const Case cases[] = {
        {"NotANumber", [](auto& c) { return fromField("port2.destPort", "x", c); },
         "port2.destPort", "x", "端口2 目的端口号：不是数字",
         "port2.destPort: \"x\" is not a number; a whole number 0..65535 is accepted (端口2 "
         "目的端口号)"},
        {"OutOfRange", [](auto& c) { return fromField("port1.localPort", " 70000", c); },
         "port1.localPort", " 70000", "端口1 本地端口：超出范围（0..65535）",
         "port1.localPort: 70000 is out of range 0..65535 (端口1 本地端口)"},
        {"TooLong", [](auto& c) { return fromField("deviceName", "0123456789012345678901", c); },
         "deviceName", "0123456789012345678901", "设备名：超出长度（最多21字节）",
         "deviceName: \"0123456789012345678901\" is longer than 21 bytes in the code page "
         "(设备名)"},
        {"HasNul", [&](auto& c) { return fromField("deviceName", nul, c); }, "deviceName", "",
         "设备名：含有空字符", "deviceName: the text holds a NUL character (设备名)"},
        {"NotRepresentable", [](auto& c) { return fromField("port1.dnsName", "☃", c); },
         "port1.dnsName", "☃", "端口1 DNS名：含有当前代码页无法表示的字符",
         "port1.dnsName: \"☃\" has characters that the code page cannot hold (端口1 DNS名)"},
        {"InvalidUtf8", [](auto& c) { return fromField("deviceName", "\xff", c); }, "deviceName",
         "\xff", "设备名：不是有效的文本", "deviceName: the value is not UTF-8 text (设备名)"},
        {"AddressEmpty",
         [](auto& c) {
             return fromBox("gateway", {"...", 0}, c);
         },
         "gateway", "", "网关：IP地址为空",
         "gateway: an empty address is not accepted; an IPv4 address like 192.168.1.5 is (网关)"},
        {"AddressMalformed", [](auto& c) { return fromField("deviceIp", "", c); }, "deviceIp", "",
         "设备IP：IP地址格式错误",
         "deviceIp: \"\" is not an IPv4 address like 192.168.1.5 (设备IP)"},
        {"AddressGroupCount", [](auto& c) { return fromField("deviceIp", "192.168.1", c); },
         "deviceIp", "192.168.1", "设备IP：IP地址格式错误（应为四段）",
         "deviceIp: \"192.168.1\" is not an IPv4 address like 192.168.1.5 (four groups are "
         "needed) (设备IP)"},
        {"AddressGroupEmpty",
         [](auto& c) {
             return fromBox("gateway", {"1.2..4", 0}, c);
         },
         "gateway", "1.2..4", "网关：IP地址格式错误（第3段为空）",
         "gateway: \"1.2..4\" is not an IPv4 address like 192.168.1.5 (group 3 is empty) (网关)"},
        {"AddressGroupDigits", [](auto& c) { return fromField("port1.destIp", "1.x.3.4", c); },
         "port1.destIp", "1.x.3.4", "端口1 目的IP：IP地址格式错误（第2段不是数字）",
         "port1.destIp: \"1.x.3.4\" is not an IPv4 address like 192.168.1.5 (group 2 is not a "
         "number) (端口1 目的IP)"},
        {"AddressGroupAbove", [](auto& c) { return fromField("port1.destIp", "10.0.0.300", c); },
         "port1.destIp", "10.0.0.300", "端口1 目的IP：IP地址格式错误（第4段大于255）",
         "port1.destIp: \"10.0.0.300\" is not an IPv4 address like 192.168.1.5 (group 4 is above "
         "255) (端口1 目的IP)"},
        {"BadCheckState", [](auto& c) { return fromField("dhcp", "maybe", c); }, "dhcp", "maybe",
         "DHCP：复选框状态无效",
         "dhcp: \"maybe\" is not one of off, on, grayed (or 0, 1, 2, true, false, yes, no) "
         "(DHCP)"},
        {"NothingChosen", [](auto& c) { return fromField("port2.networkMode", "tcp", c); },
         "port2.networkMode", "tcp", "端口2 网络模式：未选择",
         "port2.networkMode: \"tcp\" is not one of tcp-server, tcp-client, udp-server, "
         "udp-client (端口2 网络模式)"},
        {"WrongByteCount",
         [](auto&) {
             ModuleConfig block;
             const std::uint8_t bytes[] = {1, 2};
             return storeFieldBytes(*findField("dhcp"), bytes, block).error();
         },
         "dhcp", "0102", "DHCP：字节数应为1",
         "dhcp: {\"hex\": ...} needs 1 byte for this field (DHCP)"},
        {"BadHardwareAddress",
         [](auto&) { return parseHardwareAddress("00-11", "网卡MAC").error(); }, "", "",
         "网卡MAC：硬件地址格式错误",
         "the value is not a hardware address (like 00-0A-35-01-02-0B)"},
        {"NoControlValue",
         [](auto& c) {
             ConfigBuffers buffers;
             return storeForm({}, buffers, c).error();
         },
         "", "", "设备名：缺少控件值",
         "the form holds no value for this field; every control is needed"},
        {"NoCodePage", [](auto&) { return refuse(Refusal::NoCodePage); }, "", "",
         "找不到代码页 936 (GBK) 的文字转换，程序将退出。",
         "the system has no text conversion for code page 936 (GBK), which the module names need"},
        {"Message", [](auto&) { return messageError("请先选择网卡！"); }, "", "", "请先选择网卡！",
         "请先选择网卡！"},
        {"MaskNotContiguous", [](auto& c) { return unusable("subnetMask", "255.0.255.0", c); },
         "subnetMask", "255.0.255.0", "子网掩码：子网掩码不连续",
         "subnetMask: \"255.0.255.0\" is not a subnet mask: its ones must come first, as in "
         "255.255.255.0 (子网掩码)"},
        {"NotAHostName", [](auto& c) { return unusable("port2.dnsName", "bad name!", c); },
         "port2.dnsName", "bad name!", "端口2 DNS名：不是有效的主机名",
         "port2.dnsName: \"bad name!\" is not a host name: letters, digits and \"-\" in labels "
         "joined by dots, no label beginning or ending with \"-\", as in log.plant.example (端口2 "
         "DNS名)"},
        {"AddressUnspecified", [](auto& c) { return unusable("deviceIp", "0.0.0.0", c); },
         "deviceIp", "0.0.0.0", "设备IP：IP地址不能为0.0.0.0",
         "deviceIp: \"0.0.0.0\" means no address, which a module cannot have; a host address "
         "like 192.168.1.5 is accepted (设备IP)"},
        {"AddressLimitedBroadcast",
         [](auto& c) { return unusable("deviceIp", "255.255.255.255", c); }, "deviceIp",
         "255.255.255.255", "设备IP：IP地址不能为广播地址255.255.255.255",
         "deviceIp: \"255.255.255.255\" is the broadcast address, which a module cannot have; a "
         "host address like 192.168.1.5 is accepted (设备IP)"},
        {"AddressLoopback", [](auto& c) { return unusable("deviceIp", "127.0.0.1", c); },
         "deviceIp", "127.0.0.1", "设备IP：IP地址不能为环回地址（127.x.x.x）",
         "deviceIp: \"127.0.0.1\" is a loopback address (127.0.0.0/8), which a module cannot "
         "have; a host address like 192.168.1.5 is accepted (设备IP)"},
        {"AddressMulticast", [](auto& c) { return unusable("deviceIp", "224.0.0.1", c); },
         "deviceIp", "224.0.0.1", "设备IP：IP地址不能为组播或保留地址（224及以上）",
         "deviceIp: \"224.0.0.1\" is a multicast or reserved address (224.0.0.0 and above), "
         "which a module cannot have; a host address like 192.168.1.5 is accepted (设备IP)"},
        {"AddressSubnetNetwork",
         [](auto&) { return unusableInBlock([](ModuleConfig& b) { b.bytes[65] = 0; }); },
         "deviceIp", "192.168.77.0", "设备IP：IP地址为子网的网络地址",
         "deviceIp: \"192.168.77.0\" is the network address of the module's subnet (its "
         "subnetMask); an address between the subnet's network and broadcast addresses is "
         "accepted (设备IP)"},
        {"AddressSubnetBroadcast",
         [](auto&) { return unusableInBlock([](ModuleConfig& b) { b.bytes[65] = 255; }); },
         "deviceIp", "192.168.77.255", "设备IP：IP地址为子网的广播地址",
         "deviceIp: \"192.168.77.255\" is the broadcast address of the module's subnet (its "
         "subnetMask); an address between the subnet's network and broadcast addresses is "
         "accepted (设备IP)"},
        {"AddressIsAdapters",
         [](auto&) { return unusableInBlock([](ModuleConfig& b) { b.bytes[65] = 1; }); },
         "deviceIp", "192.168.77.1", "设备IP：IP地址与本机网卡地址相同",
         "deviceIp: \"192.168.77.1\" is this computer's own address (the adapter in use); the "
         "module needs an address of its own (设备IP)"},
        {"ServerPortZero",
         [](auto&) {
             return unusableInBlock([](ModuleConfig& b) { b.bytes[173] = b.bytes[174] = 0; });
         },
         "port1.localPort", "0", "端口1 本地端口：服务器模式的本地端口为0且未选随机端口",
         "port1.localPort: a server on local port 0 is reached by nobody; a port 1..65535, or the "
         "random local port (randomLocalPort=on), is accepted (端口1 本地端口)"},
    };
    std::set<std::string_view> kinds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const Error error = c.make(*codec);
        EXPECT_EQ(refusalName(error.code), c.kind);
        kinds.insert(refusalName(error.code));
        EXPECT_EQ(windowText(error), c.window);
        const std::string console = *c.field == '\0'
                                        ? messageText(error)
                                        : refusalText(*findField(c.field), c.value, error);
        EXPECT_EQ(console, c.console);
    }
    EXPECT_EQ(kinds.size(), kRefusalCount); // a case for every code
}

} // namespace
