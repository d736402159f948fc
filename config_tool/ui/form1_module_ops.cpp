// Reading, writing and initializing the chosen module.
//
// The chosen module is the ListView1 row that Combo2's selection names; its
// "设备MAC" text is turned into the six bytes the library takes. A selection
// that names no row, or a text that gives no six bytes, addresses no module:
// the library is not called and the user is told what is missing.
//
// The read assigns every control through the control itself, so that the
// selections and check states it sets run their panel rules at once, in the
// order the read makes them. The write only reads controls; the core encodes
// them into copies of the records and commits them all or none, so content
// that cannot be encoded stops the write with nothing sent and nothing
// half-changed.
#include "adapter_address.h"
#include "config_form.h"
#include "form1.h"
#include "hardware_address.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <optional>

namespace quillon::ui {

namespace {

// Column 3 of the device list, "设备MAC".
constexpr int kMacColumn = 2;

QString toQ(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
std::string fromQ(const QString& text) {
    return text.toStdString();
}

// What an IPv4 box holds, group by group. Typing "192.168.1.5" leaves
// "192.168.1__.5__" in the box: prompt characters after a group's digits are
// only the unused rest of the group and are dropped. A prompt before or
// between digits ("1_2") stays, so that the address is refused rather than
// read as some other number. A box without any digit reads as "...".
std::string ipBoxText(const QLineEdit* box) {
    const QStringList groups = box->displayText().split(QLatin1Char('.'));
    QStringList kept;
    for (QString group : groups) {
        while (group.endsWith(QLatin1Char('_'))) {
            group.chop(1);
        }
        kept << group;
    }
    return fromQ(kept.join(QLatin1Char('.')));
}

// The hardware address of the module that Combo2 names, or a message for
// the user when there is none.
Result<HardwareAddress> chosenModule(const Form1& form) {
    const int index = form.Combo2->currentIndex();
    const QTreeWidgetItem* row = index >= 0 && index < form.ListView1->topLevelItemCount()
                                     ? form.ListView1->topLevelItem(index)
                                     : nullptr;
    if (row == nullptr) {
        return makeError({}, "请先选择设备！");
    }
    return parseHardwareAddress(fromQ(row->text(kMacColumn)), "设备MAC");
}

// The chosen adapter's hardware address, which only the write hands over.
Result<HardwareAddress> adapterHardwareAddress(const std::string& adapterMac) {
    if (adapterMac == initialAdapterText()) {
        return makeError({}, "请先选择网卡！");
    }
    return parseHardwareAddress(adapterMac, "网卡MAC");
}

// The two addresses every call after the search needs; a message has been
// shown when either cannot be built.
struct Target {
    AdapterAddress adapter{};
    HardwareAddress module{};
};

std::optional<Target> target(Form1& form) {
    const auto adapter = adapterAddressBytes(form.adapterIp, form.codec());
    if (!adapter) {
        form.messages().show(toQ(adapter.error().text()));
        return std::nullopt;
    }
    const auto module = chosenModule(form);
    if (!module) {
        form.messages().show(toQ(module.error().text()));
        return std::nullopt;
    }
    return Target{adapter.value(), module.value()};
}

// A box shows a read value from its first character: a text longer than
// the box would otherwise show only its end ("example.com" for
// "plc.example.com"), which reads as another value.
void fill(QLineEdit* box, const std::string& utf8) {
    box->setText(toQ(utf8));
    box->setCursorPosition(0);
}

// A list shows the entry `index`, or none for -1 (a byte that has no entry:
// the empty field tells the user so, and the byte survives an untouched
// write). Choosing the entry a list already has runs nothing. With no entry
// chosen the entry field is emptied in any case: it may still hold the
// start-up text or something typed, which would pass for the module's value.
void choose(QComboBox* list, int index) {
    if (list->currentIndex() != index) {
        list->setCurrentIndex(index);
    }
    if (index < 0) {
        list->setEditText(QString());
    }
}

} // namespace

void Form1::Command3_Click() {
    const auto to = target(*this);
    if (!to) {
        return;
    }
    std::int32_t raw = 0;
    if (!callOut(
            [&] { raw = library().getCfg(to->adapter.data(), to->module.data(), cfgIn.data()); })) {
        return;
    }
    if (lowWord(raw) == 0) {
        // cfgIn holds whatever the library left; nothing reads it until the
        // next successful read, and the form, cfgOut and the records stay.
        messages().show("获取设备数据失败！");
        return;
    }

    buffers.keepRead();
    const AnsiCodec& ansi = codec();

    // Basic settings. Each state change below runs the DHCP rule inside
    // the assignment; the rule is applied once more at the end, so the
    // address boxes follow Check1(0) even when no state changed.
    const BasicForm basic = showBasic(basicCfg, ansi);
    fill(Text1, basic.deviceName);
    setCheckValue(Check1[0], basic.dhcp);
    fill(MBox1[0], basic.deviceIp);
    fill(MBox1[1], basic.subnetMask);
    fill(MBox1[2], basic.gateway);
    setCheckValue(Check1[1], basic.serialNegotiation);
    Check1_Click(0);

    // Port 1. The mode rule runs before Check2 is set, so the random-port
    // rule has the last word on Text2(0) when Check2 changes. Both the
    // domain name and the address are filled, whatever the kind says.
    const PortForm port1 = showPort(port1Cfg, ansi);
    choose(Combo3, port1.networkMode);
    setCheckValue(Check2, port1.randomLocalPort);
    fill(Text2[0], port1.localPort);
    fill(Text2[1], port1.destPort);
    setCheckValue(Check3, port1.closeOnCableLoss);
    fill(Text3, port1.rxPackLength);
    fill(Text4, port1.rxPackTimeout);
    setCheckValue(Check4, port1.clearSerialOnConnect);
    choose(Combo4, port1.destIsDomain);
    fill(Text2[2], port1.dnsName);
    fill(MBox1[3], port1.destIp);

    // Port 2. Its two destination pairs share one spot: the kind picks the
    // pair, the rule is applied once more so that exactly that pair shows,
    // and only that pair's box is filled; the other keeps its text.
    const PortForm port2 = showPort(port2Cfg, ansi);
    setCheckValue(Check8, port2.portEnabled);
    choose(Combo6, port2.networkMode);
    setCheckValue(Check7, port2.randomLocalPort);
    fill(Text2[3], port2.localPort);
    fill(Text2[4], port2.destPort);
    setCheckValue(Check6, port2.closeOnCableLoss);
    fill(Text7, port2.rxPackLength);
    fill(Text6, port2.rxPackTimeout);
    setCheckValue(Check5, port2.clearSerialOnConnect);
    if (port2.destIsDomain == 1) {
        choose(Combo5, 1);
        Combo5_Click();
        fill(Text2[5], port2.dnsName);
    } else {
        choose(Combo5, 0);
        Combo5_Click();
        fill(MBox1[4], port2.destIp);
    }
    // The serial boxes are never filled by a read: they hold what the user
    // wants both ports to use.
}

void Form1::Command4_Click() {
    const auto to = target(*this);
    if (!to) {
        return;
    }
    const auto adapterMacBytes = adapterHardwareAddress(adapterMac);
    if (!adapterMacBytes) {
        messages().show(toQ(adapterMacBytes.error().text()));
        return;
    }

    // Every control with a field, shown or hidden, enabled or not.
    BasicForm basic;
    basic.deviceName = fromQ(Text1->text());
    basic.dhcp = checkValue(Check1[0]);
    basic.deviceIp = ipBoxText(MBox1[0]);
    basic.subnetMask = ipBoxText(MBox1[1]);
    basic.gateway = ipBoxText(MBox1[2]);
    basic.serialNegotiation = checkValue(Check1[1]);

    PortForm port1;
    port1.networkMode = Combo3->currentIndex();
    port1.randomLocalPort = checkValue(Check2);
    port1.localPort = fromQ(Text2[0]->text());
    port1.destPort = fromQ(Text2[1]->text());
    port1.closeOnCableLoss = checkValue(Check3);
    port1.rxPackLength = fromQ(Text3->text());
    port1.rxPackTimeout = fromQ(Text4->text());
    port1.clearSerialOnConnect = checkValue(Check4);
    port1.destIsDomain = Combo4->currentIndex();
    port1.dnsName = fromQ(Text2[2]->text());
    port1.destIp = ipBoxText(MBox1[3]);
    port1.destIpHidden = MBox1[3]->isHidden();

    PortForm port2;
    port2.portEnabled = checkValue(Check8);
    port2.networkMode = Combo6->currentIndex();
    port2.randomLocalPort = checkValue(Check7);
    port2.localPort = fromQ(Text2[3]->text());
    port2.destPort = fromQ(Text2[4]->text());
    port2.closeOnCableLoss = checkValue(Check6);
    port2.rxPackLength = fromQ(Text7->text());
    port2.rxPackTimeout = fromQ(Text6->text());
    port2.clearSerialOnConnect = checkValue(Check5);
    port2.destIsDomain = Combo5->currentIndex();
    port2.dnsName = fromQ(Text2[5]->text());
    port2.destIp = ipBoxText(MBox1[4]);
    // Hidden while the destination is a domain name; a read of such a
    // module leaves it unfilled, and it must not stop the write then.
    port2.destIpHidden = MBox1[4]->isHidden();

    SerialForm serial;
    serial.baudRate = fromQ(Text5[0]->text());
    serial.dataBits = fromQ(Text5[1]->text());
    serial.stopBits = fromQ(Text5[2]->text());
    serial.parity = fromQ(Text5[3]->text());

    if (auto stored = storeForm(basic, port1, port2, serial, buffers, codec()); !stored) {
        messages().show(toQ(stored.error().text() + "，设置未发送！"));
        return;
    }

    std::int32_t raw = 0;
    if (!callOut([&] {
            raw = library().setCfg(to->adapter.data(), adapterMacBytes.value().data(),
                                   to->module.data(), cfgOut.data());
        })) {
        return;
    }
    messages().show(lowWord(raw) == 0 ? "设置设备数据失败！" : "设置设备数据,成功！");
}

void Form1::Command5_Click() {
    const auto to = target(*this);
    if (!to) {
        return;
    }
    std::int32_t raw = 0;
    if (!callOut([&] { raw = library().reset(to->adapter.data(), to->module.data()); })) {
        return;
    }
    if (lowWord(raw) == 0) {
        messages().show("设备初始化失败！");
        return;
    }
    // The module restarts; the success is reported once it has had time to.
    delay(2.0f);
    messages().show("设备初始化,成功！");
}

} // namespace quillon::ui
