// The lines quillon-cli prints for a module's outcome: what was applied,
// what a dry run would change, and why a module failed.
#include "report.h"

#include "commissioning/text_table.h"
#include "plan.h"

namespace quillon::cli {

// The early return for text that fills or exceeds the width also keeps the unsigned subtraction
// from wrapping round. Two CJK characters take 4 columns, so a width of 10 adds 6 blanks; text of
// 10 columns or more gets a single blank and pushes the rest of its row right.
std::string padded(const std::string& text, std::size_t width) {
    // A CJK character takes two columns, so that tables with Chinese names
    // line up on a terminal.
    const std::size_t columns = commissioning::displayWidth(text);
    return columns >= width ? text + " " : text + std::string(width - columns, ' ');
}

// The plural is the noun plus "s", so the noun must form it that way; 0 counts as plural, "0
// modules".
std::string countOf(std::size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string joinedNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& name : names) {
        joined += (joined.empty() ? "" : ", ") + name;
    }
    return joined;
}

std::string indentedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

Json outcomeJson(Context& ctx, const HardwareAddress& mac, const Outcome& outcome,
                 const std::string* source) {
    Json line{{"module", moduleAddressText(mac)}};
    if (source != nullptr) {
        line["source"] = *source;
    }
    line["result"] = verdictText(outcome.verdict);
    line["changed"] = outcome.changed;
    line["detail"] = outcome.detail;
    if (ctx.options().dryRun) {
        // Present on a dry run even when the diff is empty, then as an empty array.
        Json changes = Json::array();
        for (const auto& c : outcome.diff) {
            changes.push_back(Json{{"field", c.field}, {"from", c.from}, {"to", c.to}});
        }
        line["changes"] = std::move(changes);
    }
    return line;
}

int reportOne(Context& ctx, const HardwareAddress& mac, const Outcome& outcome) {
    const std::string changed = joinedNames(outcome.changed);
    if (ctx.options().json) {
        // The replace handler matters: by default dump throws on a string that is not valid UTF-8,
        // and here such bytes become the replacement character instead. The indent of -1 keeps the
        // record on one line.
        ctx.out()
            << outcomeJson(ctx, mac, outcome).dump(-1, ' ', false, Json::error_handler_t::replace)
            << "\n";
    } else if (outcome.ok() && ctx.options().dryRun) {
        ctx.out() << moduleAddressText(mac) << ": " << verdictText(outcome.verdict)
                  << " (dry run, nothing written)\n";
        printChanges(ctx, outcome);
    } else if (outcome.ok()) {
        ctx.out() << moduleAddressText(mac) << ": " << verdictText(outcome.verdict)
                  << (changed.empty() ? "" : " (" + changed + ")")
                  << (outcome.verdict == Verdict::Unchanged ? "" : ", read back and checked")
                  << "\n";
    }
    // Stands outside the chain above because a failure in JSON mode is reported twice: as a record
    // on out and as a message on err.
    if (!outcome.ok()) {
        ctx.err() << "quillon-cli: " << moduleAddressText(mac) << ": " << outcome.detail << "\n";
        return 1;
    }
    return kExitOk;
}

void printChanges(Context& ctx, const Outcome& outcome) {
    for (const auto& c : outcome.diff) {
        ctx.out() << "    " << c.field << ": " << c.from << " -> " << c.to << "\n";
    }
}

} // namespace quillon::cli
