// A search through the real library, as the set of hardware addresses it
// found: the network tests compare whole sets, whatever the reply order.
#pragma once

#include "OrbiskCfgDll.h"
#include "orbisk/protocol.h"

#include <array>
#include <cstring>
#include <set>
#include <vector>

namespace orbisk::test {

inline std::set<protocol::HardwareAddress>
foundModules(const std::array<unsigned char, 16>& adapter) {
    std::vector<unsigned char> table(ORBISK_TABLE_ENTRIES * ORBISK_ENTRY_SIZE, 0);
    const short n = Orbisk_SEARCH(adapter.data(), table.data());
    std::set<protocol::HardwareAddress> found;
    for (short i = 0; i < n; ++i) {
        protocol::HardwareAddress m;
        std::memcpy(m.data(), table.data() + i * ORBISK_ENTRY_SIZE + 4, m.size());
        found.insert(m);
    }
    return found;
}

} // namespace orbisk::test
