/* Stand-ins for the module library, loaded by the binding tests by path.
 * Built twice: whole (all four routines, answering from their arguments so
 * that the tests can see what was passed) and, with ONLY_GETCFG defined,
 * with Orbisk_GETCFG alone. */
#if defined(__GNUC__)
#define EXPORT __attribute__((visibility("default")))
#else
#define EXPORT
#endif

/* Reads the adapter address and fills the first entry's name with it;
 * returns the adapter address's first byte as the count. */
#ifndef ONLY_GETCFG
EXPORT short Orbisk_SEARCH(const unsigned char *adapterIp, unsigned char *table) {
    int i;
    for (i = 0; i < 16; ++i) {
        table[10 + i] = adapterIp[i];
    }
    return (short)adapterIp[0];
}
#endif

/* Copies the module address into the block's first bytes; returns -1 (all
 * sixteen bits set), which is success. */
EXPORT short Orbisk_GETCFG(const unsigned char *adapterIp, const unsigned char *moduleMac,
                           unsigned char *cfg) {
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
EXPORT short Orbisk_SETCFG(const unsigned char *adapterIp, const unsigned char *adapterMac,
                           const unsigned char *moduleMac, const unsigned char *cfg) {
    return (short)(adapterIp[0] + adapterMac[0] + moduleMac[0] + cfg[285]);
}

/* Returns 0 (failure) unless the module address starts with 0x02. */
EXPORT short Orbisk_RESET(const unsigned char *adapterIp, const unsigned char *moduleMac) {
    (void)adapterIp;
    return moduleMac[0] == 0x02 ? 1 : 0;
}
#endif
