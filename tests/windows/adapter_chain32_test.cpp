// The 640-byte adapter records that IPHLPAPI2.DLL hands to Quillon64: the
// offsets the tool reads, the links a reader follows with 32-bit
// wrap-around arithmetic, and the one address a link cannot name.
#include "adapter_chain32.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace quillon::iphlpapi2;
namespace r = quillon::record32;

template <std::size_t N> std::array<char, N> text(const std::string& s) {
    std::array<char, N> a{};
    std::memcpy(a.data(), s.data(), std::min(s.size(), N));
    return a;
}

AddressEntry entry(const std::string& ip, const std::string& mask, std::uint32_t context = 0) {
    return AddressEntry{text<16>(ip), text<16>(mask), context};
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at)) | (static_cast<std::uint32_t>(b.at(at + 1)) << 8) |
           (static_cast<std::uint32_t>(b.at(at + 2)) << 16) |
           (static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}

std::string str(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t width) {
    std::string s(reinterpret_cast<const char*>(b.data() + at), width);
    return s.substr(0, s.find('\0'));
}

// A reader as the configuration tool walks the chain: link minus the low 32
// bits of the buffer's address, wrapping at 2^32; accepted only when the
// whole item lies inside the buffer and after the current one.
std::vector<std::size_t> walk(const std::vector<std::uint8_t>& b, std::uintptr_t base,
                              std::size_t firstAt, std::size_t nextField, std::size_t itemSize) {
    std::vector<std::size_t> at{firstAt};
    for (;;) {
        const std::uint32_t link = u32(b, at.back() + nextField);
        if (link == 0) {
            break;
        }
        const std::uint32_t offset = link - static_cast<std::uint32_t>(base & 0xFFFFFFFFu);
        if (offset <= at.back() || offset + itemSize > b.size()) {
            ADD_FAILURE() << "link outside the buffer or backwards: " << offset;
            break;
        }
        at.push_back(offset);
    }
    return at;
}

Adapter twoAddressAdapter() {
    Adapter a;
    a.comboIndex = 3;
    a.adapterName = text<260>("{4B1E8A57-33C2-4C1F-9E61-2C0A7F1B9D10}");
    a.description = text<132>("Realtek PCIe GbE Family Controller");
    a.addressLength = 6;
    a.address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0};
    a.index = 11;
    a.type = 6;
    a.dhcpEnabled = 1;
    a.ipAddressList = {entry("192.168.1.100", "255.255.255.0", 0x1234),
                       entry("10.0.0.7", "255.0.0.0")};
    a.currentIpAddress = 1;
    a.gatewayList = {entry("192.168.1.1", "255.255.255.255")};
    a.dhcpServer = {entry("192.168.1.1", "255.255.255.255")};
    a.haveWins = 1;
    a.primaryWinsServer = {entry("192.168.1.2", "255.255.255.255")};
    a.secondaryWinsServer = {entry("", "")};
    a.leaseObtained = 1700000000;
    a.leaseExpires = 1700086400;
    return a;
}

Adapter plainAdapter(const std::string& description, const std::string& ip,
                     const std::string& gateway) {
    Adapter a;
    a.description = text<132>(description);
    a.addressLength = 6;
    a.address = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0, 0};
    a.ipAddressList = {entry(ip, "255.255.255.0")};
    a.gatewayList = {entry(gateway, "")};
    return a;
}

std::vector<std::uint8_t> written(const std::vector<Adapter>& adapters, std::uintptr_t base) {
    std::vector<std::uint8_t> b(chainSize(adapters), 0xCC);
    EXPECT_TRUE(writeChain(adapters, b, base));
    return b;
}

