// The module's configuration block and its records.
//
// A module's whole configuration travels to and from the module library as
// one block of 286 bytes (ModuleConfig). The tool interprets three stretches
// of it: the basic settings (BasicConfig, 74 bytes at offset 30) and one
// PortConfig (65 bytes) per serial port, port 2's at offset 104 *before*
// port 1's at offset 169. Every other byte goes back to the module exactly as
// the last successful read returned it.
//
// The records are plain byte arrays; where each field lies is
// quillon/block_layout.h (layout::). Integers are little-endian and the
// layout has no padding (the 16- and 32-bit fields of port 1 sit on odd block
// offsets), so nothing here relies on struct packing or on the host's byte
// order. Reaching a field, and turning its bytes into what a control shows
// and back, is the job of field_table.h and its codings.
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

// The 74-byte basic settings record and the 65-byte record of one serial
// port (the same layout for both ports): plain bytes. Their fields lie at the
// offsets of layout::, and the field table (field_table.h) reaches each of
// them there.
class BasicConfig {
  public:
    static constexpr std::size_t kSize = layout::kBasicConfigSize;
    std::array<std::uint8_t, kSize> bytes{};
    bool operator==(const BasicConfig&) const = default;
};

class PortConfig {
  public:
    static constexpr std::size_t kSize = layout::kPortConfigSize;
    std::array<std::uint8_t, kSize> bytes{};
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
