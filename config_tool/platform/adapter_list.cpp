// The adapters of a source as decoded records, every IPv4 one and not only
// those the window lists: the same calls on every system.
#include "adapter_source.h"

namespace quillon {

std::vector<AdapterRecordText> everyIpv4Adapter(AdapterSource& source, const AnsiCodec& codec) {
    // Sized first; the walk reads only the buffer we own, whatever the
    // second call reports.
    std::uint32_t size = 0;
    (void)source.getAdaptersInfo(nullptr, &size);
    std::vector<std::uint8_t> buffer(size);
    std::uint32_t filled = size;
    if (size == 0 || source.getAdaptersInfo(buffer.data(), &filled) != kAdaptersOk) {
        return {};
    }
    std::vector<AdapterRecordText> adapters;
    for (const AdapterRecord& record : walkAdapterChain(std::span<const std::uint8_t>(buffer))) {
        AdapterRecordText text = decodeAdapterRecord(record, codec);
        // What the window lists stays, whatever its address.
        if (text.listed || (!text.ipAddress.empty() && text.ipAddress != "0.0.0.0")) {
            adapters.push_back(std::move(text));
        }
    }
    return adapters;
}

} // namespace quillon
