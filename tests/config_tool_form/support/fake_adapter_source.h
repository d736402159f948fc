// An adapter source for the window's tests (behaviour and Qt): lays hand-made 640-byte records into
// the caller's buffer as a chain (Next = low 32 bits of the next record's
// address), with the size protocol of GetAdaptersInfo, and records each call.
#pragma once

#include "adapter_source.h"
#include "module_library.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

struct AdapterCall {
    bool nullBuffer;
    std::uint32_t sizeIn;
};

class FakeAdapterSource final : public AdapterSource {
  public:
    // Each exactly 640 bytes; Next is filled in at each call.
    std::vector<std::vector<std::uint8_t>> records;
    // When set, a call with a big enough buffer returns this instead of
    // filling it (a failing second call).
    std::optional<std::uint32_t> fillResult;
    std::optional<BindingError> missing;
    std::vector<AdapterCall> calls;

    std::uint32_t getAdaptersInfo(std::uint8_t* buffer, std::uint32_t* size) override;
};

// A record made by hand at the layout's offsets: description at 268,
// AddressLength at 400, Address at 404, IpAddress at 432, Gateway at 472.
// Texts are written as given (bytes), zero-terminated when they leave room.
std::vector<std::uint8_t> adapterRecord(const std::string& description, const std::string& ip,
                                        const std::string& gateway,
                                        const std::vector<std::uint8_t>& hardwareAddress);

} // namespace quillon::test
