// The module configuration library as the window sees it.
//
// All module traffic goes through OrbiskCfgDll, which is loaded by name at run
// time. The window talks to this interface only, so that tests can hand it a
// fake that records every call and answers with scripted results.
//
// Results are the raw 32-bit values the routine left in the result register:
// the library declares 16-bit results, and the window reads only the low 16
// bits (lowWord below). Keeping the whole value lets a fake set high bits, as
// a badly behaved library on Windows could, and lets tests show that the
// window ignores them. What a result means is decided once, below the
// interface (foundCount, succeeded); callers ask those, not the bits.
#pragma once

#include "shared_library.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// What the extended search reports: the entries it filled and how many
// modules answered (more than `filled` when the table was too small).
// `filled` is -1 when nothing was sent (no such adapter, bad arguments).
struct ExtendedSearch {
    int filled = 0;
    int answered = 0;
};

class ModuleLibrary {
  public:
    virtual ~ModuleLibrary() = default;

    // adapter16: the adapter address, 16 bytes. table3200: 100 entries of 32
    // bytes, zero-filled by the caller. Result: the count of entries filled.
    virtual std::int32_t search(const std::uint8_t* adapter16, std::uint8_t* table3200) = 0;
    // Fills the 286-byte block. Result: 0 is failure.
    virtual std::int32_t getCfg(const std::uint8_t* adapter16, const std::uint8_t* moduleMac6,
                                std::uint8_t* cfg286) = 0;
    // Hands the 286-byte block to the module. Result: 0 is failure.
    virtual std::int32_t setCfg(const std::uint8_t* adapter16, const std::uint8_t* adapterMac6,
                                const std::uint8_t* moduleMac6, const std::uint8_t* cfg286) = 0;
    // Result: 0 is failure.
    virtual std::int32_t reset(const std::uint8_t* adapter16, const std::uint8_t* moduleMac6) = 0;

    // Orbisk_SEARCH_EX, which our library exports beside the four routines
    // (module_library/PROTOCOL.md): a search into `capacity` entries of 32
    // bytes, bounded by `waitMs` (0: the library's own timing). nullopt when
    // the loaded library has no such routine, as a library of the four
    // routines only: then search() is all there is. The window never calls
    // it.
    virtual std::optional<ExtendedSearch> searchEx(const std::uint8_t* adapter16,
                                                   std::uint8_t* table, int capacity, int waitMs) {
        (void)adapter16, (void)table, (void)capacity, (void)waitMs;
        return std::nullopt;
    }
};

// The 16-bit result as the caller reads it: the low 16 bits, signed.
inline std::int16_t lowWord(std::int32_t raw) {
    const auto bits = static_cast<std::uint16_t>(static_cast<std::uint32_t>(raw) & 0xFFFFu);
    return bits <= 0x7FFF ? static_cast<std::int16_t>(bits)
                          : static_cast<std::int16_t>(-static_cast<int>(0xFFFFu - bits) - 1);
}

// search's result: how many entries of the table the library filled, 0 when
// it found none (a result below 1 is none). Readers of the table still stop
// at its 100 entries whatever the count says.
inline int foundCount(std::int32_t raw) {
    const int count = lowWord(raw);
    return count < 1 ? 0 : count;
}

// getCfg's, setCfg's and reset's result: 0 is failure, any other value
// success.
inline bool succeeded(std::int32_t raw) {
    return lowWord(raw) != 0;
}

// The file name under which the library is looked for on this system.
std::string orbiskLibraryFileName();

// Where the library is looked for, in order: the running program's own folder
// first, then the system's ordinary search (no current folder on Windows).
std::vector<std::string> orbiskLibraryCandidates();

// The real binding. Nothing is loaded when it is made: the library is loaded
// at the first call of any routine, and each routine is looked up at its own
// first call, so a library that lacks a routine fails only when that routine
// is needed. Calls throw BindingError when the library or routine is missing.
// Several threads may call at once: the lookups take a lock, the calls none
// (each call of our library has its own socket and transaction).
//
// `candidates` are tried in order; `displayName` names the library in the
// message when none of them loads.
std::unique_ptr<ModuleLibrary> makeOrbiskLibrary(std::vector<std::string> candidates,
                                                 std::string displayName);
inline std::unique_ptr<ModuleLibrary> makeOrbiskLibrary() {
    return makeOrbiskLibrary(orbiskLibraryCandidates(), orbiskLibraryFileName());
}

} // namespace quillon
