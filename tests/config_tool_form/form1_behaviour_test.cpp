// Form1's behaviour without a toolkit, against a fake view, the fake library
// and the fake adapter source: what each handler asks of the view, the rule
// that a code assignment runs its handler once and only on a real change,
// the panel rules, and the read, write and initialize flow with its
// refusals. The Qt window's own suites (tests/config_tool_ui) check the same
// through real widgets; these are what any front end can rely on.
#include "fake_adapter_source.h"
#include "fake_module_library.h"
#include "fake_services.h"
#include "fake_view.h"
#include "form1.h"
#include "quillon/block_layout.h"
#include "quillon/hardware_address.h"
#include "refusal_cases.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace quillon;
using namespace quillon::test;
using Log = std::vector<std::string>;

namespace {

// Block offsets: the shared layout's names (quillon/block_layout.h), which
// the core's BlockLayout tests check against literal offsets.
using namespace quillon::layout;

const HardwareAddress kModuleA{0x00, 0x0A, 0x35, 0x01, 0x02, 0xFF};
const HardwareAddress kModuleB{0x02, 0x4F, 0x52, 0x10, 0x00, 0x02};
const Bytes kAdapterMac{0x02, 0x00, 0x00, 0x77, 0x00, 0x01};

Bytes ascii(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

void putText(Bytes& block, std::size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
    block[at + text.size()] = 0;
}

// A module's block: every byte set, the fields with ordinary values; port 1
// a TCP client with an address destination, port 2 a UDP client with a
// domain name and a random local port.
Bytes moduleBlock() {
    Bytes b(286);
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
    }
    putText(b, kBasicOffset + kDeviceNameOffset, "Lab-A");
    b[kBasicOffset + kDeviceIpOffset] = 192, b[kBasicOffset + kDeviceIpOffset + 1] = 168,
                     b[kBasicOffset + kDeviceIpOffset + 2] = 1,
                     b[kBasicOffset + kDeviceIpOffset + 3] = 5;
    b[kBasicOffset + kGatewayOffset] = 192, b[kBasicOffset + kGatewayOffset + 1] = 168,
                     b[kBasicOffset + kGatewayOffset + 2] = 1,
                     b[kBasicOffset + kGatewayOffset + 3] = 1;
    b[kBasicOffset + kSubnetMaskOffset] = 255, b[kBasicOffset + kSubnetMaskOffset + 1] = 255,
                     b[kBasicOffset + kSubnetMaskOffset + 2] = 255,
                     b[kBasicOffset + kSubnetMaskOffset + 3] = 0;
    b[kBasicOffset + kDhcpOffset] = 0;
    b[kBasicOffset + kSerialNegotiationOffset] = 1;
    b[kPort1Offset + kNetworkModeOffset] = 1; // TCP CLENT
    b[kPort1Offset + kRandomLocalPortOffset] = 0;
    b[kPort1Offset + kLocalPortOffset] = 0x50,
                     b[kPort1Offset + kLocalPortOffset + 1] = 0xC3; // 50000
    b[kPort1Offset + kDestIpOffset] = 10, b[kPort1Offset + kDestIpOffset + 1] = 0,
                     b[kPort1Offset + kDestIpOffset + 2] = 0,
                     b[kPort1Offset + kDestIpOffset + 3] = 9;
    b[kPort1Offset + kDestIsDomainOffset] = 0;
    b[kPort2Offset + kNetworkModeOffset] = 3; // UDP CLIENT
    b[kPort2Offset + kRandomLocalPortOffset] = 1;
    b[kPort2Offset + kDestIsDomainOffset] = 1;
    putText(b, kPort1Offset + kDnsNameOffset, "host.example");
    putText(b, kPort2Offset + kDnsNameOffset, "p2.example");
    for (const std::size_t port : {kPort1Offset, kPort2Offset}) {
        b[port + kPortEnabledOffset] = 1;
        b[port + kCloseOnCableLossOffset] = 1;
        b[port + kClearSerialOnConnectOffset] = 0;
        b[port + kRxPackLengthOffset] = 0x00, b[port + kRxPackLengthOffset + 1] = 0x02; // 512
        b[port + kRxPackLengthOffset + 2] = 0x00, b[port + kRxPackLengthOffset + 3] = 0x00;
        b[port + kRxPackTimeoutOffset] = 10, b[port + kRxPackTimeoutOffset + 1] = 0; // 10
        b[port + kRxPackTimeoutOffset + 2] = 0, b[port + kRxPackTimeoutOffset + 3] = 0;
    }
    return b;
}

// A Form1 as a front end would hold it, loaded, with the user's actions.
struct Bench {
    FakeModuleLibrary library;
    FakeAdapterSource adapters;
    RecordingMessageSink messages;
    FakeWaitClock clock;
    RecordingProgramEnd programEnd;
    FakeView view;
    Log winsock; // the view's log when Winsock started
    std::unique_ptr<form::Form1> form;

