// The library binding: loading by path at the first call, each routine at
// its own first call, what passes in and out, and the error that names a
// missing library or routine.
#include "module_library.h"
#include "quillon/hardware_address.h"
#include "shared_library.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quillon;

namespace {

std::array<std::uint8_t, 16> adapter(const std::string& text) {
    std::array<std::uint8_t, 16> bytes{};
    bytes.fill(' ');
    for (std::size_t i = 0; i < text.size() && i < 16; ++i) {
        bytes[i] = static_cast<std::uint8_t>(text[i]);
    }
    return bytes;
}

} // namespace

TEST(Binding, CallsEveryRoutineWithItsArguments) {
    auto library = makeOrbiskLibrary({QUILLON_STAND_IN_LIBRARY}, "libOrbiskCfgDll.so");

    const auto ip = adapter("9.8.7.6");
    std::vector<std::uint8_t> table(3200, 0);
    EXPECT_EQ(library->search(ip.data(), table.data()), '9');
    EXPECT_EQ(std::string(table.begin() + 10, table.begin() + 26), "9.8.7.6         ");

    const HardwareAddress mac{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::vector<std::uint8_t> cfg(286, 0);
    const std::int32_t raw = library->getCfg(ip.data(), mac.data(), cfg.data());
    EXPECT_EQ(lowWord(raw), -1);
    EXPECT_EQ(std::vector<std::uint8_t>(cfg.begin(), cfg.begin() + 6),
              std::vector<std::uint8_t>(mac.begin(), mac.end()));
    EXPECT_EQ(cfg[285], 0xEE);

    const HardwareAddress adapterMac{0x10, 0, 0, 0, 0, 0};
    EXPECT_EQ(library->setCfg(ip.data(), adapterMac.data(), mac.data(), cfg.data()),
              '9' + 0x10 + 0x02 + 0xEE);

    EXPECT_EQ(library->reset(ip.data(), mac.data()), 1);
    const HardwareAddress other{0x04, 0, 0, 0, 0, 0};
    EXPECT_EQ(library->reset(ip.data(), other.data()), 0);
}

// Making the binding loads nothing; the first call does, and fails then.
TEST(Binding, MissingLibraryFailsAtTheFirstCall) {
    auto library = makeOrbiskLibrary(
        {"/nonexistent/quillon/libOrbiskCfgDll.so", "libOrbiskCfgDll-not-installed.so"},
        "libOrbiskCfgDll.so");
    std::vector<std::uint8_t> table(3200, 0);
    const auto ip = adapter("127.0.0.1");
    try {
        library->search(ip.data(), table.data());
        FAIL() << "no error";
    } catch (const BindingError& error) {
        EXPECT_EQ(error.missing(), BindingError::Missing::Library);
        EXPECT_EQ(error.library(), "libOrbiskCfgDll.so");
        EXPECT_EQ(error.routine(), "");
        EXPECT_FALSE(error.detail().empty());
        EXPECT_EQ(error.userMessage(), "找不到动态链接库 libOrbiskCfgDll.so，程序将退出。");
    }
    // Every routine fails the same way; nothing was written.
    const HardwareAddress mac{};
    EXPECT_THROW(library->reset(ip.data(), mac.data()), BindingError);
    EXPECT_EQ(table, std::vector<std::uint8_t>(3200, 0));
}

// Orbisk_SEARCH_EX is looked up by name too, but a library of the four
// routines only is no error: the caller is told to use Orbisk_SEARCH. A
// missing library still is one.
TEST(Binding, TheExtendedSearchIsUsedOnlyWhereTheLibraryHasIt) {
    auto four = makeOrbiskLibrary({QUILLON_STAND_IN_LIBRARY}, "libOrbiskCfgDll.so");
    const auto ip = adapter("127.0.0.1");
    std::vector<std::uint8_t> table(32 * 4, 0xCC);
    EXPECT_EQ(four->searchEx(ip.data(), table.data(), 4, 0), std::nullopt);
    EXPECT_EQ(table, std::vector<std::uint8_t>(32 * 4, 0xCC));
    auto none =
        makeOrbiskLibrary({"/nonexistent/quillon/libOrbiskCfgDll.so"}, "libOrbiskCfgDll.so");
    EXPECT_THROW((void)none->searchEx(ip.data(), table.data(), 4, 0), BindingError);
}

// Each routine is looked up at its own first call: a library without
// Orbisk_SEARCH still serves Orbisk_GETCFG, before and after.
TEST(Binding, MissingRoutineFailsOnlyThatRoutine) {
    auto library = makeOrbiskLibrary({QUILLON_PARTIAL_LIBRARY}, "libOrbiskCfgDll.so");
    const auto ip = adapter("10.0.0.1");
    const HardwareAddress mac{1, 2, 3, 4, 5, 6};
    std::vector<std::uint8_t> cfg(286, 0);
    EXPECT_EQ(lowWord(library->getCfg(ip.data(), mac.data(), cfg.data())), -1);

    std::vector<std::uint8_t> table(3200, 0);
    try {
        library->search(ip.data(), table.data());
        FAIL() << "no error";
    } catch (const BindingError& error) {
        EXPECT_EQ(error.missing(), BindingError::Missing::Routine);
        EXPECT_EQ(error.routine(), "Orbisk_SEARCH");
        EXPECT_EQ(error.userMessage(),
                  "在 libOrbiskCfgDll.so 中找不到函数 Orbisk_SEARCH，程序将退出。");
    }
    EXPECT_EQ(lowWord(library->getCfg(ip.data(), mac.data(), cfg.data())), -1);
    EXPECT_THROW(library->setCfg(ip.data(), mac.data(), mac.data(), cfg.data()), BindingError);
    EXPECT_THROW(library->reset(ip.data(), mac.data()), BindingError);
}

// Later candidates are tried when earlier ones do not load.
TEST(Binding, TriesCandidatesInOrder) {
    auto library = makeOrbiskLibrary({"/nonexistent/libOrbiskCfgDll.so", QUILLON_STAND_IN_LIBRARY},
                                     "libOrbiskCfgDll.so");
    const auto ip = adapter("1.1.1.1");
    std::vector<std::uint8_t> table(3200, 0);
    EXPECT_EQ(library->search(ip.data(), table.data()), '1');
}

// The program's own folder comes first, then the system's search by name.
TEST(Binding, LooksBesideTheProgramFirst) {
    const auto candidates = orbiskLibraryCandidates();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], platform::executableFolder() + "/libOrbiskCfgDll.so");
    EXPECT_EQ(candidates[1], "libOrbiskCfgDll.so");
    EXPECT_EQ(orbiskLibraryFileName(), "libOrbiskCfgDll.so");
    EXPECT_FALSE(platform::executableFolder().empty());
    EXPECT_EQ(platform::executableFolder(), QUILLON_TEST_FOLDER);
}

// The caller reads the low 16 bits as a signed number; what they mean is
// decided once: search's count (none below 1), the others' success (not 0).
TEST(Binding, LowWordAndWhatAResultMeans) {
    struct Case {
        std::int32_t raw;
        std::int16_t low;
        int found;
        bool succeeded;
    };
    const Case cases[] = {{0, 0, 0, false},
                          {1, 1, 1, true},
                          {-1, -1, 0, true},
                          {100, 100, 100, true},
                          {0x10000, 0, 0, false},
                          {0x7FFF0000, 0, 0, false},
                          {0x00010003, 3, 3, true},
                          {0x0000FFFF, -1, 0, true},
                          {0x00008000, -32768, 0, true},
                          {0x12347FFF, 32767, 32767, true},
                          {static_cast<std::int32_t>(0x80000000u), 0, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(lowWord(c.raw), c.low) << c.raw;
        EXPECT_EQ(foundCount(c.raw), c.found) << c.raw;
        EXPECT_EQ(succeeded(c.raw), c.succeeded) << c.raw;
    }
}
