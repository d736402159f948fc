// The real binding of the module library built in this tree, found beside
// this program, against the module simulator, in a network namespace of this
// process's own with only loopback up.
#include "adapter_info.h"
#include "adapter_source.h"
#include "ansi_text.h"
#include "device_entry.h"
#include "module_config.h"
#include "module_library.h"
#include "net_support.h"
#include "quillon/hardware_address.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace quillon;

namespace {

std::array<std::uint8_t, 16> loopbackAdapter() {
    std::array<std::uint8_t, 16> bytes{};
    bytes.fill(' ');
    std::memcpy(bytes.data(), "127.0.0.1", 9);
    return bytes;
}

class RealLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        // Waits for the simulator's ready line; throws when it does not come.
        ASSERT_NO_THROW(simulator_.emplace(std::vector<std::string>{"--count", "3", "--quiet"}));
    }
    void TearDown() override { simulator_.reset(); }

    std::optional<orbisk::test::SimulatorProcess> simulator_;
};

} // namespace

TEST_F(RealLibrary, SearchReadWriteResetThroughTheBinding) {
    // The default search: this program's folder, where the build puts the
    // library.
    auto library = makeOrbiskLibrary();
    const auto adapter = loopbackAdapter();

    SearchTable table;
    const std::int16_t count = lowWord(library->search(adapter.data(), table.data()));
    ASSERT_EQ(count, 3);
    const auto rows = deviceRows(table.bytes, count, systemAnsiCodec());
    ASSERT_EQ(rows.size(), 3u);
    std::set<std::string> macs;
    for (const auto& row : rows) {
        EXPECT_FALSE(row.ip.empty());
        macs.insert(row.mac);
    }
    EXPECT_EQ(macs.size(), 3u);
    // Entries past the count stay as handed in.
    for (std::size_t i = 3 * 32; i < table.bytes.size(); ++i) {
        ASSERT_EQ(table.bytes[i], 0) << i;
    }

    const HardwareAddress module = table.entry(0).mac();
    ModuleConfig block;
    ASSERT_NE(lowWord(library->getCfg(adapter.data(), module.data(), block.data())), 0);

    const HardwareAddress adapterMac{0, 0, 0, 0, 0, 0};
    block.bytes[0] ^= 0x5A;
    EXPECT_NE(
        lowWord(library->setCfg(adapter.data(), adapterMac.data(), module.data(), block.data())),
        0);
    ModuleConfig again;
    ASSERT_NE(lowWord(library->getCfg(adapter.data(), module.data(), again.data())), 0);
    EXPECT_EQ(again, block);

    EXPECT_NE(lowWord(library->reset(adapter.data(), module.data())), 0);
    const HardwareAddress nobody{0x02, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F};
    EXPECT_EQ(lowWord(library->reset(adapter.data(), nobody.data())), 0);
}

// Our library has Orbisk_SEARCH_EX: a table of the caller's size, and the
// count of all that answered when it is too small.
TEST_F(RealLibrary, TheExtendedSearchThroughTheBinding) {
    auto library = makeOrbiskLibrary();
    const auto adapter = loopbackAdapter();
    std::vector<std::uint8_t> table(2 * 32, 0);
    const auto found = library->searchEx(adapter.data(), table.data(), 2, 0);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->filled, 2);
    EXPECT_EQ(found->answered, 3);
    const std::array<std::uint8_t, 16> none{};
    const auto nothing = library->searchEx(none.data(), table.data(), 2, 0);
    ASSERT_TRUE(nothing.has_value());
    EXPECT_EQ(nothing->filled, -1);
}

// Sixteen zero bytes (no adapter chosen) find nothing.
TEST_F(RealLibrary, NoAdapterFindsNothing) {
    auto library = makeOrbiskLibrary();
    const std::array<std::uint8_t, 16> none{};
    SearchTable table;
    EXPECT_LT(lowWord(library->search(none.data(), table.data())), 1);
    EXPECT_EQ(table.bytes, SearchTable{}.bytes);
}

// With only loopback, which has no gateway, the adapter source offers one
// record that the window's gateway rule leaves out.
TEST(PrivateNetworkAdapters, LoopbackOnlyIsNotListed) {
    auto source = makeSystemAdapterSource(kIpHelperLibrary32);
    std::uint32_t size = 0;
    ASSERT_EQ(source->getAdaptersInfo(nullptr, &size), kAdaptersBufferOverflow);
    ASSERT_EQ(size, AdapterRecord::kSize);
    std::vector<std::uint8_t> buffer(size);
    ASSERT_EQ(source->getAdaptersInfo(buffer.data(), &size), kAdaptersOk);
    const auto records = walkAdapterChain(buffer);
    ASSERT_EQ(records.size(), 1u);
    const auto info = decodeAdapterRecord(records[0], systemAnsiCodec());
    EXPECT_EQ(info.description, "lo");
    EXPECT_EQ(info.ipAddress, "127.0.0.1");
    EXPECT_EQ(info.gateway, "");
    EXPECT_EQ(info.hardwareAddress, "00-00-00-00-00-00");
    EXPECT_TRUE(
        listedAdapters(buffer, reinterpret_cast<std::uintptr_t>(buffer.data()), systemAnsiCodec())
            .empty());
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS(); // listing sends nothing and needs no namespace
    }
    if (!orbisk::test::enterPrivateNetwork()) {
        return 1; // the reason is on stderr
    }
    return RUN_ALL_TESTS();
}