    Bench() {
        form::Form1Services services;
        services.library = &library;
        services.adapters = &adapters;
        services.messages = &messages;
        services.clock = &clock;
        services.programEnd = &programEnd;
        services.startWinsock = [this] { winsock.push_back(std::to_string(view.log.size())); };
        form = std::make_unique<form::Form1>(view, services);
        form->Form_Load();
    }

    // The user chooses an entry; a front end forwards a real change only.
    void choose(std::string_view list, int index) {
        FakeControl& control = view.at(list, form::ControlType::List);
        if (control.index != index) {
            control.index = index;
            control.text = control.items.at(static_cast<std::size_t>(index));
            form->controlChanged(list);
        }
    }
    // The user types into a list's entry field: no choice, nothing forwarded,
    // but the chosen entry is dropped once the text differs from it.
    void type(std::string_view list, const std::string& text) {
        FakeControl& control = view.at(list, form::ControlType::List);
        control.text = text;
        if (control.index >= 0 &&
            text != control.items.at(static_cast<std::size_t>(control.index))) {
            control.index = -1;
        }
    }
    // The user clicks a check box: a disabled one ignores it.
    void click(std::string_view box) {
        FakeControl& control = view.at(box, form::ControlType::CheckBox);
        if (control.enabled) {
            control.check = form::checkStateAfterClick(control.check);
            form->controlChanged(box);
        }
    }

    // An adapter chosen (Command1) and modules A and B listed (Command2),
    // A selected; the library's and the view's records cleared after.
    void searchModules() {
        adapters.records = {adapterRecord("Lab adapter", "192.168.77.1", "192.168.77.254",
                                          {0x02, 0x00, 0x00, 0x77, 0x00, 0x01})};
        form->Command1_Click();
        EntryBytes a;
        a.mac = kModuleA;
        a.name = ascii("A");
        EntryBytes b;
        b.mac = kModuleB;
        b.name = ascii("B");
        library.searchFill = searchTableBytes({a, b});
        library.script(Routine::Search, 2);
        form->Command2_Click();
        library.calls.clear();
        view.log.clear();
    }
    void read(const Bytes& block) {
        library.getCfgFill = block;
        library.script(Routine::GetCfg, 1);
        form->Command3_Click();
    }
};

const char* const kPort1Destination[] = {"Label3[8]", "Label3[9]", "Label3[15]", "Label3[14]",
                                         "Text2[2]",  "Text2[1]",  "Combo4",     "MBox1[3]"};

TEST(Form1Load, StartsWinsockThenSetsUpTheFormOnce) {
    Bench bench;
    // Winsock started first, before any view call or library call.
    EXPECT_EQ(bench.winsock, Log{"0"});
    EXPECT_TRUE(bench.library.calls.empty());
    EXPECT_TRUE(bench.adapters.calls.empty());
    // The columns, the default address, port 1 as "TCP SERVER" with its mode
    // rule run once, and port 1's destination kind; nothing else.
    EXPECT_EQ(bench.view.log, (Log{"columns ListView1 4", "text MBox1[0] 192.168.001.254",
                                   "index Combo3 0", "enabled Check2 0", "enabled Text2[0] 1",
                                   "shown Label3[8] 0", "shown Label3[9] 0", "shown Label3[15] 0",
                                   "shown Label3[14] 0", "shown Text2[2] 0", "shown Text2[1] 0",
                                   "shown Combo4 0", "shown MBox1[3] 0", "index Combo4 0"}));
    ASSERT_EQ(bench.view.columns.size(), 4u);
    const char* headers[] = {"设备名", "设备IP", "设备MAC", "版本"};
    const double widths[] = {2493.75, 2493.75, 2493.75, 1246.875};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bench.view.columns[i].header, headers[i]);
        EXPECT_DOUBLE_EQ(bench.view.columns[i].widthTwips, widths[i]);
    }
    EXPECT_EQ(bench.view.at("Combo3").text, "TCP SERVER");
    EXPECT_EQ(bench.view.at("Combo4").text, "IP");
    // Port 2's destination kind has no choice yet: both pairs stay shown.
    EXPECT_EQ(bench.view.at("Combo5").index, -1);
    EXPECT_TRUE(bench.view.at("MBox1[4]").shown);
    EXPECT_TRUE(bench.view.at("Text2[5]").shown);
    EXPECT_EQ(bench.form->adapterIp, std::string(16, '\0'));
    EXPECT_EQ(bench.form->adapterMac, std::string(16, '\0'));
    EXPECT_TRUE(bench.messages.shown.empty());
}

