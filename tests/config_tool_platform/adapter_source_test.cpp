// The POSIX adapter source: the routing table and interface pieces with
// made-up input, and the size protocol against this machine's interfaces
// (read only; nothing is sent).
#include "adapter_info.h"
#include "adapter_source.h"
#include "ansi_text.h"
#include "posix_adapters.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <utility>
#include <vector>

using namespace quillon;
using namespace quillon::posix_adapters;

namespace {

const char* const kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

} // namespace

TEST(RouteTable, DefaultGatewayPerInterface) {
    const std::string table =
        std::string(kHeader) +
        // default via 192.168.1.1 on eth0 (little-endian hex as the kernel prints it)
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        // the subnet route of eth0: not a default route
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        // a second default on eth0 with a worse metric
        "eth0\t00000000\t0201A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        // wlan0: default with a better metric listed after a worse one
        "wlan0\t00000000\t0100000A\t0003\t0\t0\t700\t00000000\t0\t0\t0\n"
        "wlan0\t00000000\t FE00000A\t0003\t0\t0\t50\t00000000\t0\t0\t0\n"
        // a default route that is down
        "eth1\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
        // a default without a gateway (point-to-point)
        "tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
        // broken lines
        "bad\tZZZZZZZZ\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
        "short\t00000000\n"
        "\n";
    const auto gateways = defaultGateways(table);
    EXPECT_EQ(gateways, (std::map<std::string, std::string>{{"eth0", "192.168.1.1"},
                                                            {"wlan0", "10.0.0.254"}}));
}

TEST(RouteTable, EmptyOrHeaderOnly) {
    EXPECT_TRUE(defaultGateways("").empty());
    EXPECT_TRUE(defaultGateways(kHeader).empty());
}

TEST(AdapterFields, FromInterfacesAndGateways) {
    const std::vector<Interface> interfaces{
        {"lo", "127.0.0.1", {0, 0, 0, 0, 0, 0}, "255.0.0.0"},
        {"eth0", "192.168.1.100", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "255.255.255.0"},
        {"ib0", "10.5.0.1", std::vector<std::uint8_t>(20, 0xAB), "255.255.0.0"},
        {"noip", "", {1, 2, 3, 4, 5, 6}, ""},
        {"tun0", "10.8.0.2", {}, ""},
    };
    const auto fields = adapterFields(interfaces, {{"eth0", "192.168.1.1"}, {"tun0", "10.8.0.1"}});
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].description, "lo");
    EXPECT_EQ(fields[0].gateway, "");
    EXPECT_EQ(fields[1].description, "eth0");
    EXPECT_EQ(fields[1].ipAddress, "192.168.1.100");
    EXPECT_EQ(fields[1].gateway, "192.168.1.1");
    EXPECT_EQ(fields[1].ipMask, "255.255.255.0");
    EXPECT_EQ(fields[1].addressLength, 6u);
    EXPECT_EQ(fields[1].address[5], 0x5E);
    EXPECT_EQ(fields[2].addressLength, 8u); // cut to the record's field
    EXPECT_EQ(fields[3].description, "tun0");
    EXPECT_EQ(fields[3].addressLength, 0u);

    // Laid out and read back as the window does: loopback and the adapter
    // without a gateway are left out.
    std::vector<AdapterRecord> records;
    for (const auto& f : fields) {
        auto record = encodeAdapterRecord(f, systemAnsiCodec());
        ASSERT_TRUE(record.ok());
        records.push_back(record.value());
    }
    std::vector<std::uint8_t> buffer(adapterChainSize(records.size()));
    ASSERT_TRUE(layOutAdapterChain(records, buffer));
    const auto listed =
        listedAdapters(buffer, reinterpret_cast<std::uintptr_t>(buffer.data()), systemAnsiCodec());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(adapterItemText(listed[0]), "eth0,192.168.1.100,00-1A-2B-3C-4D-5E");
    EXPECT_EQ(adapterItemText(listed[1]), "tun0,10.8.0.2,00");
}

