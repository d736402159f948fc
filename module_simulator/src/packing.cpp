// Packing: the sizes and times that decide when serial data leaves a port.
#include "packing.h"

#include <algorithm>

namespace orbisk::sim {

std::size_t nextPack(std::size_t held, std::size_t limit, bool stream, bool all) {
    if (stream) {
        return all ? held : held / limit * limit;
    }
    if (held >= limit || (all && held != 0)) {
        return std::min(limit, held);
    }
    return 0;
}

std::optional<std::chrono::steady_clock::time_point>
packDue(std::chrono::steady_clock::time_point lastByte, std::int32_t timeout) {
    if (timeout <= 0) {
        return std::nullopt;
    }
    return lastByte + std::chrono::milliseconds(std::int64_t{timeout} * 10);
}

} // namespace orbisk::sim
