// GetAdaptersInfo, bound by name from the edition's adapter-information
// library at the first call.
#ifdef _WIN32

#include "adapter_source.h"
#include "shared_library.h"

// clang-format off
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <type_traits>
#include <utility>

namespace quillon {

namespace {

// ULONG WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO, PULONG); ULONG is 32 bits on
// Windows. The records are handed through untouched.
using GetAdaptersInfoFn = ULONG(WINAPI*)(PIP_ADAPTER_INFO, PULONG);

// The routine comes from GetProcAddress, so nothing else would notice a
// binding with the wrong calling convention: on 32-bit Windows it would
// leave the stack unbalanced after each call. The system's own declaration
// is the reference (only its type is used; nothing links against it).
static_assert(std::is_same_v<GetAdaptersInfoFn, decltype(&::GetAdaptersInfo)>,
              "GetAdaptersInfo is bound with another type than the system declares");

class IpHelperAdapterSource final : public AdapterSource {
  public:
    explicit IpHelperAdapterSource(std::string libraryName)
        : library_({libraryName}, libraryName) {}

    std::uint32_t getAdaptersInfo(std::uint8_t* buffer, std::uint32_t* size) override {
        if (size == nullptr) {
            return kAdaptersInvalidParameter;
        }
        ULONG length = *size;
        const ULONG result = bind()(reinterpret_cast<PIP_ADAPTER_INFO>(buffer), &length);
        *size = length;
        return result;
    }

  private:
    GetAdaptersInfoFn bind() {
        if (routine_ == nullptr) {
            routine_ = reinterpret_cast<GetAdaptersInfoFn>(library_.routine("GetAdaptersInfo"));
        }
        return routine_;
    }

    platform::LazyLibrary library_;
    GetAdaptersInfoFn routine_ = nullptr;
};

} // namespace

std::unique_ptr<AdapterSource> makeSystemAdapterSource(std::string windowsLibraryName) {
    return std::make_unique<IpHelperAdapterSource>(std::move(windowsLibraryName));
}

} // namespace quillon

#endif
