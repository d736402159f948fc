// A port's block read into where quillon-vcom connects, listens or sends:
// every field found by its name in the core's field table, and every port
// that cannot be mapped refused with what is wrong with it.
#include "endpoint.h"

#include "commissioning/ipv4.h"
#include "field_codec.h"
#include "field_table.h"
#include "ipv4_number.h"

#include <arpa/inet.h>
#include <stdexcept>

namespace quillon::vcom {

using cli::commissioning::ipv4Text;

namespace {

// Carries what is wrong with a block or a search result back to the caller as a returned error.
// The std::logic_error throws further down are kept for field names and widths that don't fit the
// field table, which no block content can cause.
Error fail(std::string message) {
    return messageError(std::move(message));
}

// A field's bytes, found by its name in the core's field table ("deviceIp",
// "port1.networkMode"): the table alone knows where a field lies.
std::span<const std::uint8_t> bytesOf(const ModuleConfig& block, const std::string& name) {
    const FieldSpec* field = findField(name);
    if (field == nullptr) {
        throw std::logic_error("the field table has no field " + name);
    }
    // The span owns no bytes, so a caller has to finish with it while the block is still alive.
    return fieldBytes(*field, block);
}

// A number field (1, 2 or 4 bytes, little-endian).
std::uint32_t numberOf(const ModuleConfig& block, const std::string& name) {
    const auto b = bytesOf(block, name);
    // The width comes from the field table, not from the caller: two bytes 40 1F read as 0x1F40,
    // which is 8000. Any width besides 1, 2 and 4 throws instead of being cut to fit.
    switch (b.size()) {
    case 1:
        return b[0];
    case 2:
        return le::loadU16(b, 0);
    case 4:
        return le::loadU32(b, 0);
    default:
        throw std::logic_error("the field " + name + " is no number");
    }
}

Ipv4 addressOf(const ModuleConfig& block, const std::string& name) {
    const auto b = bytesOf(block, name);
    if (b.size() != 4) {
        throw std::logic_error("the field " + name + " is no address");
    }
    return loadIpv4(b, 0);
}

// Takes the port in host order and stores it in network order: 8000 (0x1F40) lies in memory as 1F
// 40. The empty braces zero the padding too.
sockaddr_in makeAddress(const Ipv4& ip, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(toNumber(ip));
    return a;
}

bool usableHost(const Ipv4& ip) {
    return ip[0] != 0 && ip[0] != 127 && ip[0] < 224;
}

} // namespace

// The role is used as an index without a check, so it must come from a mode already compared with
// the size of kNetworkModeNames, as endpointFromBlock does.
const char* roleText(Role role) {
    // The names are literals: data() ends with their NUL.
    return kNetworkModeNames[static_cast<std::size_t>(role)].data();
}

std::string addressText(const sockaddr_in& a) {
    // INET_ADDRSTRLEN leaves room for the longest dotted address and its NUL.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

// Checks run from the port number to the role's own needs, and the first that fails decides the
// message. Unusual serial settings are no reason to refuse: the endpoint is then returned without
// them.
Result<Endpoint> endpointFromBlock(const ModuleConfig& block, int port) {
    const std::string prefix = "port" + std::to_string(port) + ".";
    const auto number = [&](const char* suffix) { return numberOf(block, prefix + suffix); };
    // Has to come before the first call of number(), which builds field names from the port and
    // throws on a name the table lacks.
    if (port != 1 && port != 2) {
        return fail("a module has the serial ports 1 and 2, not '" + std::to_string(port) + "'");
    }
    const Ipv4 moduleIp = addressOf(block, "deviceIp");
    const std::string which = "port " + std::to_string(port);
    if (const std::uint32_t enabled = number("portEnabled"); enabled != 1) {
        return fail(which + " is off in the module's block (portEnabled " +
                    std::to_string(enabled) + ")");
    }
    if (!usableHost(moduleIp)) {
        return fail("the module's address " + ipv4Text(moduleIp) + " cannot be reached");
    }
    Endpoint e;
    const std::uint32_t mode = number("networkMode");
    // The block's value becomes a Role by a plain cast, so this bound keeps both the cast and
    // roleText's index in range.
    if (mode >= kNetworkModeNames.size()) {
        return fail(which + " has the network mode " + std::to_string(mode) +
                    ", none of tcp-server, tcp-client, udp-server, udp-client: it cannot be "
                    "mapped");
    }
    e.role = static_cast<Role>(mode);
    const auto localPort = static_cast<std::uint16_t>(number("localPort"));
    // In these two roles the module is the side being reached, so its localPort must be known. In
    // the others the module comes to destIp:destPort, which becomes e.local.
    const bool serverSide = e.role == Role::TcpConnect || e.role == Role::UdpToServer;
    if (serverSide && localPort == 0) {
        return fail(which + " is a " + roleText(e.role) + " on port 0: nothing to reach");
    }
    if (!serverSide) {
        const Ipv4 destIp = addressOf(block, prefix + "destIp");
        const auto destPort = static_cast<std::uint16_t>(number("destPort"));
        // Tested ahead of destIp, so that a domain destination gets its own explanation and not a
        // complaint about an address.
        if (number("destIsDomain") == 1) {
            return fail(which + " is a " + std::string(roleText(e.role)) +
                        " whose destination is a domain name: quillon-vcom takes its connection "
                        "only at an address of this computer (set the destination to an IP "
                        "address)");
        }
        if (!usableHost(destIp) || destPort == 0) {
            return fail(which + " is a " + std::string(roleText(e.role)) +
                        " with the destination " + ipv4Text(destIp) + ":" +
                        std::to_string(destPort) + ", where nothing can listen");
        }
        e.local = makeAddress(destIp, destPort);
    }
    // Port 0 in e.module marks a sender port that can't be known beforehand: a UdpAtClient module
    // with randomLocalPort 1 picks its own.
    const bool knownModulePort = e.role != Role::UdpAtClient || number("randomLocalPort") != 1;
    e.module = makeAddress(moduleIp, knownModulePort ? localPort : 0);
    SerialSettings s;
    s.baudRate = le::toSigned(number("baudRate"));
    s.dataBits = static_cast<std::uint8_t>(number("dataBits"));
    s.stopBits = static_cast<std::uint8_t>(number("stopBits"));
    const std::uint32_t parity = number("parity");
    s.parity = static_cast<Parity>(static_cast<std::uint8_t>(parity));
    // All or nothing: a single value out of range, such as 9 data bits, leaves e.settings as it
    // was constructed.
    if (speedConstant(s.baudRate) && s.dataBits >= 5 && s.dataBits <= 8 &&
        (s.stopBits == 1 || s.stopBits == 2) && parity <= 4) {
        e.settings = s;
    }
    return e;
}

Status uniqueModule(const HardwareAddress& module, const cli::SearchResult& found,
                    const AnsiCodec& codec) {
    // No match or one match passes, so this doesn't prove that the module was found. Two matches
    // are worded "either module", three or more "any of them".
    const auto same = found.sharing(module);
    if (same.size() < 2) {
        return {};
    }
    return fail(cli::clonedText(module, same, codec) +
                ": a cloned hardware address cannot be mapped safely (a read, a write or a "
                "connection may reach " +
                (same.size() == 2 ? "either module" : "any of them") +
                "); give each module a hardware address of its own, or map one by its "
                "HOST:PORT");
}

} // namespace quillon::vcom