// Each code assignment of a rule-bearing control runs its rule once when the
// value changes and nothing when it does not; the others run nothing.
TEST(Form1CodeAssignments, RunEachRuleOnceAndOnlyOnARealChange) {
    struct Row {
        const char* control;
        bool list;
        int value;
        const char* ruleMark; // the rule's first view call; "" for no rule
    };
    const Row rows[] = {
        {"Combo3", true, 1, "enabled Check2 "},
        {"Combo3", true, -1, "enabled Check2 "},
        {"Combo5", true, 0, "shown Label3[16] "},
        {"Combo5", true, 1, "shown Label3[16] "},
        {"Check1[0]", false, 1, "enabled MBox1[0] "},
        {"Check1[1]", false, 2, "enabled MBox1[0] "},
        {"Check2", false, 1, "enabled Text2[0] "},
        {"Check7", false, 2, "enabled Text2[3] "},
        {"Combo4", true, 1, ""},
        {"Combo6", true, 2, ""},
        {"Check3", false, 1, ""},
        {"Check4", false, 2, ""},
        {"Check5", false, 1, ""},
        {"Check6", false, 1, ""},
        {"Check8", false, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.control) + " = " + std::to_string(row.value));
        Bench bench;
        bench.view.log.clear();
        auto assign = [&] {
            if (row.list) {
                bench.form->assignListIndex(row.control, row.value);
            } else {
                bench.form->assignCheckState(row.control, row.value);
            }
        };
        assign();
        const std::string set = std::string(row.list ? "index " : "check ") + row.control + " " +
                                std::to_string(row.value);
        ASSERT_FALSE(bench.view.log.empty());
        EXPECT_EQ(bench.view.log.front(), set);
        if (*row.ruleMark != '\0') {
            EXPECT_EQ(bench.view.count(row.ruleMark), 1u);
        } else {
            EXPECT_EQ(bench.view.log, Log{set});
        }
        // The same value again: nothing at all.
        bench.view.log.clear();
        assign();
        EXPECT_EQ(bench.view.log, Log{});
    }
}

TEST(Form1CodeAssignments, AStateTheFormDoesNotKnowCountsAsUnchecked) {
    Bench bench;
    bench.view.log.clear();
    bench.form->assignCheckState("Check7", 7);
    EXPECT_EQ(bench.view.log, Log{}); // unchecked already
    bench.form->assignCheckState("Check7", 1);
    bench.view.log.clear();
    bench.form->assignCheckState("Check7", -3);
    EXPECT_EQ(bench.view.log, (Log{"check Check7 0", "enabled Text2[3] 1"}));
}

