// The module's configuration block and its records.
//
// A module's whole configuration travels to and from the module library as
// one block of 286 bytes (ModuleConfig). The tool interprets three stretches
// of it: the basic settings (BasicConfig, 74 bytes at offset 30) and one
// PortConfig (65 bytes) per serial port, port 2's at offset 104 *before*
// port 1's at offset 169. Every other byte goes back to the module exactly as
// the last successful read returned it.
//
// The records are plain byte arrays with accessors at fixed offsets.
// Integers are little-endian and the layout has no padding (the 16- and
// 32-bit fields of port 1 sit on odd block offsets), so nothing here relies
// on struct packing or on the host's byte order.
//
// The accessors neither check nor interpret values: they read and write the
// stored bytes. Turning bytes into what a control shows, and back, is the
// job of field_codec.h and field_table.h.
#pragma once

#include "quillon/block_layout.h"
#include "quillon/le_bytes.h" // le::loadU16 and the other little-endian helpers

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillon {

using Ipv4 = std::array<std::uint8_t, 4>; // first octet first

// Offsets of the records and their fields: layout:: in quillon/block_layout.h.

// An IPv4 address stored as four bytes at `at`, first octet first.
inline Ipv4 loadIpv4(std::span<const std::uint8_t> b, std::size_t at) {
    return {b[at], b[at + 1], b[at + 2], b[at + 3]};
}
inline void storeIpv4(std::span<std::uint8_t> b, std::size_t at, const Ipv4& v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        b[at + i] = v[i];
    }
}

// The 74-byte basic settings record.
class BasicConfig {
  public:
    static constexpr std::size_t kSize = layout::kBasicConfigSize;
    std::array<std::uint8_t, kSize> bytes{};

    std::span<std::uint8_t, layout::kDeviceNameWidth> deviceName() {
        return std::span<std::uint8_t, kSize>(bytes)
            .subspan<layout::kDeviceNameOffset, layout::kDeviceNameWidth>();
    }
    std::span<const std::uint8_t, layout::kDeviceNameWidth> deviceName() const {
        return std::span<const std::uint8_t, kSize>(bytes)
            .subspan<layout::kDeviceNameOffset, layout::kDeviceNameWidth>();
    }

    Ipv4 deviceIp() const { return loadIpv4(bytes, layout::kDeviceIpOffset); }
    void setDeviceIp(const Ipv4& v) { storeIpv4(bytes, layout::kDeviceIpOffset, v); }
    Ipv4 gateway() const { return loadIpv4(bytes, layout::kGatewayOffset); }
    void setGateway(const Ipv4& v) { storeIpv4(bytes, layout::kGatewayOffset, v); }
    Ipv4 subnetMask() const { return loadIpv4(bytes, layout::kSubnetMaskOffset); }
    void setSubnetMask(const Ipv4& v) { storeIpv4(bytes, layout::kSubnetMaskOffset, v); }

    std::uint8_t dhcp() const { return bytes[layout::kDhcpOffset]; }
    void setDhcp(std::uint8_t v) { bytes[layout::kDhcpOffset] = v; }
    std::uint8_t serialNegotiation() const { return bytes[layout::kSerialNegotiationOffset]; }
    void setSerialNegotiation(std::uint8_t v) { bytes[layout::kSerialNegotiationOffset] = v; }

    bool operator==(const BasicConfig&) const = default;
};

// The 65-byte record of one serial port (the same layout for both ports).
class PortConfig {
  public:
    static constexpr std::size_t kSize = layout::kPortConfigSize;
    std::array<std::uint8_t, kSize> bytes{};

    std::uint8_t portEnabled() const { return bytes[layout::kPortEnabledOffset]; }
    void setPortEnabled(std::uint8_t v) { bytes[layout::kPortEnabledOffset] = v; }
    std::uint8_t networkMode() const { return bytes[layout::kNetworkModeOffset]; }
    void setNetworkMode(std::uint8_t v) { bytes[layout::kNetworkModeOffset] = v; }
    std::uint8_t randomLocalPort() const { return bytes[layout::kRandomLocalPortOffset]; }
    void setRandomLocalPort(std::uint8_t v) { bytes[layout::kRandomLocalPortOffset] = v; }

    std::uint16_t localPort() const { return le::loadU16(bytes, layout::kLocalPortOffset); }
    void setLocalPort(std::uint16_t v) { le::storeU16(bytes, layout::kLocalPortOffset, v); }

    Ipv4 destIp() const { return loadIpv4(bytes, layout::kDestIpOffset); }
    void setDestIp(const Ipv4& v) { storeIpv4(bytes, layout::kDestIpOffset, v); }

