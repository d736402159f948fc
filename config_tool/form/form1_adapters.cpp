// Listing the network adapters into Combo1 and choosing one.
#include "adapter_address.h"
#include "adapter_info.h"
#include "form1.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quillon::form {

void Form1Behaviour::Command1_Click() {
    std::vector<std::uint8_t> buffer;
    std::uint32_t result = 0;
    const bool called = callOut([&] {
        // The sizing call leaves the needed size; its result says nothing more.
        std::uint32_t size = 0;
        (void)adapters().getAdaptersInfo(nullptr, &size);
        buffer.assign(size, 0);

        // Clearing the list chooses nothing and runs nothing.
        view_.setListItems("Combo1", {});

        std::uint32_t filled = size;
        result = adapters().getAdaptersInfo(buffer.empty() ? nullptr : buffer.data(), &filled);
    });
    if (!called || result != kAdaptersOk) {
        return;
    }

    // The walk reads only the buffer we allocated, whatever size the second
    // call reported.
    const auto listed = listedAdapters(std::span<const std::uint8_t>(buffer),
                                       reinterpret_cast<std::uintptr_t>(buffer.data()), codec());
    std::vector<std::string> items;
    items.reserve(listed.size());
    for (const auto& adapter : listed) {
        items.push_back(adapterItemText(adapter));
    }
    view_.setListItems("Combo1", items);
    // Choosing the first adapter runs Combo1's handler; with no adapter
    // listed there is nothing to choose and the previous choice stays.
    if (!items.empty()) {
        assignListIndex("Combo1", 0);
    }
}

void Form1Behaviour::Combo1_Click() {
    const AdapterChoice choice = splitAdapterItem(view_.controlText("Combo1"));
    adapterIp = makeAdapterIp(choice.ipText);
    adapterMac = choice.macText;
    view_.setControlText("Label1[0]", "IP:" + choice.ipText);
    view_.setControlText("Label1[1]", "MAC:" + choice.macText);
}

} // namespace quillon::form
