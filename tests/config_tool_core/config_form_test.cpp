#include "config_form.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using test::hex;

// A block as a module might send it: every byte distinct, with readable
// names and a few values that the controls cannot show exactly.
ModuleConfig sampleBlock() {
    ModuleConfig block;
    block.bytes = test::pattern<286>(17);
    BasicConfig basic = block.basic();
    std::fill(basic.deviceName().begin(), basic.deviceName().end(), std::uint8_t{0});
    const auto name = hex("4D 6F 64 2D D6 D0"); // "Mod-中"
    std::copy(name.begin(), name.end(), basic.deviceName().begin());
    basic.setDhcp(1);
    basic.setSerialNegotiation(2); // shows unchecked, goes back as 0
    block.setBasic(basic);

    PortConfig p1 = block.port1();
    p1.setNetworkMode(1);
    p1.setRandomLocalPort(0);
    p1.setCloseOnCableLoss(0); // shows unchecked, goes back as 2
    p1.setClearSerialOnConnect(1);
    p1.setDestIsDomain(2); // shows "IP", goes back as 0
    std::fill(p1.dnsName().begin(), p1.dnsName().end(), std::uint8_t{0});
    const auto dns = hex("61 2E 63 6E"); // "a.cn"
    std::copy(dns.begin(), dns.end(), p1.dnsName().begin());
    p1.setLocalPort(50000);
    block.setPort1(p1);

    PortConfig p2 = block.port2();
    p2.setPortEnabled(1);
    p2.setNetworkMode(9);     // no list entry
    p2.setRandomLocalPort(5); // no check state
    p2.setCloseOnCableLoss(1);
    p2.setClearSerialOnConnect(2);
    p2.setDestIsDomain(1);
    std::fill(p2.dnsName().begin(), p2.dnsName().end(), std::uint8_t{0x62}); // 20 bytes, no zero
    block.setPort2(p2);
    return block;
}

class ConfigForm : public testing::Test {
  protected:
    std::unique_ptr<AnsiCodec> codec = makeCp936Codec();
};

TEST_F(ConfigForm, ReadShowsEveryFieldWithItsCoding) {
    ConfigBuffers b;
    b.cfgIn = sampleBlock();
    b.keepRead();
    const BasicForm basic = showBasic(b.basicCfg, *codec);
    EXPECT_EQ(basic.deviceName, "Mod-"
                                "\xE4\xB8\xAD");
    EXPECT_EQ(basic.dhcp, kChecked);
    EXPECT_EQ(basic.serialNegotiation, kUnchecked);
    EXPECT_EQ(basic.deviceIp, showIpv4(b.basicCfg.deviceIp()));
    EXPECT_EQ(basic.gateway, showIpv4(b.basicCfg.gateway()));
    EXPECT_EQ(basic.subnetMask, showIpv4(b.basicCfg.subnetMask()));

    const PortForm p1 = showPort(b.port1Cfg, *codec);
    EXPECT_EQ(p1.networkMode, 1);
    EXPECT_EQ(p1.localPort, "50000");
    EXPECT_EQ(p1.closeOnCableLoss, kUnchecked);
    EXPECT_EQ(p1.destIsDomain, 0);
    EXPECT_EQ(p1.dnsName, "a.cn");
    EXPECT_EQ(p1.clearSerialOnConnect, kChecked);
    EXPECT_EQ(p1.rxPackLength, std::to_string(b.port1Cfg.rxPackLength()));

    const PortForm p2 = showPort(b.port2Cfg, *codec);
    EXPECT_EQ(p2.portEnabled, kChecked);
    EXPECT_EQ(p2.networkMode, -1);
    EXPECT_TRUE(p2.networkModeUnshowable);
    EXPECT_EQ(p2.randomLocalPort, kGrayed);
    EXPECT_TRUE(p2.randomLocalPortUnshowable);
    EXPECT_FALSE(p2.clearSerialOnConnectUnshowable);
    EXPECT_EQ(p2.clearSerialOnConnect, kGrayed);
    EXPECT_EQ(p2.closeOnCableLoss, kChecked);
    EXPECT_EQ(p2.destIsDomain, 1);
    EXPECT_EQ(p2.dnsName, std::string(20, 'b'));
}

