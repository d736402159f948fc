// Reading, writing and initializing the chosen module.
//
// The chosen module is the ListView1 row that Combo2's selection names; its
// "设备MAC" text is turned into the six bytes the library takes. A selection
// that names no row, or a text that gives no six bytes, addresses no module:
// the library is not called and the user is told what is missing.
//
// Both the read and the write are one walk over the core's field table
// (field_table.h), each row naming its field's control. The read assigns
// every control as code does, so that the selections and check states it
// changes run their panel rules at once, in the order the table gives. The
// write only reads controls; the core encodes them into copies of the
// records and commits them all or none, so content that cannot be encoded
// stops the write with nothing sent and nothing half-changed.
#include "adapter_address.h"
#include "config_form.h"
#include "field_table.h"
#include "form1.h"
#include "hardware_address.h"
#include "refusal_texts_zh.h"

namespace quillon::form {

namespace {

// Column 3 of the device list, "设备MAC".
constexpr int kMacColumn = 2;

// The chosen adapter's hardware address, which only the write hands over.
Result<HardwareAddress> adapterHardwareAddress(const std::string& adapterMac) {
    if (adapterMac == initialAdapterText()) {
        return messageError("请先选择网卡！");
    }
    return parseHardwareAddress(adapterMac, "网卡MAC");
}

} // namespace

std::string addressBoxValue(std::string_view shown) {
    std::string value;
    while (true) {
        const std::size_t dot = shown.find('.');
        std::string_view group = shown.substr(0, dot);
        while (!group.empty() && group.back() == '_') {
            group.remove_suffix(1);
        }
        value += group;
        if (dot == std::string_view::npos) {
            return value;
        }
        value += '.';
        shown.remove_prefix(dot + 1);
    }
}

// The two addresses every call after the search needs.
struct Form1::Target {
    AdapterAddress adapter{};
    HardwareAddress module{};
};

// Both addresses, or false once a message has said which is missing.
bool Form1::target(Target& to) {
    const auto adapter = adapterAddressBytes(adapterIp, codec());
    if (!adapter) {
        message(windowText(adapter.error()));
        return false;
    }
    // The module that Combo2 names.
    const int index = view_.listIndex("Combo2");
    if (index < 0 || index >= view_.reportRowCount("ListView1")) {
        message("请先选择设备！");
        return false;
    }
    const auto module =
        parseHardwareAddress(view_.reportText("ListView1", index, kMacColumn), "设备MAC");
    if (!module) {
        message(windowText(module.error()));
        return false;
    }
    to = Target{adapter.value(), module.value()};
    return true;
}

// A read value into the field's control. A list shows the entry `index`, or
// none for -1 (a byte that has no entry: the empty field tells the user so,
// and the byte survives an untouched write). With no entry chosen the entry
// field is emptied in any case: it may still hold the start-up text or
// something typed, which would pass for the module's value.
void Form1::fillControl(const FieldSpec& field) {
    const ControlValue value = showControl(field, cfgOut, codec());
    switch (field.coding->control) {
    case ControlKind::TextBox:
    case ControlKind::AddressBox:
        view_.setControlText(field.control, value.text);
        break;
    case ControlKind::CheckBox:
        assignCheckState(field.control, value.state);
        break;
    case ControlKind::List:
        assignListIndex(field.control, value.state);
        if (value.state < 0) {
            view_.setControlText(field.control, {});
        }
        break;
    }
}

// What the field's control holds, for the write.
ControlValue Form1::heldValue(const FieldSpec& field) const {
    ControlValue value;
    value.hidden = !view_.controlShown(field.control);
    switch (field.coding->control) {
    case ControlKind::TextBox:
        value.text = view_.controlText(field.control);
        break;
    case ControlKind::AddressBox:
        value.text = addressBoxValue(view_.controlText(field.control));
        break;
    case ControlKind::CheckBox:
        value.state = view_.checkState(field.control);
        break;
    case ControlKind::List:
        value.state = view_.listIndex(field.control);
        break;
    }
    return value;
}

void Form1::Command3_Click() {
    Target to;
    if (!target(to)) {
        return;
    }
    std::int32_t raw = 0;
    if (!callOut(
            [&] { raw = library().getCfg(to.adapter.data(), to.module.data(), cfgIn.data()); })) {
        return;
    }
    if (!succeeded(raw)) {
        // cfgIn holds whatever the library left; nothing reads it until the
        // next successful read, and the form, cfgOut and the records stay.
        message("获取设备数据失败！");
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
        if (field.control.empty() || field.read == FieldRead::Never ||
            (field.read == FieldRead::FillIfShown && !view_.controlShown(field.control))) {
            continue;
        }
        fillControl(field);
        if (field.reapplyRule) {
            controlChanged(field.control);
        }
    }
}

void Form1::Command4_Click() {
    Target to;
    if (!target(to)) {
        return;
    }
    const auto adapterMacBytes = adapterHardwareAddress(adapterMac);
    if (!adapterMacBytes) {
        message(windowText(adapterMacBytes.error()));
        return;
    }

    // Every control with a field, shown or hidden, enabled or not.
    FormValues values;
    for (const FieldSpec& field : fieldTable()) {
        if (!field.control.empty()) {
            values.insert_or_assign(std::string(field.control), heldValue(field));
        }
    }
    if (auto stored = storeForm(values, buffers, codec()); !stored) {
        message(windowText(stored.error()) + "，设置未发送！");
        return;
    }

    std::int32_t raw = 0;
    if (!callOut([&] {
            raw = library().setCfg(to.adapter.data(), adapterMacBytes.value().data(),
                                   to.module.data(), cfgOut.data());
        })) {
        return;
    }
    message(succeeded(raw) ? "设置设备数据,成功！" : "设置设备数据失败！");
}

void Form1::Command5_Click() {
    Target to;
    if (!target(to)) {
        return;
    }
    std::int32_t raw = 0;
    if (!callOut([&] { raw = library().reset(to.adapter.data(), to.module.data()); })) {
        return;
    }
    if (!succeeded(raw)) {
        message("设备初始化失败！");
        return;
    }
    // The module restarts; the success is reported once it has had time to.
    delay(2.0f);
    message("设备初始化,成功！");
}

} // namespace quillon::form
