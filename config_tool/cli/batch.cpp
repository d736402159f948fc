// Many modules at once: the workers, the progress shown while they run and
// the summary table, so that the commands that touch many modules only say
// what to do with each.
#include "batch.h"

#include "plan.h"
#include "report.h"

namespace quillon::cli {

namespace {

// Runs the work, `jobs` at a time, and shows how far it is on err: a bar on
// a terminal, else a line per module as it finishes. Returns how many failed.
// With `searched`, the batch's search decides first (batch.h).
std::size_t runWorkers(Context& ctx, std::vector<BatchItem>& items,
                       const std::function<Outcome(BatchItem&)>& work, bool searched) {
    std::size_t finished = 0;
    std::size_t failed = 0;
    const bool bar = ctx.environment().errIsTerminal && !ctx.options().json;
    auto drawBar = [&] {
        constexpr std::size_t kWidth = 30;
        const std::size_t filled = items.empty() ? kWidth : finished * kWidth / items.size();
        ctx.err() << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
                  << finished << "/" << items.size() << "  failed " << failed << std::flush;
    };
    if (bar) {
        drawBar();
    }
    auto done = [&](std::size_t i) {
        ++finished;
        if (!items[i].outcome.ok()) {
            ++failed;
        }
        if (bar) {
            drawBar();
        } else if (!ctx.options().json) {
            const BatchItem& item = items[i];
            ctx.err() << "[" << finished << "/" << items.size() << "] "
                      << moduleAddressText(item.mac) << ": " << verdictText(item.outcome.verdict)
                      << (item.outcome.detail.empty() ? "" : ": " + item.outcome.detail) << "\n";
        }
    };
    auto runRound = [&](const std::vector<std::size_t>& round) {
        runPool(
            round.size(), ctx.options().jobs,
            [&](std::size_t k) { items[round[k]].outcome = work(items[round[k]]); },
            [&](std::size_t k) { done(round[k]); });
    };
    // Decided without sending anything: a cloned address fails.
    auto clonedFails = [&](std::size_t i, const SearchResult& found) {
        const auto same = found.sharing(items[i].mac);
        if (same.size() < 2) {
            return false;
        }
        items[i].outcome = Outcome{};
        items[i].outcome.detail = clonedText(items[i].mac, same, ctx.codec()) +
                                  ": anything sent to it reaches every one of them (nothing sent)";
        done(i);
        return true;
    };
    // An absent module waits for the second search.
    std::vector<std::size_t> now, later;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!searched) {
            now.push_back(i);
        } else if (!clonedFails(i, ctx.found())) {
            const bool absent = !ctx.found().lists(items[i].mac) && !ctx.found().mayHaveMore;
            (absent ? later : now).push_back(i);
        }
    }
    runRound(now);
    // The modules the search does not list are asked once each, all at once:
    // one that came up meanwhile (or whose answer to the search was lost)
    // is worked on, the others cost one call's time together, not a read
    // and a search each.
    constexpr std::size_t kAskedAtOnce = 256;
    runPool(
        later.size(), static_cast<unsigned>(std::min(later.size(), kAskedAtOnce)),
        [&](std::size_t k) {
            BatchItem& item = items[later[k]];
            if (ctx.session().answers(item.mac)) {
                item.outcome = work(item);
                return;
            }
            item.outcome = Outcome{};
            item.outcome.detail = "module " + moduleAddressText(item.mac) + " not found through " +
                                  ctx.session().adapter().ipAddress +
                                  " (the batch's search does not list it, and it does not "
                                  "answer; nothing sent)";
        },
        [&](std::size_t k) { done(later[k]); });
    if (bar) {
        ctx.err() << "\n";
    }
    return failed;
}

void printJson(Context& ctx, const std::vector<BatchItem>& items) {
    Json all = Json::array();
    for (const auto& item : items) {
        all.push_back(outcomeJson(ctx, item.mac, item.outcome, &item.label));
    }
    ctx.out() << all.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

// A row per module, then one line that counts the outcomes.
void printTable(Context& ctx, const std::vector<BatchItem>& items, std::size_t failed,
                const char* verb) {
    ctx.out() << padded("MODULE", 19) << padded("RESULT", 31) << padded("SOURCE", 24)
              << "CHANGED / DETAIL\n";
    for (const auto& item : items) {
        const std::string changed = joinedNames(item.outcome.changed);
        const std::string detail =
            item.outcome.detail.empty()
                ? changed
                : (changed.empty() ? "" : changed + "; ") + item.outcome.detail;
        ctx.out() << padded(moduleAddressText(item.mac), 19)
                  << padded(verdictText(item.outcome.verdict), 31) << padded(item.label, 24)
                  << detail << "\n";
        printChanges(ctx, item.outcome);
    }
    std::size_t counts[6] = {};
    for (const auto& item : items) {
        ++counts[static_cast<int>(item.outcome.verdict)];
    }
    const auto count = [&](Verdict verdict) { return counts[static_cast<int>(verdict)]; };
    ctx.out() << countOf(items.size(), "module") << " " << verb
              << (ctx.options().dryRun ? " (dry run, nothing written)" : "") << ": ";
    if (ctx.options().dryRun) {
        ctx.out() << count(Verdict::WouldChange) << " would change, " << count(Verdict::Unchanged)
                  << " unchanged, ";
    } else if (count(Verdict::Saved) > 0) {
        ctx.out() << count(Verdict::Saved) << " saved, ";
    } else {
        ctx.out() << count(Verdict::Applied) + count(Verdict::AppliedAckLost) << " applied, "
                  << count(Verdict::Unchanged) << " unchanged, ";
    }
    ctx.out() << failed << " failed\n";
}

} // namespace

int runBatch(Context& ctx, std::vector<BatchItem>& items,
             const std::function<Outcome(BatchItem&)>& work, const char* verb, bool searched) {
    const std::size_t failed = runWorkers(ctx, items, work, searched);
    if (ctx.options().json) {
        printJson(ctx, items);
    } else {
        printTable(ctx, items, failed, verb);
    }
    return failedStatus(failed);
}

int moreMayExist(Context& ctx, const SearchResult& found, int status) {
    if (!found.mayHaveMore) {
        return status;
    }
    ctx.err() << "quillon-cli: the library's search table filled (" << found.entries.size()
              << " entries): more modules may exist than were worked on; a library with "
                 "Orbisk_SEARCH_EX finds them all\n";
    return status == kExitOk ? kExitMayHaveMore : status;
}

} // namespace quillon::cli
