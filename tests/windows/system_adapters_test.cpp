// IPHLPAPI2.DLL's conversion from the system's adapter records (in the
// layout of the running process) to the 640-byte records of the 32-bit
// layout, and its answers to the calls a GetAdaptersInfo caller makes. The
// system is stood in for by a function that answers from records built
// here, so every case is reproducible; the real system's records are the
// subject of the Wine tests in a network namespace.
#include "system_adapters.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace quillon::iphlpapi2;

struct NativeAdapter {
    std::string name;
    std::string description;
    std::vector<std::uint8_t> mac;
    std::vector<std::pair<std::string, std::string>> ips; // address, mask
    int current = -1;                                     // index into ips
    std::vector<std::string> gateways;
    std::int64_t leaseObtained = 0;
};

// What the stand-in system answers with.
std::vector<NativeAdapter> g_adapters;
ULONG g_failure = NO_ERROR; // returned instead, when set
int g_calls = 0;

void setString(char* field, std::size_t width, const std::string& s) {
    std::memset(field, 0, width);
    std::memcpy(field, s.data(), std::min(s.size(), width - 1));
}

// Lays the adapters out as the system does: records first, then the further
// address entries, every pointer a real one into `buffer`.
std::size_t layOut(const std::vector<NativeAdapter>& adapters, unsigned char* buffer) {
    std::size_t extra = 0;
    for (const auto& a : adapters) {
        extra += (a.ips.size() > 1 ? a.ips.size() - 1 : 0) +
                 (a.gateways.size() > 1 ? a.gateways.size() - 1 : 0);
    }
    const std::size_t size =
        adapters.size() * sizeof(IP_ADAPTER_INFO) + extra * sizeof(IP_ADDR_STRING);
    if (buffer == nullptr) {
        return size;
    }
    std::memset(buffer, 0, size);
    auto* records = reinterpret_cast<IP_ADAPTER_INFO*>(buffer);
    auto* more =
        reinterpret_cast<IP_ADDR_STRING*>(buffer + adapters.size() * sizeof(IP_ADAPTER_INFO));
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const auto& a = adapters[i];
        IP_ADAPTER_INFO& r = records[i];
        r.Next = i + 1 < adapters.size() ? &records[i + 1] : nullptr;
        r.ComboIndex = static_cast<DWORD>(i + 1);
        setString(r.AdapterName, sizeof r.AdapterName, a.name);
        setString(r.Description, sizeof r.Description, a.description);
        r.AddressLength = static_cast<UINT>(a.mac.size());
        std::memcpy(r.Address, a.mac.data(), std::min<std::size_t>(a.mac.size(), 8));
        r.Index = static_cast<DWORD>(10 + i);
        r.Type = 6;
        r.DhcpEnabled = 0;
        auto fill = [&](IP_ADDR_STRING& first,
                        const std::vector<std::pair<std::string, std::string>>& list) {
            IP_ADDR_STRING* prev = nullptr;
            for (std::size_t k = 0; k < list.size(); ++k) {
                IP_ADDR_STRING* s = k == 0 ? &first : more++;
                setString(s->IpAddress.String, 16, list[k].first);
                setString(s->IpMask.String, 16, list[k].second);
                s->Context = static_cast<DWORD>(100 + k);
                if (prev != nullptr) {
                    prev->Next = s;
                }
                prev = s;
            }
        };
        fill(r.IpAddressList, a.ips);
        std::vector<std::pair<std::string, std::string>> gw;
        for (const auto& g : a.gateways) {
            gw.emplace_back(g, "255.255.255.255");
        }
        fill(r.GatewayList, gw);
        if (a.current >= 0) {
            IP_ADDR_STRING* s = &r.IpAddressList;
            for (int k = 0; k < a.current && s != nullptr; ++k) {
                s = s->Next;
            }
            r.CurrentIpAddress = s;
        }
        r.LeaseObtained = static_cast<time_t>(a.leaseObtained);
    }
    return size;
}

