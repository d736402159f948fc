// Listing the network adapters into Combo1 and choosing one.
#include "form1.h"

#include "adapter_address.h"
#include "adapter_info.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

#include <cstdint>
#include <span>
#include <vector>

namespace quillon::ui {

void Form1::Command1_Click() {
    std::vector<std::uint8_t> buffer;
    std::uint32_t result = 0;
    const bool called = callOut([&] {
        // The sizing call leaves the needed size; its result says nothing more.
        std::uint32_t size = 0;
        (void)adapters().getAdaptersInfo(nullptr, &size);
        buffer.assign(size, 0);

        {
            // Clearing the list chooses nothing and raises nothing.
            const QSignalBlocker quiet(Combo1);
            Combo1->clear();
        }

        std::uint32_t filled = size;
        result = adapters().getAdaptersInfo(buffer.empty() ? nullptr : buffer.data(), &filled);
    });
    if (!called || result != kAdaptersOk) {
        return;
    }

    // The walk reads only the buffer we allocated, whatever size the second
    // call reported.
    const auto adapters = listedAdapters(std::span<const std::uint8_t>(buffer),
                                         reinterpret_cast<std::uintptr_t>(buffer.data()), codec());
    {
        const QSignalBlocker quiet(Combo1);
        for (const auto& adapter : adapters) {
            Combo1->addItem(QString::fromStdString(adapterItemText(adapter)));
        }
        Combo1->setCurrentIndex(-1);
    }
    // Choosing the first adapter runs Combo1's handler; with no adapter
    // listed there is nothing to choose and the previous choice stays.
    if (Combo1->count() > 0) {
        Combo1->setCurrentIndex(0);
    }
}

void Form1::Combo1_Click() {
    const AdapterChoice choice = splitAdapterItem(Combo1->currentText().toStdString());
    adapterIp = makeAdapterIp(choice.ipText);
    adapterMac = choice.macText;
    Label1[0]->setText(QString::fromStdString("IP:" + choice.ipText));
    Label1[1]->setText(QString::fromStdString("MAC:" + choice.macText));
}

} // namespace quillon::ui
