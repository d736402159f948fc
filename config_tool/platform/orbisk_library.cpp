// The real binding of OrbiskCfgDll: loaded at the first call of any routine,
// each routine looked up at its own first call.
#include "OrbiskCfgDll.h"
#include "module_library.h"
#include "shared_library.h"

#include <algorithm>
#include <mutex>
#include <type_traits>
#include <utility>

#ifdef _WIN32
#define QUILLON_LIBCALL __stdcall
#else
#define QUILLON_LIBCALL
#endif

namespace quillon {

std::string orbiskLibraryFileName() {
#ifdef _WIN32
    return "OrbiskCfgDll.dll";
#else
    return "libOrbiskCfgDll.so";
#endif
}

std::vector<std::string> orbiskLibraryCandidates() {
    std::vector<std::string> candidates;
    const std::string folder = platform::executableFolder();
    if (!folder.empty()) {
        candidates.push_back(folder + platform::pathSeparator() + orbiskLibraryFileName());
    }
    candidates.push_back(orbiskLibraryFileName());
    return candidates;
}

namespace {

using SearchFn = short(QUILLON_LIBCALL*)(const unsigned char*, unsigned char*);
using GetCfgFn = short(QUILLON_LIBCALL*)(const unsigned char*, const unsigned char*,
                                         unsigned char*);
using SetCfgFn = short(QUILLON_LIBCALL*)(const unsigned char*, const unsigned char*,
                                         const unsigned char*, const unsigned char*);
using ResetFn = short(QUILLON_LIBCALL*)(const unsigned char*, const unsigned char*);
using SearchExFn = int(QUILLON_LIBCALL*)(const unsigned char*, unsigned char*, int, int, int*);

// The routines are reached through GetProcAddress, so the compiler never sees
// a call against the library's own declarations. On 32-bit Windows a routine
// called with another convention than it was built with leaves the stack
// unbalanced after every call; checking the types here, calling convention
// included, turns such a slip into a build error. (On other systems there is
// one convention and the checks hold trivially.)
static_assert(std::is_same_v<SearchFn, decltype(&Orbisk_SEARCH)>,
              "Orbisk_SEARCH is bound with another type than OrbiskCfgDll.h declares");
static_assert(std::is_same_v<GetCfgFn, decltype(&Orbisk_GETCFG)>,
              "Orbisk_GETCFG is bound with another type than OrbiskCfgDll.h declares");
static_assert(std::is_same_v<SetCfgFn, decltype(&Orbisk_SETCFG)>,
              "Orbisk_SETCFG is bound with another type than OrbiskCfgDll.h declares");
static_assert(std::is_same_v<ResetFn, decltype(&Orbisk_RESET)>,
              "Orbisk_RESET is bound with another type than OrbiskCfgDll.h declares");
static_assert(std::is_same_v<SearchExFn, decltype(&Orbisk_SEARCH_EX)>,
              "Orbisk_SEARCH_EX is bound with another type than OrbiskCfgDll.h declares");

class OrbiskLibrary final : public ModuleLibrary {
  public:
    OrbiskLibrary(std::vector<std::string> candidates, std::string displayName)
        : library_(std::move(candidates), std::move(displayName)) {}

    std::int32_t search(const std::uint8_t* adapter16, std::uint8_t* table3200) override {
        return bind(search_, "Orbisk_SEARCH")(adapter16, table3200);
    }
    std::int32_t getCfg(const std::uint8_t* adapter16, const std::uint8_t* moduleMac6,
                        std::uint8_t* cfg286) override {
        return bind(getCfg_, "Orbisk_GETCFG")(adapter16, moduleMac6, cfg286);
    }
    std::int32_t setCfg(const std::uint8_t* adapter16, const std::uint8_t* adapterMac6,
                        const std::uint8_t* moduleMac6, const std::uint8_t* cfg286) override {
        return bind(setCfg_, "Orbisk_SETCFG")(adapter16, adapterMac6, moduleMac6, cfg286);
    }
    std::int32_t reset(const std::uint8_t* adapter16, const std::uint8_t* moduleMac6) override {
        return bind(reset_, "Orbisk_RESET")(adapter16, moduleMac6);
    }
    std::optional<ExtendedSearch> searchEx(const std::uint8_t* adapter16, std::uint8_t* table,
                                           int capacity, int waitMs) override {
        // Looked up once: a library of the four routines has none, and a
        // caller then falls back on Orbisk_SEARCH.
        SearchExFn routine = nullptr;
        {
            const std::lock_guard<std::mutex> guard(bindLock_);
            if (!searchExLooked_) {
                searchEx_ =
                    reinterpret_cast<SearchExFn>(library_.optionalRoutine("Orbisk_SEARCH_EX"));
                searchExLooked_ = true;
            }
            routine = searchEx_;
        }
        if (routine == nullptr) {
            return std::nullopt;
        }
        int answered = 0;
        const int filled = routine(adapter16, table, capacity, waitMs, &answered);
        // The routine fills at most `capacity` entries; a result beyond it
        // (a library of another make) is cut to the table.
        return ExtendedSearch{filled < 0 ? -1 : std::min(filled, capacity),
                              std::max(answered, std::max(filled, 0))};
    }

  private:
    // The lookup (and the load at the first one) under a lock, so that
    // several threads may call at once; the call itself takes none.
    template <class Fn> Fn bind(Fn& slot, const char* name) {
        const std::lock_guard<std::mutex> guard(bindLock_);
        if (slot == nullptr) {
            slot = reinterpret_cast<Fn>(library_.routine(name));
        }
        return slot;
    }

    std::mutex bindLock_;
    platform::LazyLibrary library_;
    SearchFn search_ = nullptr;
    GetCfgFn getCfg_ = nullptr;
    SetCfgFn setCfg_ = nullptr;
    ResetFn reset_ = nullptr;
    SearchExFn searchEx_ = nullptr;
    bool searchExLooked_ = false;
};

} // namespace

std::unique_ptr<ModuleLibrary> makeOrbiskLibrary(std::vector<std::string> candidates,
                                                 std::string displayName) {
    return std::make_unique<OrbiskLibrary>(std::move(candidates), std::move(displayName));
}

} // namespace quillon
