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
int runBatch(Context& ctx, std::vector<BatchItem>& items,
             const std::function<Outcome(BatchItem&)>& work, const char* verb);

} // namespace quillon::cli
