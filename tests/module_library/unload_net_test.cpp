// Loading the library, calling it and unloading it again, as a program that
// loads it by name may do many times: nothing of an unloaded copy stays
// behind (the socket it keeps between calls is closed on unload).
#include "net_support.h"

#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace orbisk::test {
namespace {

using GetCfg = short (*)(const unsigned char*, const unsigned char*, unsigned char*);

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

TEST(LibraryUnload, ClosesTheSocketItKeptBetweenCalls) {
    const auto loopback = adapter("127.0.0.1");
    const unsigned char nobody[6] = {0x02, 0x4F, 0x52, 0x00, 0x77, 0x77};
    const std::size_t before = openDescriptors();
    for (int round = 0; round < 3; ++round) {
        void* handle = ::dlopen(ORBISK_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        auto getCfg = reinterpret_cast<GetCfg>(::dlsym(handle, "Orbisk_GETCFG"));
        ASSERT_NE(getCfg, nullptr);
        unsigned char block[286] = {};
        // Nobody answers; the call still opens the socket the library keeps.
        EXPECT_EQ(getCfg(loopback.data(), nobody, block), 0);
        EXPECT_GT(openDescriptors(), before) << "the library keeps its socket between calls";
        ASSERT_EQ(::dlclose(handle), 0);
    }
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace
} // namespace orbisk::test
