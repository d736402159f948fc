// The calls to modules through one adapter: reads asked again when lost,
// writes checked by reading back, and the reason a module failed.
#include "session.h"

#include "config_file.h"
#include "field_codec.h"
#include "field_table.h"
#include "messages.h"
#include "plan.h"
#include "usable_values.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <thread>

namespace quillon::cli {

namespace {
Error fail(std::string message) {
    return messageError(std::move(message));
}
} // namespace

namespace {

// "192.168.077.001" and "192.168.77.1" alike, as the window's address boxes
// read them; nullopt for no address.
std::optional<Ipv4> addressOf(std::string_view text) {
    auto parsed = parseIpv4Box(trimmedWord(text), {});
    return parsed ? parsed.value() : std::nullopt;
}

bool sameAdapter(const AdapterRecordText& a, const std::string& wanted) {
    if (a.ipAddress == wanted || a.description == wanted) {
        return true;
    }
    const auto address = addressOf(wanted);
    // The first test is needed because two empty optionals compare equal: without it a name that
    // is no address would match an adapter whose own address does not parse.
    if (address && address == addressOf(a.ipAddress)) {
        return true;
    }
    const auto mac = parseModuleAddress(wanted);
    const auto own = parseModuleAddress(a.hardwareAddress);
    return mac && own && mac.value() == own.value();
}

} // namespace

Result<AdapterRecordText> chooseAdapter(const std::vector<AdapterRecordText>& adapters,
                                        const std::optional<std::string>& wanted) {
    auto choices = [&] {
        std::string text;
        for (const auto& a : adapters) {
            text += "\n  " + a.ipAddress + "  " + a.description + "  " + a.hardwareAddress +
                    (a.listed ? "" : "  (no gateway: the window does not list it)");
        }
        return text;
    };
    std::vector<AdapterRecordText> listed;
    std::copy_if(adapters.begin(), adapters.end(), std::back_inserter(listed),
                 [](const AdapterRecordText& a) { return a.listed; });
    // Without a wish only the adapters marked as listed count, and exactly one must be left: with
    // one listed and two unlisted adapters, the listed one is taken.
    if (!wanted) {
        if (listed.size() == 1) {
            return listed.front();
        }
        if (listed.empty()) {
            return fail(std::string("no network adapter with a gateway is listed (the window "
                                    "lists none either)") +
                        (adapters.empty()
                             ? std::string()
                             : "; name one with --adapter ADDRESS|NAME|MAC:" + choices()));
        }
        return fail("several adapters are listed; choose one with --adapter ADDRESS|NAME|MAC:" +
                    choices());
    }
    // Searches all adapters, not just the listed ones; the first match in their order wins, should
    // the text fit several.
    for (const auto& a : adapters) {
        if (sameAdapter(a, *wanted)) {
            return a;
        }
    }
    if (adapters.empty()) {
        return fail("adapter '" + *wanted + "' not found: this computer has no IPv4 adapter");
    }
    return fail("adapter '" + *wanted + "' not found; the adapters are:" + choices());
}

bool SearchResult::lists(const HardwareAddress& module) const {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const DeviceEntry& e) { return e.mac() == module; });
}

std::vector<DeviceEntry> SearchResult::sharing(const HardwareAddress& module) const {
    std::vector<DeviceEntry> same;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(same),
                 [&](const DeviceEntry& e) { return e.mac() == module; });
    return same;
}

std::string clonedText(const HardwareAddress& module, const std::vector<DeviceEntry>& entries,
                       const AnsiCodec& codec) {
    static const char* const kCounts[] = {"no", "one", "two", "three", "four", "five"};
    // By address, whatever order the answers came in.
    std::vector<DeviceEntry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DeviceEntry& a, const DeviceEntry& b) { return a.ip() < b.ip(); });
    std::string which;
    for (const auto& e : sorted) {
        const DeviceRow row = deviceRow(e, codec);
        which += (which.empty() ? "" : ", ") + row.ip + " \"" + row.name + "\"";
    }
    // The size test guards the index: the words cover 0 to 5, so 2 gives "two" and 6 falls to the
    // digit "6".
    const std::string count = entries.size() < std::size(kCounts)
                                  ? std::string(kCounts[entries.size()])
                                  : std::to_string(entries.size());
    return count + " modules answer with hardware address " + moduleAddressText(module) + " (" +
           which + ")";
}

