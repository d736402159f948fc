// Reading the system's own adapter records (IP_ADAPTER_INFO in the layout of
// the running process) into the plain description that adapter_chain32.h
// writes out. Windows only.
#pragma once

#include "adapter_chain32.h"

#include <vector>

#include <windows.h>
#include <iptypes.h>

namespace quillon::iphlpapi2 {

// The adapters of a chain as the system's GetAdaptersInfo returned it,
// field by field. A chain or address list longer than any real system has
// (a loop) is cut off rather than followed forever.
std::vector<Adapter> fromSystemChain(const IP_ADAPTER_INFO* first);

// The system's GetAdaptersInfo, from IPHLPAPI.DLL in the system folder (never
// one found elsewhere on the search path). Bound once; nullptr when missing.
using GetAdaptersInfoFn = ULONG(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
GetAdaptersInfoFn systemGetAdaptersInfo();

// GetAdaptersInfo with 640-byte records in the 32-bit layout, answering like
// the system's: ERROR_INVALID_PARAMETER for a null size; ERROR_NO_DATA, with
// *size set to 0, when there is no adapter; ERROR_BUFFER_OVERFLOW with the needed size in *size
// when `buffer` is null or *size too small; another system error as the
// system gave it; NO_ERROR when the chain was written. `source` stands for
// the system's GetAdaptersInfo.
ULONG adaptersInfo32(GetAdaptersInfoFn source, void* buffer, ULONG* size);

} // namespace quillon::iphlpapi2
