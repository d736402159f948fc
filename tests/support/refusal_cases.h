// One refusal of each kind that both the window and quillon-cli meet, with
// what the window's message box says and what quillon-cli prints: the
// window's tests (tests/config_tool_form) type each value into its control
// and write, quillon-cli's (tests/config_tool_cli) give it to "set".
#pragma once

#include <string>
#include <vector>

namespace quillon::test {

struct RefusalCase {
    const char* kind;    // the Refusal code's name
    const char* field;   // the field as quillon-cli names it
    const char* control; // the window's control of the field
    std::string typed;   // the box's text, or the value given to set
    int state;           // a check box's state or a list's index in the window; kTyped: none
    const char* window;  // the message box, before "，设置未发送！"
    const char* console; // quillon-cli's line, before " (nothing sent)"
};

inline constexpr int kTyped = -100;

inline std::vector<RefusalCase> refusalCases() {
    return {
        {"NotANumber", "port1.destPort", "Text2[1]", "many", kTyped, "端口1 目的端口号：不是数字",
         "port1.destPort: \"many\" is not a number; a whole number 0..65535 is accepted "
         "(端口1 目的端口号)"},
        {"OutOfRange", "port2.localPort", "Text2[3]", "70000", kTyped,
         "端口2 本地端口：超出范围（0..65535）",
         "port2.localPort: 70000 is out of range 0..65535 (端口2 本地端口)"},
        {"TooLong", "deviceName", "Text1", std::string(22, 'n'), kTyped,
         "设备名：超出长度（最多21字节）",
         "deviceName: \"nnnnnnnnnnnnnnnnnnnnnn\" is longer than 21 bytes in the code page "
         "(设备名)"},
        {"HasNul", "deviceName", "Text1", std::string("a\0b", 3), kTyped, "设备名：含有空字符",
         "deviceName: the text holds a NUL character (设备名)"},
        {"NotRepresentable", "deviceName", "Text1", "😀", kTyped,
         "设备名：含有当前代码页无法表示的字符",
         "deviceName: \"😀\" has characters that the code page cannot hold (设备名)"},
        {"InvalidUtf8", "port1.dnsName", "Text2[2]", "\xff", kTyped, "端口1 DNS名：不是有效的文本",
         "port1.dnsName: the value is not UTF-8 text (端口1 DNS名)"},
        {"AddressGroupCount", "deviceIp", "MBox1[0]", "192.168.1", kTyped,
         "设备IP：IP地址格式错误（应为四段）",
         "deviceIp: \"192.168.1\" is not an IPv4 address like 192.168.1.5 (four groups are "
         "needed) (设备IP)"},
        {"AddressGroupEmpty", "gateway", "MBox1[2]", "192.168..1", kTyped,
         "网关：IP地址格式错误（第3段为空）",
         "gateway: \"192.168..1\" is not an IPv4 address like 192.168.1.5 (group 3 is empty) "
         "(网关)"},
        {"AddressGroupDigits", "subnetMask", "MBox1[1]", "255.x.0.0", kTyped,
         "子网掩码：IP地址格式错误（第2段不是数字）",
         "subnetMask: \"255.x.0.0\" is not an IPv4 address like 192.168.1.5 (group 2 is not a "
         "number) (子网掩码)"},
        {"AddressGroupAbove", "gateway", "MBox1[2]", "192.168.300.1", kTyped,
         "网关：IP地址格式错误（第3段大于255）",
         "gateway: \"192.168.300.1\" is not an IPv4 address like 192.168.1.5 (group 3 is above "
         "255) (网关)"},
        {"BadCheckState", "dhcp", "Check1[0]", "maybe", 7, "DHCP：复选框状态无效",
         "dhcp: \"maybe\" is not one of off, on, grayed (or 0, 1, 2, true, false, yes, no) "
         "(DHCP)"},
        {"NothingChosen", "port2.networkMode", "Combo6", "tcp-svr", -1, "端口2 网络模式：未选择",
         "port2.networkMode: \"tcp-svr\" is not one of tcp-server, tcp-client, udp-server, "
         "udp-client (端口2 网络模式)"},
    };
}

} // namespace quillon::test
