// GetAdaptersInfo, bound by name from the edition's adapter-information
// library at the first call.
#ifdef _WIN32

#include "adapter_source.h"
#include "shared_library.h"

#include <windows.h>

#include <utility>

namespace quillon {

namespace {

// ULONG WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO, PULONG); ULONG is 32 bits on
// Windows. The records are handed through untouched.
using GetAdaptersInfoFn = ULONG(WINAPI*)(void*, ULONG*);

class IpHelperAdapterSource final : public AdapterSource {
  public:
    explicit IpHelperAdapterSource(std::string libraryName)
        : library_({libraryName}, libraryName) {}

    std::uint32_t getAdaptersInfo(std::uint8_t* buffer, std::uint32_t* size) override {
        if (size == nullptr) {
            return kAdaptersInvalidParameter;
        }
        ULONG length = *size;
        const ULONG result = bind()(buffer, &length);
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
