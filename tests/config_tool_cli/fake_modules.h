// A module library and an adapter source in memory, for the command tests:
// modules are blocks in a map; switches make a module refuse, lose the
// acknowledgement of a write it applied, keep other bytes than sent, or lose
// its next few calls as a lossy network does.
#pragma once

#include "adapter_info.h"
#include "adapter_source.h"
#include "device_entry.h"
#include "module_config.h"
#include "module_library.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quillon::test {

struct FakeModules {
    std::mutex lock;
    std::map<HardwareAddress, ModuleConfig> blocks;
    std::map<HardwareAddress, std::string> names; // raw name bytes in the search table
    bool answerBackwards = false;                 // searches list the last module first
    // A second module answering with one's hardware address (a cloned
    // unit), from this address; reads of that address get the first one.
    std::map<HardwareAddress, std::uint8_t> clones; // mac -> last octet of the clone's ip
    // Searches a module stays silent in before it answers (it comes up late).
    std::map<HardwareAddress, int> silentSearches;
    // The library exports Orbisk_SEARCH_EX; the wait it was last given.
    bool extendedSearch = false;
    std::atomic<int> searchExCalls{0};
    int lastWaitMs = -1;
    std::set<HardwareAddress> refuseSet, refuseGet, ackLost, mangleWrite, refuseReset;
    // How many of the module's next reads and writes go unanswered (a lost
    // write does not reach the module).
    std::map<HardwareAddress, int> loseGets, loseSets;
    std::atomic<int> getCalls{0}, setCalls{0}, searchCalls{0}, resetCalls{0};
    std::atomic<int> running{0}, mostAtOnce{0};
    // Read without the lock, so set it before calls start on other threads.
    std::chrono::milliseconds callTime{0};

    // Runs before the lock is taken, so that overlapping calls sleep side by side and mostAtOnce
    // can rise above 1. Sleeping under the lock would make them queue for their delays.
    void enter() {
        const int now = ++running;
        int seen = mostAtOnce.load();
        // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
        // this thread has stored now or another has stored at least as much.
        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
        }
        if (callTime.count() > 0) {
            std::this_thread::sleep_for(callTime);
        }
    }
    void leave() { --running; }
};

class FakeLibrary final : public ModuleLibrary {
  public:
    explicit FakeLibrary(std::shared_ptr<FakeModules> m) : m_(std::move(m)) {}

    std::int32_t search(const std::uint8_t*, std::uint8_t* table) override {
        ++m_->searchCalls;
        const auto all = answers();
        // The four routines' table holds 100 entries, and the search ends
        // when it is full.
        const std::size_t n = std::min<std::size_t>(all.size(), kSearchTableEntries);
        for (std::size_t i = 0; i < n; ++i) {
            std::memcpy(table + i * DeviceEntry::kSize, all[i].bytes.data(), DeviceEntry::kSize);
        }
        return static_cast<std::int32_t>(n);
    }
    std::optional<ExtendedSearch> searchEx(const std::uint8_t*, std::uint8_t* table, int capacity,
                                           int waitMs) override {
        if (!m_->extendedSearch) {
            return std::nullopt;
        }
        ++m_->searchCalls;
        ++m_->searchExCalls;
        m_->lastWaitMs = waitMs;
        const auto all = answers();
        const std::size_t n = std::min<std::size_t>(all.size(), static_cast<std::size_t>(capacity));
        for (std::size_t i = 0; i < n; ++i) {
            std::memcpy(table + i * DeviceEntry::kSize, all[i].bytes.data(), DeviceEntry::kSize);
        }
        return ExtendedSearch{static_cast<int>(n), static_cast<int>(all.size())};
    }
    std::int32_t getCfg(const std::uint8_t*, const std::uint8_t* mac6, std::uint8_t* cfg) override {
        ++m_->getCalls;
        m_->enter();
        const HardwareAddress mac = load(mac6);
        const std::lock_guard<std::mutex> g(m_->lock);
        m_->leave();
        auto it = m_->blocks.find(mac);
        if (it == m_->blocks.end() || m_->refuseGet.count(mac) || lost(m_->loseGets, mac)) {
            return 0;
        }
        std::memcpy(cfg, it->second.data(), ModuleConfig::kSize);
        return 1;
    }
    std::int32_t setCfg(const std::uint8_t*, const std::uint8_t*, const std::uint8_t* mac6,
                        const std::uint8_t* cfg) override {
        ++m_->setCalls;
        m_->enter();
        const HardwareAddress mac = load(mac6);
        const std::lock_guard<std::mutex> g(m_->lock);
        m_->leave();
        auto it = m_->blocks.find(mac);
        if (it == m_->blocks.end() || m_->refuseSet.count(mac) || lost(m_->loseSets, mac)) {
            return 0;
        }
        std::memcpy(it->second.data(), cfg, ModuleConfig::kSize);
        if (m_->mangleWrite.count(mac)) {
            it->second.bytes[0] ^= 0xFF;
        }
        return m_->ackLost.count(mac) ? 0 : 1;
    }
    std::int32_t reset(const std::uint8_t*, const std::uint8_t* mac6) override {
        ++m_->resetCalls;
        const HardwareAddress mac = load(mac6);
        const std::lock_guard<std::mutex> g(m_->lock);
        return m_->blocks.count(mac) && !m_->refuseReset.count(mac) ? 1 : 0;
    }

