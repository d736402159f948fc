/* A stand-in for the module library that has only one of its routines, to
 * show what the window does when a routine is missing. */
#if defined(__GNUC__)
#define EXPORT __attribute__((visibility("default")))
#else
#define EXPORT
#endif

EXPORT short Orbisk_GETCFG(const unsigned char* adapterIp, const unsigned char* moduleMac,
                           unsigned char* cfg) {
    (void)adapterIp;
    (void)moduleMac;
    (void)cfg;
    return 0;
}
