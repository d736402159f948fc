// What a module's block asks of its serial ports and of its own address,
// checked before anything is opened: a port that cannot be bridged as
// configured says why instead of being half-bridged.
#pragma once

#include "block_layout.h"
#include "orbisk/protocol.h"

#include <cstdint>
#include <string>

namespace orbisk::sim {

enum class NetworkMode : std::uint8_t {
    TcpServer = 0,
    TcpClient = 1,
    UdpServer = 2,
    UdpClient = 3
};

// Byte offset of a port's record in the block; port 2's record comes first.
std::size_t portRecordOffset(int port);

struct PortSettings {
    bool enabled = false;
    NetworkMode mode = NetworkMode::TcpServer;
    bool randomLocalPort = false;
    std::uint16_t localPort = 0;
    protocol::Ipv4 destIp{};
    std::uint16_t destPort = 0;
    bool destIsDomain = false;
    std::string dnsName;
    std::int32_t baudRate = 0;
    std::uint8_t dataBits = 8;
    std::uint8_t stopBits = 1;
    std::uint8_t parity = 4; // 0 odd, 1 even, 2 mark, 3 space, 4 none
    bool closeOnCableLoss = false;
    std::int32_t packLength = 0;
    std::int32_t packTimeout = 0; // units of 10 ms
    bool clearOnConnect = false;
    // Not empty when the port cannot be bridged: the reason, for the log.
    std::string error;
};

PortSettings parsePort(const protocol::ConfigBlock& block, int port);

// The largest pack: what one UDP datagram can carry.
inline constexpr std::size_t kMaxPack = 65507;
// Bytes of serial data that go out together at most (see README: Packing).
std::size_t packLimit(const PortSettings& s);

struct ModuleAddress {
    protocol::Ipv4 ip{};
    protocol::Ipv4 mask{};
    bool dhcp = false;
};
ModuleAddress parseAddress(const protocol::ConfigBlock& block);

// "115200 8N1"-style summary of the serial settings.
std::string serialSummary(const PortSettings& s);

} // namespace orbisk::sim