  private:
    // Every answer of a search: the entry as the library lays it out (ip
    // 10.0.0.(n+1), the hardware address, the name bytes, version 1), and a
    // clone's after its original's.
    std::vector<DeviceEntry> answers() {
        const std::lock_guard<std::mutex> g(m_->lock);
        std::vector<HardwareAddress> order;
        for (const auto& entry : m_->blocks) {
            order.push_back(entry.first);
        }
        if (m_->answerBackwards) {
            std::reverse(order.begin(), order.end());
        }
        std::vector<DeviceEntry> all;
        auto add = [&](const HardwareAddress& mac, std::uint8_t last) {
            DeviceEntry e;
            const std::uint8_t ip[4] = {10, 0, static_cast<std::uint8_t>(all.size() / 250), last};
            std::memcpy(e.bytes.data() + DeviceEntry::kIpOffset, ip, sizeof ip);
            std::memcpy(e.bytes.data() + DeviceEntry::kMacOffset, mac.data(), mac.size());
            const std::string name = m_->names.count(mac) ? m_->names[mac] : "M";
            std::memcpy(e.bytes.data() + DeviceEntry::kNameOffset, name.data(),
                        std::min<std::size_t>(name.size(), DeviceEntry::kNameWidth));
            e.bytes[DeviceEntry::kVersionOffset] = 1;
            all.push_back(e);
        };
        for (const auto& mac : order) {
            if (auto silent = m_->silentSearches.find(mac);
                silent != m_->silentSearches.end() && silent->second > 0) {
                --silent->second;
                continue;
            }
            add(mac, static_cast<std::uint8_t>(all.size() % 250 + 1));
            if (auto clone = m_->clones.find(mac); clone != m_->clones.end()) {
                add(mac, clone->second);
            }
        }
        return all;
    }
    static bool lost(std::map<HardwareAddress, int>& toLose, const HardwareAddress& mac) {
        auto it = toLose.find(mac);
        if (it == toLose.end() || it->second == 0) {
            return false;
        }
        --it->second;
        return true;
    }
    static HardwareAddress load(const std::uint8_t* p) {
        HardwareAddress a;
        std::memcpy(a.data(), p, a.size());
        return a;
    }
    std::shared_ptr<FakeModules> m_;
};

class FakeAdapters final : public AdapterSource {
  public:
    explicit FakeAdapters(std::vector<AdapterRecordFields> fields) : fields_(std::move(fields)) {}
    // Supports the usual two-step query: a null or short buffer gets the needed size back, and a
    // second call with that much room gets the records.
    std::uint32_t getAdaptersInfo(std::uint8_t* buffer, std::uint32_t* size) override {
        const auto needed = static_cast<std::uint32_t>(adapterChainSize(fields_.size()));
        if (fields_.empty()) {
            *size = 0;
            return kAdaptersNoData;
        }
        if (buffer == nullptr || *size < needed) {
            *size = needed;
            return kAdaptersBufferOverflow;
        }
        std::vector<AdapterRecord> records;
        for (const auto& f : fields_) {
            records.push_back(encodeAdapterRecord(f, systemAnsiCodec()).value());
        }
        layOutAdapterChain(records, std::span<std::uint8_t>(buffer, *size));
        return kAdaptersOk;
    }

  private:
    std::vector<AdapterRecordFields> fields_;
};

inline AdapterRecordFields adapterFields(const std::string& name, const std::string& ip,
                                         std::uint8_t last, const std::string& gateway) {
    AdapterRecordFields f;
    f.description = name;
    f.ipAddress = ip;
    f.gateway = gateway;
    f.addressLength = 6;
    // Only the first six bytes count, as addressLength says; a last of 5 gives 02 00 00 00 00 05,
    // so distinct values keep adapters apart.
    f.address = {0x02, 0, 0, 0, 0, last, 0, 0};
    return f;
}

} // namespace quillon::test
