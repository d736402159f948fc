// The exported routines: the four of the configuration tool and the search
// into a table of the caller's size. Each checks its pointers, finds the adapter,
// runs one conversation and copies the result into the caller's buffer.
// Nothing escapes: every failure, exceptions included, becomes the failure
// result of the routine, and the trace (trace.h) names the reason.
#include "OrbiskCfgDll.h"
#include "client.h"
#include "transport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

using namespace orbisk;
using namespace orbisk::protocol;

static_assert(ORBISK_CONFIG_SIZE == kConfigSize);
static_assert(ORBISK_MAC_SIZE == kHardwareAddressSize);
static_assert(ORBISK_ENTRY_SIZE == 4 + kHardwareAddressSize + kNameSize + 1);

struct Session {
    LocalAdapter adapter;
    std::unique_ptr<Transport> transport;
};

// The socket of the last call, kept for the next call on the same adapter:
// looking the adapter up and opening a socket cost more than a whole read
// on a local network. Calls running at the same time each get their own.
class SessionCache {
  public:
    std::optional<Session> take(const Ipv4& ip) {
        std::lock_guard<std::mutex> guard(lock_);
        if (!kept_ || kept_->adapter.ip != ip) {
            return std::nullopt;
        }
        auto s = std::move(kept_);
        kept_.reset();
        return s;
    }
    void giveBack(Session s) {
        std::lock_guard<std::mutex> guard(lock_);
        kept_ = std::move(s);
    }

  private:
    std::mutex lock_;
    std::optional<Session> kept_;
};

SessionCache& cache() {
    // Destroyed when the library is unloaded, so that a program that loads
    // and unloads it again and again keeps no socket of an unloaded copy.
    static SessionCache c;
    return c;
}

