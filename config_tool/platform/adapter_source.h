// Where the window gets its list of network adapters from.
//
// The interface has the shape of the system's GetAdaptersInfo: the caller
// asks for the size first (null buffer), allocates, and asks again; the
// buffer then holds a chain of 640-byte adapter records in the 32-bit layout
// (see adapter_info.h), which the core walks and decodes.
#pragma once

#include "adapter_info.h"
#include "ansi_text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

// Result codes, with the values Windows gives them.
inline constexpr std::uint32_t kAdaptersOk = 0;
inline constexpr std::uint32_t kAdaptersInvalidParameter = 87; // ERROR_INVALID_PARAMETER
inline constexpr std::uint32_t kAdaptersBufferOverflow = 111;  // ERROR_BUFFER_OVERFLOW
inline constexpr std::uint32_t kAdaptersNoData = 232;          // ERROR_NO_DATA

class AdapterSource {
  public:
    virtual ~AdapterSource() = default;

    // With a null buffer, or a *size smaller than needed: returns
    // kAdaptersBufferOverflow and leaves the needed size in *size. With no
    // adapter at all: *size becomes 0 and the result is kAdaptersNoData.
    // Otherwise fills the buffer with the chain and returns kAdaptersOk.
    virtual std::uint32_t getAdaptersInfo(std::uint8_t* buffer, std::uint32_t* size) = 0;
};

// The adapter-information library of each edition on Windows.
inline constexpr const char* kIpHelperLibrary32 = "IPHLPAPI.DLL";
inline constexpr const char* kIpHelperLibrary64 = "IPHLPAPI2.DLL";

// The system's adapters.
// Windows: GetAdaptersInfo from `windowsLibraryName`, bound by name at the
//   first call; a missing library or routine throws BindingError.
// POSIX: our own records, built from the interfaces (getifaddrs) and the
//   routing table; `windowsLibraryName` is not used.
std::unique_ptr<AdapterSource> makeSystemAdapterSource(std::string windowsLibraryName);

// Every IPv4 adapter of the source, in its order, each with `listed` set by
// the window's gateway rule (gatewayQualifies). The window shows only the
// listed ones (listedAdapters); a commissioning laptop on a switch without a
// router has an adapter without a gateway, which a console tool still
// offers. An unlisted adapter without an address (none, or "0.0.0.0": a
// cable unplugged) reaches nothing and is left out; the listed ones are
// exactly the window's.
std::vector<AdapterRecordText> everyIpv4Adapter(AdapterSource& source, const AnsiCodec& codec);

} // namespace quillon
