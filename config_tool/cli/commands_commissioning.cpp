// The commissioning commands of quillon-cli: check, assign, inventory and
// verify, and the backup that every change takes first. Each gathers what
// the modules hold through the session and hands it to the pure logic of
// commissioning/ (findings, assignment plan, inventory, verification).
#include "batch.h"
#include "command_families.h"
#include "commissioning/assign_plan.h"
#include "commissioning/backup_folder.h"
#include "commissioning/findings.h"
#include "commissioning/inventory.h"
#include "commissioning/ipv4.h"
#include "commissioning/port_probe.h"
#include "commissioning/verify.h"
#include "files.h"
#include "messages.h"
#include "plan.h"
#include "report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#ifndef QUILLON_CLI_VERSION
// Stands in the inventory's heading when the build defines no version.
#define QUILLON_CLI_VERSION "0.0.0"
#endif

namespace quillon::cli {

namespace fs = std::filesystem;
using namespace commissioning;

// --- The backup before a change ---

struct ChangeBackup::Folder {
    // Empty under --dry-run. Then save() succeeds without doing anything, say() prints nothing and
    // the destructor leaves the session's hook alone.
    std::optional<BackupFolder> folder;
};

// The hook is set last. If no backup root can be found, the Stop leaves the constructor before the
// session knows of this object, and the destructor, which does not run in that case, has nothing
// to undo.
ChangeBackup::ChangeBackup(Context& ctx, const char* command)
    : ctx_(ctx), folder_(std::make_unique<Folder>()) {
    if (ctx.options().dryRun) {
        return; // nothing is written, so nothing is saved
    }
    fs::path root;
    if (const auto& dir = ctx.options().commissioning.backupDir) {
        root = utf8Path(*dir);
    } else {
        // A lookup supplied in the Environment wins over the process's own variables, so a test
        // can send the default folder elsewhere.
        const auto& variable = ctx.environment().variable;
        auto standard =
            defaultBackupRoot(variable ? EnvironmentLookup(variable) : systemEnvironment);
        if (!standard) {
            throw Stop{kExitUsage, messageText(standard.error()) + " (nothing sent)"};
        }
        root = standard.value();
    }
    // The time is taken once, so what a run saves goes under the time it began, even when --watch
    // goes on for hours.
    folder_->folder.emplace(root, backupStamp(std::chrono::system_clock::now()), command);
    // The lambda holds `this`, so the object must stay where it is while the hook is set; that is
    // why copying is deleted. An error returned from here keeps the session from changing the
    // module.
    ctx.session().setBeforeWrite([this](const HardwareAddress& module, const ModuleConfig& before) {
        return save(module, before);
    });
}

// The session outlives this object, so the hook has to go before the pointer it holds becomes
// invalid.
ChangeBackup::~ChangeBackup() {
    if (folder_->folder) {
        ctx_.session().setBeforeWrite({});
    }
}

// Reached through the session's hook before a write, or called directly by a command that changes
// a module without update(). An empty Status lets the change go ahead.
Status ChangeBackup::save(const HardwareAddress& module, const ModuleConfig& before) {
    if (!folder_->folder) {
        return {};
    }
    auto saved = folder_->folder->save(module, before, ctx_.codec());
    if (!saved) {
        return saved.error();
    }
    return {};
}

// Meant for after the writes, when the summary can cover what was saved; if the summary is empty,
// nothing is printed.
void ChangeBackup::say() {
    if (folder_->folder) {
        if (const std::string summary = folder_->folder->summary(); !summary.empty()) {
            ctx_.err() << "quillon-cli: " << summary << "\n";
        }
    }
}

namespace {

// --- What check and inventory gather ---

Ipv4 addressOption(const std::string& text, const char* what) {
    // For addresses the command cannot do without: text that does not parse ends it with 101, and
    // `what` is the wording parseIpv4 gets for the message.
    auto parsed = parseIpv4(text, what);
    if (!parsed) {
        throw Stop{kExitUsage, messageText(parsed.error())};
    }
    return parsed.value();
}

// The adapter the session goes through, as the findings judge it. A record
// without a mask (an adapter source that gives none) is taken as a /24,
// the mask of nearly every commissioning link, and said so.
AdapterFacts adapterFacts(Context& ctx) {
    const AdapterRecordText& adapter = ctx.session().adapter();
    AdapterFacts facts;
    // The address has to parse, or the command stops; a missing mask or gateway is tolerated
    // below.
    facts.address = addressOption(adapter.ipAddress, "the adapter's address");
    auto mask = parseIpv4(adapter.ipMask, "mask");
    if (mask && isContiguousMask(mask.value()) && toNumber(mask.value()) != 0) {
        facts.mask = mask.value();
    } else {
        facts.mask = {255, 255, 255, 0};
        ctx.err() << "quillon-cli: the adapter " << adapter.ipAddress
                  << " reports no mask; 255.255.255.0 is assumed\n";
    }
    if (auto gateway = parseIpv4(adapter.gateway, "gateway");
        gateway && toNumber(gateway.value()) != 0) {
        facts.gateway = gateway.value();
    }
    return facts;
}

// This computer's addresses: assign never gives one of them.
std::vector<Ipv4> computerAddresses(Context& ctx) {
    std::vector<Ipv4> addresses;
    for (const auto& adapter : ctx.adapters()) {
        // An adapter whose address does not parse is passed over, where adapterFacts would stop:
        // some other adapter without an address must not end the command.
        if (auto ip = parseIpv4(adapter.ipAddress, "address")) {
            addresses.push_back(ip.value());
        }
    }
    return addresses;
}

// Every module the search found, each read (--jobs at a time). Two units
// with one hardware address cannot be read apart: the one block a read
// gets goes to the unit it is told to be by its address or name, and the
// other is not read.
std::vector<CheckedModule> readEveryModule(Context& ctx, const SearchResult& found) {
    std::vector<CheckedModule> modules;
    for (const auto& entry : found.entries) {
        modules.push_back(CheckedModule{entry, std::nullopt, {}});
    }
    std::vector<std::size_t> firsts; // one read per hardware address
    std::set<HardwareAddress> seen;
    // insert().second is true the first time an address is met: entries A, B, A give firsts = {0,
    // 1}, so two reads serve three modules.
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (seen.insert(modules[i].entry.mac()).second) {
            firsts.push_back(i);
        }
    }
    // Sized before the pool starts, so that each worker fills a slot of its own without a lock.
    // The empty Error is a filler until the read's result replaces it.
    std::vector<Result<ModuleConfig>> blocks(firsts.size(), Result<ModuleConfig>(Error{}));
    runPool(
        firsts.size(), ctx.options().jobs,
        [&](std::size_t k) { blocks[k] = ctx.session().read(modules[firsts[k]].entry.mac()); },
        [](std::size_t) {});
    for (std::size_t k = 0; k < firsts.size(); ++k) {
        const HardwareAddress mac = modules[firsts[k]].entry.mac();
        const auto same = found.sharing(mac);
        if (!blocks[k]) {
            // The one read stood for every unit with this address, so its failure is noted on all
            // of them.
            for (auto& m : modules) {
                if (m.entry.mac() == mac) {
                    m.readError = messageText(blocks[k].error());
                }
            }
            continue;
        }
        if (same.size() < 2) {
            modules[firsts[k]].block = blocks[k].value();
            continue;
        }
        const FieldSpec& ip = *findField("deviceIp");
        const auto blockIp = fieldBytes(ip, blocks[k].value());
        bool given = false;
        for (auto& m : modules) {
            if (m.entry.mac() != mac) {
                continue;
            }
            const Ipv4 at = m.entry.ip();
            // `given` keeps a second unit with the same IP address from taking the block too.
            if (!given && std::equal(blockIp.begin(), blockIp.end(), at.begin())) {
                m.block = blocks[k].value();
                given = true;
            } else {
                m.readError = "another unit answers with its hardware address, and a read cannot "
                              "tell whose block it gets";
            }
        }
    }
    return modules;
}

// What check and inventory both print from, gathered by survey(). The report is made from these
// same modules, so table, CSV and page agree with each other.
struct Survey {
    AdapterFacts adapter;
    std::vector<CheckedModule> modules;
    CheckReport report;
};

// One search, a read of every module, the findings and the data-path probe.
Survey survey(Context& ctx) {
    Survey s;
    s.adapter = adapterFacts(ctx);
    const SearchResult& found = ctx.found();
    // By hardware address, as search lists them: the answers come in
    // another order each time, and the table and the inventory should not.
    SearchResult sorted = found;
    // Sorts a copy, since ctx.found() is used again for the exit status. The sort is stable, so
    // units with one hardware address stay in the order of the search, which decides who is
    // matched first in readEveryModule.
    std::stable_sort(sorted.entries.begin(), sorted.entries.end(),
                     [](const DeviceEntry& a, const DeviceEntry& b) { return a.mac() < b.mac(); });
    s.modules = readEveryModule(ctx, sorted);
    s.report = makeCheckReport(s.adapter, s.modules, ctx.codec());
    // The report has to be made before this, because addProbe adds the probe's results to it.
    // probeTargets and addProbe get the same bound, so the report speaks of the limit that was
    // used.
    const ProbePlan plan = probePlan(s.modules, ctx.codec());
    addProbe(s.report, plan, probeTargets(plan, kProbeBound), kProbeBound);
    return s;
}

std::string adapterLabel(const AdapterRecordText& adapter) {
    return adapter.ipAddress +
           (adapter.description.empty() ? "" : " (" + adapter.description + ")");
}

std::string localDate() {
    return localTimeText(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M %Z");
}

// --- assign ---

// Ctrl-C ends --watch after the module being written.
std::atomic<bool> interrupted{false};
// A signal handler may do very little: setting a lock-free atomic is allowed, printing or taking a
// lock is not. So it just sets the flag, and assignWatching's loops look at it.
extern "C" void onInterrupt(int) {
    interrupted = true;
}

// The options of assign after parsing, made once by assignSetup and passed on as const. One search
// or many, the planning works from the same values.
struct AssignSetup {
    AddressRange range;
    std::optional<Ipv4> mask;
    std::optional<Ipv4> gateway;
    Selection selection;
    std::vector<Pin> pins;
    std::vector<Ipv4> computer;
};

AssignSetup assignSetup(Context& ctx) {
    const CommissioningOptions& o = ctx.options().commissioning;
    AssignSetup setup;
    auto range = parseAddressRange(o.range);
    if (!range) {
        throw Stop{kExitUsage, messageText(range.error())};
    }
    setup.range = range.value();
    if (o.mask) {
        setup.mask = addressOption(*o.mask, "--mask");
    }
    if (o.gateway) {
        setup.gateway = addressOption(*o.gateway, "--gateway");
    }
    if (o.from) {
        setup.selection.from = addressOption(*o.from, "--from");
    }
    for (const auto& text : o.only) {
        setup.selection.only.push_back(ctx.module(text));
    }
    setup.selection.watch = o.watch;
    // A count of 0 means no limit, here and in assignWatching, so it is not refused without
    // --watch.
    if (o.count > 0 && !o.watch) {
        throw Stop{kExitUsage, "--count works with --watch only"};
    }
    if (!o.planFile.empty()) {
        const std::string source = o.planFile == "-" ? "standard input" : o.planFile;
        auto plan = parsePlan(readInput(o.planFile, ctx.environment().in), ctx.codec());
        if (!plan) {
            throw Stop{kExitUsage, source + ": " + messageText(plan.error()) + " (nothing sent)"};
        }
        // A plan can be refused twice: parsePlan judges the file itself, pinsFromPlan whether its
        // rows can serve as pins. Both messages name the source.
        auto pins = pinsFromPlan(plan.value());
        if (!pins) {
            throw Stop{kExitUsage, source + ": " + messageText(pins.error()) + " (nothing sent)"};
        }
        setup.pins = std::move(pins).value();
    }
    // Taken once, so an address this computer gets during a long --watch is not in the list.
    setup.computer = computerAddresses(ctx);
    return setup;
}

std::vector<Assignment> planFor(Context& ctx, const AssignSetup& setup, const Choice& choice) {
    // Filled by position, so the order must follow the members of AssignRequest. Mask and gateway
    // have the same type here, and swapping them would still compile.
    AssignRequest request{
        setup.range,   setup.mask,   setup.gateway,   ctx.options().commissioning.namePattern,
        choice.chosen, choice.taken, choice.reserved, setup.pins};
    auto plan = planAssignment(request, ctx.codec());
    if (!plan) {
        // Thrown before a module of this choice is written, so an assignment that cannot be
        // planned is not half done.
        throw Stop{kExitUsage, messageText(plan.error()) + " (nothing sent)"};
    }
    return std::move(plan).value();
}

std::string assignmentText(const Assignment& a) {
    return ipv4Text(a.address) + (a.name.empty() ? "" : " \"" + a.name + "\"") +
           (a.pinned ? " (pinned by the plan)"
            : a.kept ? " (kept: already in the range)"
                     : "");
}

// Appends the rows of the modules assigned to --log (the header first into
// a new or empty file).
void appendLog(Context& ctx, const std::vector<const Assignment*>& done) {
    const std::string& name = ctx.options().commissioning.logFile;
    if (name.empty() || done.empty()) {
        return;
    }
    const fs::path path = utf8Path(name);
    std::error_code ec;
    // Has to be found out before the stream is opened, because opening to append creates the file.
    // Under --watch this runs once a round, and later rounds find a file with content and add no
    // second header.
    const bool fresh = !fs::exists(path, ec) || fs::file_size(path, ec) == 0;
    std::ofstream log(path, std::ios::binary | std::ios::app);
    if (fresh) {
        log << assignLogHeader();
    }
    for (const Assignment* a : done) {
        log << assignLogRow(*a);
    }
    // The flush brings a write error, such as a full disk, to light while it can still be
    // reported; a file that could not be opened fails the same test.
    log.flush();
    if (!log) {
        // The modules have been written by now, so the status is 1 and not 101, which stands for
        // nothing sent.
        throw Stop{1, "cannot append to " + shown(path)};
    }
}

// Writes each assignment (read, change, write, check) and reports it.
// Returns how many failed; `done` gets those now holding their assignment.
std::size_t writeAssignments(Context& ctx, const std::vector<Assignment>& plan,
                             std::vector<const Assignment*>& done) {
    std::vector<BatchItem> items;
    for (const auto& a : plan) {
        items.push_back(BatchItem{a.mac, assignmentText(a), {}});
    }
    // The workers store outcomes and print nothing; the lines are written after the pool has
    // ended, so they cannot mix.
    runPool(
        items.size(), ctx.options().jobs,
        [&](std::size_t i) {
            // The assignment becomes field changes that go through the same applyChanges as a plan
            // of apply, onto the block just read, so the other fields keep what the module holds.
            const auto changes = assignmentChanges(plan[i]);
            items[i].outcome = ctx.session().update(items[i].mac, [&](ModuleConfig& block) {
                return applyChanges(changes, block, ctx.codec());
            });
        },
        [](std::size_t) {});
    // In the plan's order (by hardware address), whatever order they ended in.
    std::size_t failed = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Outcome& o = items[i].outcome;
        ctx.out() << moduleAddressText(items[i].mac) << " -> " << items[i].label << ": "
                  << verdictText(o.verdict)
                  << (o.ok() && o.verdict != Verdict::Unchanged ? ", read back and checked" : "")
                  << (o.detail.empty() ? "" : ": " + o.detail) << "\n";
        // ok() includes Unchanged, so a module that already held its assignment counts as done and
        // gets a row in the log.
        if (o.ok()) {
            // Points into the caller's plan, which must therefore outlive `done` and keep its size
            // until the log is written.
            done.push_back(&plan[i]);
        } else {
            ++failed;
        }
    }
    // Lets each round of --watch show at once, even when out is a pipe or a file.
    ctx.out() << std::flush;
    return failed;
}

int assignOnce(Context& ctx, const AssignSetup& setup) {
    const SearchResult& found = ctx.found();
    auto choice = chooseModules(setup.selection, found.entries, setup.computer);
    if (!choice) {
        throw Stop{kExitUsage, messageText(choice.error())};
    }
    // Modules named with --only that the search did not find. They are reported here and do not
    // hold up the others, but count as failed in the status below.
    for (const auto& mac : choice.value().missing) {
        ctx.err() << "quillon-cli: " << moduleAddressText(mac) << ": not found through "
                  << ctx.session().adapter().ipAddress << "\n";
    }
    if (choice.value().chosen.empty()) {
        ctx.err() << "quillon-cli: "
                  << (setup.selection.from
                          ? "no module answers at " + ipv4Text(*setup.selection.from)
                          : std::string("none of the modules named was found"))
                  << ": nothing to assign (nothing written)\n";
        return failedStatus(choice.value().missing.size());
    }
    // Planned before --dry-run is looked at, so a dry run meets the same refusals as a real one.
    const auto plan = planFor(ctx, setup, choice.value());
    if (ctx.options().dryRun) {
        for (const auto& a : plan) {
            ctx.out() << moduleAddressText(a.mac) << " -> " << assignmentText(a) << "\n";
        }
        ctx.out() << countOf(plan.size(), "module") << " would be assigned (dry run, nothing "
                  << "written)\n";
        return kExitOk;
    }
    ChangeBackup backup(ctx, "assign");
    std::vector<const Assignment*> done;
    const std::size_t failed = writeAssignments(ctx, plan, done);
    appendLog(ctx, done);
    ctx.out() << countOf(plan.size(), "module") << " assigned: " << done.size() << " done, "
              << failed << " failed\n";
    backup.say();
    // Three modules assigned and one named but not found give status 1.
    return failedStatus(failed + choice.value().missing.size());
}

// --watch: one search about once a second; each module that appears (and
// that --from and --only allow) is assigned once, in the order they come.
int assignWatching(Context& ctx, const AssignSetup& setup) {
    const unsigned count = ctx.options().commissioning.count;
    // The modules to leave alone: those present at the start, then those dealt with. It goes by
    // hardware address, so one that is switched off and on again is not assigned a second time.
    std::set<HardwareAddress> settled;
    for (const auto& entry : ctx.session().search()) {
        settled.insert(entry.mac());
    }
    ctx.err() << "quillon-cli: watching through " << ctx.session().adapter().ipAddress << "; "
              << countOf(settled.size(), "module") << " already there "
              << (settled.size() == 1 ? "is" : "are") << " left alone; "
              << (count > 0 ? "stops after " + countOf(count, "module") + " or at Ctrl-C"
                            : std::string("Ctrl-C stops"))
              << "\n";
    // Cleared before the handler is installed; the other way round, a Ctrl-C between the two lines
    // would be lost.
    interrupted = false;
    const auto previous = std::signal(SIGINT, onInterrupt);
    ChangeBackup backup(ctx, "assign");
    std::size_t assigned = 0, failed = 0;
    // Failures count towards --count too: with --count 5, 3 done and 2 failed end the loop.
    while (!interrupted && (count == 0 || assigned + failed < count)) {
        const auto started = std::chrono::steady_clock::now();
        // Searches anew each round; ctx.found() is the result of one search and would not show a
        // module that came up later.
        const auto found = ctx.session().search();
        auto choice = chooseModules(setup.selection, found, setup.computer, settled);
        if (choice && !choice.value().chosen.empty()) {
            auto plan = planFor(ctx, setup, choice.value());
            // With --count 5, 3 done, 1 failed and 2 newcomers, 3 + 1 + 2 is over 5, so the plan
            // is cut to 5 - 3 - 1 = 1. The loop's condition keeps that difference above zero.
            if (count > 0 && assigned + failed + plan.size() > count) {
                plan.resize(count - assigned - failed);
            }
            std::vector<const Assignment*> done;
            failed += writeAssignments(ctx, plan, done);
            assigned += done.size();
            appendLog(ctx, done);
            // Those that failed are settled as well, so a module whose write fails is not tried
            // again every second.
            for (const auto& a : plan) {
                settled.insert(a.mac);
            }
        } else if (!choice) {
            // A clone among the arrivals: said once, then left alone.
            ctx.err() << "quillon-cli: " << messageText(choice.error()) << "\n";
            for (const auto& entry : found) {
                // The address is settled as soon as it is counted, so two units that share it add
                // one failure, not two.
                if (!settled.count(entry.mac())) {
                    settled.insert(entry.mac());
                    ++failed;
                }
            }
        }
        // The second runs from the start of the round, so a round that took longer is followed by
        // the next at once. The short sleeps let Ctrl-C end the wait within about 50 ms.
        while (!interrupted &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(1)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Gives Ctrl-C back its earlier effect before the closing lines are printed.
    std::signal(SIGINT, previous);
    ctx.out() << countOf(assigned + failed, "module") << " assigned while watching: " << assigned
              << " done, " << failed << " failed\n";
    backup.say();
    return failedStatus(failed);
}

} // namespace

int checkCommand(Context& ctx) {
    const Survey s = survey(ctx);
    if (ctx.options().json) {
        ctx.out() << checkJson(s.report).dump(2, ' ', false, Json::error_handler_t::replace)
                  << "\n";
    } else {
        ctx.out() << checkTable(s.report);
    }
    // A search whose 100-entry table filled may have missed modules.
    return moreMayExist(ctx, ctx.found(), checkExitStatus(s.report));
}

int assignCommand(Context& ctx) {
    const AssignSetup setup = assignSetup(ctx);
    // There is no default of taking every module found: --from, --only or --watch has to say which
    // ones are meant.
    if (!setup.selection.from && setup.selection.only.empty() && !setup.selection.watch) {
        // chooseModules() words the refusal; asked before any search.
        auto refused = chooseModules(setup.selection, {}, setup.computer);
        // The fallback text is for a chooseModules that accepts the empty choice; the command
        // stops either way.
        throw Stop{kExitUsage,
                   refused ? std::string("no module chosen") : messageText(refused.error())};
    }
    if (setup.selection.watch) {
        if (ctx.options().dryRun) {
            throw Stop{kExitUsage, "--dry-run does not work with --watch"};
        }
        return assignWatching(ctx, setup);
    }
    return assignOnce(ctx, setup);
}

int inventoryCommand(Context& ctx) {
    const Survey s = survey(ctx);
    // One heading for the CSV and the page, so both carry the same time.
    const InventoryHeading heading{localDate(), adapterLabel(ctx.session().adapter()),
                                   QUILLON_CLI_VERSION};
    const std::string csv = inventoryCsv(s.modules, heading, ctx.codec());
    const std::string& output = ctx.options().output;
    // The CSV is the data and goes to out, while the notices go to err, so the output can be piped
    // into another program.
    if (output.empty() || output == "-") {
        ctx.out() << csv;
    } else {
        writeTextFile(utf8Path(output), csv);
        ctx.err() << "quillon-cli: " << countOf(s.modules.size(), "module") << " listed in "
                  << output << "\n";
    }
    if (const std::string& html = ctx.options().commissioning.html; !html.empty()) {
        writeTextFile(utf8Path(html), inventoryHtml(s.modules, s.report, heading, ctx.codec()));
        ctx.err() << "quillon-cli: handover page written to " << html << "\n";
    }
    // Modules that could not be read do not change the status; it is kExitOk, or 104 when the
    // search table filled.
    return moreMayExist(ctx, ctx.found(), kExitOk);
}

int verifyCommand(Context& ctx) {
    // Passes false whatever ctx.options().anyValue says, unlike apply, which passes the option on.
    const std::vector<PlanRow> plan = loadPlan(ctx, false);
    // Both run parallel to plan: the worker for row i fills either blocks[i] or errors[i], so no
    // lock is needed.
    std::vector<std::optional<ModuleConfig>> blocks(plan.size());
    std::vector<std::string> errors(plan.size());
    // Fetched before the pool starts, so the workers share a finished result and do not each cause
    // a search.
    const SearchResult& found = ctx.found();
    runPool(
        plan.size(), ctx.options().jobs,
        [&](std::size_t i) {
            // A cloned address is not read, since the block could come from either unit and would
            // prove nothing about the row.
            if (found.sharing(plan[i].module).size() > 1) {
                errors[i] = clonedText(plan[i].module, found.sharing(plan[i].module), ctx.codec());
                return;
            }
            auto block = ctx.session().read(plan[i].module);
            if (block) {
                blocks[i] = block.value();
            } else {
                // A module the search did not list is still read, as it may have come up since. If
                // the read fails too, "not found" says more than the read's own error.
                errors[i] = found.lists(plan[i].module)
                                ? messageText(block.error())
                                : "not found through " + ctx.session().adapter().ipAddress;
            }
        },
        [](std::size_t) {});
    const auto results = verifyPlan(plan, blocks, errors, ctx.codec());
    if (ctx.options().json) {
        ctx.out() << verifyJson(results).dump(2, ' ', false, Json::error_handler_t::replace)
                  << "\n";
    } else {
        ctx.out() << verifyText(results);
    }
    return verifyExitStatus(results);
}

} // namespace quillon::cli
