// The fake module library: each call recorded with copies of its argument
// bytes, answered with the scripted result and buffer contents.
#include "fake_module_library.h"

#include <algorithm>
#include <array>

namespace quillon::test {

namespace {

Bytes copyOf(const std::uint8_t* data, std::size_t size) {
    // A null pointer is logged as empty bytes; otherwise size bytes must be readable.
    return data == nullptr ? Bytes() : Bytes(data, data + size);
}

} // namespace

std::size_t FakeModuleLibrary::count(Routine routine) const {
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(),
                      [routine](const LibraryCall& c) { return c.routine == routine; }));
}

const LibraryCall* FakeModuleLibrary::last(Routine routine) const {
    // Searches from the newest call back. The result points into calls, so read it before another
    // call is logged.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->routine == routine) {
            return &*it;
        }
    }
    return nullptr;
}

std::int32_t FakeModuleLibrary::answer(Routine routine) {
    // Runs after the call is logged and any buffer filled but before the result is picked, so the
    // hook can still queue the result for this very call.
    if (during) {
        during(routine);
    }
    auto& queue = results[routine];
    // With 1 and 0 queued and a default of 5, successive calls return 1, 0, 5, 5.
    if (queue.empty()) {
        return defaultResults[routine];
    }
    const std::int32_t result = queue.front();
    queue.pop_front();
    return result;
}

std::int32_t FakeModuleLibrary::search(const std::uint8_t* adapter16, std::uint8_t* table3200) {
    if (missing) {
        throw *missing;
    }
    calls.push_back({Routine::Search, copyOf(adapter16, 16), {}, {}, copyOf(table3200, 3200)});
    if (table3200 != nullptr) {
        // A shorter fill leaves the rest of the caller's table untouched; a longer one is cut at
        // 3200 bytes.
        std::copy_n(searchFill.begin(), std::min<std::size_t>(searchFill.size(), 3200), table3200);
    }
    return answer(Routine::Search);
}

std::int32_t FakeModuleLibrary::getCfg(const std::uint8_t* adapter16,
                                       const std::uint8_t* moduleMac6, std::uint8_t* cfg286) {
    if (missing) {
        throw *missing;
    }
    // The empty third field is the adapter MAC, which this routine does not take.
    calls.push_back(
        {Routine::GetCfg, copyOf(adapter16, 16), {}, copyOf(moduleMac6, 6), copyOf(cfg286, 286)});
    if (cfg286 != nullptr) {
        std::copy_n(getCfgFill.begin(), std::min<std::size_t>(getCfgFill.size(), 286), cfg286);
    }
    return answer(Routine::GetCfg);
}

std::int32_t FakeModuleLibrary::setCfg(const std::uint8_t* adapter16,
                                       const std::uint8_t* adapterMac6,
                                       const std::uint8_t* moduleMac6, const std::uint8_t* cfg286) {
    if (missing) {
        throw *missing;
    }
    calls.push_back({Routine::SetCfg, copyOf(adapter16, 16), copyOf(adapterMac6, 6),
                     copyOf(moduleMac6, 6), copyOf(cfg286, 286)});
    return answer(Routine::SetCfg);
}

std::int32_t FakeModuleLibrary::reset(const std::uint8_t* adapter16,
                                      const std::uint8_t* moduleMac6) {
    if (missing) {
        throw *missing;
    }
    calls.push_back({Routine::Reset, copyOf(adapter16, 16), {}, copyOf(moduleMac6, 6), {}});
    return answer(Routine::Reset);
}

// Packs 32 bytes per entry: ip at 0, mac at 4, name at 10 to 30, version at 31. A name of 21 bytes
// or more fills its field with no terminating zero. 100 entries make a full 3200-byte table.
Bytes searchTableBytes(const std::vector<EntryBytes>& entries) {
    Bytes table(entries.size() * 32, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint8_t* entry = table.data() + i * 32;
        std::copy(entries[i].ip.begin(), entries[i].ip.end(), entry);
        std::copy(entries[i].mac.begin(), entries[i].mac.end(), entry + 4);
        std::copy_n(entries[i].name.begin(), std::min<std::size_t>(entries[i].name.size(), 21),
                    entry + 10);
        entry[31] = entries[i].version;
    }
    return table;
}

} // namespace quillon::test