// The rule the writer here and the tool's reader share: a link is the low 32
// bits of an address, 0 ends a chain, so an address whose low 32 bits are 0
// ends it too.
TEST(AdapterRecord32, AnAddressEndsTheChainExactlyWhenItsLow32BitsAreZero) {
    struct Row {
        std::uint64_t address;
        std::uint32_t link;
        bool ends;
    } rows[] = {
        {0, 0, true},
        {0x1'00000000, 0, true},
        {0xFFFF'FFFF'00000000, 0, true},
        {1, 1, false},
        {0xFFFFFFFF, 0xFFFFFFFF, false},
        {0x1'00000008, 8, false}, // where the writer moves an item off the boundary
        {0x7FF8'12345670, 0x12345670, false},
        {0xFFFF'FFFF'FFFF'FD80, 0xFFFFFD80, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(r::linkTo(row.address), row.link);
        EXPECT_EQ(r::linkEndsChain(row.link), row.ends);
        EXPECT_EQ(r::addressEndsChain(row.address), row.ends);
    }
}

TEST(AdapterChain32, EveryFieldLandsAtItsOffset) {
    const std::vector<Adapter> adapters{twoAddressAdapter()};
    const std::uintptr_t base = 0x00400000;
    const auto b = written(adapters, base);

    // One record, one further address entry, the slack.
    ASSERT_EQ(b.size(), 640u + 40u + 8u);
    EXPECT_EQ(u32(b, r::kNext), 0u);
    EXPECT_EQ(u32(b, 4), 3u); // ComboIndex
    EXPECT_EQ(str(b, 8, 260), "{4B1E8A57-33C2-4C1F-9E61-2C0A7F1B9D10}");
    EXPECT_EQ(str(b, 268, 132), "Realtek PCIe GbE Family Controller");
    EXPECT_EQ(u32(b, 400), 6u);
    const std::vector<std::uint8_t> mac(b.begin() + 404, b.begin() + 412);
    EXPECT_EQ(mac, (std::vector<std::uint8_t>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0}));
    EXPECT_EQ(u32(b, 412), 11u); // Index
    EXPECT_EQ(u32(b, 416), 6u);  // Type
    EXPECT_EQ(u32(b, 420), 1u);  // DhcpEnabled
    EXPECT_EQ(str(b, 432, 16), "192.168.1.100");
    EXPECT_EQ(str(b, 448, 16), "255.255.255.0");
    EXPECT_EQ(u32(b, 464), 0x1234u); // IpAddressList.Context
    EXPECT_EQ(str(b, 472, 16), "192.168.1.1");
    EXPECT_EQ(str(b, 488, 16), "255.255.255.255");
    EXPECT_EQ(str(b, 512, 16), "192.168.1.1"); // DhcpServer
    EXPECT_EQ(u32(b, 548), 1u);                // HaveWins
    EXPECT_EQ(str(b, 556, 16), "192.168.1.2"); // PrimaryWinsServer
    EXPECT_EQ(str(b, 596, 16), "");            // SecondaryWinsServer
    EXPECT_EQ(u32(b, 632), 1700000000u);
    EXPECT_EQ(u32(b, 636), 1700086400u);

    // The second address is linked from the embedded first one, and is the
    // current one.
    const auto entries = walk(b, base, r::kIpAddressList, r::kEntryNext, r::kEntrySize);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], 640u);
    EXPECT_EQ(str(b, entries[1] + 4, 16), "10.0.0.7");
    EXPECT_EQ(str(b, entries[1] + 20, 16), "255.0.0.0");
    EXPECT_EQ(u32(b, r::kCurrentIpAddress), static_cast<std::uint32_t>(base + 640));
    // Nothing after the chain was left as it was in the buffer.
    EXPECT_EQ(b[640 + 40], 0);
}

TEST(AdapterChain32, RecordsFollowTheirLinksInOrder) {
    const std::vector<Adapter> adapters{plainAdapter("first", "192.168.1.100", "192.168.1.1"),
                                        plainAdapter("second", "10.1.2.3", ""),
                                        plainAdapter("third", "172.16.0.9", "0.0.0.0")};
    // Below 4 GiB, straddling it, and far above it: the same offsets follow.
    for (const std::uint64_t where : {0x00400000ull, 0xFFFFFC00ull, 0x7FF812345670ull}) {
        if (where > std::numeric_limits<std::uintptr_t>::max()) {
            continue; // no such address in a 32-bit process
        }
        const auto base = static_cast<std::uintptr_t>(where);
        SCOPED_TRACE(base);
        const auto b = written(adapters, base);
        const auto records = walk(b, base, 0, r::kNext, r::kSize);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(str(b, records[0] + 268, 132), "first");
        EXPECT_EQ(str(b, records[1] + 268, 132), "second");
        EXPECT_EQ(str(b, records[2] + 268, 132), "third");
        EXPECT_EQ(str(b, records[1] + 432, 16), "10.1.2.3");
        EXPECT_EQ(str(b, records[2] + 472, 16), "0.0.0.0");
    }
}

TEST(AdapterChain32, NoLinkNamesTheAddressWithLowBitsZero) {
    const std::vector<Adapter> adapters{plainAdapter("a", "10.0.0.1", "10.0.0.254"),
                                        plainAdapter("b", "10.0.0.2", "10.0.0.254"),
                                        twoAddressAdapter()};
    // Buffers placed so that the second record, the third record or the
    // further address entry would start exactly at a multiple of 4 GiB.
    const std::uintptr_t fourGiB = sizeof(std::uintptr_t) >= 8 ? (std::uintptr_t{1} << 31) * 2 : 0;
    for (const std::size_t where : {std::size_t{640}, std::size_t{1280}, std::size_t{1920}}) {
        const std::uintptr_t base = fourGiB * 3 - where; // wraps to 2^32 - where on 32 bits
        SCOPED_TRACE(where);
        const auto b = written(adapters, base);
        const auto records = walk(b, base, 0, r::kNext, r::kSize);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(str(b, records[2] + 268, 132), "Realtek PCIe GbE Family Controller");
        const auto entries =
            walk(b, base, records[2] + r::kIpAddressList, r::kEntryNext, r::kEntrySize);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(str(b, entries[1] + 4, 16), "10.0.0.7");
        for (const auto at : records) {
            EXPECT_NE(static_cast<std::uint32_t>((base + at) & 0xFFFFFFFFu), 0u);
        }
    }
}

TEST(AdapterChain32, SizesAndRefusals) {
    EXPECT_EQ(chainSize({}), 0u);
    std::vector<std::uint8_t> none;
    EXPECT_TRUE(writeChain({}, none, 0x1000));

    const std::vector<Adapter> one{plainAdapter("x", "1.2.3.4", "1.2.3.1")};
    ASSERT_EQ(chainSize(one), 648u);
    std::vector<std::uint8_t> small(647, 0xCC);
    EXPECT_FALSE(writeChain(one, small, 0x1000));
    EXPECT_EQ(small, std::vector<std::uint8_t>(647, 0xCC)); // untouched
}

TEST(AdapterChain32, TextsStayTerminatedInsideTheirFields) {
    Adapter a = plainAdapter("", "", "");
    a.description.fill('D'); // no terminating zero of its own
    a.adapterName.fill('N');
    a.ipAddressList[0].ipAddress.fill('9');
    const auto b = written({a}, 0x10000);
    EXPECT_EQ(str(b, 268, 132), std::string(131, 'D'));
    EXPECT_EQ(b[268 + 131], 0);
    EXPECT_EQ(str(b, 8, 260), std::string(259, 'N'));
    EXPECT_EQ(str(b, 432, 16), std::string(15, '9'));
    EXPECT_EQ(b[400], 6); // the field after Description is intact
}

TEST(AdapterChain32, LeaseTimesAreHeldAtTheEndsOfTheirRange) {
    EXPECT_EQ(leaseSeconds32(0), 0);
    EXPECT_EQ(leaseSeconds32(1700000000), 1700000000);
    EXPECT_EQ(leaseSeconds32(std::int64_t{1} << 40), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(leaseSeconds32(-(std::int64_t{1} << 40)), std::numeric_limits<std::int32_t>::min());
}

TEST(AdapterChain32, ACurrentAddressOutsideTheListLinksNothing) {
    Adapter a = twoAddressAdapter();
    for (const int current : {-1, 2, 7}) {
        a.currentIpAddress = current;
        const auto b = written({a}, 0x10000);
        EXPECT_EQ(u32(b, r::kCurrentIpAddress), 0u) << current;
    }
    a.currentIpAddress = 0;
    const auto b = written({a}, 0x10000);
    EXPECT_EQ(u32(b, r::kCurrentIpAddress), 0x10000u + r::kIpAddressList);
}

} // namespace
