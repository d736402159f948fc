// A small plant for the commissioning tests: clean modules built field by
// field (through the field table, by name), the search entries that find
// them, and the demo's twelve modules read from the simulator's fixture.
#pragma once

#include "ansi_text.h"
#include "commissioning/findings.h"
#include "commissioning/ipv4.h"
#include "config_file.h"
#include "field_table.h"
#include "messages.h"
#include "plan.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quillon::test {

using Assignments = std::initializer_list<std::pair<const char*, std::string>>;

// Any value, those no module can use included: the fixtures hold the faults
// that check finds.
inline void setFields(ModuleConfig& block, Assignments values) {
    const auto codec = makeCp936Codec();
    for (const auto& [name, value] : values) {
        const FieldSpec* fieldRow = findField(name);
        ASSERT_NE(fieldRow, nullptr) << name;
        const auto stored = cli::storeTextValue(*fieldRow, value, block, *codec, true);
        ASSERT_TRUE(stored.ok()) << name << "=" << value << ": "
                                 << cli::messageText(stored.error());
    }
}

// Module n (0, 1, 2, ...) of a plant on 192.168.77.0/24: at 192.168.77.(21+n),
// gateway .254, DHCP off, port 1 a TCP server on 4001, port 2 a TCP client on
// local port 4002 to 192.168.77.5:502, named "Line-(n+1)".
inline ModuleConfig cleanBlock(int n) {
    ModuleConfig block;
    setFields(block, {{"deviceName", "Line-" + std::to_string(n + 1)},
                      {"dhcp", "off"},
                      {"deviceIp", "192.168.77." + std::to_string(21 + n)},
                      {"subnetMask", "255.255.255.0"},
                      {"gateway", "192.168.77.254"},
                      {"port1.portEnabled", "on"},
                      {"port1.networkMode", "tcp-server"},
                      {"port1.localPort", "4001"},
                      {"port2.portEnabled", "on"},
                      {"port2.networkMode", "tcp-client"},
                      {"port2.localPort", "4002"},
                      {"port2.destIp", "192.168.77.5"},
                      {"port2.destPort", "502"},
                      {"port1.baudRate", "115200"},
                      {"port1.dataBits", "8"},
                      {"port1.stopBits", "1"},
                      {"port2.baudRate", "9600"},
                      {"port2.dataBits", "8"},
                      {"port2.stopBits", "1"}});
    return block;
}

inline HardwareAddress macOf(int n) {
    return {0x00, 0x1C, 0xD5, 0x00, 0x10, static_cast<std::uint8_t>(n + 1)};
}

// The search entry's bytes as the library lays them out (device_entry.h):
// the tool only reads entries, so the tests write them here.
inline void setEntryMac(DeviceEntry& e, const HardwareAddress& mac) {
    std::copy(mac.begin(), mac.end(), e.bytes.begin() + DeviceEntry::kMacOffset);
}
inline void setEntryIp(DeviceEntry& e, const Ipv4& ip) {
    std::copy(ip.begin(), ip.end(), e.bytes.begin() + DeviceEntry::kIpOffset);
}
inline void setEntryName(DeviceEntry& e, const std::string& ansiName) {
    std::fill_n(e.bytes.begin() + DeviceEntry::kNameOffset, DeviceEntry::kNameWidth, 0);
    std::copy_n(ansiName.begin(), std::min(ansiName.size(), DeviceEntry::kNameWidth),
                e.bytes.begin() + DeviceEntry::kNameOffset);
}
inline void setEntryVersion(DeviceEntry& e, std::uint8_t version) {
    e.bytes[DeviceEntry::kVersionOffset] = version;
}

inline DeviceEntry entryOf(const HardwareAddress& mac, const Ipv4& ip, const std::string& ansiName,
                           std::uint8_t version = 3) {
    DeviceEntry e;
    setEntryMac(e, mac);
    setEntryIp(e, ip);
    setEntryName(e, ansiName);
    setEntryVersion(e, version);
    return e;
}

// n clean modules, each found at its own address.
inline std::vector<cli::commissioning::CheckedModule> cleanPlant(int count) {
    std::vector<cli::commissioning::CheckedModule> plant;
    for (int n = 0; n < count; ++n) {
        plant.push_back({entryOf(macOf(n), {192, 168, 77, static_cast<std::uint8_t>(21 + n)},
                                 "Line-" + std::to_string(n + 1)),
                         cleanBlock(n),
                         {}});
    }
    return plant;
}

inline cli::commissioning::AdapterFacts labAdapter() {
    return {{192, 168, 77, 1}, {255, 255, 255, 0}, Ipv4{192, 168, 77, 254}};
}

#ifdef QUILLON_DEMO_MODULES
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The simulator's fixture format: [module] sections of "key = value" lines,
// the block as hex over several "block =" lines.
inline std::vector<cli::commissioning::CheckedModule> demoModules(const AnsiCodec& codec) {
    std::istringstream in(readFile(QUILLON_DEMO_MODULES));
    std::vector<cli::commissioning::CheckedModule> modules;
    std::string hex;
    auto finish = [&] {
        if (modules.empty()) {
            return;
        }
        auto bytes = cli::parseHex(hex);
        ASSERT_TRUE(bytes.ok());
        ASSERT_EQ(bytes.value().size(), ModuleConfig::kSize);
        ModuleConfig block;
        std::copy(bytes.value().begin(), bytes.value().end(), block.bytes.begin());
        modules.back().block = block;
        hex.clear();
    };
    for (std::string line; std::getline(in, line);) {
        if (line == "[module]") {
            finish();
            modules.push_back({});
            continue;
        }
        const auto eq = line.find(" = ");
        if (line.empty() || line[0] == '#' || eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq), value = line.substr(eq + 3);
        DeviceEntry& e = modules.back().entry;
        if (key == "mac") {
            setEntryMac(e, cli::parseModuleAddress(value).value());
        } else if (key == "ip") {
            setEntryIp(e, cli::commissioning::parseIpv4(value, "ip").value());
        } else if (key == "name") {
            setEntryName(e, codec.toAnsi(value).value());
        } else if (key == "version") {
            setEntryVersion(e, static_cast<std::uint8_t>(std::stoi(value)));
        } else if (key == "block") {
            hex += value;
        }
    }
    finish();
    return modules;
}

#endif

} // namespace quillon::test
