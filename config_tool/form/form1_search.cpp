// Searching for modules and the device list.
#include "adapter_address.h"
#include "device_entry.h"
#include "form1.h"
#include "refusal_texts_zh.h"

namespace quillon::form {

void Form1::Command2_Click() {
    const auto address = adapterAddressBytes(adapterIp, codec());
    if (!address) {
        message(windowText(address.error()));
        return;
    }

    SearchTable table; // zero-filled, lives for this click only
    std::int32_t raw = 0;
    if (!callOut([&] { raw = library().search(address.value().data(), table.data()); })) {
        return;
    }
    const int count = foundCount(raw);
    if (count == 0) {
        // Nothing found: the previous list, selection and buttons stay.
        message("未搜索到设备！");
        return;
    }

    // deviceRows reads at most the table's 100 entries, whatever the count.
    const auto found = deviceRows(table.bytes, count, codec());
    std::vector<ReportRow> rows;
    std::vector<std::string> names;
    for (const auto& row : found) {
        rows.push_back({row.name, row.ip, row.mac, row.version});
        names.push_back(row.name);
    }
    view_.setReportRows("ListView1", rows);
    view_.setListItems("Combo2", names);
    assignListIndex("Combo2", 0);

    view_.setControlEnabled("Command3", true);
    view_.setControlEnabled("Command4", true);
    view_.setControlEnabled("Command5", true);
}

void Form1::ListView1_ItemClick(int row) {
    // A row that names no Combo2 item changes nothing.
    const int index = row - 1;
    if (index >= 0 && index < view_.listCount("Combo2")) {
        assignListIndex("Combo2", index);
    }
}

} // namespace quillon::form
