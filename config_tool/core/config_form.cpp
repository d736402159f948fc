#include "config_form.h"

namespace quillon {

namespace {

std::string portCaption(PortId port, const char* name) {
    return std::string(port == PortId::Port1 ? caption::kPort1Prefix : caption::kPort2Prefix) +
           name;
}

// Applies an IPv4 box to a field.
//
// A box without any digit holds no address. While the box is shown that is
// an address the user emptied or never filled in, and it is refused like
// any other malformed address: leaving the field alone would report
// success while the module keeps its old address. A hidden box is one the
// user cannot fill in (port 1's destination in a server mode, port 2's
// address while its destination is a domain name); port 2's address box is
// exactly the one the read leaves unfilled for a module in domain mode, so
// an empty hidden box leaves its field as the last read returned it, and
// such a module can still be written.
template <class Setter>
Status storeIpv4(std::string_view text, bool hidden, std::string_view field, Setter set) {
    auto parsed = parseIpv4Box(text, field);
    if (!parsed) {
        return parsed.error();
    }
    if (parsed.value()) {
        set(*parsed.value());
    } else if (!hidden) {
        return makeError(std::string(field), kReasonIpv4Empty);
    }
    return {};
}

// Every field of a port except the serial values, in the write's order.
Status storePortFields(PortId port, const PortForm& form, PortConfig& r, const AnsiCodec& codec) {
    if (port == PortId::Port2) {
        // The box's own caption already names the port.
        auto v = storeFlag(form.portEnabled, r.portEnabled(), caption::kPortEnabled);
        if (!v) {
            return v.error();
        }
        r.setPortEnabled(v.value());
    }
    {
        auto v = storeNetworkMode(form.networkMode, r.networkMode(),
                                  portCaption(port, caption::kNetworkMode));
        if (!v) {
            return v.error();
        }
        r.setNetworkMode(v.value());
    }
    {
        auto v = storeFlag(form.randomLocalPort, r.randomLocalPort(),
                           portCaption(port, caption::kRandomLocalPort));
        if (!v) {
            return v.error();
        }
        r.setRandomLocalPort(v.value());
    }
    {
        auto v = storePort(form.localPort, portCaption(port, caption::kLocalPort));
        if (!v) {
            return v.error();
        }
        r.setLocalPort(v.value());
    }
    {
        auto v = storePort(form.destPort, portCaption(port, caption::kDestPort));
        if (!v) {
            return v.error();
        }
        r.setDestPort(v.value());
    }
    r.setCloseOnCableLoss(storeCloseOnCableLoss(form.closeOnCableLoss));
    {
        auto v = storePackValue(form.rxPackLength, portCaption(port, caption::kRxPackLength));
        if (!v) {
            return v.error();
        }
        r.setRxPackLength(v.value());
    }
    {
        auto v = storePackValue(form.rxPackTimeout, portCaption(port, caption::kRxPackTimeout));
        if (!v) {
            return v.error();
        }
        r.setRxPackTimeout(v.value());
    }
    {
        auto v = storeFlag(form.clearSerialOnConnect, r.clearSerialOnConnect(),
                           portCaption(port, caption::kClearSerialOnConnect));
        if (!v) {
            return v.error();
        }
        r.setClearSerialOnConnect(v.value());
    }
    {
        auto v = storeDestIsDomain(form.destIsDomain, portCaption(port, caption::kDestIsDomain));
        if (!v) {
            return v.error();
        }
        r.setDestIsDomain(v.value());
    }
    if (auto s = storeText(form.dnsName, r.dnsName(), codec, portCaption(port, caption::kDnsName));
        !s) {
        return s;
    }
    return storeIpv4(form.destIp, form.destIpHidden, portCaption(port, caption::kDestIp),
                     [&](const Ipv4& a) { r.setDestIp(a); });
}

void applySerial(const SerialValues& serial, PortConfig& r) {
    r.setBaudRate(serial.baudRate);
    r.setDataBits(serial.dataBits);
    r.setStopBits(serial.stopBits);
    r.setParity(serial.parity);
}

} // namespace

BasicForm showBasic(const BasicConfig& record, const AnsiCodec& codec) {
    BasicForm f;
    f.deviceName = showText(record.deviceName(), codec);
    const FlagShown dhcp = showFlag(record.dhcp());
    f.dhcp = dhcp.state;
    f.dhcpUnshowable = dhcp.unshowable;
    f.deviceIp = showIpv4(record.deviceIp());
    f.subnetMask = showIpv4(record.subnetMask());
    f.gateway = showIpv4(record.gateway());
    f.serialNegotiation = showSerialNegotiation(record.serialNegotiation());
    return f;
}

PortForm showPort(const PortConfig& record, const AnsiCodec& codec) {
    PortForm f;
    const FlagShown enabled = showFlag(record.portEnabled());
    f.portEnabled = enabled.state;
    f.portEnabledUnshowable = enabled.unshowable;
    const ListShown mode = showNetworkMode(record.networkMode());
    f.networkMode = mode.index;
    f.networkModeUnshowable = mode.unshowable;
    const FlagShown random = showFlag(record.randomLocalPort());
    f.randomLocalPort = random.state;
    f.randomLocalPortUnshowable = random.unshowable;
    f.localPort = showPort(record.localPort());
    f.destIp = showIpv4(record.destIp());
    f.destPort = showPort(record.destPort());
    f.closeOnCableLoss = showCloseOnCableLoss(record.closeOnCableLoss());
    f.rxPackLength = showPackValue(record.rxPackLength());
    f.rxPackTimeout = showPackValue(record.rxPackTimeout());
    const FlagShown clear = showFlag(record.clearSerialOnConnect());
    f.clearSerialOnConnect = clear.state;
    f.clearSerialOnConnectUnshowable = clear.unshowable;
    f.destIsDomain = showDestIsDomain(record.destIsDomain());
    f.dnsName = showText(record.dnsName(), codec);
    return f;
}

Status storeBasic(const BasicForm& form, BasicConfig& record, const AnsiCodec& codec) {
    BasicConfig r = record;
    if (auto s = storeText(form.deviceName, r.deviceName(), codec, caption::kDeviceName); !s) {
        return s;
    }
    auto dhcp = storeFlag(form.dhcp, r.dhcp(), caption::kDhcp);
    if (!dhcp) {
        return dhcp.error();
    }
    r.setDhcp(dhcp.value());
    if (auto s = storeIpv4(form.deviceIp, false, caption::kDeviceIp,
                           [&](const Ipv4& a) { r.setDeviceIp(a); });
        !s) {
        return s;
    }
    if (auto s = storeIpv4(form.subnetMask, false, caption::kSubnetMask,
                           [&](const Ipv4& a) { r.setSubnetMask(a); });
        !s) {
        return s;
    }
    if (auto s = storeIpv4(form.gateway, false, caption::kGateway,
                           [&](const Ipv4& a) { r.setGateway(a); });
        !s) {
        return s;
    }
    r.setSerialNegotiation(storeSerialNegotiation(form.serialNegotiation));
    record = r;
    return {};
}

Result<SerialValues> storeSerial(const SerialForm& form) {
    SerialValues v;
    auto baud = storeBaudRate(form.baudRate, caption::kBaudRate);
    if (!baud) {
        return baud.error();
    }
    v.baudRate = baud.value();
    auto data = storeSerialByte(form.dataBits, caption::kDataBits);
    if (!data) {
        return data.error();
    }
    v.dataBits = data.value();
    auto stop = storeSerialByte(form.stopBits, caption::kStopBits);
    if (!stop) {
        return stop.error();
    }
    v.stopBits = stop.value();
    auto parity = storeSerialByte(form.parity, caption::kParity);
    if (!parity) {
        return parity.error();
    }
    v.parity = parity.value();
    return v;
}

Status storePort(PortId port, const PortForm& form, const SerialValues& serial, PortConfig& record,
                 const AnsiCodec& codec) {
    PortConfig r = record;
    if (auto s = storePortFields(port, form, r, codec); !s) {
        return s;
    }
    applySerial(serial, r);
    record = r;
    return {};
}

Status storeForm(const BasicForm& basic, const PortForm& port1, const PortForm& port2,
                 const SerialForm& serial, ConfigBuffers& buffers, const AnsiCodec& codec) {
    BasicConfig b = buffers.basicCfg;
    PortConfig p1 = buffers.port1Cfg;
    PortConfig p2 = buffers.port2Cfg;
    if (auto s = storeBasic(basic, b, codec); !s) {
        return s;
    }
    // The serial boxes come last among port 1's fields, before port 2.
    if (auto s = storePortFields(PortId::Port1, port1, p1, codec); !s) {
        return s;
    }
    auto values = storeSerial(serial);
    if (!values) {
        return values.error();
    }
    applySerial(values.value(), p1);
    if (auto s = storePort(PortId::Port2, port2, values.value(), p2, codec); !s) {
        return s;
    }
    buffers.basicCfg = b;
    buffers.port1Cfg = p1;
    buffers.port2Cfg = p2;
    buffers.layRecords();
    return {};
}

} // namespace quillon