    std::uint16_t destPort() const { return le::loadU16(bytes, layout::kDestPortOffset); }
    void setDestPort(std::uint16_t v) { le::storeU16(bytes, layout::kDestPortOffset, v); }

    std::int32_t baudRate() const {
        return le::toSigned(le::loadU32(bytes, layout::kBaudRateOffset));
    }
    void setBaudRate(std::int32_t v) {
        le::storeU32(bytes, layout::kBaudRateOffset, le::toUnsigned(v));
    }
    std::uint8_t dataBits() const { return bytes[layout::kDataBitsOffset]; }
    void setDataBits(std::uint8_t v) { bytes[layout::kDataBitsOffset] = v; }
    std::uint8_t stopBits() const { return bytes[layout::kStopBitsOffset]; }
    void setStopBits(std::uint8_t v) { bytes[layout::kStopBitsOffset] = v; }
    std::uint8_t parity() const { return bytes[layout::kParityOffset]; }
    void setParity(std::uint8_t v) { bytes[layout::kParityOffset] = v; }

    std::uint8_t closeOnCableLoss() const { return bytes[layout::kCloseOnCableLossOffset]; }
    void setCloseOnCableLoss(std::uint8_t v) { bytes[layout::kCloseOnCableLossOffset] = v; }

    std::int32_t rxPackLength() const {
        return le::toSigned(le::loadU32(bytes, layout::kRxPackLengthOffset));
    }
    void setRxPackLength(std::int32_t v) {
        le::storeU32(bytes, layout::kRxPackLengthOffset, le::toUnsigned(v));
    }
    std::int32_t rxPackTimeout() const {
        return le::toSigned(le::loadU32(bytes, layout::kRxPackTimeoutOffset));
    }
    void setRxPackTimeout(std::int32_t v) {
        le::storeU32(bytes, layout::kRxPackTimeoutOffset, le::toUnsigned(v));
    }

    std::uint8_t clearSerialOnConnect() const { return bytes[layout::kClearSerialOnConnectOffset]; }
    void setClearSerialOnConnect(std::uint8_t v) { bytes[layout::kClearSerialOnConnectOffset] = v; }
    std::uint8_t destIsDomain() const { return bytes[layout::kDestIsDomainOffset]; }
    void setDestIsDomain(std::uint8_t v) { bytes[layout::kDestIsDomainOffset] = v; }

    std::span<std::uint8_t, layout::kDnsNameWidth> dnsName() {
        return std::span<std::uint8_t, kSize>(bytes)
            .subspan<layout::kDnsNameOffset, layout::kDnsNameWidth>();
    }
    std::span<const std::uint8_t, layout::kDnsNameWidth> dnsName() const {
        return std::span<const std::uint8_t, kSize>(bytes)
            .subspan<layout::kDnsNameOffset, layout::kDnsNameWidth>();
    }

    bool operator==(const PortConfig&) const = default;
};

// The whole 286-byte block, as the library fills and takes it.
class ModuleConfig {
  public:
    static constexpr std::size_t kSize = layout::kModuleConfigSize;
    std::array<std::uint8_t, kSize> bytes{};

    // The address handed to the library: the block's first byte.
    std::uint8_t* data() { return bytes.data(); }
    const std::uint8_t* data() const { return bytes.data(); }

    // The records, copied out of the block.
    BasicConfig basic() const;
    PortConfig port1() const;
    PortConfig port2() const;

    // The records, copied into the block at their offsets.
    void setBasic(const BasicConfig& record);
    void setPort1(const PortConfig& record);
    void setPort2(const PortConfig& record);

    bool operator==(const ModuleConfig&) const = default;
};

static_assert(sizeof(BasicConfig) == layout::kBasicConfigSize);
static_assert(sizeof(PortConfig) == layout::kPortConfigSize);
static_assert(sizeof(ModuleConfig) == layout::kModuleConfigSize);

// The five buffers that hold a configuration between a read and a write.
// All zero when created, like the window's.
//
//   cfgIn    filled by every read, successful or not;
//   cfgOut   a copy of cfgIn after each successful read; the base of every
//            write and the block the library receives;
//   basicCfg, port2Cfg, port1Cfg
//            the records of the last successful read, as edited by the last
//            write.
struct ConfigBuffers {
    ModuleConfig cfgIn;
    ModuleConfig cfgOut;
    BasicConfig basicCfg;
    PortConfig port2Cfg;
    PortConfig port1Cfg;

    // After a successful read into cfgIn: cfgOut becomes a copy of cfgIn and
    // the three records are taken from it. Not to be called after a failed
    // read, which must leave cfgOut and the records as they were.
    void keepRead();

    // Lays the three records onto cfgOut (basic at 30, port 2 at 104,
    // port 1 at 169). cfgIn is never touched.
    void layRecords();
};

} // namespace quillon