TEST_F(ConfigForm, ReadThenWriteWithoutEditsChangesOnlyTheRewrittenFields) {
    ConfigBuffers b;
    b.cfgIn = sampleBlock();
    b.keepRead();
    const ModuleConfig received = b.cfgIn;

    const BasicForm basic = showBasic(b.basicCfg, *codec);
    const PortForm p1 = showPort(b.port1Cfg, *codec);
    const PortForm p2 = showPort(b.port2Cfg, *codec);
    const SerialForm serial; // "115200", "8", "1", "4"
    const Status s = storeForm(basic, p1, p2, serial, b, *codec);
    ASSERT_TRUE(s) << s.error().text();

    ModuleConfig expected = received;
    expected.bytes[95] = 0;  // serialNegotiation 2 -> 0
    expected.bytes[188] = 2; // port 1 closeOnCableLoss 0 -> 2
    expected.bytes[199] = 0; // port 1 destIsDomain 2 -> 0
    for (std::size_t port : {std::size_t{104}, std::size_t{169}}) {
        const auto serialBytes = hex("00 C2 01 00 08 01 04"); // 115200, 8, 1, 4
        std::copy(serialBytes.begin(), serialBytes.end(),
                  expected.bytes.begin() + static_cast<std::ptrdiff_t>(port + 12));
    }
    for (std::size_t i = 0; i < 286; ++i) {
        EXPECT_EQ(b.cfgOut.bytes[i], expected.bytes[i]) << "byte " << i;
    }
    EXPECT_EQ(b.cfgIn, received);
    // The records hold what was written.
    EXPECT_EQ(b.cfgOut.basic(), b.basicCfg);
    EXPECT_EQ(b.cfgOut.port1(), b.port1Cfg);
    EXPECT_EQ(b.cfgOut.port2(), b.port2Cfg);
}