// The adapter address as the caller gave it, for the trace: printable ASCII
// as it is, anything else as \xNN, trailing padding left out.
std::string quotedAdapter(const unsigned char* adapterIp) {
    std::size_t n = 16;
    while (n > 0 && (adapterIp[n - 1] == ' ' || adapterIp[n - 1] == 0)) {
        --n;
    }
    std::string out = "\"";
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = adapterIp[i];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

// nullopt when the adapter address is not an IPv4 address of this computer
// (then nothing is sent at all) or no socket can be opened; `why` says which.
std::optional<Session> openSession(const unsigned char* adapterIp, const Trace& trace,
                                   std::string& why) {
    if (adapterIp == nullptr) {
        why = "no adapter address (null pointer)";
        return std::nullopt;
    }
    const auto ip = parseAdapterAddress(adapterIp);
    if (!ip) {
        why = "the adapter address " + quotedAdapter(adapterIp) + " is not an IPv4 address";
        return std::nullopt;
    }
    if (auto kept = cache().take(*ip)) {
        if (kept->transport->adapterUnchanged()) {
            kept->transport->useTrace(trace);
            kept->transport->drain();
            trace.line("adapter %s: socket kept from the last call", formatIpv4(*ip).c_str());
            return kept;
        }
    }
    auto adapter = findAdapter(*ip);
    if (!adapter) {
        why = "no adapter with the address " + formatIpv4(*ip) + " on this computer";
        return std::nullopt;
    }
    if (trace.on()) {
        trace.line("adapter %s mask %s mac=%s interface %u%s", formatIpv4(adapter->ip).c_str(),
                   formatIpv4(adapter->mask).c_str(), formatMac(adapter->mac).c_str(),
                   adapter->ifindex, adapter->loopback ? " (loopback)" : "");
    }
    auto transport = openTransport(*adapter, kModulePort, trace);
    if (!transport) {
        why = "cannot open a socket on the adapter " + formatIpv4(*ip);
        return std::nullopt;
    }
    transport->useTrace(trace);
    return Session{*adapter, std::move(transport)};
}

// Ends a call: the socket is kept for the next one, without this call's
// trace.
void closeSession(std::optional<Session>& s) {
    if (s) {
        s->transport->stopTrace();
        cache().giveBack(std::move(*s));
        s.reset();
    }
}

HardwareAddress readMac(const unsigned char* p) {
    HardwareAddress m{};
    std::memcpy(m.data(), p, m.size());
    return m;
}

void writeEntry(unsigned char* entry, const SearchReply& r) {
    std::memcpy(entry, r.ip.data(), 4);
    std::memcpy(entry + 4, r.mac.data(), kHardwareAddressSize);
    // The name ends at its first zero byte; whatever a module left behind it
    // is not passed on, so the field is zero-filled after the name.
    unsigned char* name = entry + 10;
    std::memset(name, 0, kNameSize);
    const auto end = std::find(r.name.begin(), r.name.end(), std::uint8_t{0});
    std::copy(r.name.begin(), end, name);
    entry[31] = r.version;
}

// The last line of every call: its result and why.
void traceOutcome(const Trace& trace, const char* routine, int result, const std::string& why) {
    if (trace.on()) {
        trace.line("%s -> %d: %s", routine, result, why.c_str());
    }
}

// Why a read, write or reset failed, or what it did.
std::string outcomeText(Outcome o, const Client& client, Clock::time_point started,
                        const char* success) {
    switch (o) {
    case Outcome::Ok:
        return success;
    case Outcome::Refused:
        return "refused by the module (status " + std::to_string(client.refusalStatus()) + ")";
    case Outcome::NoAnswer:
        break;
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    return "no answer after " + std::to_string(client.sends()) + " attempts (" +
           std::to_string(ms) + " ms)";
}

// Runs a routine's body with its trace: nothing escapes, every failure
// becomes the routine's failure result `failed`, and an exception is named
// in the trace instead of vanishing.
template <class Result, class Body>
Result guarded(const char* routine, Result failed, Body body) noexcept {
    Trace trace;
    try {
        trace = Trace::fromEnvironment();
        return body(trace);
    } catch (const std::exception& e) {
        try {
            traceOutcome(trace, routine, failed, std::string("internal error: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            traceOutcome(trace, routine, failed, "internal error (unknown exception)");
        } catch (...) {
        }
    }
    return failed;
}

template <class Body> short guarded(const char* routine, Body body) noexcept {
    return guarded(routine, short{0}, std::move(body));
}

// The most modules one search counts: a /16 network full of them.
constexpr std::size_t kMostCounted = 65535;

// One search on the adapter: the modules found, or nullopt (with `why`) when
// the adapter cannot be used.
std::optional<std::vector<SearchReply>> runSearch(const unsigned char* adapterIp, Timing timing,
                                                  std::size_t capacity, const Trace& trace,
                                                  std::string& why) {
    auto session = openSession(adapterIp, trace, why);
    if (!session) {
        return std::nullopt;
    }
    Client client(*session->transport, session->adapter.mac, std::move(timing), randomTxid, trace);
    auto found = client.search(capacity);
    closeSession(session);
    return found;
}

// Entries 0.. of the caller's table of `capacity` entries filled from
// `found`; how many.
std::size_t fillTable(unsigned char* table, std::size_t capacity,
                      const std::vector<SearchReply>& found) {
    const std::size_t count = std::min(found.size(), capacity);
    for (std::size_t i = 0; i < count; ++i) {
        writeEntry(table + i * ORBISK_ENTRY_SIZE, found[i]);
    }
    return count;
}

short result(Outcome o) {
    return o == Outcome::Ok ? 1 : 0;
}

} // namespace

extern "C" {

ORBISK_API short ORBISK_CALL Orbisk_SEARCH(const unsigned char* adapterIp, unsigned char* table) {
    return guarded("Orbisk_SEARCH", [&](const Trace& trace) -> short {
        if (table == nullptr) {
            traceOutcome(trace, "Orbisk_SEARCH", 0, "no table (null pointer)");
            return 0;
        }
        std::string why;
        const auto found = runSearch(adapterIp, Timing{}, ORBISK_TABLE_ENTRIES, trace, why);
        if (!found) {
            traceOutcome(trace, "Orbisk_SEARCH", 0, why);
            return 0;
        }
        const std::size_t count = fillTable(table, ORBISK_TABLE_ENTRIES, *found);
        traceOutcome(trace, "Orbisk_SEARCH", static_cast<short>(count),
                     count == 0 ? "no module answered" : std::to_string(count) + " modules found");
        return static_cast<short>(count);
    });
}

ORBISK_API int ORBISK_CALL Orbisk_SEARCH_EX(const unsigned char* adapterIp, unsigned char* table,
                                            int capacity, int waitMs, int* answered) {
    if (answered != nullptr) {
        *answered = 0;
    }
    return guarded("Orbisk_SEARCH_EX", -1, [&](const Trace& trace) -> int {
        if (capacity < 0 || (table == nullptr && capacity > 0)) {
            traceOutcome(trace, "Orbisk_SEARCH_EX", -1,
                         capacity < 0 ? "negative table size " + std::to_string(capacity)
                                      : "no table (null pointer)");
            return -1;
        }
        if (waitMs < 0 || waitMs > ORBISK_SEARCH_WAIT_MAX) {
            traceOutcome(trace, "Orbisk_SEARCH_EX", -1,
                         "time bound " + std::to_string(waitMs) + " ms is outside 0 to " +
                             std::to_string(ORBISK_SEARCH_WAIT_MAX));
            return -1;
        }
        Timing timing;
        if (waitMs > 0) {
            // The caller's bound is the whole search's, and a search that has
            // heard nothing listens for all of it.
            timing.searchLimit = std::chrono::milliseconds(waitMs);
            timing.searchSilence = std::chrono::milliseconds(waitMs);
        }
        std::string why;
        // Every module that answers is counted, however small the table.
        const auto found = runSearch(adapterIp, timing, kMostCounted, trace, why);
        if (!found) {
            traceOutcome(trace, "Orbisk_SEARCH_EX", -1, why);
            return -1;
        }
        const std::size_t count = fillTable(table, static_cast<std::size_t>(capacity), *found);
        if (answered != nullptr) {
            *answered = static_cast<int>(found->size());
        }
        traceOutcome(trace, "Orbisk_SEARCH_EX", static_cast<int>(count),
                     std::to_string(found->size()) + " modules answered, " + std::to_string(count) +
                         " entered in a table of " + std::to_string(capacity));
        return static_cast<int>(count);
    });
}

ORBISK_API short ORBISK_CALL Orbisk_GETCFG(const unsigned char* adapterIp,
                                           const unsigned char* moduleMac, unsigned char* cfg) {
    return guarded("Orbisk_GETCFG", [&](const Trace& trace) -> short {
        if (moduleMac == nullptr || cfg == nullptr) {
            traceOutcome(trace, "Orbisk_GETCFG", 0,
                         moduleMac == nullptr ? "no module address (null pointer)"
                                              : "no block (null pointer)");
            return 0;
        }
        std::string why;
        auto session = openSession(adapterIp, trace, why);
        if (!session) {
            traceOutcome(trace, "Orbisk_GETCFG", 0, why);
            return 0;
        }
        const auto started = Clock::now();
        Client client(*session->transport, session->adapter.mac, Timing{}, randomTxid, trace);
        ConfigBlock block{};
        const Outcome o = client.getConfig(readMac(moduleMac), block);
        closeSession(session);
        if (o == Outcome::Ok) {
            std::memcpy(cfg, block.data(), block.size());
        }
        traceOutcome(trace, "Orbisk_GETCFG", result(o),
                     formatMac(readMac(moduleMac)) + ": " +
                         outcomeText(o, client, started, "block read"));
        return result(o);
    });
}

ORBISK_API short ORBISK_CALL Orbisk_SETCFG(const unsigned char* adapterIp,
                                           const unsigned char* adapterMac,
                                           const unsigned char* moduleMac,
                                           const unsigned char* cfg) {
    return guarded("Orbisk_SETCFG", [&](const Trace& trace) -> short {
        if (adapterMac == nullptr || moduleMac == nullptr || cfg == nullptr) {
            traceOutcome(trace, "Orbisk_SETCFG", 0,
                         adapterMac == nullptr  ? "no adapter hardware address (null pointer)"
                         : moduleMac == nullptr ? "no module address (null pointer)"
                                                : "no block (null pointer)");
            return 0;
        }
        std::string why;
        auto session = openSession(adapterIp, trace, why);
        if (!session) {
            traceOutcome(trace, "Orbisk_SETCFG", 0, why);
            return 0;
        }
        ConfigBlock block{};
        std::memcpy(block.data(), cfg, block.size());
        const auto started = Clock::now();
        Client client(*session->transport, session->adapter.mac, Timing{}, randomTxid, trace);
        const Outcome o = client.setConfig(readMac(moduleMac), readMac(adapterMac), block);
        closeSession(session);
        traceOutcome(trace, "Orbisk_SETCFG", result(o),
                     formatMac(readMac(moduleMac)) + ": " +
                         outcomeText(o, client, started, "block written"));
        return result(o);
    });
}

ORBISK_API short ORBISK_CALL Orbisk_RESET(const unsigned char* adapterIp,
                                          const unsigned char* moduleMac) {
    return guarded("Orbisk_RESET", [&](const Trace& trace) -> short {
        if (moduleMac == nullptr) {
            traceOutcome(trace, "Orbisk_RESET", 0, "no module address (null pointer)");
            return 0;
        }
        std::string why;
        auto session = openSession(adapterIp, trace, why);
        if (!session) {
            traceOutcome(trace, "Orbisk_RESET", 0, why);
            return 0;
        }
        const auto started = Clock::now();
        Client client(*session->transport, session->adapter.mac, Timing{}, randomTxid, trace);
        const Outcome o = client.reset(readMac(moduleMac));
        closeSession(session);
        traceOutcome(trace, "Orbisk_RESET", result(o),
                     formatMac(readMac(moduleMac)) + ": " +
                         outcomeText(o, client, started, "factory block restored"));
        return result(o);
    });
}

} // extern "C"
