/* Stand-ins for the module library, loaded by path by the binding tests of
 * the platform layer, native and Windows alike. Built twice: whole (all four
 * routines, answering from their arguments so that the tests can see what
 * was passed) and, with ONLY_GETCFG defined, with Orbisk_GETCFG alone.
 *
 * On Windows the routines take the Windows API convention, as the real
 * library's do: a caller using the wrong one would scramble the arguments on
 * 32-bit Windows. A .def file beside the Windows tests gives the plain names. */
#if defined(_WIN32)
#define EXPORT
#define CALL __stdcall
#elif defined(__GNUC__)
#define EXPORT __attribute__((visibility("default")))
#define CALL
#else
#define EXPORT
#define CALL
#endif

/* Reads the adapter address and fills the first entry's name with it;
 * returns the adapter address's first byte as the count. */
#ifndef ONLY_GETCFG
EXPORT short CALL Orbisk_SEARCH(const unsigned char* adapterIp, unsigned char* table) {
    int i;
    for (i = 0; i < 16; ++i) {
        table[10 + i] = adapterIp[i];
    }
    return (short)adapterIp[0];
}
#endif

/* Copies the module address into the block's first bytes; returns -1 (all
 * sixteen bits set), which is success. */
EXPORT short CALL Orbisk_GETCFG(const unsigned char* adapterIp, const unsigned char* moduleMac,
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
EXPORT short CALL Orbisk_SETCFG(const unsigned char* adapterIp, const unsigned char* adapterMac,
                                const unsigned char* moduleMac, const unsigned char* cfg) {
    return (short)(adapterIp[0] + adapterMac[0] + moduleMac[0] + cfg[285]);
}

/* Returns 0 (failure) unless the module address starts with 0x02. */
EXPORT short CALL Orbisk_RESET(const unsigned char* adapterIp, const unsigned char* moduleMac) {
    (void)adapterIp;
    return moduleMac[0] == 0x02 ? 1 : 0;
}
#endif
