// `quillon-cli verify PLAN.csv`: whether each module of a plan holds what the
// plan says, field by field, as a pure comparison of the plan's rows with
// the blocks read from the modules; nothing is written. For a monitoring
// script run every night: the exit status counts the modules that differ.
#pragma once

#include "ansi_text.h"
#include "module_config.h"
#include "plan.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quillon::cli::commissioning {

struct FieldDifference {
    std::string field;   // "port1.localPort"
    std::string planned; // the plan's cell, as written (trimmed)
    std::string actual;  // the module's value, as `get` shows it
};

struct ModuleVerification {
    HardwareAddress module{};
    std::size_t line = 0;  // the plan's row
    std::string readError; // the module could not be read (it differs)
    std::vector<FieldDifference> differences;
    bool matches() const { return readError.empty() && differences.empty(); }
};

// One row against the module's block (nullopt with `readError` when it could
// not be read). A field matches when storing the plan's value over the
// module's block leaves that field's bytes as they are, so "192.168.001.005"
// matches 192.168.1.5 and "on" matches 1; a value the coding refuses is a
// difference too (refusedCells() refuses such a plan before anything is
// read).
ModuleVerification verifyRow(const PlanRow& row, const std::optional<ModuleConfig>& block,
                             const std::string& readError, const AnsiCodec& codec);

// One block per row, in the plan's order.
std::vector<ModuleVerification> verifyPlan(const std::vector<PlanRow>& plan,
                                           const std::vector<std::optional<ModuleConfig>>& blocks,
                                           const std::vector<std::string>& readErrors,
                                           const AnsiCodec& codec);

// Each module that differs with its fields ("    port1.localPort: plan 4050,
// module 4001"), then "12 modules verified: 11 match, 1 differs".
std::string verifyText(const std::vector<ModuleVerification>& results);
nlohmann::ordered_json verifyJson(const std::vector<ModuleVerification>& results);

// 0 when every module matches, else the number that differ (or could not be
// read), at most kExitFailedCap (100).
int verifyExitStatus(const std::vector<ModuleVerification>& results);

} // namespace quillon::cli::commissioning
