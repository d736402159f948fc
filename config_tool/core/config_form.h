// The whole form in one step: what a read shows in every control, and the
// write's encoding of every control into the records, all or nothing.
//
// The window turns its controls into these plain structs and back; it never
// touches bytes of the block itself.
//
// Read:  buffers.keepRead(); then showBasic(buffers.basicCfg),
//        showPort(buffers.port1Cfg), showPort(buffers.port2Cfg) give what
//        each control shows (the window decides, as the read order says,
//        which of them it actually assigns).
// Write: storeForm(...) encodes every control into copies of the records;
//        only when every field encodes are the records replaced and laid onto
//        cfgOut. On error nothing changes and the library must not be called;
//        the Error names the first field (in the write's order) that failed.
//        An address box without a digit is such an error unless the box is
//        hidden (PortForm::destIpHidden); an empty text keeps its field.
#pragma once

#include "ansi_text.h"
#include "field_codec.h"
#include "module_config.h"
#include "result.h"

#include <cstdint>
#include <string>

namespace quillon {

// Captions used to name fields in errors (as on the form, without colons).
namespace caption {
inline constexpr const char* kDeviceName = "设备名";
inline constexpr const char* kDhcp = "DHCP";
inline constexpr const char* kDeviceIp = "设备IP";
inline constexpr const char* kSubnetMask = "子网掩码";
inline constexpr const char* kGateway = "网关";
inline constexpr const char* kSerialNegotiation = "串口协商配置";
inline constexpr const char* kPortEnabled = "启用端口2";
inline constexpr const char* kNetworkMode = "网络模式";
inline constexpr const char* kRandomLocalPort = "本地端口随机";
inline constexpr const char* kLocalPort = "本地端口";
inline constexpr const char* kDestIp = "目的IP";
inline constexpr const char* kDestPort = "目的端口号";
inline constexpr const char* kCloseOnCableLoss = "网线断开";
inline constexpr const char* kRxPackLength = "RX打包长度";
inline constexpr const char* kRxPackTimeout = "RX打包超时";
inline constexpr const char* kClearSerialOnConnect = "清空串口数据";
inline constexpr const char* kDestIsDomain = "目的IP/域名";
inline constexpr const char* kDnsName = "DNS名";
inline constexpr const char* kBaudRate = "波特率";
inline constexpr const char* kDataBits = "数据位";
inline constexpr const char* kStopBits = "停止位";
inline constexpr const char* kParity = "校验位";
inline constexpr const char* kPort1Prefix = "端口1 "; // port fields: "端口1 本地端口"
inline constexpr const char* kPort2Prefix = "端口2 ";
} // namespace caption

enum class PortId { Port1, Port2 };

// Frame1 "基础设置".
struct BasicForm {
    std::string deviceName;             // Text1
    int dhcp = kUnchecked;              // Check1(0)
    std::string deviceIp;               // MBox1(0), "192.168.001.005"
    std::string subnetMask;             // MBox1(1)
    std::string gateway;                // MBox1(2)
    int serialNegotiation = kUnchecked; // Check1(1)

    // Filled by showBasic only: the dhcp byte was above 2 (shown grayed).
    bool dhcpUnshowable = false;

    bool operator==(const BasicForm&) const = default;
};

// One port's controls (port 1: Combo3, Check2, Text2(0), MBox1(3), Text2(1),
// Check3, Text3, Text4, Check4, Combo4, Text2(2); port 2: Check8, Combo6,
// Check7, Text2(3), MBox1(4), Text2(4), Check6, Text7, Text6, Check5, Combo5,
// Text2(5)).
struct PortForm {
    int portEnabled = kUnchecked; // Check8; port 1 has no control and ignores it
    int networkMode = -1;         // list index, -1 nothing chosen
    int randomLocalPort = kUnchecked;
    std::string localPort; // decimal text
    std::string destIp;    // masked text
    std::string destPort;  // decimal text
    int closeOnCableLoss = kUnchecked;
    std::string rxPackLength;  // decimal text
    std::string rxPackTimeout; // decimal text
    int clearSerialOnConnect = kUnchecked;
    int destIsDomain = -1; // list index: 0 "IP", 1 "域名"
    std::string dnsName;
    // The address box is hidden: when it holds no digit the field keeps its
    // bytes instead of the write being refused (see storeForm).
    bool destIpHidden = false;

    // Filled by showPort only: which bytes had no state or entry of their own.
    bool portEnabledUnshowable = false;
    bool networkModeUnshowable = false;
    bool randomLocalPortUnshowable = false;
    bool clearSerialOnConnectUnshowable = false;

    bool operator==(const PortForm&) const = default;
};

// The serial boxes Text5(0) to Text5(3), shared by both ports; the initial
// texts are the form's.
struct SerialForm {
    std::string baudRate = "115200";
    std::string dataBits = "8";
    std::string stopBits = "1";
    std::string parity = "4";
    bool operator==(const SerialForm&) const = default;
};

struct SerialValues {
    std::int32_t baudRate = 0;
    std::uint8_t dataBits = 0;
    std::uint8_t stopBits = 0;
    std::uint8_t parity = 0;
    bool operator==(const SerialValues&) const = default;
};

// What a read shows. The serial values of a record are never shown.
BasicForm showBasic(const BasicConfig& record, const AnsiCodec& codec);
PortForm showPort(const PortConfig& record, const AnsiCodec& codec);

// Write codings of one part; `record` changes only when every field of the
// part encodes. Port 1's portEnabled is never written (it keeps the read's
// value). The serial values go into every port unchanged.
Status storeBasic(const BasicForm& form, BasicConfig& record, const AnsiCodec& codec);
Result<SerialValues> storeSerial(const SerialForm& form);
Status storePort(PortId port, const PortForm& form, const SerialValues& serial, PortConfig& record,
                 const AnsiCodec& codec);

// The whole write: basic settings, port 1, port 2 (their write order), then
// the records onto cfgOut. On error the buffers are untouched.
Status storeForm(const BasicForm& basic, const PortForm& port1, const PortForm& port2,
                 const SerialForm& serial, ConfigBuffers& buffers, const AnsiCodec& codec);

} // namespace quillon
