// The judged values of a block, read by field name through the field table.
#include "commissioning/block_facts.h"

#include "field_codec.h"
#include "quillon/le_bytes.h"

#include <stdexcept>

namespace quillon::cli::commissioning {

// Decodes chosen values of a block into plain structs. Each read goes by field name through
// field() and bytesOf(), then through a helper for a byte, address, port or text, so no offset is
// written here. blockFacts() reads the device's own values and calls portFacts() once per port
// with the prefix of its field names. A name the table lacks throws instead of yielding a default.
const FieldSpec& field(std::string_view name) {
    const FieldSpec* found = findField(name);
    if (found == nullptr) {
        throw std::logic_error("no field " + std::string(name) + " in the field table");
    }
    return *found;
}

namespace {

// The span owns no bytes; the helpers below decode it at once and return values.
std::span<const std::uint8_t> bytesOf(std::string_view name, const ModuleConfig& block) {
    return fieldBytes(field(name), block);
}

std::uint8_t byteOf(std::string_view name, const ModuleConfig& block) {
    return bytesOf(name, block)[0];
}

Ipv4 addressOf(std::string_view name, const ModuleConfig& block) {
    return loadIpv4(bytesOf(name, block), 0);
}

std::uint16_t portOf(std::string_view name, const ModuleConfig& block) {
    return le::loadU16(bytesOf(name, block), 0);
}

std::string textOf(std::string_view name, const ModuleConfig& block, const AnsiCodec& codec) {
    return showText(bytesOf(name, block), codec);
}

PortFacts portFacts(const std::string& key, const ModuleConfig& block, const AnsiCodec& codec) {
    PortFacts port;
    port.key = key;
    // Compared with 1, not tested for nonzero: a byte of 255 reads as off.
    port.enabled = byteOf(key + ".portEnabled", block) == 1;
    // Kept as the raw byte, so a value outside PortMode survives for modeText().
    port.mode = byteOf(key + ".networkMode", block);
    port.randomLocal = byteOf(key + ".randomLocalPort", block) == 1;
    port.localPort = portOf(key + ".localPort", block);
    port.destPort = portOf(key + ".destPort", block);
    port.destIsDomain = byteOf(key + ".destIsDomain", block) == 1;
    port.destIp = addressOf(key + ".destIp", block);
    port.dnsName = textOf(key + ".dnsName", block, codec);
    return port;
}

} // namespace

bool PortFacts::isServer() const {
    // A mode byte of 7 is neither server nor client, so a false here does not imply isClient().
    return mode == static_cast<std::uint8_t>(PortMode::TcpServer) ||
           mode == static_cast<std::uint8_t>(PortMode::UdpServer);
}

bool PortFacts::isClient() const {
    return mode == static_cast<std::uint8_t>(PortMode::TcpClient) ||
           mode == static_cast<std::uint8_t>(PortMode::UdpClient);
}

bool PortFacts::isTcp() const {
    // False for unknown bytes too, so it does not prove UDP.
    return mode == static_cast<std::uint8_t>(PortMode::TcpServer) ||
           mode == static_cast<std::uint8_t>(PortMode::TcpClient);
}

std::string PortFacts::modeText() const {
    // The bound is checked before indexing, since the byte comes unfiltered from the block.
    if (mode < kNetworkModeNames.size()) {
        return std::string(kNetworkModeNames[mode]);
    }
    return "mode byte " + std::to_string(mode);
}

BlockFacts blockFacts(const ModuleConfig& block, const AnsiCodec& codec) {
    BlockFacts facts;
    facts.deviceName = textOf("deviceName", block, codec);
    facts.deviceIp = addressOf("deviceIp", block);
    facts.subnetMask = addressOf("subnetMask", block);
    facts.gateway = addressOf("gateway", block);
    facts.dhcp = byteOf("dhcp", block) == 1;
    facts.ports = {portFacts("port1", block, codec), portFacts("port2", block, codec)};
    return facts;
}

} // namespace quillon::cli::commissioning
