// A port record and the module's address read from a block, each value
// checked before the bridges act on it.
#include "port_settings.h"

#include "quillon/le_bytes.h"
#include "termios_speed.h"

#include <algorithm>

namespace orbisk::sim {

namespace {

using namespace quillon::layout;
namespace le = quillon::le;

// Little-endian two's complement: bytes FF FF FF FF give -1, which the pack settings treat like 0.
std::int32_t getI32(const protocol::ConfigBlock& b, std::size_t at) {
    return le::toSigned(le::loadU32(b, at));
}

protocol::Ipv4 getIp(const protocol::ConfigBlock& b, std::size_t at) {
    return {b[at], b[at + 1], b[at + 2], b[at + 3]};
}

// A host name as a resolver takes it: letters, digits, '-', '.', '_'.
bool plausibleHostName(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_';
    });
}

} // namespace

// Any number other than 1 selects port 2's record.
std::size_t portRecordOffset(int port) {
    return port == 1 ? kPort1Offset : kPort2Offset;
}

PortSettings parsePort(const protocol::ConfigBlock& b, int port) {
    const std::size_t at = portRecordOffset(port);
    PortSettings s;
    const std::uint8_t enabled = b[at + kPortEnabledOffset];
    if (enabled == 0) {
        return s;
    }
    s.enabled = true;
    const std::uint8_t mode = b[at + kNetworkModeOffset];
    s.randomLocalPort = b[at + kRandomLocalPortOffset] == 1;
    s.localPort = le::loadU16(b, at + kLocalPortOffset);
    s.destIp = getIp(b, at + kDestIpOffset);
    s.destPort = le::loadU16(b, at + kDestPortOffset);
    s.baudRate = getI32(b, at + kBaudRateOffset);
    s.dataBits = b[at + kDataBitsOffset];
    s.stopBits = b[at + kStopBitsOffset];
    s.parity = b[at + kParityOffset];
    s.closeOnCableLoss = b[at + kCloseOnCableLossOffset] == 1;
    s.packLength = getI32(b, at + kRxPackLengthOffset);
    s.packTimeout = getI32(b, at + kRxPackTimeoutOffset);
    s.clearOnConnect = b[at + kClearSerialOnConnectOffset] == 1;
    s.destIsDomain = b[at + kDestIsDomainOffset] == 1;
    const auto* name = b.data() + at + kDnsNameOffset;
    s.dnsName.assign(name, std::find(name, name + kDnsNameWidth, std::uint8_t{0}));

    auto fail = [&](std::string why) {
        s.error = std::move(why);
        return s;
    };
    if (enabled != 1) {
        return fail("portEnabled is " + std::to_string(enabled) + " (0 or 1 expected)");
    }
    if (mode > 3) {
        return fail("network mode " + std::to_string(mode) + " is none of 0 to 3");
    }
    s.mode = static_cast<NetworkMode>(mode);
    if (!termiosSpeed(s.baudRate)) {
        return fail("baud rate " + std::to_string(s.baudRate) + " is not one a terminal takes");
    }
    if (s.dataBits < 5 || s.dataBits > 8) {
        return fail(std::to_string(s.dataBits) + " data bits (5 to 8 expected)");
    }
    if (s.stopBits != 1 && s.stopBits != 2) {
        return fail(std::to_string(s.stopBits) + " stop bits (1 or 2 expected)");
    }
    if (s.parity > 4) {
        return fail("parity code " + std::to_string(s.parity) + " is none of 0 to 4");
    }
    const bool server = s.mode == NetworkMode::TcpServer || s.mode == NetworkMode::UdpServer;
    if (server && s.localPort == 0) {
        return fail("local port 0");
    }
    if (!server) {
        if (s.destPort == 0) {
            return fail("destination port 0");
        }
        if (s.destIsDomain && !plausibleHostName(s.dnsName)) {
            return fail("destination name \"" + s.dnsName + "\" is not a host name");
        }
        if (!s.destIsDomain && (s.destIp == protocol::Ipv4{0, 0, 0, 0} ||
                                s.destIp == protocol::Ipv4{255, 255, 255, 255})) {
            return fail("destination address " + protocol::formatIpv4(s.destIp));
        }
    }
    return s;
}

// A length of 0 or below means the maximum, 1000 stays 1000, and 100000 becomes 65507. The result
// is never 0, which nextPack needs because it divides by it.
std::size_t packLimit(const PortSettings& s) {
    if (s.packLength <= 0) {
        return kMaxPack;
    }
    return std::min<std::size_t>(static_cast<std::size_t>(s.packLength), kMaxPack);
}

ModuleAddress parseAddress(const protocol::ConfigBlock& b) {
    return {getIp(b, kBasicOffset + kDeviceIpOffset), getIp(b, kBasicOffset + kSubnetMaskOffset),
            b[kBasicOffset + kDhcpOffset] == 1};
}

// The parity code is the index: 115200, 8, 4 and 1 give "115200 8N1". A code above 4 shows as '?'.
std::string serialSummary(const PortSettings& s) {
    static const char kParity[] = {'O', 'E', 'M', 'S', 'N'};
    return std::to_string(s.baudRate) + " " + std::to_string(s.dataBits) +
           (s.parity <= 4 ? kParity[s.parity] : '?') + std::to_string(s.stopBits);
}

} // namespace orbisk::sim