TEST_F(ConfigForm, EditsLandInTheirFieldsAndSerialValuesGoToBothPorts) {
    ConfigBuffers b;
    b.cfgIn = sampleBlock();
    b.keepRead();
    BasicForm basic = showBasic(b.basicCfg, *codec);
    PortForm p1 = showPort(b.port1Cfg, *codec);
    PortForm p2 = showPort(b.port2Cfg, *codec);
    basic.deviceName = "AB";
    basic.subnetMask = "255.255.255.0";
    basic.dhcp = kUnchecked;
    p1.localPort = "8080";
    p1.destIp = "010.000.000.009";
    p1.rxPackTimeout = "-3";
    p2.networkMode = 3;
    p2.randomLocalPort = kChecked;
    p2.destPort = "13.5";
    p1.portEnabled = kChecked; // port 1 has no such control: ignored
    SerialForm serial{"9600", "7", "2", "0"};
    const std::uint8_t port1Enabled = b.port1Cfg.portEnabled();

    ASSERT_TRUE(storeForm(basic, p1, p2, serial, b, *codec));
    const ModuleConfig& out = b.cfgOut;
    EXPECT_EQ(test::toHex(std::span(out.bytes).subspan(35, 21)),
              "41 42 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(test::toHex(std::span(out.bytes).subspan(70, 4)), "FF FF FF 00");
    EXPECT_EQ(out.bytes[74], 0);
    EXPECT_EQ(test::toHex(std::span(out.bytes).subspan(173, 2)), "90 1F");
    EXPECT_EQ(test::toHex(std::span(out.bytes).subspan(175, 4)), "0A 00 00 09");
    EXPECT_EQ(test::toHex(std::span(out.bytes).subspan(193, 4)), "FD FF FF FF");
    EXPECT_EQ(out.bytes[170], port1Enabled);
    EXPECT_EQ(out.bytes[106], 3);
    EXPECT_EQ(out.bytes[107], 1);
    EXPECT_EQ(test::toHex(std::span(out.bytes).subspan(114, 2)), "0E 00");
    for (std::size_t port : {std::size_t{104}, std::size_t{169}}) {
        EXPECT_EQ(test::toHex(std::span(out.bytes).subspan(port + 12, 7)), "80 25 00 00 07 02 00");
    }
}

TEST_F(ConfigForm, WriteWithoutAnyReadSendsZerosWhereNoControlSupplies) {
    ConfigBuffers b;
    BasicForm basic;
    basic.deviceIp = "192.168.001.254";
    basic.subnetMask = "000.000.000.000";
    basic.gateway = "0.0.0.0";
    PortForm p1;
    p1.destIp = "0.0.0.0";
    p1.networkMode = 0;
    p1.localPort = "0";
    p1.destPort = "0";
    p1.rxPackLength = "0";
    p1.rxPackTimeout = "0";
    p1.destIsDomain = 0;
    PortForm p2 = p1;
    ASSERT_TRUE(storeForm(basic, p1, p2, SerialForm{}, b, *codec));

    ModuleConfig expected;
    const auto ip = hex("C0 A8 01 FE");
    std::copy(ip.begin(), ip.end(), expected.bytes.begin() + 62);
    for (std::size_t port : {std::size_t{104}, std::size_t{169}}) {
        expected.bytes[port + 19] = 2; // closeOnCableLoss unchecked
        const auto serialBytes = hex("00 C2 01 00 08 01 04");
        std::copy(serialBytes.begin(), serialBytes.end(),
                  expected.bytes.begin() + static_cast<std::ptrdiff_t>(port + 12));
    }
    EXPECT_EQ(test::toHex(b.cfgOut.bytes), test::toHex(expected.bytes));
    EXPECT_EQ(b.cfgOut.bytes[170], 0); // port 1 portEnabled
}

TEST_F(ConfigForm, AnyFieldThatCannotBeEncodedStopsTheWholeWriteAndNamesTheField) {
    ConfigBuffers b;
    b.cfgIn = sampleBlock();
    b.keepRead();
    const BasicForm basic = showBasic(b.basicCfg, *codec);
    const PortForm p1 = showPort(b.port1Cfg, *codec);
    PortForm p2 = showPort(b.port2Cfg, *codec);
    p2.networkMode = 2;

    struct Row {
        const char* field;
        std::function<void(BasicForm&, PortForm&, PortForm&, SerialForm&)> spoil;
    } rows[] = {
        {"设备名", [](BasicForm& f, PortForm&, PortForm&,
                      SerialForm&) { f.deviceName = std::string(22, 'n'); }},
        {"设备名",
         [](BasicForm& f, PortForm&, PortForm&, SerialForm&) { f.deviceName = "\xE0\xB8\x81"; }},
        {"设备IP",
         [](BasicForm& f, PortForm&, PortForm&, SerialForm&) { f.deviceIp = "192.168.1."; }},
        {"子网掩码",
         [](BasicForm& f, PortForm&, PortForm&, SerialForm&) { f.subnetMask = "255.255.256.0"; }},
        {"网关", [](BasicForm& f, PortForm&, PortForm&, SerialForm&) { f.gateway = "1_.2.3.4"; }},
        {"端口1 网络模式",
         [](BasicForm&, PortForm& p, PortForm&, SerialForm&) { p.networkMode = -1; }},
        {"端口1 本地端口",
         [](BasicForm&, PortForm& p, PortForm&, SerialForm&) { p.localPort = "65536"; }},
        {"端口1 目的端口号",
         [](BasicForm&, PortForm& p, PortForm&, SerialForm&) { p.destPort = "x"; }},
        {"端口1 RX打包长度",
         [](BasicForm&, PortForm& p, PortForm&, SerialForm&) { p.rxPackLength = "2147483648"; }},
        {"端口1 RX打包超时",
         [](BasicForm&, PortForm& p, PortForm&, SerialForm&) { p.rxPackTimeout = ""; }},
        {"端口1 目的IP/域名",
         [](BasicForm&, PortForm& p, PortForm&, SerialForm&) { p.destIsDomain = -1; }},
        {"端口1 DNS名",
         [](BasicForm&, PortForm& p, PortForm&, SerialForm&) { p.dnsName = std::string(21, 'd'); }},
        {"端口1 目的IP",
         [](BasicForm&, PortForm& p, PortForm&, SerialForm&) { p.destIp = "1.2.3"; }},
        {"波特率",
         [](BasicForm&, PortForm&, PortForm&, SerialForm& s) { s.baudRate = "99999999999"; }},
        {"数据位", [](BasicForm&, PortForm&, PortForm&, SerialForm& s) { s.dataBits = "300"; }},
        {"停止位", [](BasicForm&, PortForm&, PortForm&, SerialForm& s) { s.stopBits = "-2"; }},
        {"校验位", [](BasicForm&, PortForm&, PortForm&, SerialForm& s) { s.parity = "255.5"; }},
        {"启用端口2", [](BasicForm&, PortForm&, PortForm& p, SerialForm&) { p.portEnabled = 3; }},
        {"端口2 网络模式",
         [](BasicForm&, PortForm&, PortForm& p, SerialForm&) { p.networkMode = 4; }},
        {"端口2 本地端口随机",
         [](BasicForm&, PortForm&, PortForm& p, SerialForm&) { p.randomLocalPort = 9; }},
        {"端口2 目的IP/域名",
         [](BasicForm&, PortForm&, PortForm& p, SerialForm&) { p.destIsDomain = 2; }},
        {"端口2 目的IP",
         [](BasicForm&, PortForm&, PortForm& p, SerialForm&) { p.destIp = "300.1.1.1"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        BasicForm bf = basic;
        PortForm pf1 = p1;
        PortForm pf2 = p2;
        SerialForm sf;
        row.spoil(bf, pf1, pf2, sf);
        ConfigBuffers copy = b;
        const Status s = storeForm(bf, pf1, pf2, sf, copy, *codec);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().field, row.field) << s.error().text();
        EXPECT_FALSE(s.error().reason.empty());
        // Nothing changed: the library must not be called, and a later write
        // starts from the same buffers.
        EXPECT_EQ(copy.cfgOut, b.cfgOut);
        EXPECT_EQ(copy.basicCfg, b.basicCfg);
        EXPECT_EQ(copy.port1Cfg, b.port1Cfg);
        EXPECT_EQ(copy.port2Cfg, b.port2Cfg);
    }
}

TEST_F(ConfigForm, TheFirstFailingFieldInWriteOrderIsReported) {
    ConfigBuffers b;
    BasicForm basic;
    basic.deviceIp = "1.2.3.4";
    basic.subnetMask = "255.0.0.0";
    basic.gateway = "1.2.3";
    PortForm p1;
    p1.localPort = "bad";
    const Status s = storeForm(basic, p1, PortForm{}, SerialForm{}, b, *codec);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), "网关：" + s.error().reason);
}

