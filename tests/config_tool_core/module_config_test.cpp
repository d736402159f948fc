// The block's layout as the programs reach it (the field table), and the
// buffers that hold a configuration between a read and a write.
#include "ansi_text.h"
#include "field_table.h"
#include "module_config.h"
#include "test_util.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>

namespace quillon {
namespace {

using test::hex;
using test::toHex;

// Each row stores one value through the field table, as the window's write
// and quillon-cli do, and names the block bytes it must land on. Every other
// byte of the block must stay zero, so a wrong offset, width or byte order
// fails the row; the bytes then show as the same text again.
struct LayoutRow {
    const char* name;
    const char* text;
    std::size_t blockOffset;
    const char* bytes;
};

class BlockLayout : public ::testing::Test {
  protected:
    std::unique_ptr<AnsiCodec> codec = makeCp936Codec();

    void check(const std::string& name, const LayoutRow& row, std::size_t blockOffset) {
        SCOPED_TRACE(name + "=" + row.text);
        const FieldSpec* field = findField(name);
        ASSERT_NE(field, nullptr);
        ModuleConfig block;
        ASSERT_TRUE(storeField(*field, row.text, block, *codec).ok());
        const auto expected = hex(row.bytes);
        ModuleConfig want;
        std::copy(expected.begin(), expected.end(),
                  want.bytes.begin() + static_cast<std::ptrdiff_t>(blockOffset));
        EXPECT_EQ(toHex(block.bytes), toHex(want.bytes));
        EXPECT_EQ(showField(*field, block, *codec), (FieldShown{row.text, true}));
    }
};

TEST_F(BlockLayout, BasicFieldsLandOnTheirBlockBytes) {
    const LayoutRow rows[] = {
        {"deviceName", "ABCDEFGHIJKLMNOPQRSTU", 35,
         "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55"},
        {"deviceIp", "192.168.1.5", 62, "C0 A8 01 05"},
        {"gateway", "10.0.0.1", 66, "0A 00 00 01"},
        {"subnetMask", "255.255.255.0", 70, "FF FF FF 00"},
        {"dhcp", "on", 74, "01"},
        {"serialNegotiation", "on", 95, "01"},
    };
    for (const auto& row : rows) {
        check(row.name, row, row.blockOffset);
    }
}

TEST_F(BlockLayout, PortFieldsLandOnTheirBlockBytesForBothPorts) {
    // Offsets of port 2's copy; port 1's lies 65 bytes further on, on odd
    // offsets for the multi-byte fields.
    const LayoutRow rows[] = {
        {"portEnabled", "on", 105, "01"},
        {"networkMode", "udp-client", 106, "03"},
        {"randomLocalPort", "grayed", 107, "02"},
        {"localPort", "50000", 108, "50 C3"},
        {"destIp", "1.2.3.4", 110, "01 02 03 04"},
        {"destPort", "4660", 114, "34 12"},
        {"baudRate", "115200", 116, "00 C2 01 00"},
        {"baudRate", "-2", 116, "FE FF FF FF"},
        {"dataBits", "8", 120, "08"},
        {"stopBits", "1", 121, "01"},
        {"parity", "4", 122, "04"},
        {"closeOnCableLoss", "off", 123, "02"},
        {"rxPackLength", "1024", 124, "00 04 00 00"},
        {"rxPackTimeout", "-2147483648", 128, "00 00 00 80"},
        {"clearSerialOnConnect", "on", 133, "01"},
        {"destIsDomain", "domain", 134, "01"},
        {"dnsName", "abcdefghijklmnopqrst", 135,
         "61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74"},
    };
    for (const auto& row : rows) {
        check(std::string("port2.") + row.name, row, row.blockOffset);
        check(std::string("port1.") + row.name, row, row.blockOffset + 65);
    }
}

TEST_F(BlockLayout, ReadsLittleEndianFromRawBlockBytes) {
    ModuleConfig block;
    // Port 1 localPort at 173..174 and baudRate at 181..184.
    block.bytes[173] = 0x50;
    block.bytes[174] = 0xC3;
    block.bytes[181] = 0x80;
    block.bytes[182] = 0x25;
    block.bytes[183] = 0x00;
    block.bytes[184] = 0x00;
    // Port 2 rxPackLength at 124..127: -1.
    for (std::size_t i = 124; i < 128; ++i) {
        block.bytes[i] = 0xFF;
    }
    const auto shown = [&](const char* name) {
        return showField(*findField(name), block, *codec).text;
    };
    EXPECT_EQ(shown("port1.localPort"), "50000");
    EXPECT_EQ(shown("port1.baudRate"), "9600");
    EXPECT_EQ(shown("port2.rxPackLength"), "-1");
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
    EXPECT_NE(b.port1Cfg, b.port2Cfg);

    // A write edits the records and lays them onto cfgOut; cfgIn stays.
    // Offsets in the records: localPort at 4..5, dhcp at 44.
    const ModuleConfig readBlock = b.cfgIn;
    b.port1Cfg.bytes[4] = 7;
    b.port1Cfg.bytes[5] = 0;
    b.port2Cfg.bytes[4] = 9;
    b.port2Cfg.bytes[5] = 0;
    b.basicCfg.bytes[44] = 1;
    b.layRecords();
    EXPECT_EQ(b.cfgIn, readBlock);
    EXPECT_EQ(b.cfgOut.bytes[174], 0);
    EXPECT_EQ(b.cfgOut.bytes[109], 0);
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
