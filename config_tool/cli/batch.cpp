// Many modules at once: the workers, the progress shown while they run and
// the summary table, so that the commands that touch many modules only say
// what to do with each.
#include "batch.h"

#include "plan.h"
#include "report.h"

namespace quillon::cli {

int runBatch(Context& ctx, std::vector<BatchItem>& items,
             const std::function<Outcome(BatchItem&)>& work, const char* verb, bool searched) {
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
    // Decided without sending anything: a cloned address fails, an absent
    // module waits for the second search.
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
    if (!later.empty()) {
        const SearchResult again = ctx.session().searchModules();
        std::vector<std::size_t> cameUp;
        for (std::size_t i : later) {
            if (clonedFails(i, again)) {
                continue;
            }
            if (again.lists(items[i].mac)) {
                cameUp.push_back(i);
                continue;
            }
            items[i].outcome = Outcome{};
            items[i].outcome.detail = "module " + moduleAddressText(items[i].mac) +
                                      " not found through " + ctx.session().adapter().ipAddress +
                                      " (neither the search at the start of the batch nor one at "
                                      "its end lists it; nothing sent)";
            done(i);
        }
        runRound(cameUp);
    }
    if (bar) {
        ctx.err() << "\n";
    }

    std::size_t counts[6] = {};
    for (const auto& item : items) {
        ++counts[static_cast<int>(item.outcome.verdict)];
    }
    if (ctx.options().json) {
        Json all = Json::array();
        for (const auto& item : items) {
            Json line{{"module", moduleAddressText(item.mac)},
                      {"source", item.label},
                      {"result", verdictText(item.outcome.verdict)},
                      {"changed", item.outcome.changed},
                      {"detail", item.outcome.detail}};
            if (ctx.options().dryRun) {
                line["changes"] = changesJson(item.outcome);
            }
            all.push_back(std::move(line));
        }
        ctx.out() << all.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    } else {
        ctx.out() << padded("MODULE", 19) << padded("RESULT", 31) << padded("SOURCE", 24)
                  << "CHANGED / DETAIL\n";
        for (const auto& item : items) {
            std::string changed;
            for (const auto& name : item.outcome.changed) {
                changed += (changed.empty() ? "" : ", ") + name;
            }
            const std::string detail =
                item.outcome.detail.empty()
                    ? changed
                    : (changed.empty() ? "" : changed + "; ") + item.outcome.detail;
            ctx.out() << padded(moduleAddressText(item.mac), 19)
                      << padded(verdictText(item.outcome.verdict), 31) << padded(item.label, 24)
                      << detail << "\n";
            printChanges(ctx, item.outcome);
        }
        ctx.out() << countOf(items.size(), "module") << " " << verb
                  << (ctx.options().dryRun ? " (dry run, nothing written)" : "") << ": ";
        if (ctx.options().dryRun) {
            ctx.out() << counts[static_cast<int>(Verdict::WouldChange)] << " would change, "
                      << counts[static_cast<int>(Verdict::Unchanged)] << " unchanged, ";
        } else if (counts[static_cast<int>(Verdict::Saved)] > 0) {
            ctx.out() << counts[static_cast<int>(Verdict::Saved)] << " saved, ";
        } else {
            ctx.out() << counts[static_cast<int>(Verdict::Applied)] +
                             counts[static_cast<int>(Verdict::AppliedAckLost)]
                      << " applied, " << counts[static_cast<int>(Verdict::Unchanged)]
                      << " unchanged, ";
        }
        ctx.out() << failed << " failed\n";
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