std::string whoseBlock(const ModuleConfig& block, const std::vector<DeviceEntry>& entries,
                       const AnsiCodec& codec) {
    const FieldSpec& ip = *findField("deviceIp");
    const FieldSpec& name = *findField("deviceName");
    const auto blockIp = fieldBytes(ip, block);
    const auto blockName = fieldBytes(name, block);
    std::vector<const DeviceEntry*> byIp, byName;
    for (const auto& e : entries) {
        const Ipv4 entryIp = e.ip();
        if (std::equal(blockIp.begin(), blockIp.end(), entryIp.begin())) {
            byIp.push_back(&e);
        }
        if (std::equal(blockName.begin(), blockName.end(), e.name().begin())) {
            byName.push_back(&e);
        }
    }
    const auto& one = byIp.size() == 1 ? byIp : byName;
    if (one.size() != 1) {
        return {};
    }
    const DeviceRow row = deviceRow(*one.front(), codec);
    return "the block read is that of " + row.ip + " \"" + row.name + "\" (by its " +
           (byIp.size() == 1 ? "device address" : "name") + ")";
}

const char* verdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Applied:
        return "applied";
    case Verdict::AppliedAckLost:
        return "applied (acknowledgement lost)";
    case Verdict::Unchanged:
        return "unchanged";
    case Verdict::Saved:
        return "saved";
    case Verdict::Failed:
        return "FAILED";
    case Verdict::WouldChange:
        return "would change";
    }
    return "?";
}

// Library and codec are held by reference and must outlive the session; the adapter record is
// copied. A part of the record that does not parse leaves its member at the default it was
// declared with.
Session::Session(ModuleLibrary& library, const AdapterRecordText& adapter, const AnsiCodec& codec)
    : library_(library), adapter_(adapter), codec_(codec) {
    auto bytes = adapterAddressBytes(makeAdapterIp(adapter.ipAddress), codec);
    if (bytes) {
        adapterBytes_ = bytes.value();
    }
    auto mac = parseHardwareAddress(adapter.hardwareAddress, "网卡MAC");
    if (mac) {
        adapterMac_ = mac.value();
    }
    adapterIp_ = addressOf(adapter.ipAddress);
}

namespace {
// Calls of the library per read, and writes per checked write. The library
// already re-sends six times within a call; a batch over a lossy network
// still meets a call whose six datagrams were all lost now and then (one in
// 15000 at 20 % loss, so one in a few runs of a hundred modules). Asking
// again costs a module that is really gone a few more seconds, and a refusal
// one more round trip each.
constexpr int kCallsPerRead = 3;
// At worst one checked write makes 12 calls of the library: 3 writes, each followed by a read of
// up to 3 calls.
constexpr int kWritesPerCheck = 3;
} // namespace

// Repeats at once until a call succeeds. A refusal and a lost answer look alike here, so both are
// asked again, and the error text names both.
Result<ModuleConfig> Session::read(const HardwareAddress& module) {
    ModuleConfig block;
    for (int call = 0; call < kCallsPerRead; ++call) {
        if (succeeded(library_.getCfg(adapterBytes_.data(), module.data(), block.data()))) {
            return block;
        }
    }
    return fail("the read got no answer or was refused (获取设备数据失败)");
}

bool Session::answers(const HardwareAddress& module) {
    ModuleConfig block;
    return succeeded(library_.getCfg(adapterBytes_.data(), module.data(), block.data()));
}

Outcome Session::writeChecked(const HardwareAddress& module, const ModuleConfig& block,
                              const ModuleConfig* before) {
    // The verdict starts as Failed, so a return below that sets only a detail reports a failure.
    Outcome outcome;
    // Filled before anything is sent, so the names describe the intended change and stay in the
    // outcome even when the write fails.
    if (before != nullptr) {
        outcome.changed = changedFields(*before, block);
    }
    bool acknowledged = false;
    Result<ModuleConfig> back = fail("not written");
    // Whatever the answer, the module's own block says what happened: a
    // write applied whose acknowledgement was lost counts as applied. Only
    // a write that went unanswered and did not take is sent again; one the
    // module acknowledged and holds otherwise would not change by repeating.
    for (int write = 0; write < kWritesPerCheck; ++write) {
        ModuleConfig sent = block; // the library gets a buffer of its own
        acknowledged = succeeded(
            library_.setCfg(adapterBytes_.data(), adapterMac_.data(), module.data(), sent.data()));
        back = read(module);
        // With an acknowledgement the loop ends whatever the read-back says. Without one it ends
        // early only if the read-back equals the block; a failed or different read-back leads to
        // the next write, up to three in all.
        if (acknowledged || (back && back.value() == block)) {
            break;
        }
    }
    // An acknowledged write whose read-back is lost still counts as Failed, because nothing
    // confirmed the bytes.
    if (!back) {
        outcome.detail = acknowledged
                             ? "written, but the read-back got no answer: not checked"
                             : "the write got no answer or was refused, and so did the read-back";
        return outcome;
    }
    if (back.value() == block) {
        outcome.verdict = acknowledged ? Verdict::Applied : Verdict::AppliedAckLost;
        return outcome;
    }
    if (!acknowledged) {
        outcome.detail = "the write got no answer or was refused (设置设备数据失败); the module "
                         "keeps other bytes";
    } else {
        // Compares what was sent with what is held, so the names are the fields that did not take,
        // not the fields the user changed.
        const auto differ = changedFields(block, back.value());
        std::string names;
        for (const auto& n : differ) {
            names += (names.empty() ? "" : ", ") + n;
        }
        outcome.detail = "acknowledged, but the module holds other bytes than sent (" + names + ")";
    }
    return outcome;
}

