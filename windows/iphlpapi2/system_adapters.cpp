// Reading GetAdaptersInfo's records in the running process's own layout
// into the plain description that adapter_chain32.h writes out, with bounds
// on the chains so that a looping list cannot hang the caller.
#include "system_adapters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace quillon::iphlpapi2 {
namespace {

// The system's record in this process's layout is the shared layout's.
static_assert(sizeof(IP_ADAPTER_INFO) ==
              (sizeof(void*) == 8 ? record32::kSize64 : record32::kSize));

// Far more than any machine has; only guards against a looping chain.
constexpr std::size_t kMaxAdapters = 1024;
constexpr std::size_t kMaxListEntries = 1024;

template <std::size_t N>
void copyText(std::array<char, N>& to, const char* from, std::size_t fromWidth) {
    const auto n = std::min(N, fromWidth);
    std::memcpy(to.data(), from, n);
    to[N - 1] = '\0';
}

AddressEntry entryOf(const IP_ADDR_STRING& s) {
    AddressEntry e;
    copyText(e.ipAddress, s.IpAddress.String, sizeof s.IpAddress.String);
    copyText(e.ipMask, s.IpMask.String, sizeof s.IpMask.String);
    e.context = s.Context;
    return e;
}

// The embedded first entry and every entry linked from it.
std::vector<AddressEntry> listOf(const IP_ADDR_STRING& first) {
    std::vector<AddressEntry> list;
    for (const IP_ADDR_STRING* s = &first; s != nullptr && list.size() < kMaxListEntries;
         s = s->Next) {
        list.push_back(entryOf(*s));
    }
    return list;
}

// Which entry of the list starting at `first` `current` points at; -1 when
// none.
int positionIn(const IP_ADDR_STRING& first, const IP_ADDR_STRING* current) {
    int k = 0;
    for (const IP_ADDR_STRING* s = &first;
         s != nullptr && static_cast<std::size_t>(k) < kMaxListEntries; s = s->Next, ++k) {
        if (s == current) {
            return k;
        }
    }
    return -1;
}

} // namespace

std::vector<Adapter> fromSystemChain(const IP_ADAPTER_INFO* first) {
    std::vector<Adapter> adapters;
    for (const IP_ADAPTER_INFO* p = first; p != nullptr && adapters.size() < kMaxAdapters;
         p = p->Next) {
        Adapter a;
        a.comboIndex = p->ComboIndex;
        copyText(a.adapterName, p->AdapterName, sizeof p->AdapterName);
        copyText(a.description, p->Description, sizeof p->Description);
        a.addressLength = std::min<std::uint32_t>(p->AddressLength, record32::kAddressWidth);
        std::memcpy(a.address.data(), p->Address, record32::kAddressWidth);
        a.index = p->Index;
        a.type = p->Type;
        a.dhcpEnabled = p->DhcpEnabled;
        a.currentIpAddress = positionIn(p->IpAddressList, p->CurrentIpAddress);
        a.ipAddressList = listOf(p->IpAddressList);
        a.gatewayList = listOf(p->GatewayList);
        a.dhcpServer = listOf(p->DhcpServer);
        a.haveWins = p->HaveWins ? 1u : 0u;
        a.primaryWinsServer = listOf(p->PrimaryWinsServer);
        a.secondaryWinsServer = listOf(p->SecondaryWinsServer);
        a.leaseObtained = static_cast<std::int64_t>(p->LeaseObtained);
        a.leaseExpires = static_cast<std::int64_t>(p->LeaseExpires);
        adapters.push_back(std::move(a));
    }
    return adapters;
}

GetAdaptersInfoFn systemGetAdaptersInfo() {
    static const GetAdaptersInfoFn fn = []() -> GetAdaptersInfoFn {
        // The full path: a DLL of the same name in the program's folder or
        // the current folder must never stand in for the system's.
        char folder[MAX_PATH];
        const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) {
            return nullptr;
        }
        const std::string path = std::string(folder, n) + "\\IPHLPAPI.DLL";
        HMODULE module = LoadLibraryA(path.c_str());
        if (module == nullptr) {
            return nullptr;
        }
        FARPROC proc = GetProcAddress(module, "GetAdaptersInfo");
        if (proc == nullptr) {
            return nullptr;
        }
        return reinterpret_cast<GetAdaptersInfoFn>(reinterpret_cast<void (*)()>(proc));
    }();
    return fn;
}

ULONG adaptersInfo32(GetAdaptersInfoFn source, void* buffer, ULONG* size) {
    if (size == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    if (source == nullptr) {
        return ERROR_NOT_SUPPORTED;
    }
    try {
        // The system's chain, in a buffer of its own. Adapters may come and
        // go between the sizing call and the real one: ask again then.
        std::vector<std::uint64_t> native; // 8-byte aligned, as the records need
        ULONG nativeSize = 0;
        ULONG rc = ERROR_BUFFER_OVERFLOW;
        for (int attempt = 0; attempt < 8 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
            IP_ADAPTER_INFO* p =
                native.empty() ? nullptr : reinterpret_cast<IP_ADAPTER_INFO*>(native.data());
            ULONG offered = nativeSize;
            rc = source(p, &offered);
            if (rc == ERROR_BUFFER_OVERFLOW) {
                if (offered == 0) {
                    *size = 0;
                    return ERROR_NO_DATA; // nothing to hold
                }
                if (offered <= nativeSize) {
                    break; // no progress: the system contradicts itself
                }
                nativeSize = offered;
                native.assign((nativeSize + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
            }
        }
        if (rc == ERROR_BUFFER_OVERFLOW) {
            // Our caller's size is not the problem; never answer with a size
            // request that a retry cannot satisfy.
            return ERROR_GEN_FAILURE;
        }
        if (rc == ERROR_NO_DATA) {
            *size = 0; // no adapter: no bytes needed
            return rc;
        }
        if (rc != NO_ERROR) {
            return rc;
        }

        const auto adapters =
            fromSystemChain(reinterpret_cast<const IP_ADAPTER_INFO*>(native.data()));
        const std::size_t needed = chainSize(adapters);
        if (needed == 0) {
            *size = 0;
            return ERROR_NO_DATA;
        }
        if (needed > std::numeric_limits<ULONG>::max()) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        if (buffer == nullptr || *size < needed) {
            *size = static_cast<ULONG>(needed);
            return ERROR_BUFFER_OVERFLOW;
        }
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        writeChain(adapters, std::span<std::uint8_t>(bytes, needed),
                   reinterpret_cast<std::uintptr_t>(buffer));
        return NO_ERROR;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

} // namespace quillon::iphlpapi2
