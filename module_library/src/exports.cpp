// The four exported routines. Each checks its pointers, finds the adapter,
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
void traceOutcome(const Trace& trace, const char* routine, short result, const std::string& why) {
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
// becomes the routine's failure result, and an exception is named in the
// trace instead of vanishing.
template <class Body> short guarded(const char* routine, Body body) noexcept {
    Trace trace;
    try {
        trace = Trace::fromEnvironment();
        return body(trace);
    } catch (const std::exception& e) {
        try {
            traceOutcome(trace, routine, 0, std::string("internal error: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            traceOutcome(trace, routine, 0, "internal error (unknown exception)");
        } catch (...) {
        }
    }
    return 0;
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
        auto session = openSession(adapterIp, trace, why);
        if (!session) {
            traceOutcome(trace, "Orbisk_SEARCH", 0, why);
            return 0;
        }
        Client client(*session->transport, session->adapter.mac, Timing{}, randomTxid, trace);
        const auto found = client.search(ORBISK_TABLE_ENTRIES);
        closeSession(session);
        const std::size_t count = std::min<std::size_t>(found.size(), ORBISK_TABLE_ENTRIES);
        for (std::size_t i = 0; i < count; ++i) {
            writeEntry(table + i * ORBISK_ENTRY_SIZE, found[i]);
        }
        traceOutcome(trace, "Orbisk_SEARCH", static_cast<short>(count),
                     count == 0 ? "no module answered" : std::to_string(count) + " modules found");
        return static_cast<short>(count);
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
