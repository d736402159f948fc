// GetAdaptersInfo on the lab's "pc" side under Wine, read the way the
// configuration tool reads it: the edition's adapter-information library
// bound by name (IPHLPAPI2.DLL for the 64-bit edition, the system's
// IPHLPAPI.DLL for the 32-bit one), the 640-byte records walked and decoded
// by the core. The lab's adapter (a veth end with an address, a hardware
// address and a default route) must come out as the tool lists it.
//
// QUILLON_LAB_PC_IP, QUILLON_LAB_PC_MAC (aa:bb:..) and QUILLON_LAB_GATEWAY
// describe that adapter (see netns-run).
#include "adapter_info.h"
#include "adapter_source.h"
#include "ansi_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <windows.h>
#include <iptypes.h>

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// "02:00:00:77:00:01" -> "02-00-00-77-00-01", the tool's form.
std::string toolMac(std::string mac) {
    std::replace(mac.begin(), mac.end(), ':', '-');
    std::transform(mac.begin(), mac.end(), mac.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return mac;
}

constexpr bool k64 = sizeof(void*) == 8;
const char* editionLibrary() {
    return k64 ? quillon::kIpHelperLibrary64 : quillon::kIpHelperLibrary32;
}

// The tool's two calls: the size, then the records.
std::vector<std::uint8_t> fetch(quillon::AdapterSource& source) {
    std::uint32_t size = 0;
    source.getAdaptersInfo(nullptr, &size); // result not examined, as the tool does
    std::vector<std::uint8_t> buffer(size);
    if (source.getAdaptersInfo(buffer.data(), &size) != quillon::kAdaptersOk) {
        buffer.clear();
    }
    return buffer;
}

class LabAdapters : public ::testing::Test {
  protected:
    void SetUp() override {
        ip = env("QUILLON_LAB_PC_IP");
        mac = toolMac(env("QUILLON_LAB_PC_MAC"));
        gateway = env("QUILLON_LAB_GATEWAY");
        ASSERT_FALSE(ip.empty() || mac.empty() || gateway.empty())
            << "run through netns-run lab: the lab's adapter is not described";
    }
    std::string ip, mac, gateway;
};

TEST_F(LabAdapters, TheEditionsLibraryListsTheLabAdapterAsTheToolShowsIt) {
    auto source = quillon::makeSystemAdapterSource(editionLibrary());
    const auto buffer = fetch(*source);
    ASSERT_FALSE(buffer.empty()) << editionLibrary() << " gave no records";
    ASSERT_EQ(buffer.size() % 8, 0u);

    const auto listed = quillon::listedAdapters(
        buffer, reinterpret_cast<std::uintptr_t>(buffer.data()), quillon::systemAnsiCodec());
    // The lab's pc side has one adapter with a gateway (loopback has none and
    // is not reported at all).
    ASSERT_EQ(listed.size(), 1u);
    const auto& a = listed[0];
    EXPECT_EQ(a.ipAddress, ip);
    EXPECT_EQ(a.hardwareAddress, mac);
    EXPECT_EQ(a.gateway, gateway);
    EXPECT_TRUE(a.listed);
    EXPECT_FALSE(a.description.empty());
    EXPECT_EQ(quillon::adapterItemText(a), a.description + "," + ip + "," + mac);
    const auto choice = quillon::splitAdapterItem(quillon::adapterItemText(a));
    EXPECT_EQ(choice.ipText, ip);
    EXPECT_EQ(choice.macText, mac);
}

// The 64-bit edition's own library against the system's records in the
// 64-bit layout: every record, every field the 32-bit layout has, the same.
TEST_F(LabAdapters, OurRecordsCarryWhatTheSystemsRecordsSay) {
    if (!k64) {
        GTEST_SKIP() << "the 32-bit edition reads the system's own records";
    }
    HMODULE system = LoadLibraryA("IPHLPAPI.DLL");
    HMODULE ours = LoadLibraryA("IPHLPAPI2.DLL");
    ASSERT_NE(system, nullptr);
    ASSERT_NE(ours, nullptr);
    using Fn = ULONG(WINAPI*)(void*, ULONG*);
    auto sys = reinterpret_cast<Fn>(
        reinterpret_cast<void (*)()>(GetProcAddress(system, "GetAdaptersInfo")));
    auto our =
        reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(ours, "GetAdaptersInfo")));
    ASSERT_NE(sys, nullptr);
    ASSERT_NE(our, nullptr);

    ULONG sysSize = 0;
    ASSERT_EQ(sys(nullptr, &sysSize), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
    std::vector<std::uint64_t> sysBuffer(sysSize / 8 + 1);
    ASSERT_EQ(sys(sysBuffer.data(), &sysSize), static_cast<ULONG>(NO_ERROR));

    ULONG ourSize = 0;
    ASSERT_EQ(our(nullptr, &ourSize), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
    std::vector<std::uint8_t> ourBuffer(ourSize);
    ASSERT_EQ(our(ourBuffer.data(), &ourSize), static_cast<ULONG>(NO_ERROR));
    ULONG none = 0;
    EXPECT_EQ(our(ourBuffer.data(), nullptr), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(our(ourBuffer.data(), &none), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(none, ourSize);

    const auto records = quillon::walkAdapterChain(ourBuffer);
    std::size_t i = 0;
    auto u32 = [](const quillon::AdapterRecord& r, std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, r.bytes.data() + at, 4);
        return v;
    };
    auto text = [](const quillon::AdapterRecord& r, std::size_t at, std::size_t width) {
        std::string s(reinterpret_cast<const char*>(r.bytes.data() + at), width);
        return s.substr(0, s.find('\0'));
    };
    for (auto* p = reinterpret_cast<const IP_ADAPTER_INFO*>(sysBuffer.data()); p != nullptr;
         p = p->Next, ++i) {
        ASSERT_LT(i, records.size()) << "fewer records than the system has";
        const auto& r = records[i];
        SCOPED_TRACE(p->Description);
        EXPECT_EQ(u32(r, 4), p->ComboIndex);
        EXPECT_EQ(text(r, 8, 260), std::string(p->AdapterName));
        EXPECT_EQ(text(r, 268, 132), std::string(p->Description));
        EXPECT_EQ(u32(r, 400), p->AddressLength);
        EXPECT_EQ(std::memcmp(r.bytes.data() + 404, p->Address, 8), 0);
        EXPECT_EQ(u32(r, 412), p->Index);
        EXPECT_EQ(u32(r, 416), p->Type);
        EXPECT_EQ(u32(r, 420), p->DhcpEnabled);
        EXPECT_EQ(text(r, 432, 16), std::string(p->IpAddressList.IpAddress.String));
        EXPECT_EQ(text(r, 448, 16), std::string(p->IpAddressList.IpMask.String));
        EXPECT_EQ(u32(r, 464), p->IpAddressList.Context);
        EXPECT_EQ(text(r, 472, 16), std::string(p->GatewayList.IpAddress.String));
        EXPECT_EQ(text(r, 488, 16), std::string(p->GatewayList.IpMask.String));
        EXPECT_EQ(text(r, 512, 16), std::string(p->DhcpServer.IpAddress.String));
        EXPECT_EQ(u32(r, 548), p->HaveWins ? 1u : 0u);
        EXPECT_EQ(text(r, 556, 16), std::string(p->PrimaryWinsServer.IpAddress.String));
        EXPECT_EQ(text(r, 596, 16), std::string(p->SecondaryWinsServer.IpAddress.String));
        EXPECT_EQ(static_cast<std::int32_t>(u32(r, 632)),
                  static_cast<std::int32_t>(p->LeaseObtained));
    }
    EXPECT_EQ(i, records.size()) << "more records than the system has";
    EXPECT_GE(i, 1u);
}

} // namespace
