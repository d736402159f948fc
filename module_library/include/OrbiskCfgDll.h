/*
 * OrbiskCfgDll: configures serial-to-Ethernet modules over the local network.
 *
 * Every argument is a caller-owned buffer; the library keeps none of them past
 * the call. The adapter address is the adapter's IPv4 text, blank-padded to
 * 16 bytes, without a terminating zero; 16 zero bytes mean "no adapter" and
 * fail at once without sending anything.
 *
 * This header compiles as plain C (C89) and as C++.
 */
#ifndef ORBISK_CFG_DLL_H
#define ORBISK_CFG_DLL_H

#if defined(_WIN32)
#define ORBISK_CALL __stdcall
#if defined(ORBISK_BUILDING_DLL)
#define ORBISK_API __declspec(dllexport)
#else
#define ORBISK_API __declspec(dllimport)
#endif
#else
#define ORBISK_CALL
#if defined(ORBISK_BUILDING_DLL) && (defined(__GNUC__) || defined(__clang__))
#define ORBISK_API __attribute__((visibility("default")))
#else
#define ORBISK_API
#endif
#endif

/* Sizes of the buffers exchanged with the library. */
#define ORBISK_ADAPTER_IP_SIZE 16
#define ORBISK_MAC_SIZE 6
#define ORBISK_ENTRY_SIZE 32
#define ORBISK_TABLE_ENTRIES 100
#define ORBISK_CONFIG_SIZE 286

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Searches the adapter's network for modules. `table` holds 100 entries of
 * 32 bytes, zero-filled by the caller: ip (4 bytes, first octet first) at 0,
 * hardware address (6) at 4, name (21, zero-filled after the name) at 10,
 * version (1) at 31. Entries 0..count-1 are filled, never more than 100:
 * the search ends when the table is full, so a count of 100 means that more
 * modules may exist (Orbisk_SEARCH_EX counts them). Two answers with one
 * hardware address from different IPv4 addresses, or with a different name,
 * version or mask, are two entries: a cloned module shows.
 * Returns the count; below 1 means none found (or a failure).
 */
ORBISK_API short ORBISK_CALL Orbisk_SEARCH(const unsigned char* adapterIp, unsigned char* table);

/* The longest time bound Orbisk_SEARCH_EX takes, in milliseconds. */
#define ORBISK_SEARCH_WAIT_MAX 60000

/*
 * Searches the adapter's network for modules, into a table of the caller's
 * size. `table` holds `capacity` entries of 32 bytes laid out as
 * Orbisk_SEARCH's; it may be NULL when `capacity` is 0 (only counting).
 * Entries 0..result-1 are filled, never more than `capacity`; the rest of the
 * table is left as it was.
 *
 * `waitMs` bounds the search: 0 takes Orbisk_SEARCH's timing (while nothing
 * answers it listens and re-sends for up to 1 s, and it never lasts more
 * than 2 s); 1 to ORBISK_SEARCH_WAIT_MAX makes that the whole search's bound
 * and the time it listens while nothing answers, for slow links. Either way
 * the search ends once answers stop coming (a quiet period after the last
 * new one).
 *
 * `*answered` (when `answered` is not NULL) receives the number of modules
 * that answered, which is more than the result when the table was too
 * small: the search does not stop when the table is full. Two answers with
 * one hardware address from different IPv4 addresses, or with a different
 * name, version or mask, are two modules (a cloned unit), as in
 * Orbisk_SEARCH.
 *
 * Returns the number of entries filled (0: no module answered), or -1 when
 * nothing was sent: no such adapter on this computer, a negative capacity,
 * a NULL table with a capacity above 0, or `waitMs` outside 0 to
 * ORBISK_SEARCH_WAIT_MAX; `*answered` is then 0.
 */
ORBISK_API int ORBISK_CALL Orbisk_SEARCH_EX(const unsigned char* adapterIp, unsigned char* table,
                                            int capacity, int waitMs, int* answered);

/* Reads a module's 286-byte configuration block into `cfg`. 0 is failure. */
ORBISK_API short ORBISK_CALL Orbisk_GETCFG(const unsigned char* adapterIp,
                                           const unsigned char* moduleMac, unsigned char* cfg);

/* Writes the 286-byte block `cfg` to a module; the module applies all of it
 * or none of it. 0 is failure (no answer, refusal, bad adapter). */
ORBISK_API short ORBISK_CALL Orbisk_SETCFG(const unsigned char* adapterIp,
                                           const unsigned char* adapterMac,
                                           const unsigned char* moduleMac,
                                           const unsigned char* cfg);

/* Restores a module's factory configuration. 0 is failure. */
ORBISK_API short ORBISK_CALL Orbisk_RESET(const unsigned char* adapterIp,
                                          const unsigned char* moduleMac);

#ifdef __cplusplus
}
#endif

#endif /* ORBISK_CFG_DLL_H */
