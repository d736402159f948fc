// What no module can use: each value the window's codings store but a module
// cannot work with, the values next to them that are fine, and the rules
// across a block judged only for what changes.
#include "ansi_text.h"
#include "field_table.h"
#include "refusal.h"
#include "usable_values.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quillon;

namespace {

// The refusal's code name, "" when the value is usable.
std::string judged(const char* name, const char* value) {
    const auto codec = makeCp936Codec();
    const FieldSpec& field = *findField(name);
    ModuleConfig block;
    if (const Status stored = storeField(field, value, block, *codec); !stored) {
        return "coding refuses";
    }
    const Status usable = checkUsableValue(field, value, fieldBytes(field, block));
    return usable.ok() ? "" : std::string(refusalName(usable.error().code));
}

TEST(UsableValues, WhatTheWindowStoresButNoModuleCanUse) {
    struct Case {
        const char* field;
        const char* value;
        const char* refusal; // "" for usable
    };
    const Case cases[] = {
        {"port1.baudRate", "abc", "NotANumber"},
        {"port1.baudRate", "9600abc", "NotANumber"},
        {"port1.baudRate", "9600.5", "NotANumber"},
        {"port1.baudRate", "-5", "OutOfRange"},
        {"port1.baudRate", "0", "OutOfRange"},
        {"port1.baudRate", "4000001", "OutOfRange"},
        {"port1.baudRate", "9600", ""},
        {"port1.baudRate", " 4000000 ", ""},
        {"port2.baudRate", "1", ""},
        {"port1.stopBits", "3", "OutOfRange"},
        {"port1.stopBits", "0", "OutOfRange"},
        {"port1.stopBits", "2", ""},
        {"port1.parity", "9", "OutOfRange"},
        {"port1.parity", "4", ""},
        {"port1.dataBits", "255", "OutOfRange"},
        {"port1.dataBits", "4", "OutOfRange"},
        {"port1.dataBits", "5", ""},
        {"port2.dataBits", "8", ""},
        {"port1.localPort", "4001.5", "NotANumber"},
        {"port1.localPort", "4001", ""},
        {"port1.rxPackTimeout", "10.5", "NotANumber"},
        {"port1.closeOnCableLoss", "grayed", "BadCheckState"},
        {"serialNegotiation", "2", "BadCheckState"},
        {"port1.closeOnCableLoss", "on", ""},
        {"dhcp", "grayed", ""}, // a flag's third state is a byte of its own
        {"port1.dnsName", "bad name!", "NotAHostName"},
        {"port1.dnsName", "-lead.example", "NotAHostName"},
        {"port1.dnsName", "two..dots", "NotAHostName"},
        {"port1.dnsName", "log.plant.example", ""},
        {"port2.dnsName", "", ""},
        {"subnetMask", "255.0.255.0", "MaskNotContiguous"},
        {"subnetMask", "255.255.255.1", "MaskNotContiguous"},
        {"subnetMask", "255.255.254.0", ""},
        {"subnetMask", "255.255.255.255", ""},
        {"deviceIp", "0.0.0.0", "AddressUnspecified"},
        {"deviceIp", "255.255.255.255", "AddressLimitedBroadcast"},
        {"deviceIp", "127.0.0.1", "AddressLoopback"},
        {"deviceIp", "127.255.0.9", "AddressLoopback"},
        {"deviceIp", "224.0.0.1", "AddressMulticast"},
        {"deviceIp", "240.1.2.3", "AddressMulticast"},
        {"deviceIp", "223.255.255.254", ""},
        {"deviceIp", "192.168.77.21", ""},
        {"gateway", "0.0.0.0", ""}, // no gateway is a gateway field's own value
        {"port1.destIp", "0.0.0.0", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judged(c.field, c.value), c.refusal) << c.field << "=" << c.value;
    }
}

// 192.168.77.21/24; port 1 a TCP server on 4001, port 2 a TCP client.
ModuleConfig plantModule() {
    ModuleConfig b;
    const std::uint8_t ip[] = {192, 168, 77, 21};
    const std::uint8_t mask[] = {255, 255, 255, 0};
    std::copy(std::begin(ip), std::end(ip), b.bytes.begin() + 62);
    std::copy(std::begin(mask), std::end(mask), b.bytes.begin() + 70);
    b.bytes[171] = 0;    // port 1 tcp-server
    b.bytes[173] = 0xA1; // port 1 local port 4001
    b.bytes[174] = 0x0F;
    b.bytes[106] = 1;    // port 2 tcp-client, local port 0
    b.bytes[181] = 0x80; // port 1 baud rate 9600
    b.bytes[182] = 0x25;
    return b;
}

std::vector<std::string> found(const ModuleConfig& before, const ModuleConfig& after) {
    std::vector<std::string> names;
    for (const auto& u : unusableValues(before, after, Ipv4{192, 168, 77, 1})) {
        names.push_back(std::string(u.field->name) + " " + std::string(refusalName(u.error.code)));
    }
    return names;
}

TEST(UsableValues, AcrossTheBlockOnlyWhatChangesIsJudged) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes; // changed bytes
        Names refused;
    };
    const Case cases[] = {
        {"nothing changed", {}, {}},
        {"the device address is the adapter's", {{65, 1}}, {"deviceIp AddressIsAdapters"}},
        {"the network address of its /24", {{65, 0}}, {"deviceIp AddressSubnetNetwork"}},
        {"the broadcast address of its /24", {{65, 255}}, {"deviceIp AddressSubnetBroadcast"}},
        {"a /23 makes .0 of the upper half a host", {{64, 77}, {65, 0}, {72, 254}}, {}},
        {"a /31 has no network or broadcast address", {{65, 0}, {73, 254}}, {}},
        {"a mask change makes the address the broadcast one",
         {{65, 127}, {73, 128}},
         {"deviceIp AddressSubnetBroadcast"}},
        {"a server on port 0", {{173, 0}, {174, 0}}, {"port1.localPort ServerPortZero"}},
        {"a server on port 0 with the random port", {{173, 0}, {174, 0}, {172, 1}}, {}},
        {"port 2 becomes a UDP server on its port 0",
         {{106, 2}},
         {"port2.localPort ServerPortZero"}},
        {"a client on port 0", {{171, 1}, {173, 0}, {174, 0}}, {}},
        // One value's rules are judged where it is typed, not on a block.
        {"a baud rate of 0", {{181, 0}, {182, 0}}, {}},
        {"a hole in the mask", {{71, 0}}, {}},
    };
    const ModuleConfig before = plantModule();
    for (const Case& c : cases) {
        ModuleConfig after = before;
        for (const auto& [at, value] : c.bytes) {
            after.bytes[at] = value;
        }
        EXPECT_EQ(found(before, after), c.refused) << c.what;
    }

    // A module that already holds what no module should keeps it: a write
    // that changes something else is not refused for it.
    ModuleConfig odd = before;
    odd.bytes[181] = odd.bytes[182] = 0; // baud rate 0
    odd.bytes[173] = odd.bytes[174] = 0; // a server on port 0
    odd.bytes[65] = 255;                 // the broadcast address
    ModuleConfig renamed = odd;
    renamed.bytes[35] = 'P';
    EXPECT_EQ(found(odd, renamed), Names{});
    // Without a known adapter the adapter's address is not judged.
    ModuleConfig same = before;
    same.bytes[65] = 1;
    EXPECT_TRUE(unusableValues(before, same, std::nullopt).empty());
}

} // namespace
