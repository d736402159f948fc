#include "endpoint.h"

#include <arpa/inet.h>

namespace quillon::vcom {

namespace {

Error fail(std::string message) {
    return makeError({}, std::move(message));
}

sockaddr_in makeAddress(const Ipv4& ip, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl((std::uint32_t{ip[0]} << 24) | (std::uint32_t{ip[1]} << 16) |
                              (std::uint32_t{ip[2]} << 8) | ip[3]);
    return a;
}

bool usableHost(const Ipv4& ip) {
    return ip[0] != 0 && ip[0] != 127 && ip[0] < 224;
}

std::string ipText(const Ipv4& ip) {
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

} // namespace

const char* roleText(Role role) {
    switch (role) {
    case Role::TcpConnect:
        return "tcp-server";
    case Role::TcpListen:
        return "tcp-client";
    case Role::UdpToServer:
        return "udp-server";
    case Role::UdpAtClient:
        return "udp-client";
    }
    return "?";
}

std::string addressText(const sockaddr_in& a) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

Result<Endpoint> endpointFromBlock(const ModuleConfig& block, int port) {
    const PortConfig record = port == 1 ? block.port1() : block.port2();
    const Ipv4 moduleIp = block.basic().deviceIp();
    const std::string which = "port " + std::to_string(port);
    if (record.portEnabled() != 1) {
        return fail(which + " is off in the module's block (portEnabled " +
                    std::to_string(record.portEnabled()) + ")");
    }
    if (!usableHost(moduleIp)) {
        return fail("the module's address " + ipText(moduleIp) + " cannot be reached");
    }
    Endpoint e;
    const std::uint8_t mode = record.networkMode();
    switch (mode) {
    case 0:
        e.role = Role::TcpConnect;
        break;
    case 1:
        e.role = Role::TcpListen;
        break;
    case 2:
        e.role = Role::UdpToServer;
        break;
    case 3:
        e.role = Role::UdpAtClient;
        break;
    default:
        return fail(which + " has the network mode " + std::to_string(mode) +
                    ", none of tcp-server, tcp-client, udp-server, udp-client: it cannot be "
                    "mapped");
    }
    const bool serverSide = e.role == Role::TcpConnect || e.role == Role::UdpToServer;
    if (serverSide && record.localPort() == 0) {
        return fail(which + " is a " + roleText(e.role) + " on port 0: nothing to reach");
    }
    if (!serverSide) {
        if (record.destIsDomain() == 1) {
            return fail(which + " is a " + std::string(roleText(e.role)) +
                        " whose destination is a domain name: quillon-vcom takes its connection "
                        "only at an address of this computer (set the destination to an IP "
                        "address)");
        }
        if (!usableHost(record.destIp()) || record.destPort() == 0) {
            return fail(which + " is a " + std::string(roleText(e.role)) +
                        " with the destination " + ipText(record.destIp()) + ":" +
                        std::to_string(record.destPort()) + ", where nothing can listen");
        }
        e.local = makeAddress(record.destIp(), record.destPort());
    }
    const bool knownModulePort = e.role != Role::UdpAtClient || record.randomLocalPort() != 1;
    e.module = makeAddress(moduleIp, knownModulePort ? record.localPort() : 0);
    SerialSettings s;
    s.baudRate = record.baudRate();
    s.dataBits = record.dataBits();
    s.stopBits = record.stopBits();
    s.parity = static_cast<Parity>(record.parity());
    if (speedConstant(s.baudRate) && s.dataBits >= 5 && s.dataBits <= 8 &&
        (s.stopBits == 1 || s.stopBits == 2) && record.parity() <= 4) {
        e.settings = s;
    }
    return e;
}

} // namespace quillon::vcom
