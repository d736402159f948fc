// Reading, writing and initializing a module through Form1, against the
// in-process fake library: what each routine is handed, byte for byte, what
// the read puts into the controls and which rules it runs, what the write
// sends back, what it refuses, and the initialization's timing.
//
// Blocks are built and checked at raw block offsets, not through the core's
// records, so that a wrong offset in either shows here.
#include "block_bytes.h"
#include "form_harness.h"
#include "quillon/hardware_address.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstring>
#include <string>

using namespace quillon;
using namespace quillon::test;

namespace {

// Text bytes from the field's first byte, one zero byte after when it fits;
// the rest of the field keeps what it had.
void putText(Bytes& b, std::size_t at, std::size_t width, const Bytes& text) {
    std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    if (text.size() < width) {
        b[at + text.size()] = 0;
    }
}
void putSerial(Bytes& b, std::size_t port, std::int32_t baud, std::uint8_t data, std::uint8_t stop,
               std::uint8_t parity) {
    put32(b, port + kBaudRateOffset, baud);
    b[port + kDataBitsOffset] = data;
    b[port + kStopBitsOffset] = stop;
    b[port + kParityOffset] = parity;
}

// Module A: every byte set, the fields with ordinary values. The text
// fields hold a name, a zero byte and then non-zero bytes, which a read does
// not show and a write must give back.
Bytes blockA() {
    Bytes b(286);
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
    }
    putText(b, kBasicOffset + kDeviceNameOffset, 21, ascii("Lab-A"));
    putIp(b, kBasicOffset + kDeviceIpOffset, {192, 168, 1, 5});
    putIp(b, kBasicOffset + kGatewayOffset, {192, 168, 1, 1});
    putIp(b, kBasicOffset + kSubnetMaskOffset, {255, 255, 255, 0});
    b[kBasicOffset + kDhcpOffset] = 0;
    b[kBasicOffset + kSerialNegotiationOffset] = 1;

    b[kPort1Offset + kPortEnabledOffset] = 1;
    b[kPort1Offset + kNetworkModeOffset] = 1; // TCP CLENT
    b[kPort1Offset + kRandomLocalPortOffset] = 0;
    put16(b, kPort1Offset + kLocalPortOffset, 0xC350); // 50000: the bytes 0x50, 0xC3
    putIp(b, kPort1Offset + kDestIpOffset, {10, 0, 0, 9});
    put16(b, kPort1Offset + kDestPortOffset, 8080);
    putSerial(b, kPort1Offset, 9600, 7, 2, 1);
    b[kPort1Offset + kCloseOnCableLossOffset] = 1;
    put32(b, kPort1Offset + kRxPackLengthOffset, 512);
    put32(b, kPort1Offset + kRxPackTimeoutOffset, -5);
    b[kPort1Offset + kClearSerialOnConnectOffset] = 1;
    b[kPort1Offset + kDestIsDomainOffset] = 1;
    putText(b, kPort1Offset + kDnsNameOffset, 20, ascii("host.example"));

    b[kPort2Offset + kPortEnabledOffset] = 1;
    b[kPort2Offset + kNetworkModeOffset] = 3; // UDP CLIENT
    b[kPort2Offset + kRandomLocalPortOffset] = 1;
    put16(b, kPort2Offset + kLocalPortOffset, 4001);
    putIp(b, kPort2Offset + kDestIpOffset, {10, 0, 0, 10});
    put16(b, kPort2Offset + kDestPortOffset, 4002);
    putSerial(b, kPort2Offset, 57600, 8, 1, 0);
    b[kPort2Offset + kCloseOnCableLossOffset] = 2;
    put32(b, kPort2Offset + kRxPackLengthOffset, 1024);
    put32(b, kPort2Offset + kRxPackTimeoutOffset, 10);
    b[kPort2Offset + kClearSerialOnConnectOffset] = 0;
    b[kPort2Offset + kDestIsDomainOffset] = 0;
    putText(b, kPort2Offset + kDnsNameOffset, 20, ascii("p2.example"));
    return b;
}

// What a write sends for a block read with no edits: the serial boxes'
// initial values in both ports, the rest as read (block A's lossy fields all
// hold values their controls give back).
Bytes afterPlainWrite(Bytes b) {
    putSerial(b, kPort1Offset, 115200, 8, 1, 4);
    putSerial(b, kPort2Offset, 115200, 8, 1, 4);
    return b;
}

const HardwareAddress kMacA{0x00, 0x0A, 0x35, 0x01, 0x02, 0xFF}; // "0-A-35-1-2-FF"
const HardwareAddress kMacB{0x02, 0x4F, 0x52, 0x10, 0x00, 0x02};
const Bytes kAdapterMac{0x02, 0x00, 0x00, 0x77, 0x00, 0x01};

Bytes bytesOf(const HardwareAddress& a) {
    return Bytes(a.begin(), a.end());
}
Bytes adapterIpBytes() {
    return ascii("192.168.77.1    ");
}

// A form with an adapter chosen and modules A and B listed, A selected.
struct Ops {
    FormHarness h;
    ui::Form1& f = h.f();

    explicit Ops(bool chooseAdapter = true) {
        if (chooseAdapter) {
            h.adapters.records = {adapterRecord("Lab adapter", "192.168.77.1", "192.168.77.254",
                                                {0x02, 0x00, 0x00, 0x77, 0x00, 0x01})};
            f.Command1_Click();
        }
        EntryBytes a;
        a.mac = kMacA;
        a.name = ascii("A");
        EntryBytes b;
        b.mac = kMacB;
        b.name = ascii("B");
        h.library.searchFill = searchTableBytes({a, b});
        h.library.script(Routine::Search, 2);
        f.Command2_Click();
        h.library.calls.clear();
    }

    // A read of `block` that the library reports as a success.
    void read(const Bytes& block, std::int32_t result = 1) {
        h.library.getCfgFill = block;
        h.library.script(Routine::GetCfg, result);
        f.Command3_Click();
    }
    // A write; the block it sent, or nothing when the library was not called.
    std::optional<Bytes> write(std::int32_t result = 1) {
        const std::size_t before = h.library.count(Routine::SetCfg);
        h.library.script(Routine::SetCfg, result);
        f.Command4_Click();
        if (h.library.count(Routine::SetCfg) == before) {
            h.library.results[Routine::SetCfg].clear();
            return std::nullopt;
        }
        return h.library.last(Routine::SetCfg)->buffer;
    }
    Bytes cfgOut() const { return Bytes(f.cfgOut.bytes.begin(), f.cfgOut.bytes.end()); }
};

QString changedControls(const std::vector<ControlState>& before,
                        const std::vector<ControlState>& after) {
    QStringList changes;
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (!(before[i] == after[i])) {
            changes << describe(before[i]) + " -> " + describe(after[i]);
        }
    }
    if (before.size() != after.size()) {
        changes << QStringLiteral("control count %1 -> %2").arg(before.size()).arg(after.size());
    }
    return changes.join('\n');
}

#define COMPARE_FORM(before, after)                                                                \
    do {                                                                                           \
        const QString changes_ = changedControls((before), (after));                               \
        QVERIFY2(changes_.isEmpty(), qPrintable(changes_));                                        \
    } while (false)

} // namespace

