// A module library for the window's tests (behaviour and Qt): records every call of the four
// routines with the bytes of its arguments as they were at the call, and answers with scripted
// results (raw 32-bit values, so a test can set high bits) and scripted buffer contents.
#pragma once

#include "module_library.h"
#include "quillon/hardware_address.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quillon::test {

enum class Routine { Search, GetCfg, SetCfg, Reset };

using Bytes = std::vector<std::uint8_t>;

struct LibraryCall {
    Routine routine;
    Bytes adapter;    // 16 bytes, every routine
    Bytes adapterMac; // 6 bytes, SetCfg only
    Bytes moduleMac;  // 6 bytes: GetCfg, SetCfg, Reset
    // Search: the 3200-byte table as handed in; GetCfg: the 286-byte block as
    // handed in; SetCfg: the 286-byte block given; Reset: empty.
    Bytes buffer;
};

class FakeModuleLibrary final : public ModuleLibrary {
  public:
    std::vector<LibraryCall> calls;

    // Results, consumed in order per routine; when a routine's queue is
    // empty, its default result is returned.
    std::map<Routine, std::deque<std::int32_t>> results;
    std::map<Routine, std::int32_t> defaultResults{
        {Routine::Search, 0}, {Routine::GetCfg, 0}, {Routine::SetCfg, 0}, {Routine::Reset, 0}};

    // Written into the caller's buffer: the search table's first bytes (at
    // most 3200) and the block that GetCfg fills (at most 286). Empty: the
    // buffer is left as handed in.
    Bytes searchFill;
    Bytes getCfgFill;

    // When set, every call throws it before doing anything (a missing
    // library or routine).
    std::optional<BindingError> missing;

    // Runs inside every call, after the call is recorded and before it
    // answers: to look at the window while it is blocked.
    std::function<void(Routine)> during;

    void script(Routine routine, std::int32_t result) { results[routine].push_back(result); }
    std::size_t count(Routine routine) const;
    const LibraryCall* last(Routine routine) const;

    std::int32_t search(const std::uint8_t* adapter16, std::uint8_t* table3200) override;
    std::int32_t getCfg(const std::uint8_t* adapter16, const std::uint8_t* moduleMac6,
                        std::uint8_t* cfg286) override;
    std::int32_t setCfg(const std::uint8_t* adapter16, const std::uint8_t* adapterMac6,
                        const std::uint8_t* moduleMac6, const std::uint8_t* cfg286) override;
    std::int32_t reset(const std::uint8_t* adapter16, const std::uint8_t* moduleMac6) override;

  private:
    std::int32_t answer(Routine routine);
};

// A search table in bytes, entry by entry (32 bytes each), for searchFill.
struct EntryBytes {
    std::array<std::uint8_t, 4> ip{};
    HardwareAddress mac{};
    Bytes name; // at most 21 bytes, ANSI
    std::uint8_t version = 0;
};
Bytes searchTableBytes(const std::vector<EntryBytes>& entries);

} // namespace quillon::test
