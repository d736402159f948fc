// IPHLPAPI2.DLL's records as the configuration tool reads them: the core's
// walker and decoder over chains written for buffers anywhere in a 64-bit
// address space, including the places where a record would sit on a 4 GiB
// boundary.
#include "adapter_chain32.h"
#include "adapter_info.h"
#include "ansi_text.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace quillon::iphlpapi2;

template <std::size_t N> std::array<char, N> text(const std::string& s) {
    std::array<char, N> a{};
    std::memcpy(a.data(), s.data(), std::min(s.size(), N));
    return a;
}

Adapter adapter(const std::string& description, const std::string& ip, const std::string& gateway,
                std::uint8_t last) {
    Adapter a;
    a.description = text<132>(description);
    a.addressLength = 6;
    a.address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, last, 0, 0};
    a.ipAddressList = {AddressEntry{text<16>(ip), text<16>("255.255.255.0"), 0},
                       AddressEntry{text<16>("169.254.1.1"), text<16>("255.255.0.0"), 0}};
    a.gatewayList = {AddressEntry{text<16>(gateway), text<16>(""), 0}};
    return a;
}

TEST(AdapterChain32Walk, TheToolListsWhatTheChainHolds) {
    const std::vector<Adapter> adapters{
        adapter("Realtek PCIe GbE", "192.168.1.100", "192.168.1.1", 0x5E),
        adapter("VirtualBox Host-Only", "192.168.56.1", "", 0x0A),
        adapter("Intel Wi-Fi 6", "10.0.0.8", "0.0.0.0", 0x0F)};
    const std::uint64_t fourGiB = std::uint64_t{1} << 32;
    // Ordinary places, and places where the second or third record, or a
    // further address entry, would begin on a 4 GiB boundary.
    std::vector<std::uint64_t> bases{0x10000, 0x7FF812345670};
    for (const std::uint64_t at : {640u, 1280u, 1920u, 1960u}) {
        bases.push_back(5 * fourGiB - at);
    }
    const auto codec936 = quillon::makeCp936Codec();
    const auto& codec = *codec936;
    for (const auto base : bases) {
        if (base > std::numeric_limits<std::uintptr_t>::max()) {
            continue;
        }
        SCOPED_TRACE(base);
        std::vector<std::uint8_t> buffer(chainSize(adapters));
        ASSERT_TRUE(writeChain(adapters, buffer, static_cast<std::uintptr_t>(base)));
        const auto records = quillon::walkAdapterChain(buffer, base);
        ASSERT_EQ(records.size(), 3u);
        const auto listed = quillon::listedAdapters(buffer, base, codec);
        ASSERT_EQ(listed.size(), 2u); // the one without a gateway is not listed
        EXPECT_EQ(quillon::adapterItemText(listed[0]),
                  "Realtek PCIe GbE,192.168.1.100,00-1A-2B-3C-4D-5E");
        EXPECT_EQ(quillon::adapterItemText(listed[1]), "Intel Wi-Fi 6,10.0.0.8,00-1A-2B-3C-4D-0F");
        EXPECT_EQ(listed[1].gateway, "0.0.0.0");
    }
}

} // namespace
