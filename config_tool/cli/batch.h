// The batch runner of backup, restore and apply: many modules at once
// (--jobs), a progress bar or a line per module on err, and a table of the
// outcomes (or JSON) on out once all are done.
#pragma once

#include "context.h"

#include <functional>
#include <string>
#include <vector>

namespace quillon::cli {

struct BatchItem {
    HardwareAddress mac{};
    std::string label; // file or plan line
    Outcome outcome;
};

// Runs `work` for every item, `ctx.options().jobs` at a time, and prints
// the table; `verb` says what was done ("saved", "restored", "planned").
// Returns the exit status: how many failed.
//
// With `searched` the batch's one search (ctx.found()) decides first: an
// item whose hardware address several modules answer with fails, nothing
// sent to it; one the search does not list waits until the others are
// done, and is then asked once, together with every other such module (a
// module that came up meanwhile is worked on; the others fail as not
// found). So absent modules cost one call's time together, not a read and
// a search each.
int runBatch(Context& ctx, std::vector<BatchItem>& items,
             const std::function<Outcome(BatchItem&)>& work, const char* verb,
             bool searched = false);

// `status` of a batch over every module a search found, or kExitMayHaveMore
// (saying so) when nothing failed but the search's 100-entry table filled:
// more modules may exist than were worked on.
int moreMayExist(Context& ctx, const SearchResult& found, int status);

} // namespace quillon::cli
