// The core's field table against the block layout written out by hand, and
// show/store walking it with the window's codings.
#include "ansi_text.h"
#include "field_table.h"
#include "module_config.h"
#include "refusal_texts_zh.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace quillon;

namespace {

// Checks the field table from two sides: its rows against literal offsets, widths, controls and
// captions, and the show and store functions against single bytes of a block. A test looks a field
// up by name, runs the call on a ModuleConfig it built itself, and compares bytes or text written
// out by hand. Expected values are literals throughout, so a wrong offset in the table cannot also
// shift the expectation. The fixture holds the text codec that the show and store calls use.
struct Expected {
    const char* name;
    // Counted from the start of the whole block, not of the record: port1.localPort is 173, which
    // is 4 bytes into the record at 169.
    std::size_t blockOffset;
    std::size_t width;
    // Not a unique key: Text5[0] stands for the baud rate of both ports, and port1.portEnabled has
    // an empty name.
    const char* control;
    const char* caption;
};

// Block offsets and widths copied from the layout tables (basic record at 30,
// port 2 at 104, port 1 at 169), not computed.
const Expected kExpected[] = {
    {"deviceName", 35, 21, "Text1", "设备名"},
    {"deviceIp", 62, 4, "MBox1[0]", "设备IP"},
    {"gateway", 66, 4, "MBox1[2]", "网关"},
    {"subnetMask", 70, 4, "MBox1[1]", "子网掩码"},
    {"dhcp", 74, 1, "Check1[0]", "DHCP"},
    {"serialNegotiation", 95, 1, "Check1[1]", "串口协商配置"},
    {"port2.portEnabled", 105, 1, "Check8", "启用端口2"},
    {"port2.networkMode", 106, 1, "Combo6", "端口2 网络模式"},
    {"port2.randomLocalPort", 107, 1, "Check7", "端口2 本地端口随机"},
    {"port2.localPort", 108, 2, "Text2[3]", "端口2 本地端口"},
    {"port2.destIp", 110, 4, "MBox1[4]", "端口2 目的IP"},
    {"port2.destPort", 114, 2, "Text2[4]", "端口2 目的端口号"},
    {"port2.baudRate", 116, 4, "Text5[0]", "端口2 波特率"},
    {"port2.dataBits", 120, 1, "Text5[1]", "端口2 数据位"},
    {"port2.stopBits", 121, 1, "Text5[2]", "端口2 停止位"},
    {"port2.parity", 122, 1, "Text5[3]", "端口2 校验位"},
    {"port2.closeOnCableLoss", 123, 1, "Check6", "端口2 网线断开"},
    {"port2.rxPackLength", 124, 4, "Text7", "端口2 RX打包长度"},
    {"port2.rxPackTimeout", 128, 4, "Text6", "端口2 RX打包超时"},
    {"port2.clearSerialOnConnect", 133, 1, "Check5", "端口2 清空串口数据"},
    {"port2.destIsDomain", 134, 1, "Combo5", "端口2 目的IP/域名"},
    {"port2.dnsName", 135, 20, "Text2[5]", "端口2 DNS名"},
    {"port1.portEnabled", 170, 1, "", "端口1 启用"},
    {"port1.networkMode", 171, 1, "Combo3", "端口1 网络模式"},
    {"port1.randomLocalPort", 172, 1, "Check2", "端口1 本地端口随机"},
    {"port1.localPort", 173, 2, "Text2[0]", "端口1 本地端口"},
    {"port1.destIp", 175, 4, "MBox1[3]", "端口1 目的IP"},
    {"port1.destPort", 179, 2, "Text2[1]", "端口1 目的端口号"},
    {"port1.baudRate", 181, 4, "Text5[0]", "端口1 波特率"},
    {"port1.dataBits", 185, 1, "Text5[1]", "端口1 数据位"},
    {"port1.stopBits", 186, 1, "Text5[2]", "端口1 停止位"},
    {"port1.parity", 187, 1, "Text5[3]", "端口1 校验位"},
    {"port1.closeOnCableLoss", 188, 1, "Check3", "端口1 网线断开"},
    {"port1.rxPackLength", 189, 4, "Text3", "端口1 RX打包长度"},
    {"port1.rxPackTimeout", 193, 4, "Text4", "端口1 RX打包超时"},
    {"port1.clearSerialOnConnect", 198, 1, "Check4", "端口1 清空串口数据"},
    {"port1.destIsDomain", 199, 1, "Combo4", "端口1 目的IP/域名"},
    {"port1.dnsName", 200, 20, "Text2[2]", "端口1 DNS名"},
};

class FieldTable : public ::testing::Test {
  protected:
    // The expected bytes of Chinese names depend on this code page. googletest builds a new
    // fixture for each test, so no codec is shared between tests.
    std::unique_ptr<AnsiCodec> codec = makeCp936Codec();
    // The name has to be one the table holds. A missing one is reported together with the name
    // that was asked for.
    const FieldSpec& field(const char* name) {
        const FieldSpec* f = findField(name);
        EXPECT_NE(f, nullptr) << name;
        return *f;
    }
    // Drops the readable flag; a test that cares about it calls showField itself.
    std::string show(const char* name, const ModuleConfig& block) {
        return showField(field(name), block, *codec).text;
    }
};

TEST_F(FieldTable, EveryInterpretedFieldLiesWhereTheLayoutSays) {
    // Together with the lookup of each row below, equal sizes rule out extra fields: a field added
    // to the table without a row in kExpected fails here.
    EXPECT_EQ(fieldTable().size(), std::size(kExpected));
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.name);
        const FieldSpec* f = findField(e.name);
        // Has to be the aborting form, because the next lines read through the pointer.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->blockOffset(), e.blockOffset);
        EXPECT_EQ(f->width, e.width);
        EXPECT_EQ(f->control, e.control);
        EXPECT_EQ(f->caption, e.caption);
    }
    // A lookup takes the full name only. "localPort" without its prefix would fit both ports, so
    // it finds nothing rather than one of them.
    EXPECT_EQ(findField("port3.localPort"), nullptr);
    EXPECT_EQ(findField("localPort"), nullptr);
}