// The GetAdaptersInfo protocol, on whatever interfaces this machine has.
TEST(SystemAdapterSource, SizeProtocol) {
    auto source = makeSystemAdapterSource(kIpHelperLibrary64);
    EXPECT_EQ(source->getAdaptersInfo(nullptr, nullptr), kAdaptersInvalidParameter);

    std::uint32_t size = 0;
    const std::uint32_t sizing = source->getAdaptersInfo(nullptr, &size);
    if (sizing == kAdaptersNoData) {
        EXPECT_EQ(size, 0u);
        return;
    }
    ASSERT_EQ(sizing, kAdaptersBufferOverflow);
    ASSERT_GT(size, 0u);
    ASSERT_EQ(size % AdapterRecord::kSize, 0u);

    std::uint32_t small = size - 1;
    std::vector<std::uint8_t> tooSmall(small, 0xCC);
    EXPECT_EQ(source->getAdaptersInfo(tooSmall.data(), &small), kAdaptersBufferOverflow);
    EXPECT_EQ(small, size);
    EXPECT_EQ(tooSmall, std::vector<std::uint8_t>(size - 1, 0xCC)); // untouched

    std::vector<std::uint8_t> buffer(size);
    std::uint32_t filled = size;
    ASSERT_EQ(source->getAdaptersInfo(buffer.data(), &filled), kAdaptersOk);
    const auto records = walkAdapterChain(buffer);
    EXPECT_EQ(records.size(), size / AdapterRecord::kSize);
    for (const auto& record : records) {
        const auto info = decodeAdapterRecord(record, systemAnsiCodec());
        EXPECT_FALSE(info.description.empty());
        EXPECT_FALSE(info.ipAddress.empty());
        if (info.description == "lo") {
            EXPECT_EQ(info.gateway, "");
            EXPECT_FALSE(info.listed);
        }
    }
}

namespace {

// A source that hands out a fixed chain, as GetAdaptersInfo would.
class FixedAdapters final : public AdapterSource {
  public:
    explicit FixedAdapters(const std::vector<AdapterRecordFields>& fields) {
        for (const auto& f : fields) {
            records_.push_back(encodeAdapterRecord(f, systemAnsiCodec()).value());
        }
    }
    std::uint32_t getAdaptersInfo(std::uint8_t* buffer, std::uint32_t* size) override {
        const auto needed = static_cast<std::uint32_t>(adapterChainSize(records_.size()));
        if (needed == 0) {
            *size = 0;
            return kAdaptersNoData;
        }
        if (buffer == nullptr || *size < needed) {
            *size = needed;
            return kAdaptersBufferOverflow;
        }
        (void)layOutAdapterChain(records_, std::span<std::uint8_t>(buffer, *size));
        return kAdaptersOk;
    }

  private:
    std::vector<AdapterRecord> records_;
};

} // namespace

// Every adapter with an IPv4 address, marked where the window lists it; the
// marked ones are exactly the window's list, in its order.
TEST(EveryIpv4Adapter, AllWithAnAddressMarkedByTheGatewayRule) {
    const std::vector<AdapterRecordFields> fields{
        {"switch", 6, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x01}, "192.168.77.1", "", "255.255.255.0"},
        {"office", 6, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x02}, "10.0.0.5", "10.0.0.1", "255.0.0.0"},
        {"unplugged", 6, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x03}, "0.0.0.0", "", ""},
        {"no route", 6, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x04}, "172.16.0.9", "0.0.0.0", ""},
        {"lo", 0, {}, "127.0.0.1", "", "255.0.0.0"},
        {"unplugged, listed", 6, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x05}, "0.0.0.0", "10.9.9.9", ""},
    };
    FixedAdapters source(fields);
    const auto every = everyIpv4Adapter(source, systemAnsiCodec());
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& a : every) {
        got.emplace_back(a.description + " " + a.ipAddress, a.listed);
    }
    const std::vector<std::pair<std::string, bool>> expected{
        {"switch 192.168.77.1", false},      {"office 10.0.0.5", true},
        {"no route 172.16.0.9", true},       {"lo 127.0.0.1", false},
        {"unplugged, listed 0.0.0.0", true},
    };
    EXPECT_EQ(got, expected);
    // The mask travels at offset 448 (the first address entry's IpMask).
    EXPECT_EQ(every[0].ipMask, "255.255.255.0");
    EXPECT_EQ(every[1].ipMask, "255.0.0.0");
    EXPECT_EQ(every[2].ipMask, "");
    const auto record = encodeAdapterRecord(fields[0], systemAnsiCodec());
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.value().bytes.data() + 448)),
              "255.255.255.0");

    std::uint32_t size = 0;
    (void)source.getAdaptersInfo(nullptr, &size);
    std::vector<std::uint8_t> buffer(size);
    ASSERT_EQ(source.getAdaptersInfo(buffer.data(), &size), kAdaptersOk);
    const auto window =
        listedAdapters(buffer, reinterpret_cast<std::uintptr_t>(buffer.data()), systemAnsiCodec());
    std::vector<AdapterRecordText> marked;
    std::copy_if(every.begin(), every.end(), std::back_inserter(marked),
                 [](const AdapterRecordText& a) { return a.listed; });
    EXPECT_EQ(marked, window);

    FixedAdapters none({});
    EXPECT_TRUE(everyIpv4Adapter(none, systemAnsiCodec()).empty());
}
