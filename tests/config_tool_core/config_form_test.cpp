// The window's whole read and write through the field table: what each
// control shows after a read, what a write stores, and that a refusal of any
// field stops the whole write and names that field.
#include "config_form.h"
#include "refusal_texts_zh.h"
#include "test_util.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace quillon {
namespace {

using test::hex;

// `bytes` (hexadecimal) at block offset `at`.
void put(ModuleConfig& block, std::size_t at, const std::string& bytes) {
    const auto v = hex(bytes);
    std::copy(v.begin(), v.end(), block.bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// The four bytes of an IPv4 field at block offset `at`.
Ipv4 ipv4At(const ModuleConfig& block, std::size_t at) {
    return {block.bytes[at], block.bytes[at + 1], block.bytes[at + 2], block.bytes[at + 3]};
}

// A block as a module might send it: every byte distinct, with readable
// names and a few values that the controls cannot show exactly. Offsets in
// the block: the basic record at 30, port 2's at 104, port 1's at 169.
ModuleConfig sampleBlock() {
    ModuleConfig block;
    block.bytes = test::pattern<286>(17);
    // deviceName (35, 21 bytes): "Mod-中" and zeros.
    put(block, 35, "4D 6F 64 2D D6 D0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    put(block, 74, "01"); // dhcp
    put(block, 95, "02"); // serialNegotiation: shows unchecked, goes back as 0

    // Port 1.
    put(block, 171, "01");    // networkMode
    put(block, 172, "00");    // randomLocalPort
    put(block, 188, "00");    // closeOnCableLoss: shows unchecked, goes back as 2
    put(block, 198, "01");    // clearSerialOnConnect
    put(block, 199, "02");    // destIsDomain: shows "IP", goes back as 0
    put(block, 173, "50 C3"); // localPort 50000
    // dnsName (200, 20 bytes): "a.cn" and zeros.
    put(block, 200, "61 2E 63 6E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

    // Port 2.
    put(block, 105, "01"); // portEnabled
    put(block, 106, "09"); // networkMode: no list entry
    put(block, 107, "05"); // randomLocalPort: no check state
    put(block, 123, "01"); // closeOnCableLoss
    put(block, 133, "02"); // clearSerialOnConnect
    put(block, 134, "01"); // destIsDomain
    // dnsName (135, 20 bytes): twenty "b", no zero.
    put(block, 135, "62 62 62 62 62 62 62 62 62 62 62 62 62 62 62 62 62 62 62 62");
    return block;
}

// The serial boxes as the form starts: "115200", "8", "1", "4".
const char* const kSerialBoxes[][2] = {
    {"Text5[0]", "115200"}, {"Text5[1]", "8"}, {"Text5[2]", "1"}, {"Text5[3]", "4"}};

// Every control the table names, empty and unchecked, lists at their first
// entry; the serial boxes hold the form's initial texts.
FormValues blankForm() {
    FormValues values;
    for (const FieldSpec& f : fieldTable()) {
        // A row with an empty control name has nothing in the window, so it adds no entry.
        if (!f.control.empty()) {
            values[std::string(f.control)] = ControlValue{};
        }
    }
    // Both ports' serial rows name these same boxes, so one entry in the map serves two fields.
    for (const auto& [box, text] : kSerialBoxes) {
        values[box].text = text;
    }
    return values;
}

// What every control shows after a read of `block` (the serial boxes, which
// a read never fills, as the form starts).
FormValues shownForm(const ModuleConfig& block, const AnsiCodec& codec) {
    FormValues values = blankForm();
    for (const FieldSpec& f : fieldTable()) {
        // Rows marked Never are skipped so that the serial boxes keep their starting texts instead
        // of the block's values.
        if (!f.control.empty() && f.read != FieldRead::Never) {
            values[std::string(f.control)] = showControl(f, block, codec);
        }
    }
    return values;
}

// The control of the field with that name.
ControlValue& field(FormValues& values, const char* name) {
    const FieldSpec* f = findField(name);
    EXPECT_NE(f, nullptr) << name;
    // Uses at() so that a control absent from the map throws; operator[] would quietly add an
    // empty one and hide the mistake.
    return values.at(std::string(f->control));
}

// Holds the code page 936 codec that turns the block's name bytes into the form's UTF-8 text and
// back; each test gets its own.
class ConfigForm : public testing::Test {
  protected:
    std::unique_ptr<AnsiCodec> codec = makeCp936Codec();
};

// What the table tells the window beyond the layout: how a read treats each
// control and which name a refusal gives the shared serial boxes. Every row
// not listed is filled by a read, names its own caption, and runs no rule
// again.
TEST(FieldTableForTheWindow, ReadRulesAndBoxCaptionsAreTheWindowsOwn) {
    // One exception to the common case: the row's name and the three properties that may differ
    // from it.
    struct Row {
        const char* name;
        FieldRead read;
        const char* formCaption;
        bool reapplyRule;
    };
    const Row special[] = {
        {"dhcp", FieldRead::Fill, "DHCP", true},
        {"port2.destIsDomain", FieldRead::Fill, "端口2 目的IP/域名", true},
        {"port2.dnsName", FieldRead::FillIfShown, "端口2 DNS名", false},
        {"port2.destIp", FieldRead::FillIfShown, "端口2 目的IP", false},
        {"port1.baudRate", FieldRead::Never, "波特率", false},
        {"port1.dataBits", FieldRead::Never, "数据位", false},
        {"port1.stopBits", FieldRead::Never, "停止位", false},
        {"port1.parity", FieldRead::Never, "校验位", false},
        {"port2.baudRate", FieldRead::Never, "波特率", false},
        {"port2.dataBits", FieldRead::Never, "数据位", false},
        {"port2.stopBits", FieldRead::Never, "停止位", false},
        {"port2.parity", FieldRead::Never, "校验位", false},
    };
    for (const FieldSpec& f : fieldTable()) {
        SCOPED_TRACE(std::string(f.name));
        const auto row = std::find_if(std::begin(special), std::end(special),
                                      [&](const Row& r) { return f.name == r.name; });
        // A field without an exception must match the defaults, so a new table row with unusual
        // behaviour fails here until it is added to the list.
        if (row == std::end(special)) {
            EXPECT_EQ(f.read, FieldRead::Fill);
            EXPECT_EQ(f.formCaption(), f.caption);
            EXPECT_FALSE(f.reapplyRule);
        } else {
            EXPECT_EQ(f.read, row->read);
            EXPECT_EQ(f.formCaption(), row->formCaption);
            EXPECT_EQ(f.reapplyRule, row->reapplyRule);
        }
    }
}

// What a control of that kind can hand back to the write: a box its text,
// a check box or a list its state; nothing else survives the window.
ControlValue heldByControl(ControlKind kind, const ControlValue& shown) {
    ControlValue held;
    // The unshowable mark is dropped on purpose: a real control cannot carry it, so a store must
    // manage with text or state alone.
    switch (kind) {
    case ControlKind::TextBox:
    case ControlKind::AddressBox:
        held.text = shown.text;
        break;
    case ControlKind::CheckBox:
    case ControlKind::List:
        held.state = shown.state;
        break;
    }
    return held;
}

// A coding whose control kind does not carry what it shows (a list for a
// text, a box for a flag) would lose the value on its way through the window.
TEST_F(ConfigForm, EveryFieldComesBackThroughTheKindOfControlItsCodingNames) {
    for (const FieldSpec& f : fieldTable()) {
        SCOPED_TRACE(std::string(f.name));
        const ControlKind kind = f.coding->control;
        std::string value;
        std::vector<std::uint8_t> expected;
        // The text coding is tested before the control kinds because texts would otherwise fall
        // into the last branch and be given a number.
        if (f.coding == &codings::kText) {
            value = "Mod-1";
            expected = hex("4D 6F 64 2D 31");
            // Storing clears the rest of the field, so the expected bytes are the five letters
            // followed by zeros up to the field's width.
            expected.resize(f.width, 0);
        } else if (kind == ControlKind::AddressBox) {
            value = "10.1.2.3";
            expected = hex("0A 01 02 03");
        } else if (kind == ControlKind::CheckBox || kind == ControlKind::List) {
            value = "on"; // flags, check boxes; item 1 of a list
            if (f.coding == &codings::kNetworkMode) {
                value = "tcp-client";
            } else if (f.coding == &codings::kDestIsDomain) {
                value = "domain";
            }
            expected = {1};
        } else {
            value = "7"; // every number field
            // Numbers are little-endian: 7 in a two-byte port is 07 00, and in a four-byte value
            // 07 00 00 00.
            expected.assign(f.width, 0);
            expected[0] = 7;
        }
        ModuleConfig named;
        // Stores the value by its written form first, which gives the reference block for the trip
        // through the control.
        ASSERT_TRUE(storeField(f, value, named, *codec).ok());
        ASSERT_EQ(
            std::vector<std::uint8_t>(fieldBytes(f, named).begin(), fieldBytes(f, named).end()),
            expected);
        const ControlValue held = heldByControl(kind, showControl(f, named, *codec));
        // Starts from a fresh block, so equality with the reference shows both that the value
        // survived the control and that no other byte was touched.
        ModuleConfig written;
        ASSERT_TRUE(storeControl(f, held, written, *codec).ok());
        EXPECT_EQ(written, named);
    }
}

TEST_F(ConfigForm, ReadShowsEveryFieldWithItsCoding) {
    ConfigBuffers b;
    b.cfgIn = sampleBlock();
    b.keepRead();
    FormValues f = shownForm(b.cfgOut, *codec);
    EXPECT_EQ(field(f, "deviceName").text, "Mod-"
                                           "\xE4\xB8\xAD");
    EXPECT_EQ(field(f, "dhcp").state, kChecked);
    EXPECT_EQ(field(f, "serialNegotiation").state, kUnchecked);
    EXPECT_EQ(field(f, "deviceIp").text, showIpv4(ipv4At(b.cfgIn, 62)));
    EXPECT_EQ(field(f, "gateway").text, showIpv4(ipv4At(b.cfgIn, 66)));
    EXPECT_EQ(field(f, "subnetMask").text, showIpv4(ipv4At(b.cfgIn, 70)));

    EXPECT_EQ(field(f, "port1.networkMode").state, 1);
    EXPECT_EQ(field(f, "port1.localPort").text, "50000");
    EXPECT_EQ(field(f, "port1.closeOnCableLoss").state, kUnchecked);
    EXPECT_EQ(field(f, "port1.destIsDomain").state, 0);
    EXPECT_EQ(field(f, "port1.dnsName").text, "a.cn");
    EXPECT_EQ(field(f, "port1.clearSerialOnConnect").state, kChecked);
    // rxPackLength at 189..192, little-endian and signed.
    const std::uint32_t packLength = b.cfgIn.bytes[189] | b.cfgIn.bytes[190] << 8 |
                                     b.cfgIn.bytes[191] << 16 |
                                     static_cast<std::uint32_t>(b.cfgIn.bytes[192]) << 24;
    EXPECT_EQ(field(f, "port1.rxPackLength").text,
              std::to_string(static_cast<std::int32_t>(packLength)));

    EXPECT_EQ(field(f, "port2.portEnabled").state, kChecked);
    EXPECT_EQ(field(f, "port2.networkMode").state, -1);
    EXPECT_TRUE(field(f, "port2.networkMode").unshowable);
    EXPECT_EQ(field(f, "port2.randomLocalPort").state, kGrayed);
    EXPECT_TRUE(field(f, "port2.randomLocalPort").unshowable);
    EXPECT_FALSE(field(f, "port2.clearSerialOnConnect").unshowable);
    EXPECT_EQ(field(f, "port2.clearSerialOnConnect").state, kGrayed);
    EXPECT_EQ(field(f, "port2.closeOnCableLoss").state, kChecked);
    EXPECT_EQ(field(f, "port2.destIsDomain").state, 1);
    EXPECT_EQ(field(f, "port2.dnsName").text, std::string(20, 'b'));
}

TEST_F(ConfigForm, ReadThenWriteWithoutEditsChangesOnlyTheRewrittenFields) {
    ConfigBuffers b;
    b.cfgIn = sampleBlock();
    b.keepRead();
    const ModuleConfig received = b.cfgIn;

    const FormValues shown = shownForm(b.cfgOut, *codec); // serial "115200", "8", "1", "4"
    const Status s = storeForm(shown, b, *codec);
    ASSERT_TRUE(s) << windowText(s.error());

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
    FormValues f = shownForm(b.cfgOut, *codec);
    field(f, "deviceName").text = "AB";
    field(f, "subnetMask").text = "255.255.255.0";
    field(f, "dhcp").state = kUnchecked;
    field(f, "port1.localPort").text = "8080";
    field(f, "port1.destIp").text = "010.000.000.009";
    field(f, "port1.rxPackTimeout").text = "-3";
    field(f, "port2.networkMode").state = 3;
    field(f, "port2.randomLocalPort").state = kChecked;
    field(f, "port2.destPort").text = "13.5";
    // Port 1 has no portEnabled control: the write leaves its byte.
    const std::uint8_t port1Enabled = b.cfgIn.bytes[170];
    const char* serial[] = {"9600", "7", "2", "0"};
    for (std::size_t i = 0; i < 4; ++i) {
        f.at(kSerialBoxes[i][0]).text = serial[i];
    }

    ASSERT_TRUE(storeForm(f, b, *codec));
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
    // keepRead is not called here, so bytes that no control supplies come from the buffers'
    // initial zeros.
    FormValues f = blankForm();
    field(f, "deviceIp").text = "192.168.001.254";
    field(f, "subnetMask").text = "000.000.000.000";
    field(f, "gateway").text = "0.0.0.0";
    for (const char* port : {"port1.", "port2."}) {
        const std::string p = port;
        field(f, (p + "destIp").c_str()).text = "0.0.0.0";
        // Number boxes need a digit because an empty one is refused; the name boxes may stay
        // empty, since an empty text leaves its field alone.
        for (const char* number : {"localPort", "destPort", "rxPackLength", "rxPackTimeout"}) {
            field(f, (p + number).c_str()).text = "0";
        }
    }
    ASSERT_TRUE(storeForm(f, b, *codec));

    ModuleConfig expected;
    const auto ip = hex("C0 A8 01 FE");
    std::copy(ip.begin(), ip.end(), expected.bytes.begin() + 62);
    for (std::size_t port : {std::size_t{104}, std::size_t{169}}) {
        // Unchecked is stored as 2 for this field, not as 0, so it differs from the zero block
        // even though nothing was ticked.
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
    FormValues shown = shownForm(b.cfgOut, *codec);
    field(shown, "port2.networkMode").state = 2;

    struct Row {
        const char* caption;
        const char* field;
        std::string text; // for a text box
        int state = 0;    // for a check box or list, when `text` is empty
    } rows[] = {
        {"设备名", "deviceName", std::string(22, 'n')},
        {"设备名", "deviceName", "\xE0\xB8\x81"},
        {"设备IP", "deviceIp", "192.168.1."},
        {"子网掩码", "subnetMask", "255.255.256.0"},
        {"网关", "gateway", "1_.2.3.4"},
        {"端口1 网络模式", "port1.networkMode", "", -1},
        {"端口1 本地端口", "port1.localPort", "65536"},
        {"端口1 目的端口号", "port1.destPort", "x"},
        {"端口1 RX打包长度", "port1.rxPackLength", "2147483648"},
        {"端口1 RX打包超时", "port1.rxPackTimeout", "<empty>"},
        {"端口1 目的IP/域名", "port1.destIsDomain", "", -1},
        {"端口1 DNS名", "port1.dnsName", std::string(21, 'd')},
        {"端口1 目的IP", "port1.destIp", "1.2.3"},
        {"波特率", "port1.baudRate", "99999999999"},
        {"数据位", "port1.dataBits", "300"},
        {"停止位", "port1.stopBits", "-2"},
        {"校验位", "port1.parity", "255.5"},
        {"启用端口2", "port2.portEnabled", "", 3},
        {"端口2 网络模式", "port2.networkMode", "", 4},
        {"端口2 本地端口随机", "port2.randomLocalPort", "", 9},
        {"端口2 目的IP/域名", "port2.destIsDomain", "", 2},
        {"端口2 目的IP", "port2.destIp", "300.1.1.1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        FormValues f = shown;
        ControlValue& control = field(f, row.field);
        if (row.text == "<empty>") {
            control.text.clear();
        } else if (row.text.empty()) {
            control.state = row.state;
        } else {
            control.text = row.text;
        }
        ConfigBuffers copy = b;
        const Status s = storeForm(f, copy, *codec);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().field, row.caption) << windowText(s.error());
        EXPECT_FALSE(windowReason(s.error()).empty());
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
    FormValues f = blankForm();
    field(f, "deviceIp").text = "1.2.3.4";
    field(f, "subnetMask").text = "255.0.0.0";
    field(f, "gateway").text = "1.2.3";
    field(f, "port1.localPort").text = "bad";
    const Status s = storeForm(f, b, *codec);
    ASSERT_FALSE(s);
    EXPECT_EQ(windowText(s.error()), "网关：" + windowReason(s.error()));
}

TEST_F(ConfigForm, AControlMissingFromTheValuesIsRefusedNotTakenAsEmpty) {
    ConfigBuffers b;
    b.cfgIn = sampleBlock();
    b.keepRead();
    FormValues f = shownForm(b.cfgOut, *codec);
    f.erase("Text3");
    ConfigBuffers copy = b;
    const Status s = storeForm(f, copy, *codec);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().field, "端口1 RX打包长度");
    EXPECT_EQ(windowReason(s.error()), "缺少控件值");
    EXPECT_EQ(copy.cfgOut, b.cfgOut);
}

TEST_F(ConfigForm, UnshowableBytesSurviveUntilTheUserChoosesOtherwise) {
    ConfigBuffers b;
    b.cfgIn = sampleBlock();
    b.keepRead();
    FormValues f = shownForm(b.cfgOut, *codec);

    // Two untouched writes in a row keep port 2's mode 9 and random flag 5.
    ASSERT_TRUE(storeForm(f, b, *codec));
    // The second write reads its current bytes from what the first one left, so a first write that
    // lost the 9 or the 5 would show up here.
    ASSERT_TRUE(storeForm(f, b, *codec));
    EXPECT_EQ(b.cfgOut.bytes[106], 9);
    EXPECT_EQ(b.cfgOut.bytes[107], 5);

    // Choosing a listed mode and a plain check state gives up the preserved bytes for good.
    field(f, "port2.networkMode").state = 0;
    field(f, "port2.randomLocalPort").state = kUnchecked;
    ASSERT_TRUE(storeForm(f, b, *codec));
    EXPECT_EQ(b.cfgOut.bytes[106], 0);
    EXPECT_EQ(b.cfgOut.bytes[107], 0);

    // Once overwritten, "nothing chosen" is an error again.
    field(f, "port2.networkMode").state = -1;
    // Index -1 was accepted while the stored mode was 9. The stored byte is now 0, which the list
    // can show, so there is nothing left to preserve.
    EXPECT_FALSE(storeForm(f, b, *codec));
}

TEST_F(ConfigForm, AnEmptyAddressBoxIsRefusedUnlessHiddenAndAnEmptyTextKeepsItsField) {
    ConfigBuffers b;
    b.cfgIn = sampleBlock();
    b.keepRead();
    FormValues shown = shownForm(b.cfgOut, *codec);
    field(shown, "port2.networkMode").state = 2;

    // Shown boxes without a digit: refused, naming the box.
    struct Row {
        const char* caption;
        const char* field;
        const char* text;
    } rows[] = {
        {"设备IP", "deviceIp", "..."},          {"子网掩码", "subnetMask", ""},
        {"网关", "gateway", "___.___.___.___"}, {"端口1 目的IP", "port1.destIp", "..."},
        {"端口2 目的IP", "port2.destIp", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        FormValues f = shown;
        field(f, row.field).text = row.text;
        ConfigBuffers copy = b;
        const Status s = storeForm(f, copy, *codec);
        ASSERT_FALSE(s);
        EXPECT_EQ(windowText(s.error()), std::string(row.caption) + "：IP地址为空");
        EXPECT_EQ(copy.cfgOut, b.cfgOut);
    }

    // Hidden boxes without a digit leave their fields as read; a hidden box
    // that holds an address is written like any other. Empty texts leave
    // their fields.
    FormValues f = shown;
    field(f, "port1.destIp") = ControlValue{"010.020.030.040", kUnchecked, true};
    field(f, "port2.destIp") = ControlValue{"...", kUnchecked, true};
    field(f, "port2.dnsName").text = "";
    ASSERT_TRUE(storeForm(f, b, *codec));
    EXPECT_EQ(ipv4At(b.cfgOut, 110), ipv4At(b.cfgIn, 110));   // port 2's destIp
    EXPECT_EQ(b.cfgOut.bytes[154], 0x62);                     // port 2's dnsName, last byte
    EXPECT_EQ(ipv4At(b.cfgOut, 175), (Ipv4{10, 20, 30, 40})); // port 1's destIp
}

TEST_F(ConfigForm, APortRecordIsAllOrNothingEvenWhenItsEarlierFieldsEncode) {
    ConfigBuffers b;
    b.cfgIn.bytes = test::pattern<286>(40);
    b.keepRead();
    // Taken after keepRead, so it is the exact record that a refused write must leave in place.
    const PortConfig before = b.port1Cfg;
    FormValues f = shownForm(b.cfgOut, *codec);
    field(f, "port1.networkMode").state = 0;
    field(f, "port1.destIsDomain").state = 0;
    field(f, "port1.dnsName").text = "ok";
    // The three fields set above can be encoded, but this address cannot. Encoding straight into
    // the kept record would leave "ok" in it despite the refusal.
    field(f, "port1.destIp").text = "1.2.3.x";
    EXPECT_FALSE(storeForm(f, b, *codec));
    EXPECT_EQ(b.port1Cfg, before);
}

} // namespace
} // namespace quillon
