// Reading, writing and initializing the chosen module.
//
// The chosen module is the ListView1 row that Combo2's selection names; its
// "设备MAC" text is turned into the six bytes the library takes. A selection
// that names no row, or a text that gives no six bytes, addresses no module:
// the library is not called and the user is told what is missing.
//
// Both the read and the write are one walk over the core's field table
// (field_table.h), each row naming its field's control. The read assigns
// every control through the control itself, so that the selections and check
// states it sets run their panel rules at once, in the order the table gives.
// The write only reads controls; the core encodes them into copies of the
// records and commits them all or none, so content that cannot be encoded
// stops the write with nothing sent and nothing half-changed.
#include "adapter_address.h"
#include "config_form.h"
#include "field_table.h"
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

// A read value into the field's control.
void showIn(QWidget* control, const FieldSpec& field, const ControlValue& value) {
    switch (controlKind(field.coding)) {
    case ControlKind::TextBox:
    case ControlKind::AddressBox:
        fill(static_cast<QLineEdit*>(control), value.text);
        break;
    case ControlKind::CheckBox:
        setCheckValue(static_cast<QCheckBox*>(control), value.state);
        break;
    case ControlKind::List:
        choose(static_cast<QComboBox*>(control), value.state);
        break;
    }
}

// What the field's control holds, for the write.
ControlValue held(const QWidget* control, const FieldSpec& field) {
    ControlValue value;
    value.hidden = control->isHidden();
    switch (controlKind(field.coding)) {
    case ControlKind::TextBox:
        value.text = fromQ(static_cast<const QLineEdit*>(control)->text());
        break;
    case ControlKind::AddressBox:
        value.text = ipBoxText(static_cast<const QLineEdit*>(control));
        break;
    case ControlKind::CheckBox:
        value.state = checkValue(static_cast<const QCheckBox*>(control));
        break;
    case ControlKind::List:
        value.state = static_cast<const QComboBox*>(control)->currentIndex();
        break;
    }
    return value;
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

    // Every field in the table's order: the basic settings, port 1, port 2.
    // Each selection and check state set here runs its panel rule inside the
    // assignment when it changes, in that order. The table says after which
    // control its rule runs once more (so that the boxes it governs follow
    // even an unchanged value), which boxes are filled only while shown, and
    // that the serial boxes are never filled. cfgOut holds exactly the
    // records now.
    for (const FieldSpec& field : fieldTable()) {
        QWidget* const control = fieldControl(field);
        if (control == nullptr || field.read == FieldRead::Never ||
            (field.read == FieldRead::FillIfShown && control->isHidden())) {
            continue;
        }
        showIn(control, field, showControl(field, cfgOut, codec()));
        if (field.reapplyRule) {
            rules_.at(control)();
        }
    }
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
    FormValues values;
    for (const FieldSpec& field : fieldTable()) {
        if (const QWidget* control = fieldControl(field)) {
            values.insert_or_assign(std::string(field.control), held(control, field));
        }
    }
    if (auto stored = storeForm(values, buffers, codec()); !stored) {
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