TEST_F(ConfigForm, UnshowableBytesSurviveUntilTheUserChoosesOtherwise) {
    ConfigBuffers b;
    b.cfgIn = sampleBlock();
    b.keepRead();
    BasicForm basic = showBasic(b.basicCfg, *codec);
    PortForm p1 = showPort(b.port1Cfg, *codec);
    PortForm p2 = showPort(b.port2Cfg, *codec);

    // Two untouched writes in a row keep port 2's mode 9 and random flag 5.
    ASSERT_TRUE(storeForm(basic, p1, p2, SerialForm{}, b, *codec));
    ASSERT_TRUE(storeForm(basic, p1, p2, SerialForm{}, b, *codec));
    EXPECT_EQ(b.cfgOut.bytes[106], 9);
    EXPECT_EQ(b.cfgOut.bytes[107], 5);

    p2.networkMode = 0;
    p2.randomLocalPort = kUnchecked;
    ASSERT_TRUE(storeForm(basic, p1, p2, SerialForm{}, b, *codec));
    EXPECT_EQ(b.cfgOut.bytes[106], 0);
    EXPECT_EQ(b.cfgOut.bytes[107], 0);

    // Once overwritten, "nothing chosen" is an error again.
    p2.networkMode = -1;
    EXPECT_FALSE(storeForm(basic, p1, p2, SerialForm{}, b, *codec));
}