class ModuleOps : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    void cleanupTestCase() { QApplication::restoreOverrideCursor(); }

    // ---------------------------------------------------------------- read

    void readFillsEveryControl() {
        Ops o;
        o.f.Text2[5]->setText("keep.me");
        o.read(blockA());
        auto& f = o.f;
        QVERIFY(o.h.messages.shown.isEmpty());

        QCOMPARE(f.Text1->text(), QStringLiteral("Lab-A"));
        QCOMPARE(ui::checkValue(f.Check1[0]), 0);
        QCOMPARE(f.MBox1[0]->text(), QStringLiteral("192.168.001.005"));
        QCOMPARE(f.MBox1[1]->text(), QStringLiteral("255.255.255.000"));
        QCOMPARE(f.MBox1[2]->text(), QStringLiteral("192.168.001.001"));
        QCOMPARE(ui::checkValue(f.Check1[1]), 1);

        QCOMPARE(f.Combo3->currentIndex(), 1);
        QCOMPARE(f.Combo3->currentText(), QStringLiteral("TCP CLENT"));
        QCOMPARE(ui::checkValue(f.Check2), 0);
        QCOMPARE(f.Text2[0]->text(), QStringLiteral("50000"));
        QCOMPARE(f.Text2[1]->text(), QStringLiteral("8080"));
        QCOMPARE(ui::checkValue(f.Check3), 1);
        QCOMPARE(f.Text3->text(), QStringLiteral("512"));
        QCOMPARE(f.Text4->text(), QStringLiteral("-5"));
        QCOMPARE(ui::checkValue(f.Check4), 1);
        QCOMPARE(f.Combo4->currentIndex(), 1);
        QCOMPARE(f.Text2[2]->text(), QStringLiteral("host.example"));
        QCOMPARE(f.MBox1[3]->text(), QStringLiteral("010.000.000.009"));

        QCOMPARE(ui::checkValue(f.Check8), 1);
        QCOMPARE(f.Combo6->currentIndex(), 3);
        QCOMPARE(ui::checkValue(f.Check7), 1);
        QCOMPARE(f.Text2[3]->text(), QStringLiteral("4001"));
        QCOMPARE(f.Text2[4]->text(), QStringLiteral("4002"));
        QCOMPARE(ui::checkValue(f.Check6), 0); // 2 means "no"
        QCOMPARE(f.Text7->text(), QStringLiteral("1024"));
        QCOMPARE(f.Text6->text(), QStringLiteral("10"));
        QCOMPARE(ui::checkValue(f.Check5), 0);
        QCOMPARE(f.Combo5->currentIndex(), 0);
        QCOMPARE(f.MBox1[4]->text(), QStringLiteral("010.000.000.010"));
        QCOMPARE(f.Text2[5]->text(), QStringLiteral("keep.me")); // an address read leaves the name

        // A text longer than its box shows from its start, not its end.
        for (QLineEdit* box : {f.Text1, f.Text2[2], f.MBox1[3]}) {
            QVERIFY2(box->cursorPosition() == 0, qPrintable(box->objectName()));
        }

        // A read never fills the serial boxes.
        QCOMPARE(f.Text5[0]->text(), QStringLiteral("115200"));
        QCOMPARE(f.Text5[1]->text(), QStringLiteral("8"));
        QCOMPARE(f.Text5[2]->text(), QStringLiteral("1"));
        QCOMPARE(f.Text5[3]->text(), QStringLiteral("4"));

        // The buffers: cfgOut is the block, the records its stretches.
        const Bytes a = blockA();
        COMPARE_BLOCK(o.cfgOut(), a);
        COMPARE_BLOCK(Bytes(f.cfgIn.bytes.begin(), f.cfgIn.bytes.end()), a);
        COMPARE_BLOCK(Bytes(f.basicCfg.bytes.begin(), f.basicCfg.bytes.end()),
                      Bytes(a.begin() + 30, a.begin() + 104));
        COMPARE_BLOCK(Bytes(f.port2Cfg.bytes.begin(), f.port2Cfg.bytes.end()),
                      Bytes(a.begin() + 104, a.begin() + 169));
        COMPARE_BLOCK(Bytes(f.port1Cfg.bytes.begin(), f.port1Cfg.bytes.end()),
                      Bytes(a.begin() + 169, a.begin() + 234));
    }

    // What GETCFG is handed: the adapter's 16 bytes, the module of the row
    // that Combo2 names (single-digit parts included), and a 286-byte block.
    void readAddressesTheChosenRow() {
        Ops o;
        o.read(blockA());
        const LibraryCall* call = o.h.library.last(Routine::GetCfg);
        QVERIFY(call != nullptr);
        QCOMPARE(call->adapter, adapterIpBytes());
        QCOMPARE(call->moduleMac, bytesOf(kMacA));
        QCOMPARE(call->buffer.size(), std::size_t{286});

        // The second module: row 2 of the list, whether chosen in Combo2 or
        // by a click on the row.
        o.f.ListView1_ItemClick(2);
        QCOMPARE(o.f.Combo2->currentIndex(), 1);
        o.read(blockA());
        QCOMPARE(o.h.library.last(Routine::GetCfg)->moduleMac, bytesOf(kMacB));
        QCOMPARE(o.h.library.count(Routine::GetCfg), std::size_t{2});
    }

    // Without an adapter the read still goes out, with 16 zero bytes: the
    // library is the one to say that nothing answers.
    void readBeforeAnyAdapter() {
        Ops o(false);
        o.read(blockA());
        QCOMPARE(o.h.library.last(Routine::GetCfg)->adapter, Bytes(16, 0));
        QCOMPARE(o.f.Text1->text(), QStringLiteral("Lab-A"));
    }

    // A failed read (0, or high bits over a zero low word) shows its
    // message and leaves the form, cfgOut and the records as the last read
    // left them; a write that follows sends those values.
    void failedReadKeepsTheForm_data() {
        QTest::addColumn<std::int32_t>("result");
        QTest::newRow("0") << std::int32_t{0};
        QTest::newRow("0x10000") << std::int32_t{0x10000};
        QTest::newRow("0xFFFF0000") << static_cast<std::int32_t>(0xFFFF0000u);
    }
    void failedReadKeepsTheForm() {
        QFETCH(std::int32_t, result);
        Ops o;
        o.read(blockA());
        const auto before = snapshot(o.f);
        const Bytes out = o.cfgOut();
        const auto basic = o.f.basicCfg;
        const auto p1 = o.f.port1Cfg;
        const auto p2 = o.f.port2Cfg;

        Bytes other(286, 0x5A);
        o.read(other, result);
        QCOMPARE(o.h.messages.shown, QStringList{"获取设备数据失败！"});
        COMPARE_FORM(before, snapshot(o.f));
        COMPARE_BLOCK(o.cfgOut(), out);
        QVERIFY(o.f.basicCfg == basic);
        QVERIFY(o.f.port1Cfg == p1);
        QVERIFY(o.f.port2Cfg == p2);

        const auto sent = o.write();
        QVERIFY(sent);
        COMPARE_BLOCK(*sent, afterPlainWrite(blockA()));
    }

    // Results with high bits set count by their low 16 bits.
    void readResults_data() {
        QTest::addColumn<std::int32_t>("result");
        QTest::newRow("1") << std::int32_t{1};
        QTest::newRow("0xFFFF") << std::int32_t{0xFFFF};
        QTest::newRow("-1") << std::int32_t{-1};
        QTest::newRow("0x10001") << std::int32_t{0x10001};
    }
    void readResults() {
        QFETCH(std::int32_t, result);
        Ops o;
        o.read(blockA(), result);
        QVERIFY(o.h.messages.shown.isEmpty());
        QCOMPARE(o.f.Text1->text(), QStringLiteral("Lab-A"));
    }

    // The rules run inside the read's assignments, in the read's order, and
    // the DHCP rule and the address-kind rule are applied once more right
    // after the read sets their control.
    void readRunsTheRules_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("random");
        QTest::addColumn<int>("dhcp");
        QTest::addColumn<bool>("check2Enabled");
        QTest::addColumn<bool>("localPortEnabled");
        QTest::addColumn<bool>("destinationShown");
        QTest::addColumn<bool>("addressesEnabled");
        // From the start-up state: TCP SERVER, Check2 clear.
        QTest::newRow("client, random") << 1 << 1 << 0 << true << false << true << true;
        QTest::newRow("client, fixed") << 3 << 0 << 0 << true << true << true << true;
        // The random box changes after the mode rule: it has the last word.
        QTest::newRow("server, random") << 0 << 1 << 1 << false << false << false << false;
        QTest::newRow("UDP server, random") << 2 << 1 << 1 << false << false << false << false;
        QTest::newRow("server, fixed, DHCP grayed")
            << 2 << 0 << 2 << false << true << false << true;
    }
    void readRunsTheRules() {
        QFETCH(int, mode);
        QFETCH(int, random);
        QFETCH(int, dhcp);
        QFETCH(bool, check2Enabled);
        QFETCH(bool, localPortEnabled);
        QFETCH(bool, destinationShown);
        QFETCH(bool, addressesEnabled);
        Ops o;
        Bytes b = blockA();
        b[kPort1Offset + kNetworkModeOffset] = static_cast<std::uint8_t>(mode);
        b[kPort1Offset + kRandomLocalPortOffset] = static_cast<std::uint8_t>(random);
        b[kBasicOffset + kDhcpOffset] = static_cast<std::uint8_t>(dhcp);
        o.read(b);
        auto& f = o.f;
        QCOMPARE(f.Check2->isEnabled(), check2Enabled);
        QCOMPARE(f.Text2[0]->isEnabled(), localPortEnabled);
        for (QWidget* w :
             {static_cast<QWidget*>(f.MBox1[3]), static_cast<QWidget*>(f.Text2[1]),
              static_cast<QWidget*>(f.Text2[2]), static_cast<QWidget*>(f.Combo4),
              static_cast<QWidget*>(f.Label3[8]), static_cast<QWidget*>(f.Label3[9]),
              static_cast<QWidget*>(f.Label3[14]), static_cast<QWidget*>(f.Label3[15])}) {
            QVERIFY2(!w->isHidden() == destinationShown, qPrintable(w->objectName()));
        }
        // Hidden or not, port 1's destination boxes hold the block's values.
        QCOMPARE(f.MBox1[3]->text(), QStringLiteral("010.000.000.009"));
        QCOMPARE(f.Text2[2]->text(), QStringLiteral("host.example"));
        // Filled, and enabled exactly when DHCP is not checked.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.MBox1[i]->isEnabled(), addressesEnabled);
        }
        QCOMPARE(f.MBox1[0]->text(), QStringLiteral("192.168.001.005"));
        // Port 2's random box and its local port.
        QCOMPARE(f.Text2[3]->isEnabled(), false);
    }

    // A read whose values equal what the controls hold changes no state, so
    // no rule runs on a change; the rules applied once more still set the
    // address boxes from Check1(0) and port 2's pair from the kind.
    void rereadAppliesTheRulesAfresh() {
        Ops o;
        Bytes b = blockA();
        b[kBasicOffset + kDhcpOffset] = 1;
        b[kPort2Offset + kDestIsDomainOffset] = 1;
        o.read(b);
        auto& f = o.f;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!f.MBox1[i]->isEnabled());
            f.MBox1[i]->setEnabled(true);
        }
        f.Text2[5]->hide();
        f.MBox1[4]->show();
        o.read(b);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!f.MBox1[i]->isEnabled());
        }
        QVERIFY(!f.Text2[5]->isHidden());
        QVERIFY(!f.Label3[16]->isHidden());
        QVERIFY(f.MBox1[4]->isHidden());
        QVERIFY(f.Label3[17]->isHidden());
    }

    // Port 2's destination: a domain name fills Text2(5) and shows its pair;
    // any other kind byte shows "IP" and fills MBox1(4). The box of the other
    // pair keeps its text.
    void portTwoDestination_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("domain");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("2") << 2 << false;
        QTest::newRow("255") << 255 << false;
    }
    void portTwoDestination() {
        QFETCH(int, kind);
        QFETCH(bool, domain);
        Ops o;
        auto& f = o.f;
        f.Text2[5]->setText("earlier.name");
        f.MBox1[4]->setText("001.002.003.004");
        Bytes b = blockA();
        b[kPort2Offset + kDestIsDomainOffset] = static_cast<std::uint8_t>(kind);
        o.read(b);
        QCOMPARE(f.Combo5->currentIndex(), domain ? 1 : 0);
        QCOMPARE(f.Combo5->currentText(), domain ? QStringLiteral("域名") : QStringLiteral("IP"));
        QCOMPARE(f.Text2[5]->text(),
                 domain ? QStringLiteral("p2.example") : QStringLiteral("earlier.name"));
        QCOMPARE(f.MBox1[4]->text(),
                 domain ? QStringLiteral("001.002.003.004") : QStringLiteral("010.000.000.010"));
        QCOMPARE(f.Text2[5]->isHidden(), !domain);
        QCOMPARE(f.Label3[16]->isHidden(), !domain);
        QCOMPARE(f.MBox1[4]->isHidden(), domain);
        QCOMPARE(f.Label3[17]->isHidden(), domain);
        // Port 1 has no such choice: its kind (1 in block A) only selects.
        QCOMPARE(f.Combo4->currentIndex(), 1);
        QCOMPARE(f.MBox1[3]->text(), QStringLiteral("010.000.000.009"));
    }

    // Bytes whose control has no state or entry for them: a mode above 3
    // shows no entry (empty), a flag above 2 shows grayed. Untouched, they
    // go back as they came; touched, the control's value goes.
    void bytesAControlCannotShow() {
        Ops o;
        Bytes b = blockA();
        b[kBasicOffset + kDhcpOffset] = 5;
        b[kPort1Offset + kNetworkModeOffset] = 7;
        b[kPort1Offset + kRandomLocalPortOffset] = 3;
        b[kPort1Offset + kClearSerialOnConnectOffset] = 0xFF;
        b[kPort2Offset + kPortEnabledOffset] = 9;
        b[kPort2Offset + kNetworkModeOffset] = 200;
        b[kPort2Offset + kRandomLocalPortOffset] = 4;
        b[kPort2Offset + kClearSerialOnConnectOffset] = 6;
        b[kPort1Offset + kPortEnabledOffset] = 77; // no control at all
        o.read(b);
        auto& f = o.f;
        QCOMPARE(f.Combo3->currentIndex(), -1);
        QCOMPARE(f.Combo3->currentText(), QString());
        QCOMPARE(f.Combo6->currentIndex(), -1);
        for (QCheckBox* box : {f.Check1[0], f.Check2, f.Check4, f.Check8, f.Check7, f.Check5}) {
            QVERIFY2(ui::checkValue(box) == 2, qPrintable(box->objectName()));
        }
        // No entry counts as a client mode; grayed as not checked.
        QVERIFY(!f.MBox1[3]->isHidden());
        QVERIFY(f.Check2->isEnabled());
        QVERIFY(f.Text2[0]->isEnabled());
        QVERIFY(f.MBox1[0]->isEnabled());

        auto sent = o.write();
        QVERIFY(sent);
        COMPARE_BLOCK(*sent, afterPlainWrite(b));

        // The user picks a mode and clicks the grayed boxes.
        f.Combo3->setCurrentIndex(2);
        userClick(f.Check1[0]);
        userClick(f.Check8);
        QCOMPARE(ui::checkValue(f.Check1[0]), 1);
        sent = o.write();
        QVERIFY(sent);
        Bytes expected = afterPlainWrite(b);
        expected[kPort1Offset + kNetworkModeOffset] = 2;
        expected[kBasicOffset + kDhcpOffset] = 1;
        expected[kPort2Offset + kPortEnabledOffset] = 1;
        COMPARE_BLOCK(*sent, expected);
    }

    // A mode byte above 3 leaves its list with nothing chosen, and the list
    // then shows an empty entry field, whatever the window showed before:
    // the start-up texts, a typed text, or an entry of an earlier read.
    void unshowableModeShowsAnEmptyList_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("fresh window") << "fresh";
        QTest::newRow("typed into both lists") << "typed";
        QTest::newRow("after a read of modes 1 and 3") << "read";
        QTest::newRow("after a read of modes above 3") << "unshowable";
    }
    void unshowableModeShowsAnEmptyList() {
        QFETCH(QString, before);
        Ops o;
        auto& f = o.f;
        Bytes b = blockA();
        b[kPort1Offset + kNetworkModeOffset] = 7;
        b[kPort2Offset + kNetworkModeOffset] = 9;
        if (before == "typed") {
            userType(f.Combo3, "UDP");
            userType(f.Combo6, "TCP");
        } else if (before == "read") {
            o.read(blockA());
            QCOMPARE(f.Combo6->currentText(), QStringLiteral("UDP CLIENT"));
        } else if (before == "unshowable") {
            o.read(b);
        }
        o.read(b);
        for (QComboBox* list : {f.Combo3, f.Combo6}) {
            QCOMPARE(list->currentIndex(), -1);
            QCOMPARE(list->currentText(), QString());
        }
        // Untouched, the bytes go back as they came.
        const auto sent = o.write();
        QVERIFY(sent);
        QCOMPARE((*sent)[kPort1Offset + kNetworkModeOffset], std::uint8_t{7});
        QCOMPARE((*sent)[kPort2Offset + kNetworkModeOffset], std::uint8_t{9});
    }

    // A read that the library answers with a block no control can show in
    // full does not upset the form: names of 21 bytes without a zero byte,
    // and bytes the code page does not define.
    void oddTexts() {
        Ops o;
        Bytes b = blockA();
        putField(b, kBasicOffset + kDeviceNameOffset, 21, ascii("ABCDEFGHIJKLMNOPQRSTU"));
        putField(b, kPort1Offset + kDnsNameOffset, 20, Bytes{0xC4, 0xA3, 0xBF, 0xE9, 0xFF, 0xFF});
        o.read(b);
        QCOMPARE(o.f.Text1->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"));
        QVERIFY(o.f.Text2[2]->text().startsWith(QStringLiteral("模块")));
        const auto sent = o.write();
        QVERIFY(sent);
        COMPARE_BLOCK(*sent, afterPlainWrite(b));
    }

    // --------------------------------------------------------------- write

    // Read, then write with no edits: the block goes back byte for byte,
    // except the fields whose coding cannot give the byte back, the serial
    // values and a port 2 destination that the read did not refresh.
    void writeBackWithoutEdits() {
        Ops o;
        const Bytes a = blockA();
        o.read(a);
        auto sent = o.write();
        QVERIFY(sent);
        COMPARE_BLOCK(*sent, afterPlainWrite(a));
        QCOMPARE(o.h.messages.shown, QStringList{"设置设备数据,成功！"});

        Bytes odd = a;
        odd[kPort1Offset + kCloseOnCableLossOffset] = 0; // shown unchecked, written as 2
        odd[kPort2Offset + kCloseOnCableLossOffset] = 7;
        odd[kBasicOffset + kSerialNegotiationOffset] = 2; // shown unchecked, written as 0
        odd[kPort1Offset + kDestIsDomainOffset] = 2;      // shown "IP", written as 0
        odd[kPort2Offset + kDestIsDomainOffset] = 5;
        o.read(odd);
        sent = o.write();
        QVERIFY(sent);
        Bytes expected = afterPlainWrite(odd);
        expected[kPort1Offset + kCloseOnCableLossOffset] = 2;
        expected[kPort2Offset + kCloseOnCableLossOffset] = 2;
        expected[kBasicOffset + kSerialNegotiationOffset] = 0;
        expected[kPort1Offset + kDestIsDomainOffset] = 0;
        expected[kPort2Offset + kDestIsDomainOffset] = 0;
        COMPARE_BLOCK(*sent, expected);
    }

    // Port 2's box that the read does not refresh still holds the text of
    // an earlier read, and the write sends it.
    void staleDestinationOfPortTwo() {
        Ops o;
        Bytes first = blockA();
        first[kPort2Offset + kDestIsDomainOffset] = 1;
        putField(first, kPort2Offset + kDnsNameOffset, 20, ascii("first.example"));
        o.read(first);
        Bytes second = blockA();
        second[kPort2Offset + kDestIsDomainOffset] = 0;
        putField(second, kPort2Offset + kDnsNameOffset, 20, ascii("second.example"));
        o.read(second);
        QCOMPARE(o.f.Text2[5]->text(), QStringLiteral("first.example"));
        const auto sent = o.write();
        QVERIFY(sent);
        Bytes expected = afterPlainWrite(second);
        putField(expected, kPort2Offset + kDnsNameOffset, 20, ascii("first.example"));
        COMPARE_BLOCK(*sent, expected);
    }

    // What SETCFG is handed: adapter address, adapter hardware address,
    // the chosen module, and cfgOut, in that order.
    void writeArguments() {
        Ops o;
        o.read(blockA());
        o.f.Combo2->setCurrentIndex(1);
        const auto sent = o.write();
        QVERIFY(sent);
        const LibraryCall* call = o.h.library.last(Routine::SetCfg);
        QCOMPARE(call->adapter, adapterIpBytes());
        QCOMPARE(call->adapterMac, kAdapterMac);
        // Module B receives what was read from module A.
        QCOMPARE(call->moduleMac, bytesOf(kMacB));
        COMPARE_BLOCK(*sent, afterPlainWrite(blockA()));
        COMPARE_BLOCK(o.cfgOut(), *sent);
        // The write never touches cfgIn.
        COMPARE_BLOCK(Bytes(o.f.cfgIn.bytes.begin(), o.f.cfgIn.bytes.end()), blockA());
    }

    // No read since the window opened: zeros wherever no control supplies a
    // byte, port 1's portEnabled included. Port 2's lists have no entry
    // until someone chooses one.
    void writeWithoutRead() {
        Ops o;
        auto& f = o.f;
        // The mask and the gateway are shown and empty.
        QVERIFY(!o.write());
        QCOMPARE(o.h.messages.shown.last(), QStringLiteral("子网掩码：IP地址为空，设置未发送！"));
        f.MBox1[1]->setText("255.255.255.000");
        f.MBox1[2]->setText("192.168.001.001");
        QVERIFY(!o.write());
        QCOMPARE(o.h.messages.shown.last(), QStringLiteral("端口2 网络模式：未选择，设置未发送！"));
        f.Combo6->setCurrentIndex(0);
        QVERIFY(!o.write());
        QCOMPARE(o.h.messages.shown.last(),
                 QStringLiteral("端口2 目的IP/域名：未选择，设置未发送！"));
        QVERIFY(std::all_of(f.cfgOut.bytes.begin(), f.cfgOut.bytes.end(),
                            [](auto v) { return v == 0; }));
        f.Combo5->setCurrentIndex(0);
        // Port 2's address is shown and empty; port 1's is hidden by the
        // server mode and its field stays as it is.
        QVERIFY(!o.write());
        QCOMPARE(o.h.messages.shown.last(),
                 QStringLiteral("端口2 目的IP：IP地址为空，设置未发送！"));
        f.MBox1[4]->setText("010.000.000.002");

        const auto sent = o.write();
        QVERIFY(sent);
        Bytes expected(286, 0);
        putIp(expected, kBasicOffset + kDeviceIpOffset, {192, 168, 1, 254}); // the start-up default
        putIp(expected, kBasicOffset + kSubnetMaskOffset, {255, 255, 255, 0});
        putIp(expected, kBasicOffset + kGatewayOffset, {192, 168, 1, 1});
        putIp(expected, kPort2Offset + kDestIpOffset, {10, 0, 0, 2});
        expected[kPort1Offset + kCloseOnCableLossOffset] = 2;
        expected[kPort2Offset + kCloseOnCableLossOffset] = 2;
        putSerial(expected, kPort1Offset, 115200, 8, 1, 4);
        putSerial(expected, kPort2Offset, 115200, 8, 1, 4);
        COMPARE_BLOCK(*sent, expected);
    }

    // Every field is encoded, shown or hidden, enabled or not: port 1 in a
    // server mode still sends its destination, DHCP still sends the
    // addresses, a random port still sends the local port.
    void hiddenAndDisabledFieldsAreSent() {
        Ops o;
        auto& f = o.f;
        Bytes b = blockA();
        b[kPort1Offset + kNetworkModeOffset] = 0;
        b[kBasicOffset + kDhcpOffset] = 1;
        b[kPort1Offset + kRandomLocalPortOffset] = 1;
        o.read(b);
        QVERIFY(f.MBox1[3]->isHidden() && f.Text2[1]->isHidden() && f.Text2[2]->isHidden() &&
                f.Combo4->isHidden());
        QVERIFY(!f.MBox1[0]->isEnabled() && !f.Text2[0]->isEnabled());
        f.MBox1[3]->setText("172.016.000.001");
        f.Text2[1]->setText("9000");
        f.Text2[2]->setText("srv");
        f.Combo4->setCurrentIndex(0);
        f.MBox1[0]->setText("010.001.002.003");
        f.Text2[0]->setText("1234");
        f.Text2[5]->setText("p2.hidden");
        QVERIFY(f.Text2[5]->isHidden());
        const auto sent = o.write();
        QVERIFY(sent);
        Bytes expected = afterPlainWrite(b);
        putIp(expected, kPort1Offset + kDestIpOffset, {172, 16, 0, 1});
        put16(expected, kPort1Offset + kDestPortOffset, 9000);
        putField(expected, kPort1Offset + kDnsNameOffset, 20, ascii("srv"));
        expected[kPort1Offset + kDestIsDomainOffset] = 0;
        putIp(expected, kBasicOffset + kDeviceIpOffset, {10, 1, 2, 3});
        put16(expected, kPort1Offset + kLocalPortOffset, 1234);
        putField(expected, kPort2Offset + kDnsNameOffset, 20, ascii("p2.hidden"));
        COMPARE_BLOCK(*sent, expected);
    }

    // Edits of every kind reach their bytes; texts are cleared after the
    // new text, an empty text leaves its field, and the one set of serial
    // values goes to both ports.
    void editsReachTheirBytes() {
        Ops o;
        auto& f = o.f;
        Bytes a = blockA();
        putField(a, kBasicOffset + kDeviceNameOffset, 21, ascii("A-much-longer-name"));
        o.read(a);
        f.Text1->setText("模块一");
        userClick(f.Check1[1]); // serial negotiation off
        f.MBox1[1]->setText("255.0.0.0");
        f.MBox1[2]->setText("10.9.8.7"); // typed short groups
        f.Combo3->setCurrentIndex(2);
        f.Text2[1]->setText(" 65535 ");
        userClick(f.Check3);
        f.Text3->setText("2147483647");
        f.Text4->setText("-2147483648");
        f.Text2[2]->setText(""); // empty: the name stays
        f.Combo6->setCurrentIndex(0);
        userClick(f.Check7);         // random port 2 off
        f.Text2[3]->setText("12.5"); // halves to even
        f.Text2[4]->setText("13.5");
        f.Text7->setText("0");
        f.Combo5->setCurrentIndex(1);
        f.Text2[5]->setText("d");
        userClick(f.Check6);
        userClick(f.Check5);
        f.Text5[0]->setText(" 9600bps");
        f.Text5[1]->setText("7.5");
        f.Text5[2]->setText("2");
        f.Text5[3]->setText("x"); // no leading number: 0
        const auto sent = o.write();
        QVERIFY(sent);

        Bytes e = a;
        putField(e, kBasicOffset + kDeviceNameOffset, 21,
                 Bytes{0xC4, 0xA3, 0xBF, 0xE9, 0xD2, 0xBB});
        e[kBasicOffset + kSerialNegotiationOffset] = 0;
        putIp(e, kBasicOffset + kSubnetMaskOffset, {255, 0, 0, 0});
        putIp(e, kBasicOffset + kGatewayOffset, {10, 9, 8, 7});
        e[kPort1Offset + kNetworkModeOffset] = 2;
        put16(e, kPort1Offset + kDestPortOffset, 65535);
        e[kPort1Offset + kCloseOnCableLossOffset] = 2;
        put32(e, kPort1Offset + kRxPackLengthOffset, 2147483647);
        put32(e, kPort1Offset + kRxPackTimeoutOffset, -2147483647 - 1);
        e[kPort2Offset + kNetworkModeOffset] = 0;
        e[kPort2Offset + kRandomLocalPortOffset] = 0;
        put16(e, kPort2Offset + kLocalPortOffset, 12);
        put16(e, kPort2Offset + kDestPortOffset, 14);
        put32(e, kPort2Offset + kRxPackLengthOffset, 0);
        e[kPort2Offset + kDestIsDomainOffset] = 1;
        putField(e, kPort2Offset + kDnsNameOffset, 20, ascii("d"));
        e[kPort2Offset + kCloseOnCableLossOffset] = 1;
        e[kPort2Offset + kClearSerialOnConnectOffset] = 1;
        putSerial(e, kPort1Offset, 9600, 8, 2, 0);
        putSerial(e, kPort2Offset, 9600, 8, 2, 0);
        COMPARE_BLOCK(*sent, e);
    }

    // The write reads the controls and changes none, whatever the answer;
    // the records and cfgOut keep what was encoded even when the library
    // fails, and the next write sends the controls as they are then.
    void writeChangesNoControl_data() {
        QTest::addColumn<std::int32_t>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("0") << std::int32_t{0} << "设置设备数据失败！";
        QTest::newRow("0x10000") << std::int32_t{0x10000} << "设置设备数据失败！";
        QTest::newRow("1") << std::int32_t{1} << "设置设备数据,成功！";
        QTest::newRow("0xFFFF") << std::int32_t{0xFFFF} << "设置设备数据,成功！";
        QTest::newRow("-1") << std::int32_t{-1} << "设置设备数据,成功！";
    }
    void writeChangesNoControl() {
        QFETCH(std::int32_t, result);
        QFETCH(QString, message);
        Ops o;
        o.read(blockA());
        o.f.Text2[0]->setText("777");
        const auto before = snapshot(o.f);
        const auto sent = o.write(result);
        QVERIFY(sent);
        QCOMPARE(o.h.messages.shown, QStringList{message});
        COMPARE_FORM(before, snapshot(o.f));
        COMPARE_BLOCK(o.cfgOut(), *sent);
        // The record keeps what was written: 777 is 09 03.
        QCOMPARE(o.f.port1Cfg.bytes[kLocalPortOffset], std::uint8_t{0x09});
        QCOMPARE(o.f.port1Cfg.bytes[kLocalPortOffset + 1], std::uint8_t{0x03});

        o.f.Text2[0]->setText("778");
        const auto again = o.write(result);
        QVERIFY(again);
        Bytes expected = *sent;
        put16(expected, kPort1Offset + kLocalPortOffset, 778);
        COMPARE_BLOCK(*again, expected);
    }

    // Content that cannot be encoded: a message naming the field, nothing
    // sent, and neither the records nor cfgOut changed.
    void unencodableContent_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("name of 22 bytes") << "Text1"
                                          << "ABCDEFGHIJKLMNOPQRSTUV"
                                          << "设备名";
        QTest::newRow("name of 11 Chinese characters") << "Text1"
                                                       << "一二三四五六七八九十一"
                                                       << "设备名";
        QTest::newRow("name outside the code page") << "Text1"
                                                    << "模块😀"
                                                    << "设备名";
        QTest::newRow("port 1 DNS of 21 bytes") << "Text2(2)"
                                                << "abcdefghijklmnopqrstu"
                                                << "端口1 DNS名";
        QTest::newRow("port 2 DNS of 21 bytes") << "Text2(5)"
                                                << "abcdefghijklmnopqrstu"
                                                << "端口2 DNS名";
        QTest::newRow("device IP above 255") << "MBox1(0)"
                                             << "256.001.001.001"
                                             << "设备IP";
        QTest::newRow("mask partly filled") << "MBox1(1)"
                                            << "255.255.."
                                            << "子网掩码";
        QTest::newRow("gateway with a prompt between digits") << "MBox1(2)"
                                                              << "1_2.1.1.1"
                                                              << "网关";
        QTest::newRow("port 1 destination above 255") << "MBox1(3)"
                                                      << "300.0.0.1"
                                                      << "端口1 目的IP";
        QTest::newRow("port 2 destination, one group empty") << "MBox1(4)"
                                                             << "10..1.1"
                                                             << "端口2 目的IP";
        QTest::newRow("local port 65536") << "Text2(0)"
                                          << "65536"
                                          << "端口1 本地端口";
        QTest::newRow("local port -1") << "Text2(0)"
                                       << "-1"
                                       << "端口1 本地端口";
        QTest::newRow("destination port not a number") << "Text2(1)"
                                                       << "80a"
                                                       << "端口1 目的端口号";
        QTest::newRow("destination port empty") << "Text2(1)"
                                                << ""
                                                << "端口1 目的端口号";
        QTest::newRow("port 2 local port 65535.5") << "Text2(3)"
                                                   << "65535.5"
                                                   << "端口2 本地端口";
        QTest::newRow("port 2 destination port 70000") << "Text2(4)"
                                                       << "70000"
                                                       << "端口2 目的端口号";
        QTest::newRow("packing length 2^31") << "Text3"
                                             << "2147483648"
                                             << "端口1 RX打包长度";
        QTest::newRow("packing timeout below the range") << "Text4"
                                                         << "-2147483649"
                                                         << "端口1 RX打包超时";
        QTest::newRow("port 2 packing length 1e3") << "Text7"
                                                   << "1e3"
                                                   << "端口2 RX打包长度";
        QTest::newRow("port 2 packing timeout") << "Text6"
                                                << "ten"
                                                << "端口2 RX打包超时";
        QTest::newRow("baud rate 2^31") << "Text5(0)"
                                        << "2147483648"
                                        << "波特率";
        QTest::newRow("data bits 256") << "Text5(1)"
                                       << "256"
                                       << "数据位";
        QTest::newRow("stop bits -1") << "Text5(2)"
                                      << "-1"
                                      << "停止位";
        QTest::newRow("parity 300") << "Text5(3)"
                                    << "300abc"
                                    << "校验位";
        QTest::newRow("port 1 mode typed") << "Combo3"
                                           << "TCP"
                                           << "端口1 网络模式";
        QTest::newRow("port 1 kind typed") << "Combo4"
                                           << "host"
                                           << "端口1 目的IP/域名";
        QTest::newRow("port 2 mode typed") << "Combo6"
                                           << "UDP"
                                           << "端口2 网络模式";
        QTest::newRow("port 2 kind typed") << "Combo5"
                                           << "x"
                                           << "端口2 目的IP/域名";
    }
    void unencodableContent() {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(QString, field);
        Ops o;
        o.read(blockA());
        auto& f = o.f;
        QWidget* w = f.findChild<QWidget*>(control);
        QVERIFY(w != nullptr);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            userType(combo, text);
            QCOMPARE(combo->currentIndex(), -1);
        } else {
            static_cast<QLineEdit*>(w)->setText(text);
        }
        const Bytes out = o.cfgOut();
        const auto basic = f.basicCfg;
        const auto p1 = f.port1Cfg;
        const auto p2 = f.port2Cfg;
        const auto before = snapshot(f);

        QVERIFY(!o.write());
        QCOMPARE(o.h.library.count(Routine::SetCfg), std::size_t{0});
        QCOMPARE(o.h.messages.shown.size(), qsizetype{1});
        const QString shown = o.h.messages.shown.front();
        QVERIFY2(shown.startsWith(field + "："), qPrintable(shown));
        QVERIFY2(shown.endsWith("设置未发送！"), qPrintable(shown));
        COMPARE_BLOCK(o.cfgOut(), out);
        QVERIFY(f.basicCfg == basic);
        QVERIFY(f.port1Cfg == p1);
        QVERIFY(f.port2Cfg == p2);
        COMPARE_FORM(before, snapshot(f));
    }

    // An address box emptied by the user: while it is shown the write is
    // refused with the field's name, so that success is never reported for
    // an address the module did not get. Hidden (port 1's in a server mode,
    // port 2's while its destination is a domain name) it is no address the
    // user can fill in, and its field goes back as read.
    void emptiedAddressBox_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("message"); // empty: sent, the field as read
        QTest::newRow("device IP") << "MBox1(0)"
                                   << ""
                                   << "设备IP：IP地址为空，设置未发送！";
        QTest::newRow("mask") << "MBox1(1)"
                              << ""
                              << "子网掩码：IP地址为空，设置未发送！";
        QTest::newRow("gateway") << "MBox1(2)"
                                 << ""
                                 << "网关：IP地址为空，设置未发送！";
        QTest::newRow("gateway, disabled by DHCP") << "MBox1(2)"
                                                   << "DHCP"
                                                   << "网关：IP地址为空，设置未发送！";
        QTest::newRow("port 1 destination, client mode")
            << "MBox1(3)"
            << ""
            << "端口1 目的IP：IP地址为空，设置未发送！";
        QTest::newRow("port 1 destination, then a server mode") << "MBox1(3)"
                                                                << "server"
                                                                << "";
        QTest::newRow("port 2 address") << "MBox1(4)"
                                        << ""
                                        << "端口2 目的IP：IP地址为空，设置未发送！";
        QTest::newRow("port 2 address, then a domain name") << "MBox1(4)"
                                                            << "domain"
                                                            << "";
    }
    void emptiedAddressBox() {
        QFETCH(QString, box);
        QFETCH(QString, then);
        QFETCH(QString, message);
        Ops o;
        auto& f = o.f;
        const Bytes a = blockA();
        o.read(a);
        auto* edit = f.findChild<QLineEdit*>(box);
        QVERIFY(edit != nullptr);
        edit->clear();
        if (then == "DHCP") {
            userClick(f.Check1[0]);
            QVERIFY(!edit->isEnabled());
        } else if (then == "server") {
            f.Combo3->setCurrentIndex(0);
        } else if (then == "domain") {
            f.Combo5->setCurrentIndex(1);
        }
        QCOMPARE(edit->isHidden(), message.isEmpty());
        const Bytes out = o.cfgOut();
        const auto sent = o.write();
        if (message.isEmpty()) {
            QVERIFY(sent);
            Bytes expected = afterPlainWrite(a);
            if (then == "server") {
                expected[kPort1Offset + kNetworkModeOffset] = 0;
            } else {
                expected[kPort2Offset + kDestIsDomainOffset] = 1;
            }
            COMPARE_BLOCK(*sent, expected);
        } else {
            QVERIFY(!sent);
            QCOMPARE(o.h.messages.shown, QStringList{message});
            COMPARE_BLOCK(o.cfgOut(), out);
        }
    }

    // A module whose port 2 destination is a domain name, read in a fresh
    // window: its address box was never filled and is hidden, so the write
    // goes out with the address as read. Choosing "IP" shows the empty box,
    // which the write then refuses.
    void domainModuleInAFreshWindow() {
        Ops o;
        Bytes b = blockA();
        b[kPort2Offset + kDestIsDomainOffset] = 1;
        o.read(b);
        QVERIFY(o.f.MBox1[4]->isHidden());
        QCOMPARE(o.f.MBox1[4]->text(), QStringLiteral("..."));
        auto sent = o.write();
        QVERIFY(sent);
        COMPARE_BLOCK(*sent, afterPlainWrite(b));

        o.f.Combo5->setCurrentIndex(0);
        QVERIFY(!o.write());
        QCOMPARE(o.h.messages.shown.last(),
                 QStringLiteral("端口2 目的IP：IP地址为空，设置未发送！"));
    }

    // An address typed into a masked box key by key, as a user does: the
    // unused rest of each group is no part of the number.
    void typedAddresses() {
        Ops o;
        o.read(blockA());
        o.f.show();
        QApplication::setActiveWindow(&o.f);
        QVERIFY(QTest::qWaitForWindowActive(&o.f));
        QLineEdit* box = o.f.MBox1[3];
        box->setFocus();
        box->clear();
        box->home(false);
        QTest::keyClicks(box, "192.168.1.5");
        QCOMPARE(box->displayText(), QStringLiteral("192.168.1__.5__"));
        const auto sent = o.write();
        QVERIFY(sent);
        QCOMPARE(Bytes(sent->begin() + kPort1Offset + kDestIpOffset,
                       sent->begin() + kPort1Offset + kDestIpOffset + 4),
                 (Bytes{192, 168, 1, 5}));
    }

    // ------------------------------------------------ typing into a list

    // Typing an item's very text into a list's entry field and ending the
    // edit (Enter, Tab, a click on another control) chooses nothing: the
    // list is left with no entry chosen and its rule does not run. Three
    // modules share the name "Mod" and the third is chosen; two adapters
    // are listed and the first is chosen; module 3 has been read.
    void typedItemTextChoosesNothing_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("finish");
        for (const char* list : {"Combo1", "Combo2", "Combo3", "Combo4", "Combo5", "Combo6"}) {
            for (const char* finish : {"Enter", "Tab", "click"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(list, finish)))
                    << QString(list) << QString(finish);
            }
        }
    }
    void typedItemTextChoosesNothing() {
        QFETCH(QString, list);
        QFETCH(QString, finish);
        FormHarness h;
        auto& f = h.f();
        h.adapters.records = {
            adapterRecord("Lab adapter", "192.168.77.1", "192.168.77.254", kAdapterMac),
            adapterRecord("Other adapter", "10.1.1.1", "10.1.1.254", {2, 0, 0, 0x0A, 0, 2})};
        f.Command1_Click();
        std::vector<EntryBytes> modules(3);
        for (std::size_t i = 0; i < modules.size(); ++i) {
            modules[i].mac = {0x02, 0x4F, 0x52, 0x00, 0x00, static_cast<std::uint8_t>(i + 1)};
            modules[i].name = ascii("Mod");
        }
        h.library.searchFill = searchTableBytes(modules);
        h.library.script(Routine::Search, 3);
        f.Command2_Click();
        f.ListView1_ItemClick(3);
        h.library.getCfgFill = blockA(); // port 1: client, 域名; port 2: UDP CLIENT, IP
        h.library.script(Routine::GetCfg, 1);
        f.Command3_Click();
        QCOMPARE(f.Combo2->currentIndex(), 2);
        h.library.calls.clear();

        f.show();
        QApplication::setActiveWindow(&f);
        QVERIFY(QTest::qWaitForWindowActive(&f));

        auto* combo = f.findChild<QComboBox*>(list);
        QVERIFY(combo != nullptr);
        // Port 1's destination list lies in the lower part of the window.
        f.Label2_Click();
        f.Label2_Click();
        f.Label2_Click();
        QString typed;
        if (list == "Combo2") {
            // The last letter of "Mod" deleted and typed again.
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_End);
            QTest::keyClick(combo, Qt::Key_Backspace);
            QTest::keyClick(combo, Qt::Key_D, Qt::NoModifier);
            typed = "Mod";
            QCOMPARE(combo->currentText(), typed);
        } else {
            // The text of an item other than the chosen one.
            const QHash<QString, QString> items{{"Combo1", combo->itemText(1)},
                                                {"Combo3", "TCP SERVER"},
                                                {"Combo4", "IP"},
                                                {"Combo5", "域名"},
                                                {"Combo6", "TCP SERVER"}};
            typed = items.value(list);
            QVERIFY(combo->currentText() != typed);
            userType(combo, typed);
        }
        QCOMPARE(QApplication::focusWidget(), combo);
        const auto before = snapshot(f);

        if (finish == "Enter") {
            QTest::keyClick(combo, Qt::Key_Return);
        } else if (finish == "Tab") {
            QTest::keyClick(combo, Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != combo);
        } else {
            QTest::mouseClick(f.Text5[0], Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), f.Text5[0]);
        }
        // Nothing chosen, the typed text kept, no rule run, nothing else changed.
        QCOMPARE(combo->currentIndex(), -1);
        COMPARE_FORM(before, snapshot(f));
        QVERIFY(h.library.calls.empty());

        if (list == "Combo1") {
            // The first adapter stays the chosen one.
            QCOMPARE(f.adapterIp, std::string("192.168.77.1    "));
            QCOMPARE(f.Label1[0]->text(), QStringLiteral("IP:192.168.77.1"));
            h.library.script(Routine::Reset, 0);
            f.Command5_Click();
            const LibraryCall* call = h.library.last(Routine::Reset);
            QVERIFY(call != nullptr);
            QCOMPARE(call->adapter, adapterIpBytes());
            QCOMPARE(call->moduleMac, (Bytes{0x02, 0x4F, 0x52, 0x00, 0x00, 0x03}));
        } else if (list == "Combo2") {
            // No module is chosen: nothing goes out, also not to module 1.
            f.Command3_Click();
            f.Command4_Click();
            f.Command5_Click();
            QVERIFY(h.library.calls.empty());
            QCOMPARE(h.messages.shown,
                     (QStringList{"请先选择设备！", "请先选择设备！", "请先选择设备！"}));

            // Picking from the open list still chooses: the third "Mod",
            // by keys in the list.
            combo->setFocus();
            combo->showPopup();
            QAbstractItemView* view = combo->view();
            QVERIFY(QTest::qWaitForWindowExposed(view->window()));
            QTest::keyClick(view, Qt::Key_End);
            QTest::keyClick(view, Qt::Key_Return);
            QTRY_VERIFY(!view->window()->isVisible());
            QCOMPARE(combo->currentIndex(), 2);
            h.library.script(Routine::Reset, 0);
            f.Command5_Click();
            QCOMPARE(h.library.last(Routine::Reset)->moduleMac,
                     (Bytes{0x02, 0x4F, 0x52, 0x00, 0x00, 0x03}));
        } else {
            // The write refuses the list with nothing chosen.
            const QHash<QString, QString> fields{{"Combo3", "端口1 网络模式"},
                                                 {"Combo4", "端口1 目的IP/域名"},
                                                 {"Combo5", "端口2 目的IP/域名"},
                                                 {"Combo6", "端口2 网络模式"}};
            f.Command4_Click();
            QCOMPARE(h.library.count(Routine::SetCfg), std::size_t{0});
            QCOMPARE(h.messages.shown, QStringList{fields.value(list) + "：未选择，设置未发送！"});
        }
    }

    // ------------------------------------------------- addressing a module

    // Nothing addresses a module when Combo2 names no row or the row's text
    // gives no six bytes, or (for the write) when no adapter is chosen: the
    // library is not called and the message says what is missing.
    void noModuleToAddress_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("typed into Combo2") << "typed"
                                           << "请先选择设备！";
        QTest::newRow("five parts") << "0-A-35-1-2"
                                    << "设备MAC：硬件地址格式错误";
        QTest::newRow("three digits") << "0-A-35-1-2-FFF"
                                      << "设备MAC：硬件地址格式错误";
        QTest::newRow("not hexadecimal") << "0-A-35-1-2-G"
                                         << "设备MAC：硬件地址格式错误";
        QTest::newRow("empty") << ""
                               << "设备MAC：硬件地址格式错误";
    }
    void noModuleToAddress() {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        Ops o;
        o.read(blockA());
        o.h.library.calls.clear();
        o.h.messages.shown.clear();
        if (situation == "typed") {
            userType(o.f.Combo2, "C");
            QCOMPARE(o.f.Combo2->currentIndex(), -1);
        } else {
            o.f.ListView1->topLevelItem(0)->setText(2, situation);
        }
        const auto before = snapshot(o.f);
        const Bytes out = o.cfgOut();
        o.f.Command3_Click();
        o.f.Command4_Click();
        o.f.Command5_Click();
        QVERIFY(o.h.library.calls.empty());
        QCOMPARE(o.h.messages.shown, (QStringList{message, message, message}));
        COMPARE_FORM(before, snapshot(o.f));
        COMPARE_BLOCK(o.cfgOut(), out);
    }

    void writeNeedsAnAdapter_data() {
        QTest::addColumn<bool>("chooseAdapter");
        QTest::addColumn<QString>("adapterMac");
        QTest::addColumn<QString>("message");
        QTest::newRow("none chosen") << false << QString() << "请先选择网卡！";
        QTest::newRow("eight bytes") << true << "00-11-22-33-44-55-66-77"
                                     << "网卡MAC：硬件地址格式错误";
        QTest::newRow("one byte") << true << "00"
                                  << "网卡MAC：硬件地址格式错误";
    }
    void writeNeedsAnAdapter() {
        QFETCH(bool, chooseAdapter);
        QFETCH(QString, adapterMac);
        QFETCH(QString, message);
        Ops o(chooseAdapter);
        if (chooseAdapter) {
            o.f.adapterMac = adapterMac.toStdString();
        }
        o.read(blockA());
        o.f.Combo6->setCurrentIndex(0);
        const Bytes out = o.cfgOut();
        QVERIFY(!o.write());
        QCOMPARE(o.h.messages.shown, QStringList{message});
        COMPARE_BLOCK(o.cfgOut(), out);
        // Reading and initializing do not need the adapter's hardware address.
        o.h.library.script(Routine::Reset, 1);
        o.f.Command5_Click();
        QCOMPARE(o.h.library.count(Routine::Reset), std::size_t{1});
    }

    // --------------------------------------------------------- initialize

    void initializeResults_data() {
        QTest::addColumn<std::int32_t>("result");
        QTest::addColumn<bool>("success");
        QTest::newRow("0") << std::int32_t{0} << false;
        QTest::newRow("0x10000") << std::int32_t{0x10000} << false;
        QTest::newRow("0x7FFF0000") << std::int32_t{0x7FFF0000} << false;
        QTest::newRow("1") << std::int32_t{1} << true;
        QTest::newRow("0xFFFF") << std::int32_t{0xFFFF} << true;
        QTest::newRow("-1") << std::int32_t{-1} << true;
        QTest::newRow("0x8000") << std::int32_t{0x8000} << true;
    }
    // Success only after more than 2 seconds on the wait clock, counted from
    // the library's answer; failure at once, without waiting. Nothing else
    // on the form changes.
    void initializeResults() {
        QFETCH(std::int32_t, result);
        QFETCH(bool, success);
        Ops o;
        o.read(blockA());
        o.f.Combo2->setCurrentIndex(1);
        o.h.clock.step = 0.5;
        double answeredAt = -1;
        o.h.library.during = [&](Routine r) {
            if (r == Routine::Reset) {
                answeredAt = o.h.clock.now;
            }
        };
        o.h.clock.readings.clear();
        const auto before = snapshot(o.f);
        const Bytes out = o.cfgOut();
        o.h.library.script(Routine::Reset, result);
        o.f.Command5_Click();

        const LibraryCall* call = o.h.library.last(Routine::Reset);
        QVERIFY(call != nullptr);
        QCOMPARE(call->adapter, adapterIpBytes());
        QCOMPARE(call->moduleMac, bytesOf(kMacB));
        QCOMPARE(o.h.library.count(Routine::Reset), std::size_t{1});
        if (success) {
            QCOMPARE(o.h.messages.shown, QStringList{"设备初始化,成功！"});
            QVERIFY(!o.h.clock.readings.empty());
            QCOMPARE(o.h.clock.readings.front(), answeredAt);
            QVERIFY(o.h.clock.readings.back() - answeredAt > 2.0);
        } else {
            QCOMPARE(o.h.messages.shown, QStringList{"设备初始化失败！"});
            QVERIFY(o.h.clock.readings.empty());
        }
        COMPARE_FORM(before, snapshot(o.f));
        COMPARE_BLOCK(o.cfgOut(), out);
        QCOMPARE(o.f.ListView1->topLevelItem(1)->text(2), QStringLiteral("2-4F-52-10-0-2"));
        QCOMPARE(o.h.library.calls.size(), std::size_t{2}); // the read and the reset
    }

    // During the wait the window goes on handling events: a click on 读取配置
    // runs to its end inside it, before the success is shown.
    void clickDuringTheWait() {
        Ops o;
        auto& f = o.f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        o.h.clock.step = 0.25;
        int messagesDuringRead = -1;
        double readAt = -1;
        double resetAt = -1;
        o.h.library.during = [&](Routine r) {
            if (r == Routine::Reset) {
                resetAt = o.h.clock.now;
            } else if (r == Routine::GetCfg) {
                readAt = o.h.clock.now;
                messagesDuringRead = static_cast<int>(o.h.messages.shown.size());
            }
        };
        o.h.library.getCfgFill = blockA();
        o.h.library.script(Routine::GetCfg, 1);
        o.h.library.script(Routine::Reset, 1);
        QTimer::singleShot(0, f.Command3, [&f] { QTest::mouseClick(f.Command3, Qt::LeftButton); });
        QTest::mouseClick(f.Command5, Qt::LeftButton);

        QCOMPARE(o.h.library.count(Routine::GetCfg), std::size_t{1});
        QCOMPARE(messagesDuringRead, 0);
        QVERIFY(readAt >= resetAt);
        QVERIFY(readAt <= resetAt + 2.0);
        QCOMPARE(f.Text1->text(), QStringLiteral("Lab-A")); // the read ran to its end
        QCOMPARE(o.h.messages.shown, QStringList{"设备初始化,成功！"});
        QVERIFY(o.h.clock.readings.back() - resetAt > 2.0);
    }

    // ------------------------------------------------------ blocking calls

    // The wait cursor is shown while each routine runs, and only then.
    void waitCursorDuringCalls() {
        Ops o;
        o.read(blockA());
        QStringList seen;
        o.h.library.during = [&](Routine r) {
            const QCursor* cursor = QApplication::overrideCursor();
            seen << QStringLiteral("%1:%2")
                        .arg(static_cast<int>(r))
                        .arg(cursor ? cursor->shape() : -1);
        };
        o.read(blockA());
        o.write();
        o.h.library.script(Routine::Reset, 0);
        o.f.Command5_Click();
        const int wait = Qt::WaitCursor;
        QCOMPARE(seen,
                 (QStringList{QStringLiteral("1:%1").arg(wait), QStringLiteral("2:%1").arg(wait),
                              QStringLiteral("3:%1").arg(wait)}));
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    }

    // A library (or routine) that cannot be found ends the program with its
    // message; the handler goes no further.
    void missingLibrary_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("read") << 3;
        QTest::newRow("write") << 4;
        QTest::newRow("initialize") << 5;
    }
    void missingLibrary() {
        QFETCH(int, button);
        Ops o;
        o.read(blockA());
        o.h.library.missing =
            BindingError(BindingError::Missing::Library, "libOrbiskCfgDll.so", {}, "not found");
        const auto before = snapshot(o.f);
        const Bytes out = o.cfgOut();
        o.h.messages.shown.clear();
        if (button == 3) {
            o.f.Command3_Click();
        } else if (button == 4) {
            o.f.Command4_Click();
        } else {
            o.f.Command5_Click();
        }
        QCOMPARE(o.h.programEnd.codes, std::vector<int>{1});
        QCOMPARE(o.h.messages.shown.size(), qsizetype{1});
        QVERIFY(o.h.messages.shown.front() != "获取设备数据失败！");
        QVERIFY(!o.h.messages.shown.front().contains("成功"));
        COMPARE_FORM(before, snapshot(o.f));
        if (button == 3) {
            COMPARE_BLOCK(o.cfgOut(), out);
        }
        QVERIFY(o.h.clock.readings.empty());
    }
};

QTEST_MAIN(ModuleOps)
#include "tst_module_ops.moc"