TEST_F(FieldTable, NoTwoFieldsShareAByteAndAllStayInsideTheirRecords) {
    // Holds each byte claimed so far. insert() reports false for a byte already present, so an
    // overlap is blamed on the later field, with the byte's number.
    std::set<std::size_t> used;
    for (const FieldSpec& f : fieldTable()) {
        const std::size_t start = f.blockOffset();
        // Records: basic 30..103, port 2 104..168, port 1 169..233.
        const std::size_t recordStart = f.record == FieldRecord::Basic   ? 30
                                        : f.record == FieldRecord::Port2 ? 104
                                                                         : 169;
        // One past the last byte: 104 for the basic record, 104 + 65 = 169 for port 2 and 169 + 65
        // = 234 for port 1. Gaps are allowed: port2.rxPackTimeout ends at 131 and the next field
        // starts at 133.
        const std::size_t recordEnd = f.record == FieldRecord::Basic ? 104 : recordStart + 65;
        EXPECT_GE(start, recordStart) << f.name;
        EXPECT_LE(start + f.width, recordEnd) << f.name;
        for (std::size_t i = start; i < start + f.width; ++i) {
            EXPECT_TRUE(used.insert(i).second) << f.name << " byte " << i;
        }
    }
}

TEST_F(FieldTable, ShowsStoredBytesAsReadableValues) {
    // The test counts on untouched bytes being 0: byte 171 is not set below and has to show as
    // "tcp-server", byte 199 as "ip".
    ModuleConfig b;
    // deviceName "AB", deviceIp 192.168.1.5, localPort 0xC350 (50000) of port 1
    // at 173..174, port 2 mode 3 at 106, port 1 rxPackTimeout -1 at 193.
    b.bytes[35] = 'A';
    b.bytes[36] = 'B';
    b.bytes[62] = 192;
    b.bytes[63] = 168;
    b.bytes[64] = 1;
    b.bytes[65] = 5;
    // Low byte first: 0x50 + 0xC3 * 256 = 80 + 49920 = 50000.
    b.bytes[173] = 0x50;
    b.bytes[174] = 0xC3;
    b.bytes[106] = 3;
    // Four 0xFF bytes show as -1, so the field is read as a signed 32-bit number.
    for (std::size_t i = 193; i < 197; ++i) {
        b.bytes[i] = 0xFF;
    }
    // This field codes on as 1 and off as 2, and 0 has no readable form. Both ports need a value
    // here, or the loop at the end of the test would fail on them.
    b.bytes[188] = 1; // port 1 closeOnCableLoss
    b.bytes[123] = 2; // port 2 closeOnCableLoss
    b.bytes[134] = 1; // port 2 destIsDomain
    b.bytes[74] = 2;  // dhcp grayed
    EXPECT_EQ(show("deviceName", b), "AB");
    EXPECT_EQ(show("deviceIp", b), "192.168.1.5");
    EXPECT_EQ(show("port1.localPort", b), "50000");
    EXPECT_EQ(show("port2.networkMode", b), "udp-client");
    EXPECT_EQ(show("port1.networkMode", b), "tcp-server");
    EXPECT_EQ(show("port1.rxPackTimeout", b), "-1");
    EXPECT_EQ(show("port1.closeOnCableLoss", b), "on");
    EXPECT_EQ(show("port2.closeOnCableLoss", b), "off");
    EXPECT_EQ(show("port2.destIsDomain", b), "domain");
    EXPECT_EQ(show("port1.destIsDomain", b), "ip");
    EXPECT_EQ(show("dhcp", b), "grayed");
    // Also covers the fields left at zero, which have to be readable as well.
    for (const FieldSpec& f : fieldTable()) {
        EXPECT_TRUE(showField(f, b, *codec).readable) << f.name;
    }
}

