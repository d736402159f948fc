// IPHLPAPI2.DLL: GetAdaptersInfo for Quillon64, with the 640-byte records of
// the 32-bit system (see adapter_chain32.h). It takes the adapters from the
// system's IPHLPAPI.DLL and converts each record field by field.
#include "system_adapters.h"

extern "C" ULONG WINAPI GetAdaptersInfo(PVOID adapterInfo, PULONG sizePointer);

extern "C" ULONG WINAPI GetAdaptersInfo(PVOID adapterInfo, PULONG sizePointer) {
    return quillon::iphlpapi2::adaptersInfo32(quillon::iphlpapi2::systemGetAdaptersInfo(),
                                              adapterInfo, sizePointer);
}
