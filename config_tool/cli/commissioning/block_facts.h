// The values of a module's block that the commissioning commands judge
// (addresses, DHCP, each port's mode and ends), read through the core's field
// table by field name, so that these commands and every other reader agree
// on where each value lies.
#pragma once

#include "ansi_text.h"
#include "field_table.h"
#include "module_config.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon::cli::commissioning {

// The field of that name; a name missing from the table is a bug here, and
// throws std::logic_error.
const FieldSpec& field(std::string_view name);

// networkMode bytes, in the order of the window's list.
enum class PortMode : std::uint8_t { TcpServer = 0, TcpClient = 1, UdpServer = 2, UdpClient = 3 };

struct PortFacts {
    std::string key;          // "port1", "port2": the field names' prefix
    bool enabled = false;     // portEnabled is 1 ("on"; only 1 counts as checked)
    std::uint8_t mode = 0;    // the networkMode byte, 0..3 or any other byte
    bool randomLocal = false; // randomLocalPort is 1
    std::uint16_t localPort = 0;
    std::uint16_t destPort = 0;
    bool destIsDomain = false; // destIsDomain is 1
    Ipv4 destIp{};
    std::string dnsName; // as shown (UTF-8), "" when empty

    bool isServer() const;
    bool isClient() const;
    bool isTcp() const;
    // "tcp-server", ..., or "mode byte 7".
    std::string modeText() const;
};

struct BlockFacts {
    std::string deviceName; // as shown (UTF-8)
    Ipv4 deviceIp{};
    Ipv4 subnetMask{};
    Ipv4 gateway{};
    bool dhcp = false; // the dhcp byte is 1
    std::array<PortFacts, 2> ports;
};

BlockFacts blockFacts(const ModuleConfig& block, const AnsiCodec& codec);

} // namespace quillon::cli::commissioning
