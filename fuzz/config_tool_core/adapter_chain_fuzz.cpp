// Fuzzes the adapter chain walk with arbitrary buffer bytes and an arbitrary
// buffer address: the walk must stay inside the buffer, end, and visit at
// most one record per 640 bytes; decoding, listing and the item texts must
// cope with whatever the records hold.
//
// Input: 8 bytes of buffer address (little-endian), then the buffer.
#include "adapter_info.h"
#include "hardware_address.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) {
        return 0;
    }
    std::uint64_t base = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        base |= static_cast<std::uint64_t>(data[i]) << (8 * i);
    }
    // A heap copy of exactly the buffer, so that ASan catches any read past it.
    const std::vector<std::uint8_t> buffer(data + 8, data + size);
    const auto& codec = quillon::systemAnsiCodec();

    const auto records = quillon::walkAdapterChain(buffer, base);
    if (records.size() > buffer.size() / quillon::AdapterRecord::kSize) {
        std::abort();
    }
    for (const auto& record : records) {
        const auto info = quillon::decodeAdapterRecord(record, codec);
        const std::string item = quillon::adapterItemText(info);
        const auto choice = quillon::splitAdapterItem(item);
        if (choice.ipText.size() > item.size() || choice.macText.size() > item.size()) {
            std::abort();
        }
        (void)quillon::parseHardwareAddress(choice.macText, "网卡MAC");
    }
    const auto listed = quillon::listedAdapters(buffer, base, codec);
    if (listed.size() > records.size()) {
        std::abort();
    }
    // The walk over the buffer where it really lies behaves the same way.
    (void)quillon::walkAdapterChain(buffer);
    return 0;
}
