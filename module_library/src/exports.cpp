// The four exported routines. Each checks its pointers, finds the adapter,
// runs one conversation and copies the result into the caller's buffer.
// Nothing escapes: every failure, exceptions included, becomes the failure
// result of the routine.
#include "OrbiskCfgDll.h"
#include "client.h"
#include "transport.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

using namespace orbisk;
using namespace orbisk::protocol;

static_assert(ORBISK_CONFIG_SIZE == kConfigSize);
static_assert(ORBISK_MAC_SIZE == kMacSize);
static_assert(ORBISK_ENTRY_SIZE == 4 + kMacSize + kNameSize + 1);

struct Session {
    AdapterInfo adapter;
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
    void give_back(Session s) {
        std::lock_guard<std::mutex> guard(lock_);
        kept_ = std::move(s);
    }

  private:
    std::mutex lock_;
    std::optional<Session> kept_;
};

SessionCache& cache() {
    // Never destroyed: a socket closed during process exit helps nobody.
    static SessionCache* c = new SessionCache;
    return *c;
}

// nullopt when the adapter address is not an IPv4 address of this computer:
// then nothing is sent at all.
std::optional<Session> open_session(const unsigned char* adapterIp) {
    const auto ip = parse_adapter_address(adapterIp);
    if (!ip) {
        return std::nullopt;
    }
    if (auto kept = cache().take(*ip)) {
        if (kept->transport->adapter_unchanged()) {
            kept->transport->drain();
            return kept;
        }
    }
    auto adapter = find_adapter(*ip);
    if (!adapter) {
        return std::nullopt;
    }
    auto transport = open_transport(*adapter, kModulePort);
    if (!transport) {
        return std::nullopt;
    }
    return Session{*adapter, std::move(transport)};
}

// Ends a call: the socket is kept for the next one.
void close_session(std::optional<Session>& s) {
    if (s) {
        cache().give_back(std::move(*s));
        s.reset();
    }
}

Mac read_mac(const unsigned char* p) {
    Mac m{};
    std::memcpy(m.data(), p, m.size());
    return m;
}

void write_entry(unsigned char* entry, const SearchReply& r) {
    std::memcpy(entry, r.ip.data(), 4);
    std::memcpy(entry + 4, r.mac.data(), kMacSize);
    // The name ends at its first zero byte; whatever a module left behind it
    // is not passed on, so the field is zero-filled after the name.
    unsigned char* name = entry + 10;
    std::memset(name, 0, kNameSize);
    const auto end = std::find(r.name.begin(), r.name.end(), std::uint8_t{0});
    std::copy(r.name.begin(), end, name);
    entry[31] = r.version;
}

short result(Outcome o) {
    return o == Outcome::Ok ? 1 : 0;
}

} // namespace

extern "C" {

ORBISK_API short ORBISK_CALL Orbisk_SEARCH(const unsigned char* adapterIp, unsigned char* table) {
    try {
        if (table == nullptr) {
            return 0;
        }
        auto session = open_session(adapterIp);
        if (!session) {
            return 0;
        }
        Client client(*session->transport, session->adapter.mac, Timing{}, random_txid);
        const auto found = client.search(ORBISK_TABLE_ENTRIES);
        close_session(session);
        const std::size_t count = std::min<std::size_t>(found.size(), ORBISK_TABLE_ENTRIES);
        for (std::size_t i = 0; i < count; ++i) {
            write_entry(table + i * ORBISK_ENTRY_SIZE, found[i]);
        }
        return static_cast<short>(count);
    } catch (...) {
        return 0;
    }
}

ORBISK_API short ORBISK_CALL Orbisk_GETCFG(const unsigned char* adapterIp,
                                           const unsigned char* moduleMac, unsigned char* cfg) {
    try {
        if (moduleMac == nullptr || cfg == nullptr) {
            return 0;
        }
        auto session = open_session(adapterIp);
        if (!session) {
            return 0;
        }
        Client client(*session->transport, session->adapter.mac, Timing{}, random_txid);
        ConfigBlock block{};
        const Outcome o = client.get_config(read_mac(moduleMac), block);
        close_session(session);
        if (o == Outcome::Ok) {
            std::memcpy(cfg, block.data(), block.size());
        }
        return result(o);
    } catch (...) {
        return 0;
    }
}

ORBISK_API short ORBISK_CALL Orbisk_SETCFG(const unsigned char* adapterIp,
                                           const unsigned char* adapterMac,
                                           const unsigned char* moduleMac,
                                           const unsigned char* cfg) {
    try {
        if (adapterMac == nullptr || moduleMac == nullptr || cfg == nullptr) {
            return 0;
        }
        auto session = open_session(adapterIp);
        if (!session) {
            return 0;
        }
        ConfigBlock block{};
        std::memcpy(block.data(), cfg, block.size());
        Client client(*session->transport, session->adapter.mac, Timing{}, random_txid);
        const Outcome o = client.set_config(read_mac(moduleMac), read_mac(adapterMac), block);
        close_session(session);
        return result(o);
    } catch (...) {
        return 0;
    }
}

ORBISK_API short ORBISK_CALL Orbisk_RESET(const unsigned char* adapterIp,
                                          const unsigned char* moduleMac) {
    try {
        if (moduleMac == nullptr) {
            return 0;
        }
        auto session = open_session(adapterIp);
        if (!session) {
            return 0;
        }
        Client client(*session->transport, session->adapter.mac, Timing{}, random_txid);
        const Outcome o = client.reset(read_mac(moduleMac));
        close_session(session);
        return result(o);
    } catch (...) {
        return 0;
    }
}

} // extern "C"
