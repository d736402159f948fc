// The commands about one module: read and write its configuration, get and
// set fields, and initialize it. Every change is read back and checked.
#include "command_families.h"
#include "commissioning/backup_folder.h"
#include "field_table.h"
#include "files.h"
#include "messages.h"
#include "plan.h"
#include "report.h"

#include <chrono>
#include <thread>

namespace quillon::cli {

std::string otherModule(const ConfigFile& file, const HardwareAddress& target) {
    auto named = parseModuleAddress(file.module);
    if (!named || named.value() == target) {
        return {};
    }
    return moduleAddressText(named.value());
}

void checkTarget(Context& ctx, const std::string& source, const ConfigFile& file,
                 const HardwareAddress& target) {
    const std::string other = otherModule(file, target);
    if (other.empty()) {
        return;
    }
    const std::string mac = moduleAddressText(target);
    if (!ctx.options().takeOver) {
        throw Stop{kExitUsage, source + " holds the configuration of module " + other +
                                   ", not of " + mac + ": " + mac +
                                   " would take its name and address, and two modules would "
                                   "answer alike (nothing sent). If " +
                                   mac + " replaces " + other + ", add --take-over."};
    }
    ctx.err() << "quillon-cli: " << mac << " takes over the configuration of " << other << " from "
              << source << " (--take-over), its name and address included\n";
}

namespace {

// After a read: when several modules answer with `mac`, says so and whose
// block the read got, for a block that may not be the one expected.
void noteCloned(Context& ctx, const HardwareAddress& mac, const ModuleConfig& block) {
    const auto same = ctx.found().sharing(mac);
    if (same.size() < 2) {
        return;
    }
    const std::string whose = whoseBlock(block, same, ctx.codec());
    ctx.err() << "quillon-cli: " << clonedText(mac, same, ctx.codec()) << "; "
              << (whose.empty() ? "which of them answered cannot be told" : whose) << "\n";
}

} // namespace

int readCommand(Context& ctx) {
    const HardwareAddress mac = ctx.module(ctx.options().mac);
    const ModuleConfig block = ctx.readModule(mac);
    noteCloned(ctx, mac, block);
    const std::string text = formatConfigFile(block, moduleAddressText(mac), ctx.codec());
    if (ctx.options().output.empty() || ctx.options().output == "-") {
        ctx.out() << text;
    } else {
        writeTextFile(utf8Path(ctx.options().output), text);
        ctx.err() << moduleAddressText(mac) << ": configuration written to " << ctx.options().output
                  << "\n";
    }
    return kExitOk;
}

int writeCommand(Context& ctx) {
    const HardwareAddress mac = ctx.module(ctx.options().mac);
    const std::string& name = ctx.options().file;
    const std::string source = name == "-" ? std::string("standard input") : name;
    auto file =
        parseConfigFile(readInput(name, ctx.environment().in), ctx.codec(), ctx.options().anyValue);
    if (!file) {
        throw Stop{kExitUsage, source + ": " + messageText(file.error()) + " (nothing sent)"};
    }
    checkTarget(ctx, source, file.value(), mac);
    ctx.refuseCloned(mac);
    // Through update: a file that equals the module's block sends nothing
    // ("unchanged"), and a block no module can use is refused.
    const ModuleConfig wanted = file.value().block;
    return reportOne(ctx, mac,
                     ctx.session().update(
                         mac,
                         [&](ModuleConfig& block) {
                             block = wanted;
                             return Status{};
                         },
                         ctx.options().dryRun));
}

int getCommand(Context& ctx) {
    const HardwareAddress mac = ctx.module(ctx.options().mac);
    std::vector<const FieldSpec*> fields;
    for (const auto& name : ctx.options().list) {
        const FieldSpec* f = findField(name);
        if (f == nullptr) {
            throw Stop{kExitUsage, "unknown field '" + name + "' (quillon-cli fields lists them)"};
        }
        fields.push_back(f);
    }
    if (fields.empty()) {
        for (const auto& f : fieldTable()) {
            fields.push_back(&f);
        }
    }
    const ModuleConfig block = ctx.readModule(mac);
    noteCloned(ctx, mac, block);
    if (ctx.options().json) {
        Json all = Json::object();
        for (const FieldSpec* f : fields) {
            all[std::string(f->name)] = fieldJson(*f, block, ctx.codec());
        }
        ctx.out() << all.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    } else {
        for (const FieldSpec* f : fields) {
            ctx.out() << f->name << "=" << fieldText(*f, block, ctx.codec()) << "\n";
        }
    }
    return kExitOk;
}

int setCommand(Context& ctx) {
    const HardwareAddress mac = ctx.module(ctx.options().mac);
    std::vector<Change> changes;
    for (const auto& text : ctx.options().list) {
        auto change = parseAssignment(text);
        if (!change) {
            throw Stop{kExitUsage, messageText(change.error())};
        }
        // Named twice, one value would silently win.
        for (const auto& earlier : changes) {
            if (earlier.first == change.value().first) {
                throw Stop{kExitUsage, std::string(earlier.first->name) +
                                           " is named twice; name each field once (nothing "
                                           "sent)"};
            }
        }
        changes.push_back(change.value());
    }
    const bool anyValue = ctx.options().anyValue;
    // Refusals show before anything is read or sent.
    ModuleConfig trial;
    if (auto checked = applyChanges(changes, trial, ctx.codec(), anyValue); !checked) {
        throw Stop{kExitUsage, messageText(checked.error()) + " (nothing sent)"};
    }
    ctx.refuseCloned(mac);
    return reportOne(ctx, mac,
                     ctx.session().update(
                         mac,
                         [&](ModuleConfig& block) {
                             return applyChanges(changes, block, ctx.codec(), anyValue);
                         },
                         ctx.options().dryRun));
}

int resetCommand(Context& ctx) {
    const HardwareAddress mac = ctx.module(ctx.options().mac);
    ctx.refuseCloned(mac);
    if (!commissioning::confirmed("Initialize module " + moduleAddressText(mac) + "?",
                                  ctx.options().commissioning.yes, ctx.environment().inIsTerminal,
                                  *ctx.environment().in, ctx.err())) {
        throw Stop{1, moduleAddressText(mac) + ": not initialized (nothing sent)"};
    }
    // Its block before, so that restore can give it back its configuration.
    ChangeBackup backup(ctx, "reset");
    const ModuleConfig before = ctx.readModule(mac);
    if (auto saved = backup.save(mac, before); !saved) {
        throw Stop{1,
                   moduleAddressText(mac) + ": " + messageText(saved.error()) + " (nothing sent)"};
    }
    if (!ctx.session().reset(mac)) {
        throw Stop{1, ctx.session().whyFailed(mac, "the initialization") + " (设备初始化失败！)"};
    }
    // The module restarts; the window waits as long before it reports.
    std::this_thread::sleep_for(std::chrono::seconds(ctx.environment().pauseAfterReset));
    ctx.out() << moduleAddressText(mac) << ": initialized (设备初始化,成功！)\n";
    backup.say();
    return kExitOk;
}

} // namespace quillon::cli