TEST_F(ConfigForm, AnEmptyAddressBoxIsRefusedUnlessHiddenAndAnEmptyTextKeepsItsField) {
    ConfigBuffers b;
    b.cfgIn = sampleBlock();
    b.keepRead();
    const BasicForm basic = showBasic(b.basicCfg, *codec);
    const PortForm p1 = showPort(b.port1Cfg, *codec);
    PortForm p2 = showPort(b.port2Cfg, *codec);
    p2.networkMode = 2;

    // Shown boxes without a digit: refused, naming the box.
    struct Row {
        const char* field;
        std::function<void(BasicForm&, PortForm&, PortForm&)> empty;
    } rows[] = {
        {"设备IP", [](BasicForm& f, PortForm&, PortForm&) { f.deviceIp = "..."; }},
        {"子网掩码", [](BasicForm& f, PortForm&, PortForm&) { f.subnetMask = ""; }},
        {"网关", [](BasicForm& f, PortForm&, PortForm&) { f.gateway = "___.___.___.___"; }},
        {"端口1 目的IP", [](BasicForm&, PortForm& p, PortForm&) { p.destIp = "..."; }},
        {"端口2 目的IP", [](BasicForm&, PortForm&, PortForm& p) { p.destIp = ""; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        BasicForm bf = basic;
        PortForm pf1 = p1;
        PortForm pf2 = p2;
        row.empty(bf, pf1, pf2);
        ConfigBuffers copy = b;
        const Status s = storeForm(bf, pf1, pf2, SerialForm{}, copy, *codec);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().text(), std::string(row.field) + "：IP地址为空");
        EXPECT_EQ(copy.cfgOut, b.cfgOut);
    }

    // Hidden boxes without a digit leave their fields as read; a hidden box
    // that holds an address is written like any other. Empty texts leave
    // their fields.
    PortForm pf1 = p1;
    pf1.destIp = "010.020.030.040";
    pf1.destIpHidden = true;
    PortForm pf2 = p2;
    pf2.destIp = "...";
    pf2.destIpHidden = true;
    pf2.dnsName = "";
    ASSERT_TRUE(storeForm(basic, pf1, pf2, SerialForm{}, b, *codec));
    EXPECT_EQ(b.cfgOut.port2().destIp(), b.cfgIn.port2().destIp());
    EXPECT_EQ(b.cfgOut.port2().dnsName()[19], 0x62);
    EXPECT_EQ(b.cfgOut.port1().destIp(), (Ipv4{10, 20, 30, 40}));
}

TEST_F(ConfigForm, StorePortIsAllOrNothingOnItsOwn) {
    PortConfig record;
    record.bytes = test::pattern<65>(40);
    const PortConfig before = record;
    PortForm f = showPort(record, *codec);
    f.networkMode = 0;
    f.destIsDomain = 0;
    f.dnsName = "ok";
    f.destIp = "1.2.3.x";
    EXPECT_FALSE(storePort(PortId::Port1, f, SerialValues{}, record, *codec));
    EXPECT_EQ(record, before);
}

} // namespace
} // namespace quillon
