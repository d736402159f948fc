// The commands that list: the adapters the window would offer, the field
// names files and plans use, and the modules a search finds.
#include "command_families.h"
#include "device_entry.h"
#include "field_table.h"
#include "plan.h"
#include "report.h"

#include <algorithm>

namespace quillon::cli {

int adaptersCommand(Context& ctx) {
    const auto list = ctx.adapters();
    if (ctx.options().json) {
        Json all = Json::array();
        for (const auto& a : list) {
            all.push_back(Json{{"name", a.description},
                               {"address", a.ipAddress},
                               {"hardwareAddress", a.hardwareAddress},
                               {"gateway", a.gateway},
                               {"listed", a.listed}});
        }
        ctx.out() << all.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    } else {
        for (const auto& a : list) {
            ctx.out() << padded(a.ipAddress, 16) << padded(a.description, 16)
                      << padded(a.hardwareAddress, 18)
                      << (a.listed ? "gateway " + a.gateway
                                   : std::string("no gateway (the window does not list it)"))
                      << "\n";
        }
    }
    if (list.empty()) {
        ctx.err() << "quillon-cli: this computer has no IPv4 adapter\n";
        return kExitSetup;
    }
    if (std::none_of(list.begin(), list.end(), [](const auto& a) { return a.listed; })) {
        ctx.err() << "quillon-cli: no adapter has a gateway, so the window lists none; name one "
                     "with --adapter\n";
    }
    return kExitOk;
}

int fieldsCommand(Context& ctx) {
    if (ctx.options().json) {
        Json all = Json::array();
        for (const auto& f : fieldTable()) {
            all.push_back(Json{{"name", f.name},
                               {"offset", f.blockOffset()},
                               {"width", f.width},
                               {"control", f.control},
                               {"caption", f.caption}});
        }
        ctx.out() << all.dump(2, ' ', false) << "\n";
        return kExitOk;
    }
    ctx.out() << padded("FIELD", 28) << padded("OFFSET", 8) << padded("WIDTH", 7)
              << padded("CONTROL", 10) << "CAPTION\n";
    for (const auto& f : fieldTable()) {
        ctx.out() << padded(std::string(f.name), 28) << padded(std::to_string(f.blockOffset()), 8)
                  << padded(std::to_string(f.width), 7) << padded(std::string(f.control), 10)
                  << f.caption << "\n";
    }
    return kExitOk;
}

int searchCommand(Context& ctx) {
    const SearchResult& result = ctx.found();
    auto found = result.entries;
    // By hardware address, as backup and apply list them: the order of the
    // answers changes from one search to the next.
    std::stable_sort(found.begin(), found.end(),
                     [](const DeviceEntry& a, const DeviceEntry& b) { return a.mac() < b.mac(); });
    std::vector<DeviceRow> rows;
    // How many modules answer with each row's hardware address: more than
    // one, and every write to it would reach them all.
    std::vector<std::size_t> sharedBy;
    for (const auto& entry : found) {
        rows.push_back(deviceRow(entry, ctx.codec()));
        sharedBy.push_back(result.sharing(entry.mac()).size());
    }
    if (ctx.options().json) {
        Json all = Json::array();
        for (std::size_t i = 0; i < found.size(); ++i) {
            Json line{{"module", moduleAddressText(found[i].mac())},
                      {"address", rows[i].ip},
                      {"name", rows[i].name},
                      {"version", found[i].version()}};
            if (sharedBy[i] > 1) {
                line["sharedBy"] = sharedBy[i];
            }
            all.push_back(std::move(line));
        }
        ctx.out() << all.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    } else {
        ctx.out() << padded("MODULE", 19) << padded("ADDRESS", 16) << padded("VERSION", 9)
                  << "NAME\n";
        for (std::size_t i = 0; i < found.size(); ++i) {
            const std::size_t same = sharedBy[i];
            ctx.out() << padded(moduleAddressText(found[i].mac()), 19) << padded(rows[i].ip, 16)
                      << padded(rows[i].version, 9) << rows[i].name
                      << (same > 1 ? "  [" + std::to_string(same) +
                                         " modules answer with this hardware address]"
                                   : std::string())
                      << "\n";
        }
    }
    std::vector<HardwareAddress> warned;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const HardwareAddress mac = found[i].mac();
        if (sharedBy[i] > 1 && std::find(warned.begin(), warned.end(), mac) == warned.end()) {
            warned.push_back(mac);
            ctx.err() << "quillon-cli: " << clonedText(mac, result.sharing(mac), ctx.codec())
                      << ": writes to it are refused\n";
        }
    }
    ctx.err() << countOf(found.size(), "module") << " found through "
              << ctx.session().adapter().ipAddress << "\n";
    if (found.empty()) {
        return kExitNoModule;
    }
    if (result.mayHaveMore) {
        ctx.err() << "quillon-cli: the library's search table is full (" << found.size()
                  << " entries): more modules may exist; a library with Orbisk_SEARCH_EX lists "
                     "them all\n";
        return kExitMayHaveMore;
    }
    return kExitOk;
}

} // namespace quillon::cli
