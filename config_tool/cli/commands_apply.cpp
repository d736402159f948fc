// apply: a CSV plan of field values for many modules, every value coded
// before anything is sent so that a plan is never half applied.
#include "batch.h"
#include "command_families.h"
#include "files.h"
#include "messages.h"
#include "plan.h"
#include "report.h"

namespace quillon::cli {

std::vector<PlanRow> loadPlan(Context& ctx, bool anyValue) {
    const std::string& name = ctx.options().file;
    const std::string source = name == "-" ? std::string("standard input") : name;
    auto plan = parsePlan(readInput(name, ctx.environment().in), ctx.codec());
    if (!plan) {
        throw Stop{kExitUsage, source + ": " + messageText(plan.error()) + " (nothing sent)"};
    }
    // Every value is coded before anything is sent: a plan with one value
    // that cannot be coded, or that no module can use, is not half applied.
    if (const auto refused = refusedCells(plan.value(), ctx.codec(), anyValue); !refused.empty()) {
        throw Stop{kExitUsage, source + ": " + countOf(refused.size(), "value") +
                                   " cannot be coded (nothing sent):" + indentedLines(refused)};
    }
    return std::move(plan).value();
}

int applyCommand(Context& ctx) {
    const bool anyValue = ctx.options().anyValue;
    const std::vector<PlanRow> rows = loadPlan(ctx, anyValue);
    std::vector<BatchItem> items;
    for (const auto& row : rows) {
        items.push_back(BatchItem{row.module, "line " + std::to_string(row.line), {}});
    }
    ctx.session(); // chosen once, before the workers share it
    ChangeBackup backup(ctx, "apply");
    const int status = runBatch(
        ctx, items,
        [&](BatchItem& item) {
            const PlanRow& row = rows[static_cast<std::size_t>(&item - items.data())];
            return ctx.session().update(
                item.mac,
                [&](ModuleConfig& block) {
                    return applyChanges(row.changes, block, ctx.codec(), anyValue);
                },
                ctx.options().dryRun);
        },
        "planned", true);
    backup.say();
    return status;
}

} // namespace quillon::cli
