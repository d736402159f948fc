// apply: a CSV plan of field values for many modules, every value coded
// before anything is sent so that a plan is never half applied.
#include "batch.h"
#include "command_families.h"
#include "files.h"
#include "messages.h"
#include "plan.h"
#include "report.h"

namespace quillon::cli {

int applyCommand(Context& ctx) {
    auto plan = parsePlan(readTextFile(utf8Path(ctx.options().file)));
    if (!plan) {
        throw Stop{kExitUsage,
                   ctx.options().file + ": " + messageText(plan.error()) + " (nothing sent)"};
    }
    // Every value is coded before anything is sent: a plan with one value
    // that cannot be coded is not half applied.
    if (const auto refused = refusedCells(plan.value(), ctx.codec()); !refused.empty()) {
        std::string list;
        for (const auto& cell : refused) {
            list += "\n  " + cell;
        }
        throw Stop{kExitUsage, ctx.options().file + ": " + countOf(refused.size(), "value") +
                                   " cannot be coded (nothing sent):" + list};
    }
    std::vector<BatchItem> items;
    for (const auto& row : plan.value()) {
        items.push_back(BatchItem{row.module, "line " + std::to_string(row.line), {}});
    }
    const auto& rows = plan.value();
    ctx.session(); // chosen once, before the workers share it
    return runBatch(
        ctx, items,
        [&](BatchItem& item) {
            const PlanRow& row = rows[static_cast<std::size_t>(&item - items.data())];
            return ctx.session().update(
                item.mac,
                [&](ModuleConfig& block) { return applyChanges(row.changes, block, ctx.codec()); },
                ctx.options().dryRun);
        },
        "planned");
}

} // namespace quillon::cli
