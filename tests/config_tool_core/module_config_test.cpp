/*
 * Pins down where the settings lie in the 286-byte module block and how ConfigBuffers moves data
 * between the block and its records. The basic record starts at byte 30, port 2 at 104 and port 1
 * at 169, so port 2 comes before port 1. The table tests set one field in a record, lay the record
 * into an empty block and compare the whole block. The buffer tests follow a read, where keepRead
 * fills cfgOut and the three records from cfgIn, and a write, where layRecords puts the edited
 * records back onto cfgOut.
 */
#include "module_config.h"
#include "test_util.h"

#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <new>

namespace quillon {
namespace {

using test::hex;
using test::toHex;

// Each row sets one field through its accessor and names the block bytes it
// must land on. Every other byte of the block must stay zero, so a wrong
// offset, width or byte order fails the row.
struct BasicRow {
    const char* name;
    std::function<void(BasicConfig&)> set;
    // Counted from the start of the block, not of the record: deviceName's 35 is byte 5 of the
    // record that begins at 30.
    std::size_t blockOffset;
    const char* bytes;
};

TEST(ModuleConfigLayout, BasicFieldsLandOnTheirBlockBytes) {
    const std::vector<BasicRow> rows = {
        {"deviceName",
         [](BasicConfig& r) {
             r.deviceName()[0] = 0x41;
             r.deviceName()[20] = 0x5A;
         },
         35, "41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 5A"},
        {"deviceIp",
         [](BasicConfig& r) {
             // Addresses lie in the order they are written, from 192 at byte 62 to 5 at byte 65,
             // unlike the integer fields, which lie low byte first.
             r.setDeviceIp({192, 168, 1, 5});
         },
         62, "C0 A8 01 05"},
        {"gateway",
         [](BasicConfig& r) {
             r.setGateway({10, 0, 0, 1});
         },
         66, "0A 00 00 01"},
        {"subnetMask",
         [](BasicConfig& r) {
             r.setSubnetMask({255, 255, 255, 0});
         },
         70, "FF FF FF 00"},
        {"dhcp", [](BasicConfig& r) { r.setDhcp(1); }, 74, "01"},
        {"serialNegotiation", [](BasicConfig& r) { r.setSerialNegotiation(1); }, 95, "01"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BasicConfig record;
        row.set(record);
        ModuleConfig block;
        block.setBasic(record);
        const auto expected = hex(row.bytes);
        ModuleConfig want;
        std::copy(expected.begin(), expected.end(),
                  want.bytes.begin() + static_cast<std::ptrdiff_t>(row.blockOffset));
        EXPECT_EQ(toHex(block.bytes), toHex(want.bytes));
    }
}

struct PortRow {
    const char* name;
    std::function<void(PortConfig&)> set;
    // Run three times per row: on the record itself, then on the record taken back out of each of
    // the two blocks.
    std::function<bool(const PortConfig&)> readsBack;
    // The field's offset in port 2's copy; the loop adds 65 for port 1, so localPort's 108 becomes
    // 173.
    std::size_t port2Offset;
    const char* bytes;
};

TEST(ModuleConfigLayout, PortFieldsLandOnTheirBlockBytesForBothPorts) {
    const std::vector<PortRow> rows = {
        {"portEnabled", [](PortConfig& r) { r.setPortEnabled(1); },
         [](const PortConfig& r) { return r.portEnabled() == 1; }, 105, "01"},
        {"networkMode", [](PortConfig& r) { r.setNetworkMode(3); },
         [](const PortConfig& r) { return r.networkMode() == 3; }, 106, "03"},
        {"randomLocalPort", [](PortConfig& r) { r.setRandomLocalPort(2); },
         [](const PortConfig& r) { return r.randomLocalPort() == 2; }, 107, "02"},
        {"localPort", [](PortConfig& r) { r.setLocalPort(50000); },
         [](const PortConfig& r) { return r.localPort() == 50000; }, 108, "50 C3"},
        {"destIp",
         [](PortConfig& r) {
             r.setDestIp({1, 2, 3, 4});
         },
         [](const PortConfig& r) {
             return r.destIp() == Ipv4{1, 2, 3, 4};
         },
         110, "01 02 03 04"},
        {"destPort", [](PortConfig& r) { r.setDestPort(0x1234); },
         [](const PortConfig& r) { return r.destPort() == 0x1234; }, 114, "34 12"},
        {"baudRate", [](PortConfig& r) { r.setBaudRate(115200); },
         [](const PortConfig& r) { return r.baudRate() == 115200; }, 116, "00 C2 01 00"},
        {"baudRate negative", [](PortConfig& r) { r.setBaudRate(-2); },
         [](const PortConfig& r) { return r.baudRate() == -2; }, 116, "FE FF FF FF"},
        {"dataBits", [](PortConfig& r) { r.setDataBits(8); },
         [](const PortConfig& r) { return r.dataBits() == 8; }, 120, "08"},
        {"stopBits", [](PortConfig& r) { r.setStopBits(1); },
         [](const PortConfig& r) { return r.stopBits() == 1; }, 121, "01"},
        {"parity", [](PortConfig& r) { r.setParity(4); },
         [](const PortConfig& r) { return r.parity() == 4; }, 122, "04"},
        {"closeOnCableLoss", [](PortConfig& r) { r.setCloseOnCableLoss(2); },
         [](const PortConfig& r) { return r.closeOnCableLoss() == 2; }, 123, "02"},
        {"rxPackLength", [](PortConfig& r) { r.setRxPackLength(1024); },
         [](const PortConfig& r) { return r.rxPackLength() == 1024; }, 124, "00 04 00 00"},
        {"rxPackTimeout min", [](PortConfig& r) { r.setRxPackTimeout(INT32_MIN); },
         [](const PortConfig& r) { return r.rxPackTimeout() == INT32_MIN; }, 128, "00 00 00 80"},
        {"clearSerialOnConnect", [](PortConfig& r) { r.setClearSerialOnConnect(1); },
         [](const PortConfig& r) { return r.clearSerialOnConnect() == 1; }, 133, "01"},
        {"destIsDomain", [](PortConfig& r) { r.setDestIsDomain(1); },
         [](const PortConfig& r) { return r.destIsDomain() == 1; }, 134, "01"},
        {"dnsName",
         [](PortConfig& r) {
             // The name has 20 bytes, so the two marks land on 135 and 154 in port 2 and on 200
             // and 219 in port 1.
             r.dnsName()[0] = 0x61;
             r.dnsName()[19] = 0x7A;
         },
         [](const PortConfig& r) { return r.dnsName()[0] == 0x61 && r.dnsName()[19] == 0x7A; }, 135,
         "61 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 7A"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PortConfig record;
        row.set(record);
        // Checked before a block is involved, so a failure here points at a setter and getter that
        // disagree, not at the layout.
        EXPECT_TRUE(row.readsBack(record));
        const auto expected = hex(row.bytes);

        ModuleConfig viaPort2;
        viaPort2.setPort2(record);
        ModuleConfig want2;
        std::copy(expected.begin(), expected.end(),
                  want2.bytes.begin() + static_cast<std::ptrdiff_t>(row.port2Offset));
        EXPECT_EQ(toHex(viaPort2.bytes), toHex(want2.bytes));

        // Port 1's copy lies 65 bytes further on, on odd offsets for the
        // multi-byte fields.
        ModuleConfig viaPort1;
        viaPort1.setPort1(record);
        ModuleConfig want1;
        std::copy(expected.begin(), expected.end(),
                  want1.bytes.begin() + static_cast<std::ptrdiff_t>(row.port2Offset + 65));
        EXPECT_EQ(toHex(viaPort1.bytes), toHex(want1.bytes));

        // And the block's bytes read back through the record accessors.
        EXPECT_TRUE(row.readsBack(viaPort1.port1()));
        EXPECT_TRUE(row.readsBack(viaPort2.port2()));
    }
}

// No setter takes part here, so a setter and getter that share the same wrong byte order cannot
// cover for each other.
TEST(ModuleConfigLayout, ReadsLittleEndianFromRawBlockBytes) {
    ModuleConfig block;
    // Port 1 localPort at 173..174 and baudRate at 181..184.
    block.bytes[173] = 0x50;
    // 0xC3 * 256 + 0x50 = 49920 + 80 = 50000.
    block.bytes[174] = 0xC3;
    block.bytes[181] = 0x80;
    block.bytes[182] = 0x25;
    block.bytes[183] = 0x00;
    block.bytes[184] = 0x00;
    // Port 2 rxPackLength at 124..127: -1.
    for (std::size_t i = 124; i < 128; ++i) {
        block.bytes[i] = 0xFF;
    }
    EXPECT_EQ(block.port1().localPort(), 50000);
    EXPECT_EQ(block.port1().baudRate(), 9600);
    // Four 0xFF bytes must come back as -1 and not as 4294967295, so the field has to be read as
    // signed.
    EXPECT_EQ(block.port2().rxPackLength(), -1);
}

TEST(ModuleConfigBuffers, TakingApartAndLayingBackCopiesTheExactStretches) {
    ConfigBuffers b;
    b.cfgIn.bytes = test::pattern<286>(3);
    b.keepRead();
    const ModuleConfig& block = b.cfgIn;
    EXPECT_TRUE(
        std::equal(b.basicCfg.bytes.begin(), b.basicCfg.bytes.end(), block.bytes.begin() + 30));
    EXPECT_TRUE(
        std::equal(b.port2Cfg.bytes.begin(), b.port2Cfg.bytes.end(), block.bytes.begin() + 104));
    EXPECT_TRUE(
        std::equal(b.port1Cfg.bytes.begin(), b.port1Cfg.bytes.end(), block.bytes.begin() + 169));

    // Laying them back onto a different block changes exactly bytes 30..233.
    b.cfgOut.bytes = test::pattern<286>(101);
    // Seeds 3 and 101 give patterns that are 98 apart at each index, so a byte's old and new
    // values never match and a missed or extra copy shows up.
    const ModuleConfig before = b.cfgOut;
    b.layRecords();
    for (std::size_t i = 0; i < 286; ++i) {
        // 204 bytes are replaced; the 30 before them and the 52 after them keep cfgOut's own
        // values.
        const bool record = i >= 30 && i < 234;
        EXPECT_EQ(b.cfgOut.bytes[i], record ? block.bytes[i] : before.bytes[i]) << "byte " << i;
    }
}

TEST(ModuleConfigBuffers, KeepReadMakesCfgOutAndTheRecordsFollowCfgIn) {
    ConfigBuffers b;
    b.cfgIn.bytes = test::pattern<286>(9);
    b.keepRead();
    EXPECT_EQ(b.cfgOut, b.cfgIn);
    EXPECT_EQ(b.basicCfg, b.cfgIn.basic());
    EXPECT_EQ(b.port1Cfg, b.cfgIn.port1());
    EXPECT_EQ(b.port2Cfg, b.cfgIn.port2());
    // Backs up the two checks before it: were both port records equal, swapping them would pass
    // unnoticed.
    EXPECT_NE(b.port1Cfg, b.port2Cfg);

    // A write edits the records and lays them onto cfgOut; cfgIn stays.
    const ModuleConfig readBlock = b.cfgIn;
    // The ports get different numbers, so that records laid in each other's place fail the checks
    // below.
    b.port1Cfg.setLocalPort(7);
    b.port2Cfg.setLocalPort(9);
    b.basicCfg.setDhcp(1);
    b.layRecords();
    EXPECT_EQ(b.cfgIn, readBlock);
    EXPECT_EQ(b.cfgOut.port1().localPort(), 7);
    EXPECT_EQ(b.cfgOut.port2().localPort(), 9);
    // The same results at raw offsets: dhcp is at 74, and localPort is byte 4 of its record, so
    // 169 + 4 = 173 and 104 + 4 = 108. Values under 256 put the whole number into the low byte.
    EXPECT_EQ(b.cfgOut.bytes[74], 1);
    EXPECT_EQ(b.cfgOut.bytes[173], 7);
    EXPECT_EQ(b.cfgOut.bytes[108], 9);
}

// The window's buffers start all zero because each record zeroes its own
// bytes. Built over memory full of 0xAA, the buffers show it when a record
// lost its initialiser: a test on fresh stack or heap memory, often zero
// already, would not.
TEST(ModuleConfigBuffers, StartAllZeroWhateverTheMemoryHeld) {
    alignas(ConfigBuffers) std::array<unsigned char, sizeof(ConfigBuffers)> memory;
    memory.fill(0xAA);
    // The missing parentheses matter: new ConfigBuffers() would value-initialise the object, and
    // for a class without a user-provided constructor that zeroes the memory first and hides a
    // lost initialiser.
    const ConfigBuffers* b = new (memory.data()) ConfigBuffers;
    const auto allZero = [](const auto& bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t v) { return v == 0; });
    };
    EXPECT_TRUE(allZero(b->cfgIn.bytes));
    EXPECT_TRUE(allZero(b->cfgOut.bytes));
    EXPECT_TRUE(allZero(b->basicCfg.bytes));
    EXPECT_TRUE(allZero(b->port1Cfg.bytes));
    EXPECT_TRUE(allZero(b->port2Cfg.bytes));
    // Placement new allocated nothing, so the destructor is called by hand and the array goes with
    // the scope; delete would be wrong here.
    b->~ConfigBuffers();
}

} // namespace
} // namespace quillon
