/* A stand-in for OrbiskCfgDll.dll with the Windows API convention, loaded by
 * full path by the binding tests. Each routine answers from its arguments, so
 * that a test sees what arrived (a wrong calling convention would scramble
 * them on 32-bit Windows). Built twice: whole, and with ONLY_GETCFG defined,
 * with Orbisk_GETCFG alone. The .def file gives the plain names. */
#include <windows.h>

/* Copies the adapter address into the first entry's name; returns the
 * adapter address's first byte as the count. */
#ifndef ONLY_GETCFG
short __stdcall Orbisk_SEARCH(const unsigned char* adapterIp, unsigned char* table) {
    int i;
    for (i = 0; i < 16; ++i) {
        table[10 + i] = adapterIp[i];
    }
    return (short)adapterIp[0];
}
#endif

/* Copies the module address into the block's first bytes; returns -1. */
short __stdcall Orbisk_GETCFG(const unsigned char* adapterIp, const unsigned char* moduleMac,
                              unsigned char* cfg) {
    int i;
    (void)adapterIp;
    for (i = 0; i < 6; ++i) {
        cfg[i] = moduleMac[i];
    }
    cfg[285] = 0xEE;
    return -1;
}

#ifndef ONLY_GETCFG
/* Returns the sum of the first bytes of every argument. */
short __stdcall Orbisk_SETCFG(const unsigned char* adapterIp, const unsigned char* adapterMac,
                              const unsigned char* moduleMac, const unsigned char* cfg) {
    return (short)(adapterIp[0] + adapterMac[0] + moduleMac[0] + cfg[285]);
}

/* Returns 0 (failure) unless the module address starts with 0x02. */
short __stdcall Orbisk_RESET(const unsigned char* adapterIp, const unsigned char* moduleMac) {
    (void)adapterIp;
    return moduleMac[0] == 0x02 ? 1 : 0;
}
#endif
