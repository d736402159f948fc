// The fake adapter source's chain in the caller's buffer, with the size
// protocol of GetAdaptersInfo, and hand-made adapter records for tests.
#include "fake_adapter_source.h"

#include <algorithm>
#include <cstring>

namespace quillon::test {

std::uint32_t FakeAdapterSource::getAdaptersInfo(std::uint8_t* buffer, std::uint32_t* size) {
    // Thrown before the call is logged, so calls does not grow.
    if (missing) {
        throw *missing;
    }
    // Logs the incoming size before it is overwritten below; a null size is logged as 0.
    calls.push_back({buffer == nullptr, size == nullptr ? 0u : *size});
    if (size == nullptr) {
        return kAdaptersInvalidParameter;
    }
    const auto needed = static_cast<std::uint32_t>(records.size() * 640);
    if (records.empty()) {
        *size = 0;
        return kAdaptersNoData;
    }
    // Two records need 1280 bytes: a size of 1279 returns overflow with 1280 written back.
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return kAdaptersBufferOverflow;
    }
    if (fillResult) {
        return *fillResult;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::uint8_t* record = buffer + i * 640;
        std::memcpy(record, records[i].data(), 640);
        // The link goes in after the memcpy, which would otherwise overwrite it. It is stored low
        // byte first, and the last record gets 0.
        const std::uint32_t next =
            i + 1 < records.size()
                ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record + 640))
                : 0u;
        for (int b = 0; b < 4; ++b) {
            record[b] = static_cast<std::uint8_t>(next >> (8 * b));
        }
    }
    return kAdaptersOk;
}

std::vector<std::uint8_t> adapterRecord(const std::string& description, const std::string& ip,
                                        const std::string& gateway,
                                        const std::vector<std::uint8_t>& hardwareAddress) {
    std::vector<std::uint8_t> record(640, 0);
    // Longer text is cut to the field's width and then has no terminating zero.
    auto put = [&record](std::size_t at, std::size_t width, const std::string& text) {
        std::copy_n(text.begin(), std::min(width, text.size()),
                    record.begin() + static_cast<long>(at));
    };
    put(268, 132, description);
    // The full length is stored although at most 8 bytes are copied: a 10-byte address gives
    // length 10 and 8 bytes.
    const auto length = static_cast<std::uint32_t>(hardwareAddress.size());
    for (int b = 0; b < 4; ++b) {
        record[400 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(length >> (8 * b));
    }
    std::copy_n(hardwareAddress.begin(), std::min<std::size_t>(8, hardwareAddress.size()),
                record.begin() + 404);
    put(432, 16, ip);
    put(472, 16, gateway);
    return record;
}

} // namespace quillon::test