// Values stored through the table land on the literal offsets.
TEST_F(FieldTable, StoresValuesWithTheWindowsCodings) {
    struct Case {
        const char* name;
        const char* value;
        // Offset and value of the bytes the store has to change. A byte not listed must keep its
        // fill, apart from the rest of a text field.
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    };
    // Numbers go in low byte first: 8080 is 0x1F90, so 0x90 then 0x1F; 9600 is 0x2580. -2 is
    // stored in two's complement as FE FF FF FF. A network mode can be given as the window's
    // wording, as a short word or as its number.
    const Case cases[] = {
        {"port1.localPort", "8080", {{173, 0x90}, {174, 0x1F}}},
        {"port2.localPort", "12.5", {{108, 12}, {109, 0}}}, // halves to even
        {"port1.destIp", "10.0.0.254", {{175, 10}, {176, 0}, {177, 0}, {178, 254}}},
        {"subnetMask", "255.255.255.000", {{70, 255}, {71, 255}, {72, 255}, {73, 0}}},
        {"gateway", "192.168.1.1", {{66, 192}, {67, 168}, {68, 1}, {69, 1}}},
        {"port2.networkMode", "TCP CLENT", {{106, 1}}},
        {"port2.networkMode", "udp-server", {{106, 2}}},
        {"port1.networkMode", "3", {{171, 3}}},
        {"port1.closeOnCableLoss", "off", {{188, 2}}},
        {"port1.closeOnCableLoss", "on", {{188, 1}}},
        {"serialNegotiation", "on", {{95, 1}}},
        {"serialNegotiation", "grayed", {{95, 0}}},
        {"dhcp", "yes", {{74, 1}}},
        {"port2.portEnabled", "grayed", {{105, 0xEE}}}, // a byte above 2 stays under grayed
        {"port1.randomLocalPort", "off", {{172, 0}}},
        {"port2.destIsDomain", "域名", {{134, 1}}},
        {"port1.baudRate", "9600bps", {{181, 0x80}, {182, 0x25}, {183, 0}, {184, 0}}},
        {"port2.rxPackLength", "-2", {{124, 0xFE}, {125, 0xFF}, {126, 0xFF}, {127, 0xFF}}},
        {"port1.parity", "4", {{187, 4}}},
        {"port1.dnsName", "a.b", {{200, 'a'}, {201, '.'}, {202, 'b'}, {203, 0}}},
        {"deviceName", "模块", {{35, 0xC4}, {36, 0xA3}, {37, 0xBF}, {38, 0xE9}, {39, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        ModuleConfig b;
        // A fill other than 0 makes a stray zero written next to the field visible. Being above 2,
        // it also sets up the grayed case of port2.portEnabled, while serialNegotiation writes 0
        // for the same word.
        b.bytes.fill(0xEE);
        ASSERT_TRUE(storeField(field(c.name), c.value, b, *codec).ok());
        ModuleConfig expected;
        expected.bytes.fill(0xEE);
        for (const auto& [at, v] : c.bytes) {
            expected.bytes[at] = v;
        }
        // Matches deviceName and port1.dnsName; the first letter then tells them apart.
        if (std::string(c.name).find("Name") != std::string::npos) {
            // A new text clears the rest of its field.
            const std::size_t start = c.name[0] == 'd' ? 35 : 200;
            const std::size_t width = c.name[0] == 'd' ? 21 : 20;
            // Starts behind the listed bytes, which include the first NUL: for "a.b" these are
            // 200..203, so 204..219 are expected to be 0.
            for (std::size_t i = start + c.bytes.size(); i < start + width; ++i) {
                expected.bytes[i] = 0;
            }
        }
        // Compares the whole block, so a write outside the field fails too.
        EXPECT_EQ(b, expected);
    }
}

TEST_F(FieldTable, RefusalsNameTheFieldAndLeaveTheBlock) {
    struct Case {
        const char* name;
        const char* value;
        const char* message; // Error::text()
    };
    // Several values lie one step past a limit: 65536 for two bytes, 256 for one byte, 2147483648
    // for a signed 32-bit number, and 22 characters for a name of 21. "tcp" is refused because the
    // beginning of a mode's name does not select it.
    const Case cases[] = {
        {"port1.localPort", "65536", "端口1 本地端口：超出范围（0..65535）"},
        {"port2.destPort", "x", "端口2 目的端口号：不是数字"},
        {"deviceName", "0123456789012345678901", "设备名：超出长度（最多21字节）"},
        {"port1.dnsName", "☃", "端口1 DNS名：含有当前代码页无法表示的字符"},
        {"deviceIp", "1.2.3", "设备IP：IP地址格式错误"},
        {"deviceIp", "1.2.3.256", "设备IP：IP地址格式错误"},
        {"deviceIp", "", "设备IP：IP地址格式错误"},
        {"dhcp", "maybe", "DHCP：复选框状态无效"},
        {"port1.closeOnCableLoss", "", "端口1 网线断开：复选框状态无效"},
        {"port2.networkMode", "tcp", "端口2 网络模式：未选择"},
        {"port1.destIsDomain", "host", "端口1 目的IP/域名：未选择"},
        {"port1.dataBits", "256", "端口1 数据位：超出范围（0..255）"},
        {"port1.rxPackLength", "2147483648",
         "端口1 RX打包长度：超出范围（-2147483648..2147483647）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        ModuleConfig b;
        b.bytes.fill(0x11);
        // Compared after the refusal, so a store that writes some bytes before it finds the error
        // is caught.
        const ModuleConfig before = b;
        const Status stored = storeField(field(c.name), c.value, b, *codec);
        ASSERT_FALSE(stored.ok());
        // rfind with position 0 matches only at the start, so the text may go on after the
        // expected message.
        EXPECT_EQ(windowText(stored.error()).rfind(c.message, 0), 0u) << windowText(stored.error());
        EXPECT_EQ(b, before);
    }
}

TEST_F(FieldTable, BytesWithoutAReadableFormAreMarked) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    };
    const Case cases[] = {
        {"dhcp", {{74, 3}}}, // flag above 2
        {"port2.portEnabled", {{105, 0xFF}}},
        {"port1.networkMode", {{171, 4}}},      // mode above 3
        {"port1.closeOnCableLoss", {{188, 0}}}, // neither 1 nor 2
        {"serialNegotiation", {{95, 2}}},
        {"port2.destIsDomain", {{134, 7}}},
        {"deviceName", {{35, 'A'}, {36, 0}, {37, 'Z'}}}, // bytes after the NUL
        {"port1.dnsName", {{200, 0xFF}}},                // not a character of the code page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleConfig b;
        b.bytes[188] = 2; // closeOnCableLoss readable unless a case says otherwise
        b.bytes[123] = 2;
        // Runs after the defaults above, so the case that puts 0 in byte 188 replaces the 2.
        for (const auto& [at, v] : c.bytes) {
            b.bytes[at] = v;
        }
        EXPECT_FALSE(showField(field(c.name), b, *codec).readable);
    }
    // A name filling all 21 bytes has no NUL and is still plain text.
    ModuleConfig full;
    // Bytes 35..55, the full width. With no NUL to stop at, the text has to end at the field's
    // width.
    for (std::size_t i = 35; i < 56; ++i) {
        full.bytes[i] = 'N';
    }
    const FieldShown shown = showField(field("deviceName"), full, *codec);
    EXPECT_TRUE(shown.readable);
    EXPECT_EQ(shown.text, std::string(21, 'N'));
}

TEST_F(FieldTable, RawBytesGoBackUninterpreted) {
    ModuleConfig b;
    const std::uint8_t seven[] = {7};
    // Raw bytes skip the value check: 7 has no readable form for dhcp and is still stored.
    ASSERT_TRUE(storeFieldBytes(field("dhcp"), seven, b).ok());
    EXPECT_EQ(b.bytes[74], 7);
    const std::uint8_t two[] = {1, 2};
    // The count has to equal the field's width, which is 1 here. The check for 7 further down also
    // shows that this refused call left the byte alone.
    EXPECT_FALSE(storeFieldBytes(field("dhcp"), two, b).ok());
    // The window keeps a byte above 2 under a grayed box.
    ASSERT_TRUE(storeField(field("dhcp"), "grayed", b, *codec).ok());
    EXPECT_EQ(b.bytes[74], 7);
    // An empty text clears the whole name.
    b.bytes[40] = 'x';
    // Byte 40 is the sixth of the name. Writing only a NUL at byte 35 would leave the 'x' behind
    // it.
    ASSERT_TRUE(storeField(field("deviceName"), "", b, *codec).ok());
    EXPECT_EQ(b.bytes[40], 0);
}

} // namespace
