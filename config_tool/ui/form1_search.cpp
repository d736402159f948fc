// Searching for modules and the device list.
#include "form1.h"

#include "adapter_address.h"
#include "device_entry.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace quillon::ui {

void Form1::Command2_Click() {
    const auto address = adapterAddressBytes(adapterIp, codec());
    if (!address) {
        messages().show(QString::fromStdString(address.error().text()));
        return;
    }

    SearchTable table; // zero-filled, lives for this click only
    std::int32_t raw = 0;
    if (!callOut([&] { raw = library().search(address.value().data(), table.data()); })) {
        return;
    }
    const int count = lowWord(raw);
    if (count < 1) {
        // Nothing found: the previous list, selection and buttons stay.
        messages().show("未搜索到设备！");
        return;
    }

    // deviceRows reads at most the table's 100 entries, whatever the count.
    const auto rows = deviceRows(table.bytes, count, codec());
    ListView1->clear();
    {
        const QSignalBlocker quiet(Combo2);
        Combo2->clear();
        for (const auto& row : rows) {
            const QString name = QString::fromStdString(row.name);
            auto* item = new QTreeWidgetItem(ListView1);
            item->setText(0, name);
            Combo2->addItem(name);
            item->setText(1, QString::fromStdString(row.ip));
            item->setText(2, QString::fromStdString(row.mac));
            item->setText(3, QString::fromStdString(row.version));
        }
        Combo2->setCurrentIndex(-1);
    }
    Combo2->setCurrentIndex(0);

    Command3->setEnabled(true);
    Command4->setEnabled(true);
    Command5->setEnabled(true);
}

void Form1::ListView1_ItemClick(int row) {
    // A row that names no Combo2 item changes nothing.
    const int index = row - 1;
    if (index >= 0 && index < Combo2->count()) {
        Combo2->setCurrentIndex(index);
    }
}

} // namespace quillon::ui
