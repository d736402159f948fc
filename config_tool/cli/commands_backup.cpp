// backup and restore: every module found saved to a file of its own, and
// those files written back, each checked against what the module then holds.
#include "batch.h"
#include "command_families.h"
#include "files.h"
#include "messages.h"
#include "plan.h"
#include "report.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace quillon::cli {

namespace fs = std::filesystem;

int backupCommand(Context& ctx) {
    const fs::path folder = utf8Path(ctx.options().file);
    std::error_code ec;
    // Comes before the search, so a path that cannot be used ends the command early. A folder that
    // already exists leaves ec clear and is used as it is.
    fs::create_directories(folder, ec);
    if (ec) {
        throw Stop{kExitUsage, "cannot make the folder " + shown(folder) + ": " + ec.message()};
    }
    // This one result makes the list of items, tells the workers which addresses are cloned and
    // decides the final status in moreMayExist. The workers share it and just read it.
    const SearchResult& found = ctx.found();
    if (found.entries.empty()) {
        throw Stop{kExitNoModule, "no module found through " + ctx.session().adapter().ipAddress};
    }
    std::vector<BatchItem> items;
    for (const auto& entry : found.entries) {
        // The name comes from the hardware address only, never from what the
        // module calls itself; a cloned address is one file.
        const std::string label = moduleAddressText(entry.mac()) + ".json";
        // Two units that share an address give the same label, so the second adds no item.
        // Otherwise two workers could write the same file at once.
        if (std::none_of(items.begin(), items.end(),
                         [&](const BatchItem& i) { return i.label == label; })) {
            items.push_back(BatchItem{entry.mac(), label, {}});
        }
    }
    // Gives the table the same order whatever order the answers came in. It has to precede
    // runBatch, whose workers refer to the items by position.
    std::sort(items.begin(), items.end(),
              [](const BatchItem& a, const BatchItem& b) { return a.label < b.label; });
    // `searched` is left at false: with true, runBatch would fail a cloned address outright, while
    // a read changes nothing and its block can still be saved with a note.
    const int status = runBatch(
        ctx, items,
        [&](BatchItem& item) {
            // A fresh Outcome counts as failed, which the early returns below rely on; the verdict
            // becomes Saved after the file is written.
            Outcome outcome;
            auto block = ctx.session().read(item.mac);
            if (!block) {
                outcome.detail = messageText(block.error());
                return outcome;
            }
            // A clone does not fail the item. The block is still saved, and the detail lists the
            // units that share the address and, where whoseBlock can tell, which one answered.
            if (const auto same = found.sharing(item.mac); same.size() > 1) {
                const std::string whose = whoseBlock(block.value(), same, ctx.codec());
                outcome.detail = clonedText(item.mac, same, ctx.codec()) + "; " +
                                 (whose.empty() ? "which of them answered cannot be told" : whose);
            }
            try {
                writeTextFile(
                    folder / utf8Path(item.label),
                    formatConfigFile(block.value(), moduleAddressText(item.mac), ctx.codec()));
            } catch (const Stop& stop) {
                // Replaces a clone note set above. Catching the Stop here makes an unwritable file
                // the failure of this one module.
                outcome.detail = stop.message;
                return outcome;
            }
            outcome.verdict = Verdict::Saved;
            return outcome;
        },
        "saved");
    // With 3 failed modules and a full search table the status stays 3; with no failure it becomes
    // 104.
    return moreMayExist(ctx, found, status);
}

namespace {

// The modules restore writes: those named on the command line, else every
// file of the folder named as backup names them.
std::vector<BatchItem> restoreItems(Context& ctx, const fs::path& folder) {
    std::vector<BatchItem> items;
    if (!ctx.options().list.empty()) {
        for (const auto& text : ctx.options().list) {
            const HardwareAddress mac = ctx.module(text);
            // Compares parsed addresses, so two spellings of one address count as a repeat. A
            // repeat would put two writes to the same module into one batch.
            if (std::any_of(items.begin(), items.end(),
                            [&](const BatchItem& i) { return i.mac == mac; })) {
                throw Stop{kExitUsage, "the module " + moduleAddressText(mac) +
                                           " is named twice; name each module once (nothing "
                                           "sent)"};
            }
            // Whether the file exists is not asked here; that shows when readRestoreFiles opens
            // it.
            items.push_back(BatchItem{mac, moduleAddressText(mac) + ".json", {}});
        }
        return items;
    }
    std::error_code ec;
    std::vector<std::string> skipped;
    // A folder that cannot be opened gives the end iterator, so the list stays empty and
    // restoreCommand stops on that.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path name = entry.path().filename();
        // A .JSON file passes this test but not the exact comparison of names below, so it is
        // reported as skipped instead of being ignored.
        if (name.extension() != ".json" && name.extension() != ".JSON") {
            continue;
        }
        auto mac = parseModuleAddress(name.stem().string());
        // Only files named as backup names them; one named otherwise
        // ("00-0a-35-01-02-0b.json", "0-A-35-1-2-B.json") is not taken for
        // its module, and is named, not silently left out.
        if (mac && moduleAddressText(mac.value()) + ".json" == shown(name)) {
            items.push_back(BatchItem{mac.value(), shown(name), {}});
        } else {
            skipped.push_back(shown(name) +
                              (mac ? " (a backup of " + moduleAddressText(mac.value()) +
                                         " is named " + moduleAddressText(mac.value()) + ".json)"
                                   : std::string(" (not named after a hardware address)")));
        }
    }
    // directory_iterator promises no order, so the messages here and the items below are sorted to
    // come out alike on each run.
    std::sort(skipped.begin(), skipped.end());
    for (const auto& file : skipped) {
        ctx.err() << "quillon-cli: skipped " << file << "\n";
    }
    std::sort(items.begin(), items.end(),
              [](const BatchItem& a, const BatchItem& b) { return a.label < b.label; });
    return items;
}