// Forwarded user changes run the control's handler; typing forwards nothing
// and chooses nothing, even the text of an entry.
TEST(Form1UserInput, TypingChoosesNothingAndControlsWithoutHandlersRunNothing) {
    Bench bench;
    bench.view.log.clear();
    bench.type("Combo3", "UDP CLIENT");
    EXPECT_EQ(bench.view.at("Combo3").index, -1);
    EXPECT_FALSE(bench.view.at("Check2").enabled); // the server rule still holds
    for (const char* name :
         {"Combo2", "Combo4", "Combo6", "Check3", "Check8", "Text1", "Label2", "NoSuchControl"}) {
        bench.form->controlChanged(name);
    }
    EXPECT_EQ(bench.view.log, Log{});

    // A code assignment after typing is a real change: the rule runs once.
    bench.form->assignListIndex("Combo3", 0);
    EXPECT_EQ(bench.view.count("enabled Check2 0"), 1u);
    // The user's choice of a client mode runs it once more.
    bench.choose("Combo3", 3);
    EXPECT_TRUE(bench.view.at("Check2").enabled);
    EXPECT_EQ(bench.view.count("enabled Check2 "), 2u);
}

TEST(Form1UserInput, ClicksNeverGrayAndADisabledBoxIgnoresThem) {
    Bench bench;
    bench.form->assignCheckState("Check1[0]", 2);
    bench.click("Check1[0]");
    EXPECT_EQ(bench.view.at("Check1[0]").check, 1);
    EXPECT_FALSE(bench.view.at("MBox1[2]").enabled);
    bench.click("Check1[0]");
    EXPECT_EQ(bench.view.at("Check1[0]").check, 0);
    EXPECT_TRUE(bench.view.at("MBox1[2]").enabled);
    // Port 1 is a server at start: its "随机" box is disabled.
    bench.click("Check2");
    EXPECT_EQ(bench.view.at("Check2").check, 0);
}