ULONG WINAPI standInSystem(PIP_ADAPTER_INFO buffer, PULONG size) {
    ++g_calls;
    if (size == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    if (g_failure != NO_ERROR) {
        return g_failure;
    }
    if (g_adapters.empty()) {
        return ERROR_NO_DATA;
    }
    const auto needed = static_cast<ULONG>(layOut(g_adapters, nullptr));
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    layOut(g_adapters, reinterpret_cast<unsigned char*>(buffer));
    return NO_ERROR;
}

std::uint32_t u32(const unsigned char* b) {
    std::uint32_t v;
    std::memcpy(&v, b, 4);
    return v;
}

std::string str(const unsigned char* b, std::size_t width) {
    std::string s(reinterpret_cast<const char*>(b), width);
    return s.substr(0, s.find('\0'));
}

class SystemAdapters : public ::testing::Test {
  protected:
    void SetUp() override {
        g_failure = NO_ERROR;
        g_calls = 0;
        g_adapters = {
            {"{A1}",
             "Intel(R) Ethernet Connection",
             {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
             {{"192.168.1.100", "255.255.255.0"}, {"192.168.7.5", "255.255.0.0"}},
             1,
             {"192.168.1.1"},
             1700000000},
            {"{B2}",
             "Wi-Fi",
             {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F},
             {{"10.0.0.8", "255.0.0.0"}},
             0,
             {"", "10.0.0.1"},
             0},
        };
    }

    // The whole exchange as a caller makes it: sizing call, then the call.
    std::vector<unsigned char> fetch(ULONG* sizeOut = nullptr) {
        ULONG size = 0;
        EXPECT_EQ(adaptersInfo32(standInSystem, nullptr, &size),
                  static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
        std::vector<unsigned char> buffer(size, 0xCC);
        EXPECT_EQ(adaptersInfo32(standInSystem, buffer.data(), &size),
                  static_cast<ULONG>(NO_ERROR));
        if (sizeOut != nullptr) {
            *sizeOut = size;
        }
        return buffer;
    }
};

TEST_F(SystemAdapters, RecordsCarryEveryFieldOfTheSystemsRecords) {
    ULONG size = 0;
    const auto b = fetch(&size);
    // Two records, the further address of the first and the further gateway
    // of the second, and the slack.
    ASSERT_EQ(size, 2u * 640u + 2u * 40u + 8u);
    const auto base = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(b.data()));

    const unsigned char* r0 = b.data();
    const std::uint32_t next = u32(r0) - base;
    ASSERT_EQ(next, 640u);
    const unsigned char* r1 = b.data() + next;

    EXPECT_EQ(u32(r0 + 4), 1u);
    EXPECT_EQ(str(r0 + 8, 260), "{A1}");
    EXPECT_EQ(str(r0 + 268, 132), "Intel(R) Ethernet Connection");
    EXPECT_EQ(u32(r0 + 400), 6u);
    EXPECT_EQ(std::vector<unsigned char>(r0 + 404, r0 + 410),
              (std::vector<unsigned char>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    EXPECT_EQ(u32(r0 + 412), 10u);
    EXPECT_EQ(u32(r0 + 416), 6u);
    EXPECT_EQ(str(r0 + 432, 16), "192.168.1.100");
    EXPECT_EQ(str(r0 + 448, 16), "255.255.255.0");
    EXPECT_EQ(u32(r0 + 464), 100u);
    EXPECT_EQ(str(r0 + 472, 16), "192.168.1.1");
    EXPECT_EQ(u32(r0 + 632), 1700000000u);

    // The second address, linked from the first and named as current.
    const std::uint32_t second = u32(r0 + 428) - base;
    ASSERT_LT(second + 40u, size + 1u);
    EXPECT_EQ(str(b.data() + second + 4, 16), "192.168.7.5");
    EXPECT_EQ(str(b.data() + second + 20, 16), "255.255.0.0");
    EXPECT_EQ(u32(b.data() + second), 0u);
    EXPECT_EQ(u32(r0 + 424) - base, second);

    EXPECT_EQ(u32(r1), 0u);
    EXPECT_EQ(str(r1 + 268, 132), "Wi-Fi");
    EXPECT_EQ(str(r1 + 432, 16), "10.0.0.8");
    EXPECT_EQ(u32(r1 + 424) - base, next + 428u); // current: its first address
    // An empty first gateway stays empty (the tool does not list such an
    // adapter), the second one is linked.
    EXPECT_EQ(str(r1 + 472, 16), "");
    const std::uint32_t gw2 = u32(r1 + 468) - base;
    EXPECT_EQ(str(b.data() + gw2 + 4, 16), "10.0.0.1");
}

TEST_F(SystemAdapters, AnswersLikeTheSystem) {
    // Null size.
    EXPECT_EQ(adaptersInfo32(standInSystem, nullptr, nullptr),
              static_cast<ULONG>(ERROR_INVALID_PARAMETER));

    // Sizing call and a buffer one byte short: the needed size, nothing written.
    ULONG size = 0;
    ASSERT_EQ(adaptersInfo32(standInSystem, nullptr, &size),
              static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
    const ULONG needed = size;
    std::vector<unsigned char> shortBuffer(needed - 1, 0xCC);
    ULONG shortSize = needed - 1;
    EXPECT_EQ(adaptersInfo32(standInSystem, shortBuffer.data(), &shortSize),
              static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(shortSize, needed);
    EXPECT_EQ(shortBuffer, std::vector<unsigned char>(needed - 1, 0xCC));

    // A larger buffer is fine and its tail is left alone.
    std::vector<unsigned char> big(needed + 100, 0xCC);
    ULONG bigSize = needed + 100;
    EXPECT_EQ(adaptersInfo32(standInSystem, big.data(), &bigSize), static_cast<ULONG>(NO_ERROR));
    EXPECT_EQ(big[needed + 50], 0xCC);

    // No adapter at all: no bytes needed, whatever size was offered.
    g_adapters.clear();
    size = 1234;
    EXPECT_EQ(adaptersInfo32(standInSystem, nullptr, &size), static_cast<ULONG>(ERROR_NO_DATA));
    EXPECT_EQ(size, 0u);
    size = 1234;
    EXPECT_EQ(adaptersInfo32(standInSystem, big.data(), &size), static_cast<ULONG>(ERROR_NO_DATA));
    EXPECT_EQ(size, 0u);

    // Any other failure of the system comes through as it is.
    g_failure = ERROR_NOT_SUPPORTED;
    EXPECT_EQ(adaptersInfo32(standInSystem, nullptr, &size),
              static_cast<ULONG>(ERROR_NOT_SUPPORTED));

    // No system function at all.
    EXPECT_EQ(adaptersInfo32(nullptr, nullptr, &size), static_cast<ULONG>(ERROR_NOT_SUPPORTED));
}

// A system whose chain grows between its sizing call and the real one, as
// when an adapter comes up at that moment: asked again, not failed.
ULONG WINAPI growingSystem(PIP_ADAPTER_INFO buffer, PULONG size) {
    if (g_calls == 1) {
        g_adapters.push_back({"{C3}",
                              "late",
                              {1, 2, 3, 4, 5, 6},
                              {{"172.16.0.2", "255.255.0.0"}},
                              -1,
                              {"172.16.0.1"},
                              0});
    }
    return standInSystem(buffer, size);
}

TEST_F(SystemAdapters, AChainThatGrowsBetweenCallsIsAskedForAgain) {
    ULONG size = 0;
    ASSERT_EQ(adaptersInfo32(growingSystem, nullptr, &size),
              static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, 3u * 640u + 2u * 40u + 8u);
    EXPECT_GE(g_calls, 3);
}

// A system that keeps claiming a larger buffer without growing its answer.
ULONG WINAPI contradictorySystem(PIP_ADAPTER_INFO, PULONG size) {
    *size = 100;
    return ERROR_BUFFER_OVERFLOW;
}

TEST_F(SystemAdapters, ASystemThatContradictsItselfIsAFailureNotASizeRequest) {
    ULONG size = 0;
    EXPECT_EQ(adaptersInfo32(contradictorySystem, nullptr, &size),
              static_cast<ULONG>(ERROR_GEN_FAILURE));
    EXPECT_EQ(size, 0u);
}

TEST_F(SystemAdapters, LoopingChainsAreCutOff) {
    std::vector<IP_ADAPTER_INFO> records(2);
    std::memset(records.data(), 0, sizeof(IP_ADAPTER_INFO) * 2);
    records[0].Next = &records[1];
    records[1].Next = &records[0];
    const auto adapters = fromSystemChain(records.data());
    EXPECT_GE(adapters.size(), 2u);
    EXPECT_LE(adapters.size(), 1024u);

    std::vector<IP_ADAPTER_INFO> one(1);
    std::memset(one.data(), 0, sizeof(IP_ADAPTER_INFO));
    one[0].GatewayList.Next = &one[0].GatewayList;
    const auto single = fromSystemChain(one.data());
    ASSERT_EQ(single.size(), 1u);
    EXPECT_GE(single[0].gatewayList.size(), 2u);
    EXPECT_LE(single[0].gatewayList.size(), 1024u);
}

TEST_F(SystemAdapters, AnOverlongAddressLengthIsHeldToTheField) {
    std::vector<IP_ADAPTER_INFO> records(1);
    std::memset(records.data(), 0, sizeof(IP_ADAPTER_INFO));
    records[0].AddressLength = 200;
    EXPECT_EQ(fromSystemChain(records.data()).at(0).addressLength, 8u);
}

} // namespace