// Every file is read first: one that cannot be used, or one named after a
// module but holding another, stops the whole restore before anything is
// sent (Stop), as a plan with a bad cell does.
std::vector<ConfigFile> readRestoreFiles(Context& ctx, const fs::path& folder,
                                         const std::vector<BatchItem>& items) {
    // Same length and order as items: files[i] belongs to items[i], and restoreCommand's worker
    // relies on it.
    std::vector<ConfigFile> files(items.size());
    std::vector<std::string> unusable;
    std::vector<std::string> mixedUp;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BatchItem& item = items[i];
        try {
            auto file = parseConfigFile(readTextFile(folder / utf8Path(item.label)), ctx.codec(),
                                        ctx.options().anyValue);
            if (!file) {
                unusable.push_back(item.label + ": " + messageText(file.error()));
                continue;
            }
            files[i] = std::move(file).value();
        } catch (const Stop& stop) {
            // Collected like a parse error, so that one run names the unusable files together
            // instead of stopping at the first.
            unusable.push_back(stop.message);
            continue;
        }
        if (const std::string other = otherModule(files[i], item.mac);
            !other.empty() && !ctx.options().takeOver) {
            mixedUp.push_back(item.label + " holds the configuration of module " + other);
        }
    }
    if (!unusable.empty()) {
        throw Stop{kExitUsage, countOf(unusable.size(), "file") +
                                   " cannot be used (nothing sent):" + indentedLines(unusable)};
    }
    if (!mixedUp.empty()) {
        throw Stop{kExitUsage, "files named after one module hold another's configuration "
                               "(nothing sent):" +
                                   indentedLines(mixedUp) +
                                   "\nIf the modules named by the files replace the ones "
                                   "they were read from, add --take-over."};
    }
    // A file that holds another module's configuration gets this far with --take-over alone, so
    // for it checkTarget announces the replacement.
    for (std::size_t i = 0; i < items.size(); ++i) {
        checkTarget(ctx, items[i].label, files[i], items[i].mac);
    }
    return files;
}

} // namespace

int restoreCommand(Context& ctx) {
    const fs::path folder = utf8Path(ctx.options().file);
    std::error_code ec;
    // With an error_code, a path that is missing or cannot be examined gives false instead of an
    // exception, and ends in the same message.
    if (!fs::is_directory(folder, ec)) {
        throw Stop{kExitUsage, shown(folder) + " is not a folder"};
    }
    std::vector<BatchItem> items = restoreItems(ctx, folder);
    if (items.empty()) {
        throw Stop{kExitUsage, "no backup file (like 00-0A-35-01-02-0B.json) in " + shown(folder)};
    }
    const std::vector<ConfigFile> files = readRestoreFiles(ctx, folder, items);
    ctx.session(); // chosen once, before the workers share it
    // Hooks into the session's writes, so it must exist before runBatch starts and live until the
    // workers are done.
    ChangeBackup backup(ctx, "restore");
    const int status = runBatch(
        ctx, items,
        [&](BatchItem& item) {
            // The index is worked out from the item's address: the item at items.data() + 2 gets
            // files[2]. This holds because runBatch passes references into items, and neither
            // vector is resized or reordered after the files are read.
            const ModuleConfig wanted = files[static_cast<std::size_t>(&item - items.data())].block;
            return ctx.session().update(
                item.mac,
                [&](ModuleConfig& block) {
                    // The whole block is replaced, so whatever was changed on the module since the
                    // backup goes back too.
                    block = wanted;
                    return Status{};
                },
                ctx.options().dryRun);
        },
        "restored", true);
    backup.say();
    return status;
}

} // namespace quillon::cli
