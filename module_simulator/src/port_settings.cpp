#include "port_settings.h"

#include "termios_speed.h"

#include <algorithm>

namespace orbisk::sim {

namespace {

std::uint16_t get16(const protocol::ConfigBlock& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::int32_t get32(const protocol::ConfigBlock& b, std::size_t at) {
    const std::uint32_t u = static_cast<std::uint32_t>(b[at]) |
                            (static_cast<std::uint32_t>(b[at + 1]) << 8) |
                            (static_cast<std::uint32_t>(b[at + 2]) << 16) |
                            (static_cast<std::uint32_t>(b[at + 3]) << 24);
    return static_cast<std::int32_t>(u);
}

protocol::Ipv4 get_ip(const protocol::ConfigBlock& b, std::size_t at) {
    return {b[at], b[at + 1], b[at + 2], b[at + 3]};
}

// A host name as a resolver takes it: letters, digits, '-', '.', '_'.
bool plausible_host_name(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_';
    });
}

} // namespace

std::size_t port_record_offset(int port) {
    return port == 1 ? 169 : 104;
}

PortSettings parse_port(const protocol::ConfigBlock& b, int port) {
    const std::size_t at = port_record_offset(port);
    PortSettings s;
    const std::uint8_t enabled = b[at + 1];
    if (enabled == 0) {
        return s;
    }
    s.enabled = true;
    const std::uint8_t mode = b[at + 2];
    s.randomLocalPort = b[at + 3] == 1;
    s.localPort = get16(b, at + 4);
    s.destIp = get_ip(b, at + 6);
    s.destPort = get16(b, at + 10);
    s.baudRate = get32(b, at + 12);
    s.dataBits = b[at + 16];
    s.stopBits = b[at + 17];
    s.parity = b[at + 18];
    s.closeOnCableLoss = b[at + 19] == 1;
    s.packLength = get32(b, at + 20);
    s.packTimeout = get32(b, at + 24);
    s.clearOnConnect = b[at + 29] == 1;
    s.destIsDomain = b[at + 30] == 1;
    const auto* name = b.data() + at + 31;
    s.dnsName.assign(name, std::find(name, name + 20, std::uint8_t{0}));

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
    if (!termios_speed(s.baudRate)) {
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
        if (s.destIsDomain && !plausible_host_name(s.dnsName)) {
            return fail("destination name \"" + s.dnsName + "\" is not a host name");
        }
        if (!s.destIsDomain && (s.destIp == protocol::Ipv4{0, 0, 0, 0} ||
                                s.destIp == protocol::Ipv4{255, 255, 255, 255})) {
            return fail("destination address " + protocol::format_ipv4(s.destIp));
        }
    }
    return s;
}

std::size_t pack_limit(const PortSettings& s) {
    if (s.packLength <= 0) {
        return kMaxPack;
    }
    return std::min<std::size_t>(static_cast<std::size_t>(s.packLength), kMaxPack);
}

ModuleAddress parse_address(const protocol::ConfigBlock& b) {
    return {get_ip(b, 62), get_ip(b, 70), b[74] == 1};
}

std::string serial_summary(const PortSettings& s) {
    static const char kParity[] = {'O', 'E', 'M', 'S', 'N'};
    return std::to_string(s.baudRate) + " " + std::to_string(s.dataBits) +
           (s.parity <= 4 ? kParity[s.parity] : '?') + std::to_string(s.stopBits);
}

} // namespace orbisk::sim