// Port 1 by network mode; a client keeps the local port box as Check2 left it.
TEST(Form1Panels, ModeTable) {
    struct Row {
        int mode;
        bool check2Enabled;
        bool destinationShown;
        bool text20Enabled; // with "随机" checked before
    };
    const Row rows[] = {
        {0, false, false, true}, {1, true, true, false},  {2, false, false, true},
        {3, true, true, false},  {-1, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        Bench bench;
        bench.form->assignListIndex("Combo3", 1);
        bench.form->assignCheckState("Check2", 1);
        ASSERT_FALSE(bench.view.at("Text2[0]").enabled);
        bench.form->assignListIndex("Combo3", 3);
        bench.form->assignListIndex("Combo3", row.mode);
        EXPECT_EQ(bench.view.at("Check2").enabled, row.check2Enabled);
        EXPECT_EQ(bench.view.at("Text2[0]").enabled, row.text20Enabled);
        for (const char* name : kPort1Destination) {
            EXPECT_EQ(bench.view.at(name).shown, row.destinationShown) << name;
            EXPECT_TRUE(bench.view.at(name).enabled) << name;
        }
        // The rule changes no value.
        EXPECT_EQ(bench.view.at("Check2").check, 1);
        EXPECT_EQ(bench.view.at("Text2[0]").text, "0");
    }
}

TEST(Form1Panels, AddressKindDhcpAndRandomPortTables) {
    struct KindRow {
        int kind;
        bool ipPair;
    };
    for (const KindRow row : {KindRow{0, true}, KindRow{1, false}, KindRow{-1, false}}) {
        SCOPED_TRACE(row.kind);
        Bench bench;
        bench.form->assignListIndex("Combo5", row.kind == 0 ? 1 : 0);
        bench.form->assignListIndex("Combo5", row.kind);
        EXPECT_EQ(bench.view.at("Label3[17]").shown, row.ipPair);
        EXPECT_EQ(bench.view.at("MBox1[4]").shown, row.ipPair);
        EXPECT_EQ(bench.view.at("Label3[16]").shown, !row.ipPair);
        EXPECT_EQ(bench.view.at("Text2[5]").shown, !row.ipPair);
    }
    struct StateRow {
        int state;
        bool enabled;
    };
    for (const StateRow row : {StateRow{0, true}, StateRow{1, false}, StateRow{2, true}}) {
        SCOPED_TRACE(row.state);
        Bench bench;
        bench.form->assignListIndex("Combo3", 1); // a client, so that Check2 counts
        for (const char* box : {"Check1[0]", "Check2", "Check7"}) {
            bench.form->assignCheckState(box, row.state == 1 ? 0 : 1);
            bench.form->assignCheckState(box, row.state);
        }
        for (const char* box : {"MBox1[0]", "MBox1[1]", "MBox1[2]", "Text2[0]", "Text2[3]"}) {
            EXPECT_EQ(bench.view.at(box).enabled, row.enabled) << box;
        }
        // The serial-negotiation box applies the DHCP rule too.
        bench.form->assignCheckState("Check1[0]", 1);
        bench.view.at("MBox1[0]").enabled = true;
        bench.form->assignCheckState("Check1[1]", 1);
        EXPECT_FALSE(bench.view.at("MBox1[0]").enabled);
    }
}

TEST(Form1Adapters, ListsAndChoosesTheFirstAdapterWithTheWaitCursor) {
    Bench bench;
    bench.adapters.records = {
        adapterRecord("Intel(R) Ethernet", "192.168.1.100", "192.168.1.1",
                      {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}),
        adapterRecord("No gateway", "10.0.0.5", "", {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}),
        adapterRecord("lab0", "192.168.77.1", "192.168.77.254",
                      {0x02, 0x00, 0x00, 0x77, 0x00, 0x01}),
    };
    bench.view.log.clear();
    bench.form->Command1_Click();
    EXPECT_EQ(bench.view.at("Combo1").items,
              (std::vector<std::string>{"Intel(R) Ethernet,192.168.1.100,00-1A-2B-3C-4D-5E",
                                        "lab0,192.168.77.1,02-00-00-77-00-01"}));
    EXPECT_EQ(bench.view.log,
              (Log{"items Combo1 0", "items Combo1 2", "index Combo1 0",
                   "text Label1[0] IP:192.168.1.100", "text Label1[1] MAC:00-1A-2B-3C-4D-5E"}));
    EXPECT_EQ(bench.form->adapterIp, "192.168.1.100   ");
    EXPECT_EQ(bench.form->adapterMac, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(bench.view.waits, 1);
    EXPECT_EQ(bench.view.waitDepth, 0);

    // The user's choice of the second adapter.
    bench.choose("Combo1", 1);
    EXPECT_EQ(bench.form->adapterIp, "192.168.77.1    ");
    EXPECT_EQ(bench.view.at("Label1[1]").text, "MAC:02-00-00-77-00-01");
}

TEST(Form1Search, FillsTheListAndChoosesTheFirstModule) {
    Bench bench;
    bench.searchModules();
    EXPECT_EQ(bench.view.rows.size(), 2u);
    EXPECT_EQ(bench.view.reportText("ListView1", 0, 2), "0-A-35-1-2-FF");
    EXPECT_EQ(bench.view.at("Combo2").items, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(bench.view.at("Combo2").index, 0);
    EXPECT_EQ(bench.view.at("Combo2").text, "A");
    for (const char* button : {"Command3", "Command4", "Command5"}) {
        EXPECT_TRUE(bench.view.at(button).enabled) << button;
    }
    // A row click chooses its module; a row that names none changes nothing.
    bench.form->ListView1_ItemClick(2);
    EXPECT_EQ(bench.view.at("Combo2").index, 1);
    for (const int row : {0, 3, -1}) {
        bench.form->ListView1_ItemClick(row);
    }
    EXPECT_EQ(bench.view.log, Log{"index Combo2 1"});

    // Nothing found: the message, and the list and the choice stay.
    bench.library.script(Routine::Search, 0);
    bench.form->Command2_Click();
    EXPECT_EQ(bench.messages.shown, std::vector<std::string>{"未搜索到设备！"});
    EXPECT_EQ(bench.view.rows.size(), 2u);
    EXPECT_EQ(bench.view.at("Combo2").index, 1);
}

TEST(Form1ModuleOps, ReadFillsEveryControlAndRunsTheRules) {
    Bench bench;
    bench.searchModules();
    bench.read(moduleBlock());
    EXPECT_TRUE(bench.messages.shown.empty());
    ASSERT_EQ(bench.library.count(Routine::GetCfg), 1u);
    EXPECT_EQ(bench.library.last(Routine::GetCfg)->moduleMac,
              Bytes(kModuleA.begin(), kModuleA.end()));

    const FakeView& v = bench.view;
    EXPECT_EQ(v.at("Text1").text, "Lab-A");
    EXPECT_EQ(v.at("MBox1[0]").text, "192.168.001.005");
    EXPECT_EQ(v.at("MBox1[1]").text, "255.255.255.000");
    EXPECT_EQ(v.at("MBox1[2]").text, "192.168.001.001");
    EXPECT_EQ(v.at("Check1[0]").check, 0);
    EXPECT_EQ(v.at("Check1[1]").check, 1);
    EXPECT_EQ(v.at("Combo3").index, 1);
    EXPECT_EQ(v.at("Text2[0]").text, "50000");
    EXPECT_EQ(v.at("MBox1[3]").text, "010.000.000.009");
    EXPECT_EQ(v.at("Combo4").index, 0);
    EXPECT_EQ(v.at("Text3").text, "512");
    EXPECT_EQ(v.at("Text4").text, "10");
    EXPECT_EQ(v.at("Combo6").index, 3);
    EXPECT_EQ(v.at("Check7").check, 1);
    EXPECT_EQ(v.at("Combo5").index, 1);
    // Port 2's destination is a domain name: its box is filled, the hidden
    // address box keeps what it showed.
    EXPECT_EQ(v.at("Text2[5]").text, "p2.example");
    EXPECT_EQ(v.at("MBox1[4]").text, "___.___.___.___");
    // The serial row is never filled.
    EXPECT_EQ(v.at("Text5[0]").text, "115200");
    EXPECT_EQ(v.count("text Text5"), 0u);

    // The rules: port 1's mode changed once (0 -> 1); port 2's kind changed
    // (-1 -> 1) and its rule runs once more after it; Check7 changed once.
    EXPECT_EQ(v.count("enabled Check2 "), 1u);
    EXPECT_EQ(v.count("shown Label3[16] "), 2u);
    EXPECT_EQ(v.count("enabled Text2[3] "), 1u);
    // The DHCP rule: once more after the read sets Check1[0] (unchanged
    // here), and once for Check1[1], which changed (0 -> 1) and runs it too.
    EXPECT_EQ(v.count("enabled MBox1[0] "), 2u);
    EXPECT_TRUE(v.at("Check2").enabled);
    EXPECT_FALSE(v.at("Text2[3]").enabled);
    EXPECT_FALSE(v.at("MBox1[4]").shown);
    EXPECT_EQ(v.waitDepth, 0);

    // A read that the library fails changes no control.
    bench.view.log.clear();
    bench.library.script(Routine::GetCfg, 0);
    bench.form->Command3_Click();
    EXPECT_EQ(bench.messages.shown, std::vector<std::string>{"获取设备数据失败！"});
    EXPECT_EQ(bench.view.log, Log{});
}

TEST(Form1ModuleOps, AListTheReadLeavesWithoutEntryShowsAnEmptyField) {
    Bench bench;
    bench.searchModules();
    bench.type("Combo3", "typed");
    Bytes block = moduleBlock();
    block[kPort1Offset + kNetworkModeOffset] = 7; // no entry for it
    bench.read(block);
    EXPECT_EQ(bench.view.at("Combo3").index, -1);
    EXPECT_EQ(bench.view.at("Combo3").text, "");
}

TEST(Form1ModuleOps, WriteSendsTheControlsOverTheReadBlock) {
    Bench bench;
    bench.searchModules();
    const Bytes block = moduleBlock();
    bench.read(block);
    bench.view.at("Text1").text = "Renamed";
    bench.view.at("Text2[0]").text = "4001";
    bench.library.script(Routine::SetCfg, 1);
    bench.form->Command4_Click();
    EXPECT_EQ(bench.messages.shown, std::vector<std::string>{"设置设备数据,成功！"});
    const LibraryCall* call = bench.library.last(Routine::SetCfg);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->adapter, ascii("192.168.77.1    "));
    EXPECT_EQ(call->adapterMac, kAdapterMac);
    EXPECT_EQ(call->moduleMac, Bytes(kModuleA.begin(), kModuleA.end()));

    Bytes expected = block;
    const std::string name = "Renamed";
    std::fill(expected.begin() + kBasicOffset + kDeviceNameOffset,
              expected.begin() + kBasicOffset + kDeviceNameOffset + 21, 0);
    std::copy(name.begin(), name.end(), expected.begin() + kBasicOffset + kDeviceNameOffset);
    expected[kPort1Offset + kLocalPortOffset] = 0xA1; // 4001
    expected[kPort1Offset + kLocalPortOffset + 1] = 0x0F;
    for (const std::size_t port : {kPort1Offset, kPort2Offset}) {
        // The serial row's boxes go into both ports: 115200, 8, 1, 4.
        expected[port + kBaudRateOffset] = 0x00;
        expected[port + kBaudRateOffset + 1] = 0xC2;
        expected[port + kBaudRateOffset + 2] = 0x01;
        expected[port + kBaudRateOffset + 3] = 0x00;
        expected[port + kDataBitsOffset] = 8;
        expected[port + kStopBitsOffset] = 1;
        expected[port + kParityOffset] = 4;
    }
    ASSERT_EQ(call->buffer.size(), 286u);
    for (std::size_t i = 0; i < 286; ++i) {
        EXPECT_EQ(call->buffer[i], expected[i]) << "byte " << i;
    }
}

TEST(Form1ModuleOps, RefusalsSendNothing) {
    struct Row {
        const char* what;
        std::function<void(Bench&)> change;
        const char* message;
    };
    const Row rows[] = {
        {"empty device address", [](Bench& b) { b.view.at("MBox1[0]").text = "___.___.___.___"; },
         "设备IP：IP地址为空，设置未发送！"},
        {"typed network mode", [](Bench& b) { b.type("Combo6", "TCP SERVER"); },
         "端口2 网络模式：未选择，设置未发送！"},
        {"module name typed over the chosen one", [](Bench& b) { b.type("Combo2", "B"); },
         "请先选择设备！"},
        {"no adapter chosen", [](Bench& b) { b.form->adapterMac = std::string(16, '\0'); },
         "请先选择网卡！"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bench bench;
        bench.searchModules();
        bench.read(moduleBlock());
        const Bytes cfgOut(bench.form->cfgOut.bytes.begin(), bench.form->cfgOut.bytes.end());
        row.change(bench);
        bench.form->Command4_Click();
        EXPECT_EQ(bench.messages.shown, std::vector<std::string>{row.message});
        EXPECT_EQ(bench.library.count(Routine::SetCfg), 0u);
        EXPECT_EQ(Bytes(bench.form->cfgOut.bytes.begin(), bench.form->cfgOut.bytes.end()), cfgOut);
    }

    // A hidden empty address box keeps the module's address: port 2's while
    // its destination is a domain name.
    Bench bench;
    bench.searchModules();
    bench.read(moduleBlock());
    ASSERT_FALSE(bench.view.at("MBox1[4]").shown);
    bench.library.script(Routine::SetCfg, 1);
    bench.form->Command4_Click();
    EXPECT_EQ(bench.messages.shown, std::vector<std::string>{"设置设备数据,成功！"});
    const LibraryCall* call = bench.library.last(Routine::SetCfg);
    ASSERT_NE(call, nullptr);
    const Bytes read = moduleBlock();
    for (std::size_t i = kPort2Offset + kDestIpOffset; i < kPort2Offset + kDestIpOffset + 4; ++i) {
        EXPECT_EQ(call->buffer[i], read[i]) << "byte " << i;
    }
}

// One refusal of each kind, typed into its control: the message box words it
// as the window always has, and nothing is sent. quillon-cli meets the same
// cases (CliCommands.EachKindOfRefusalReadsInEnglish).
TEST(Form1ModuleOps, EachKindOfRefusalReadsInTheWindowsWords) {
    for (const RefusalCase& c : refusalCases()) {
        SCOPED_TRACE(c.kind);
        Bench bench;
        bench.searchModules();
        bench.read(moduleBlock());
        FakeControl& control = bench.view.controls.at(c.control);
        if (c.state == kTyped) {
            control.text = c.typed;
        } else if (control.type == form::ControlType::List) {
            bench.type(c.control, c.typed); // a typed text that is no entry chooses none
            ASSERT_EQ(control.index, c.state);
        } else {
            control.check = c.state;
        }
        bench.form->Command4_Click();
        EXPECT_EQ(bench.messages.shown,
                  std::vector<std::string>{std::string(c.window) + "，设置未发送！"});
        EXPECT_EQ(bench.library.count(Routine::SetCfg), 0u);
    }
}

TEST(Form1ModuleOps, InitializeWaitsTwoSecondsProcessingEvents) {
    Bench bench;
    bench.searchModules();
    bench.library.script(Routine::Reset, 1);
    bench.form->Command5_Click();
    EXPECT_EQ(bench.messages.shown, std::vector<std::string>{"设备初始化,成功！"});
    // Readings from 1000 s every quarter second: the wait ends at the first
    // reading strictly more than two seconds on, 1002.25.
    ASSERT_FALSE(bench.clock.readings.empty());
    EXPECT_DOUBLE_EQ(bench.clock.readings.front(), 1000.0);
    EXPECT_DOUBLE_EQ(bench.clock.readings.back(), 1002.25);
    EXPECT_EQ(bench.view.pendingEventRuns, 9);

    Bench failing;
    failing.searchModules();
    failing.library.script(Routine::Reset, 0x10000); // low word 0
    failing.form->Command5_Click();
    EXPECT_EQ(failing.messages.shown, std::vector<std::string>{"设备初始化失败！"});
    EXPECT_TRUE(failing.clock.readings.empty());
}

TEST(Form1ModuleOps, AMissingRoutineEndsTheProgramAfterItsMessage) {
    Bench bench;
    bench.searchModules();
    bench.library.missing =
        BindingError(BindingError::Missing::Routine, "libOrbiskCfgDll.so", "Orbisk_GETCFG", {});
    bench.form->Command3_Click();
    EXPECT_EQ(
        bench.messages.shown,
        std::vector<std::string>{"在 libOrbiskCfgDll.so 中找不到函数 Orbisk_GETCFG，程序将退出。"});
    EXPECT_EQ(bench.programEnd.codes, std::vector<int>{1});
    EXPECT_EQ(bench.view.waitDepth, 0);
    EXPECT_EQ(bench.view.log, Log{});
}

TEST(Form1Height, TheThirdClickTogglesTallAndShort) {
    Bench bench;
    bench.view.log.clear();
    for (int click = 1; click <= 6; ++click) {
        bench.form->Label2_Click();
    }
    EXPECT_EQ(bench.view.log, (Log{"height 12000", "height 8000"}));
    EXPECT_EQ(bench.form->clickCount, 0);
    bench.view.outerHeight = 9999;
    bench.form->Label2_Click();
    bench.form->Label2_Click();
    EXPECT_EQ(bench.form->clickCount, 2);
    bench.form->Label2_Click();
    EXPECT_EQ(bench.view.outerHeight, 12000);
    bench.view.outerHeight = 10000;
    for (int click = 1; click <= 3; ++click) {
        bench.form->Label2_Click();
    }
    EXPECT_EQ(bench.view.outerHeight, 8000);
}

TEST(Form1Delay, WaitsStrictlyLongerProcessingEventsBetweenReadings) {
    struct Row {
        float seconds;
        double lastReading;
    };
    // Readings every quarter second from 1000 s.
    const Row rows[] = {
        {0.0f, 1000.25}, {0.5f, 1000.75}, {std::nanf(""), 1000.25}, {-1.0f, 1000.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        Bench bench;
        bench.form->delay(row.seconds);
        EXPECT_DOUBLE_EQ(bench.clock.readings.back(), row.lastReading);
        EXPECT_EQ(bench.view.pendingEventRuns, static_cast<int>(bench.clock.readings.size()) - 2);
    }
}

TEST(Form1AddressBox, WhatTheShownTextHolds) {
    const std::pair<const char*, const char*> rows[] = {
        {"192.168.001.254", "192.168.001.254"},
        {"192.168.1__.5__", "192.168.1.5"},
        {"___.___.___.___", "..."},
        {"1_2.0__.0__.1__", "1_2.0.0.1"},
        {"_12.___.___.___", "_12..."},
        {"", ""},
    };
    for (const auto& [shown, value] : rows) {
        EXPECT_EQ(form::addressBoxValue(shown), value) << shown;
    }
}

TEST(Form1FieldControls, EveryFieldControlIsOnTheFormWithAFittingType) {
    EXPECT_EQ(form::checkFieldControls(), "");
}

} // namespace
