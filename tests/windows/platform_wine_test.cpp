// The configuration tool's Windows platform layer under Wine: the module
// library bound by name with LoadLibraryA/GetProcAddress and called with the
// Windows API convention, the adapter source's binding, and what a missing
// library or routine does.
#include "adapter_source.h"
#include "module_library.h"
#include "quillon/hardware_address.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <windows.h>

#ifndef QUILLON_STAND_IN_WHOLE
#error "QUILLON_STAND_IN_WHOLE: path of the whole stand-in library"
#endif
// The build writes the stand-ins' paths with forward slashes; Windows takes both.

namespace {

using quillon::BindingError;
using quillon::HardwareAddress;
using quillon::lowWord;

std::array<std::uint8_t, 16> adapter(const std::string& ip) {
    std::array<std::uint8_t, 16> a;
    a.fill(' ');
    std::memcpy(a.data(), ip.data(), ip.size());
    return a;
}

TEST(WindowsBinding, CallsTheRoutinesWithTheWindowsConvention) {
    auto lib = quillon::makeOrbiskLibrary({QUILLON_STAND_IN_WHOLE}, "OrbiskCfgDll.dll");
    const auto ip = adapter("192.168.1.100");
    std::vector<std::uint8_t> table(3200, 0);
    EXPECT_EQ(lowWord(lib->search(ip.data(), table.data())), '1');
    EXPECT_EQ(std::memcmp(table.data() + 10, ip.data(), 16), 0);

    const HardwareAddress module{0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const HardwareAddress other{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const HardwareAddress adapterMac{0x10, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> cfg(286, 0);
    // -1 in sixteen bits: whatever the upper half of the register holds, the
    // caller's reading of it is -1 (success).
    EXPECT_EQ(lowWord(lib->getCfg(ip.data(), module.data(), cfg.data())), -1);
    EXPECT_EQ(std::memcmp(cfg.data(), module.data(), 6), 0);
    EXPECT_EQ(cfg[285], 0xEE);
    EXPECT_EQ(lowWord(lib->setCfg(ip.data(), adapterMac.data(), module.data(), cfg.data())),
              '1' + 0x10 + 0x02 + 0xEE);
    EXPECT_EQ(lowWord(lib->reset(ip.data(), module.data())), 1);
    EXPECT_EQ(lowWord(lib->reset(ip.data(), other.data())), 0);
}

TEST(WindowsBinding, AMissingRoutineFailsOnlyWhenItIsNeeded) {
    auto lib = quillon::makeOrbiskLibrary({QUILLON_STAND_IN_PARTIAL}, "OrbiskCfgDll.dll");
    const auto ip = adapter("10.0.0.1");
    const HardwareAddress module{0x02, 1, 2, 3, 4, 5};
    std::vector<std::uint8_t> cfg(286, 0);
    EXPECT_EQ(lowWord(lib->getCfg(ip.data(), module.data(), cfg.data())), -1);
    std::vector<std::uint8_t> table(3200, 0);
    try {
        (void)lib->search(ip.data(), table.data());
        FAIL() << "a library without Orbisk_SEARCH was called";
    } catch (const BindingError& e) {
        EXPECT_EQ(e.missing(), BindingError::Missing::Routine);
        EXPECT_EQ(e.routine(), "Orbisk_SEARCH");
        EXPECT_NE(e.userMessage().find("Orbisk_SEARCH"), std::string::npos);
    }
}

TEST(WindowsBinding, AMissingLibraryIsNamedInTheMessage) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    auto lib = quillon::makeOrbiskLibrary({std::string(temp) + "no-such-folder\\OrbiskCfgDll.dll"},
                                          "OrbiskCfgDll.dll");
    const auto ip = adapter("10.0.0.1");
    std::vector<std::uint8_t> table(3200, 0);
    try {
        (void)lib->search(ip.data(), table.data());
        FAIL() << "a missing library was called";
    } catch (const BindingError& e) {
        EXPECT_EQ(e.missing(), BindingError::Missing::Library);
        EXPECT_EQ(e.library(), "OrbiskCfgDll.dll");
        EXPECT_NE(e.userMessage().find("OrbiskCfgDll.dll"), std::string::npos);
    }
}

TEST(WindowsBinding, TheRealLibraryIsFoundBesideTheProgram) {
    // The default candidates: this program's folder first, where the build
    // puts OrbiskCfgDll.dll. With no adapter chosen (16 zero bytes) the real
    // library fails at once and sends nothing.
    const auto candidates = quillon::orbiskLibraryCandidates();
    ASSERT_FALSE(candidates.empty());
    EXPECT_NE(candidates.front().find("OrbiskCfgDll.dll"), std::string::npos);
    auto lib = quillon::makeOrbiskLibrary();
    const std::array<std::uint8_t, 16> none{};
    std::vector<std::uint8_t> table(3200, 0);
    EXPECT_LT(lowWord(lib->search(none.data(), table.data())), 1);
    const HardwareAddress module{0x02, 1, 2, 3, 4, 5};
    std::vector<std::uint8_t> cfg(286, 0x33);
    EXPECT_EQ(lowWord(lib->getCfg(none.data(), module.data(), cfg.data())), 0);
    EXPECT_EQ(lowWord(lib->reset(none.data(), module.data())), 0);
}

TEST(WindowsAdapterSource, AMissingAdapterLibraryIsReportedAtTheFirstCall) {
    auto source = quillon::makeSystemAdapterSource("IPHLPAPI_NOT_HERE.DLL");
    std::uint32_t size = 0;
    try {
        (void)source->getAdaptersInfo(nullptr, &size);
        FAIL() << "a missing adapter library was called";
    } catch (const BindingError& e) {
        EXPECT_EQ(e.missing(), BindingError::Missing::Library);
        EXPECT_EQ(e.library(), "IPHLPAPI_NOT_HERE.DLL");
    }
}

TEST(WindowsAdapterSource, TheEditionsLibraryAnswersTheSizingCall) {
    const char* edition =
        sizeof(void*) == 8 ? quillon::kIpHelperLibrary64 : quillon::kIpHelperLibrary32;
    auto source = quillon::makeSystemAdapterSource(edition);
    EXPECT_EQ(source->getAdaptersInfo(nullptr, nullptr), quillon::kAdaptersInvalidParameter);
    std::uint32_t size = 0;
    const auto rc = source->getAdaptersInfo(nullptr, &size);
    // A machine without adapters says so; one with adapters asks for whole
    // 640-byte records (plus, from our own library, a few bytes to spare).
    if (rc == quillon::kAdaptersNoData) {
        EXPECT_EQ(size, 0u);
    } else {
        ASSERT_EQ(rc, quillon::kAdaptersBufferOverflow);
        EXPECT_GE(size, 640u);
    }
}

} // namespace
