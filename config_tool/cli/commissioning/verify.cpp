// verify's comparison of a plan with the modules' blocks, and its output.
#include "commissioning/verify.h"

#include "commands.h"
#include "config_file.h"
#include "field_table.h"

#include <algorithm>

namespace quillon::cli::commissioning {

ModuleVerification verifyRow(const PlanRow& row, const std::optional<ModuleConfig>& block,
                             const std::string& readError, const AnsiCodec& codec) {
    ModuleVerification result{row.module, row.line, {}, {}};
    if (!block) {
        result.readError = readError.empty() ? "not read" : readError;
        return result;
    }
    for (const auto& [fieldRow, value] : row.changes) {
        ModuleConfig planned = *block;
        const auto stored = storeTextValue(*fieldRow, value, planned, codec);
        const auto want = fieldBytes(*fieldRow, planned);
        const auto have = fieldBytes(*fieldRow, *block);
        if (stored && std::equal(want.begin(), want.end(), have.begin(), have.end())) {
            continue;
        }
        result.differences.push_back(FieldDifference{std::string(fieldRow->name),
                                                     std::string(trimmedWord(value)),
                                                     fieldText(*fieldRow, *block, codec)});
    }
    return result;
}

std::vector<ModuleVerification> verifyPlan(const std::vector<PlanRow>& plan,
                                           const std::vector<std::optional<ModuleConfig>>& blocks,
                                           const std::vector<std::string>& readErrors,
                                           const AnsiCodec& codec) {
    std::vector<ModuleVerification> out;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const std::optional<ModuleConfig> none;
        out.push_back(verifyRow(plan[i], i < blocks.size() ? blocks[i] : none,
                                i < readErrors.size() ? readErrors[i] : std::string(), codec));
    }
    return out;
}

namespace {
std::size_t differing(const std::vector<ModuleVerification>& results) {
    return static_cast<std::size_t>(
        std::count_if(results.begin(), results.end(), [](const auto& r) { return !r.matches(); }));
}
} // namespace

std::string verifyText(const std::vector<ModuleVerification>& results) {
    std::string out;
    for (const auto& r : results) {
        const std::string who =
            moduleAddressText(r.module) + " (line " + std::to_string(r.line) + ")";
        if (!r.readError.empty()) {
            out += who + ": not verified: " + r.readError + "\n";
        } else if (!r.differences.empty()) {
            out += who + ": " + std::to_string(r.differences.size()) + " field" +
                   (r.differences.size() == 1 ? " differs" : "s differ") + "\n";
            for (const auto& d : r.differences) {
                out += "    " + d.field + ": plan " + d.planned + ", module " + d.actual + "\n";
            }
        }
    }
    const std::size_t differ = differing(results);
    out += std::to_string(results.size()) + " module" + (results.size() == 1 ? "" : "s") +
           " verified: " + std::to_string(results.size() - differ) + " match" +
           (results.size() - differ == 1 ? "es" : "") + ", " + std::to_string(differ) +
           (differ == 1 ? " differs" : " differ") + " (nothing written)\n";
    return out;
}

nlohmann::ordered_json verifyJson(const std::vector<ModuleVerification>& results) {
    using Json = nlohmann::ordered_json;
    Json all = Json::array();
    for (const auto& r : results) {
        Json line{
            {"module", moduleAddressText(r.module)}, {"line", r.line}, {"matches", r.matches()}};
        if (!r.readError.empty()) {
            line["error"] = r.readError;
        }
        Json fields = Json::array();
        for (const auto& d : r.differences) {
            fields.push_back(Json{{"field", d.field}, {"plan", d.planned}, {"module", d.actual}});
        }
        line["differences"] = std::move(fields);
        all.push_back(std::move(line));
    }
    return all;
}

int verifyExitStatus(const std::vector<ModuleVerification>& results) {
    return static_cast<int>(std::min<std::size_t>(differing(results), kExitFailedCap));
}

} // namespace quillon::cli::commissioning