Outcome Session::update(const HardwareAddress& module,
                        const std::function<Status(ModuleConfig&)>& change, bool dryRun) {
    auto current = read(module);
    if (!current) {
        Outcome failed;
        failed.detail = whyFailed(module, "the read");
        return failed;
    }
    // The change works on a copy of the block just read, so bytes it does not touch go back as the
    // module had them, and the original stays for the comparisons and the hook below.
    ModuleConfig wanted = current.value();
    if (auto changed = change(wanted); !changed) {
        Outcome refused;
        refused.detail = messageText(changed.error()) + " (nothing sent)";
        return refused;
    }
    // Compares blocks, not requests: setting a port to the value it already has sends nothing, and
    // neither the value check nor the hook runs.
    if (wanted == current.value()) {
        Outcome same;
        same.verdict = Verdict::Unchanged;
        return same;
    }
    // Comes before the dry run returns, so a dry run refuses the same values a real write would.
    // The unusable values are gathered into one detail, parted by semicolons.
    if (!anyValue_) {
        const auto unusable = unusableValues(current.value(), wanted, adapterIp_);
        if (!unusable.empty()) {
            Outcome refused;
            for (const auto& u : unusable) {
                refused.detail +=
                    (refused.detail.empty() ? "" : "; ") +
                    refusalText(*u.field, fieldText(*u.field, wanted, codec_), u.error);
            }
            refused.detail += " (nothing sent; --any-value writes it anyway)";
            return refused;
        }
    }
    // Returns before the hook, so a dry run triggers no backup.
    if (dryRun) {
        Outcome would;
        would.verdict = Verdict::WouldChange;
        would.changed = changedFields(current.value(), wanted);
        would.diff = fieldChanges(current.value(), wanted, codec_);
        return would;
    }
    // The last step that can stop the write. The hook gets the block as read, not the changed
    // copy; when no hook is set the test is false and the write goes ahead.
    if (beforeWrite_) {
        if (auto saved = beforeWrite_(module, current.value()); !saved) {
            Outcome failed;
            failed.detail = messageText(saved.error()) + " (nothing sent)";
            return failed;
        }
    }
    return writeChecked(module, wanted, &current.value());
}

namespace {
// Entries of the table Orbisk_SEARCH_EX fills: far more modules than a plant
// has; a search that answers more says so, as a full 100-entry table does.
constexpr int kExtendedCapacity = 4096;
} // namespace

SearchResult Session::searchModules() {
    SearchResult found;
    std::vector<std::uint8_t> wide(static_cast<std::size_t>(kExtendedCapacity) *
                                   DeviceEntry::kSize);
    // An extended search that ran but filled no entries still returns from this branch; only an
    // empty result leads on to the older call.
    if (const auto ex = library_.searchEx(adapterBytes_.data(), wide.data(), kExtendedCapacity,
                                          searchWaitMs_)) {
        // Atomic because failed updates search too, through whyFailed(), and a batch runs them on
        // several threads.
        extended_ = true;
        for (int i = 0; i < ex->filled; ++i) {
            DeviceEntry e;
            std::copy_n(wide.begin() + static_cast<long>(i) * DeviceEntry::kSize,
                        DeviceEntry::kSize, e.bytes.begin());
            found.entries.push_back(e);
        }
        found.mayHaveMore = ex->answered > ex->filled;
        return found;
    }
    SearchTable table;
    const int count = foundCount(library_.search(adapterBytes_.data(), table.data()));
    // The count is cut to the table's size so that entry() is not asked past its end, and a
    // negative count gives no entries. A network of exactly 100 modules also ends up with
    // mayHaveMore set, since a full table cannot tell whether more would have answered.
    for (int i = 0; i < std::min<int>(count, static_cast<int>(kSearchTableEntries)); ++i) {
        found.entries.push_back(table.entry(static_cast<std::size_t>(i)));
    }
    // The four routines' search ends when its table is full.
    found.mayHaveMore = found.entries.size() >= kSearchTableEntries;
    return found;
}

bool Session::reset(const HardwareAddress& module) {
    return succeeded(library_.reset(adapterBytes_.data(), module.data()));
}

