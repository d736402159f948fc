// backup and restore: every module found saved to a file of its own, and
// those files written back, each checked against what the module then holds.
#include "batch.h"
#include "command_families.h"
#include "files.h"
#include "messages.h"
#include "plan.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace quillon::cli {

namespace fs = std::filesystem;

int backupCommand(Context& ctx) {
    const fs::path folder = utf8Path(ctx.options().file);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        throw Stop{1, "cannot make the folder " + shown(folder) + ": " + ec.message()};
    }
    const auto found = ctx.session().search();
    if (found.empty()) {
        throw Stop{1, "no module found through " + ctx.session().adapter().ipAddress};
    }
    std::vector<BatchItem> items;
    for (const auto& entry : found) {
        // The name comes from the hardware address only, never from what the
        // module calls itself.
        items.push_back(BatchItem{entry.mac(), moduleAddressText(entry.mac()) + ".json", {}});
    }
    std::sort(items.begin(), items.end(),
              [](const BatchItem& a, const BatchItem& b) { return a.label < b.label; });
    return runBatch(
        ctx, items,
        [&](BatchItem& item) {
            Outcome outcome;
            auto block = ctx.session().read(item.mac);
            if (!block) {
                outcome.detail = messageText(block.error());
                return outcome;
            }
            try {
                writeTextFile(
                    folder / utf8Path(item.label),
                    formatConfigFile(block.value(), moduleAddressText(item.mac), ctx.codec()));
            } catch (const Stop& stop) {
                outcome.detail = stop.message;
                return outcome;
            }
            outcome.verdict = Verdict::Saved;
            return outcome;
        },
        "saved");
}

namespace {

// The modules restore writes: those named on the command line, else every
// file of the folder named as backup names them.
std::vector<BatchItem> restoreItems(Context& ctx, const fs::path& folder) {
    std::vector<BatchItem> items;
    if (!ctx.options().list.empty()) {
        for (const auto& text : ctx.options().list) {
            const HardwareAddress mac = ctx.module(text);
            items.push_back(BatchItem{mac, moduleAddressText(mac) + ".json", {}});
        }
        return items;
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path name = entry.path().filename();
        if (name.extension() != ".json") {
            continue;
        }
        auto mac = parseModuleAddress(name.stem().string());
        // Only files named as backup names them.
        if (mac && moduleAddressText(mac.value()) == name.stem().string()) {
            items.push_back(BatchItem{mac.value(), shown(name), {}});
        }
    }
    std::sort(items.begin(), items.end(),
              [](const BatchItem& a, const BatchItem& b) { return a.label < b.label; });
    return items;
}

// Each item's file, or why it cannot be used.
struct RestoreFile {
    std::optional<ConfigFile> file;
    std::string unusable;
};

// Every file is read first: one named after a module but holding another
// stops the whole restore before anything is sent (Stop). A file that
// cannot be used fails its own module only.
std::vector<RestoreFile> readRestoreFiles(Context& ctx, const fs::path& folder,
                                          const std::vector<BatchItem>& items) {
    std::vector<RestoreFile> files(items.size());
    std::vector<std::string> mixedUp;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BatchItem& item = items[i];
        try {
            auto file = parseConfigFile(readTextFile(folder / utf8Path(item.label)), ctx.codec());
            if (!file) {
                files[i].unusable =
                    item.label + ": " + messageText(file.error()) + " (nothing sent)";
                continue;
            }
            files[i].file = std::move(file).value();
        } catch (const Stop& stop) {
            files[i].unusable = stop.message;
            continue;
        }
        if (const std::string other = otherModule(*files[i].file, item.mac);
            !other.empty() && !ctx.options().takeOver) {
            mixedUp.push_back(item.label + " holds the configuration of module " + other);
        }
    }
    if (!mixedUp.empty()) {
        std::string list;
        for (const auto& line : mixedUp) {
            list += "\n  " + line;
        }
        throw Stop{kExitUsage, "files named after one module hold another's configuration "
                               "(nothing sent):" +
                                   list +
                                   "\nIf the modules named by the files replace the ones "
                                   "they were read from, add --take-over."};
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (files[i].file) {
            checkTarget(ctx, items[i].label, *files[i].file, items[i].mac);
        }
    }
    return files;
}

} // namespace

int restoreCommand(Context& ctx) {
    const fs::path folder = utf8Path(ctx.options().file);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        throw Stop{kExitUsage, shown(folder) + " is not a folder"};
    }
    std::vector<BatchItem> items = restoreItems(ctx, folder);
    if (items.empty()) {
        throw Stop{kExitUsage, "no backup file (like 00-0A-35-01-02-0B.json) in " + shown(folder)};
    }
    const std::vector<RestoreFile> files = readRestoreFiles(ctx, folder, items);
    ctx.session(); // chosen once, before the workers share it
    return runBatch(
        ctx, items,
        [&](BatchItem& item) {
            const RestoreFile& file = files[static_cast<std::size_t>(&item - items.data())];
            if (!file.file) {
                Outcome outcome;
                outcome.detail = file.unusable;
                return outcome;
            }
            const ModuleConfig wanted = file.file->block;
            return ctx.session().update(
                item.mac,
                [&](ModuleConfig& block) {
                    block = wanted;
                    return Status{};
                },
                ctx.options().dryRun);
        },
        "restored");
}

} // namespace quillon::cli