std::string Session::whyFailed(const HardwareAddress& module, const std::string& what) {
    // Sends a fresh search, which takes time, so this is for use after a failure. The text in
    // `what` must read as the start of a sentence, such as "the read".
    if (!searchModules().lists(module)) {
        return "module " + moduleAddressText(module) + " not found through adapter " +
               adapter_.ipAddress + " (" + what + " got no answer, and a search does not list it)";
    }
    return what + " of module " + moduleAddressText(module) +
           " got no answer or was refused (a search lists the module)";
}

namespace {
// Calls onField for every interpreted field whose bytes differ; gives back
// the offsets of the other bytes that differ.
std::vector<std::size_t> eachDifference(const ModuleConfig& before, const ModuleConfig& after,
                                        const std::function<void(const FieldSpec&)>& onField) {
    // Marks each byte some field covers, whether it differs or not; a field of width 2 at offset
    // 10 marks 10 and 11. What stays unmarked is compared byte by byte below.
    std::array<bool, ModuleConfig::kSize> covered{};
    for (const FieldSpec& field : fieldTable()) {
        const auto a = fieldBytes(field, before);
        const auto b = fieldBytes(field, after);
        for (std::size_t i = 0; i < field.width; ++i) {
            covered[field.blockOffset() + i] = true;
        }
        if (!std::equal(a.begin(), a.end(), b.begin())) {
            onField(field);
        }
    }
    std::vector<std::size_t> others;
    for (std::size_t i = 0; i < ModuleConfig::kSize; ++i) {
        if (!covered[i] && before.bytes[i] != after.bytes[i]) {
            others.push_back(i);
        }
    }
    return others;
}
constexpr const char* kUninterpreted = "(uninterpreted bytes)";
} // namespace

std::vector<std::string> changedFields(const ModuleConfig& before, const ModuleConfig& after) {
    std::vector<std::string> names;
    const auto others =
        eachDifference(before, after, [&](const FieldSpec& f) { names.emplace_back(f.name); });
    // Comes last, and also when interpreted fields differ: the entry stands for bytes outside
    // every field.
    if (!others.empty()) {
        names.emplace_back(kUninterpreted);
    }
    return names;
}

std::vector<FieldChange> fieldChanges(const ModuleConfig& before, const ModuleConfig& after,
                                      const AnsiCodec& codec) {
    std::vector<FieldChange> changes;
    // An empty text shows as "" so that a cleared name is seen.
    const auto shown = [&](const FieldSpec& f, const ModuleConfig& block) {
        std::string text = fieldText(f, block, codec);
        return text.empty() ? std::string("\"\"") : text;
    };
    const auto others = eachDifference(before, after, [&](const FieldSpec& f) {
        changes.push_back(FieldChange{std::string(f.name), shown(f, before), shown(f, after)});
    });
    if (!others.empty()) {
        constexpr std::size_t kShown = 8;
        std::string offsets;
        // Lists at most eight offsets, counted from 0: with 12 differing bytes the line says "12
        // bytes differ" and ends in ", ..." after the eighth.
        for (std::size_t i = 0; i < std::min(others.size(), kShown); ++i) {
            offsets += (i == 0 ? "" : ", ") + std::to_string(others[i]);
        }
        changes.push_back(
            FieldChange{kUninterpreted, std::to_string(others.size()) + " bytes differ",
                        "at offsets " + offsets + (others.size() > kShown ? ", ..." : "")});
    }
    return changes;
}

void runPool(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
             const std::function<void(std::size_t)>& done) {
    // Shared by the workers: each next++ hands one index to one thread, so no item runs twice and
    // a slow item does not hold up the other threads.
    std::atomic<std::size_t> next{0};
    std::mutex doneLock;
    std::exception_ptr firstError;
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i);
                // Taken after work(i), so work runs in parallel and only done is serialised. If
                // done throws, this guard is released before the handler runs, which is why the
                // handler can take the same lock.
                const std::lock_guard<std::mutex> guard(doneLock);
                done(i);
            } catch (...) {
                // Stops the others at their next item; the caller sees it.
                const std::lock_guard<std::mutex> guard(doneLock);
                // Only the first exception is kept; items already running in other threads still
                // finish, and their later errors are dropped.
                if (!firstError) {
                    firstError = std::current_exception();
                }
                next = count;
            }
        }
    };
    // Keeps the number between 1 and the number of items: 8 jobs for 3 items give 3 threads, and 0
    // jobs or 0 items still give 1. The calling thread is one of them, so the loop below starts at
    // 1 and creates 2 for those 3.
    const std::size_t threads = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1));
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    worker();
    // The threads must be joined before the exception is passed on: they use this function's
    // locals by reference, and destroying a joinable std::thread ends the program.
    for (auto& t : pool) {
        t.join();
    }
    if (firstError) {
        std::rethrow_exception(firstError);
    }
}

} // namespace quillon::cli
