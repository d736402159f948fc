// Parsing batch plans (CSV, one module per row) and the module addresses and
// assignments the command line gives, with messages that name the line and
// column at fault.
#include "plan.h"

#include "config_file.h"
#include "messages.h"
#include "quillon/hardware_address_text.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace quillon::cli {

namespace {
Error fail(std::string message) {
    return messageError(std::move(message));
}

} // namespace

Result<std::vector<CsvRow>> parseCsvRows(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3); // a byte-order mark from a spreadsheet
    }
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string cell;
    bool quoted = false;
    bool cellStarted = false;
    std::size_t line = 1;
    std::size_t quoteLine = 0; // where the open quote began
    row.line = line;
    auto endRow = [&] {
        row.cells.push_back(cell);
        rows.push_back(std::move(row));
        row = CsvRow{};
        cell.clear();
        cellStarted = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') {
                    ++line;
                }
                cell += c;
            }
            continue;
        }
        if (c == '"' && !cellStarted) {
            quoted = true;
            quoteLine = line;
            cellStarted = true;
        } else if (c == ',') {
            row.cells.push_back(cell);
            cell.clear();
            cellStarted = false;
        } else if (c == '\n') {
            if (!cell.empty() && cell.back() == '\r') {
                cell.pop_back();
            }
            endRow();
            ++line;
            row.line = line;
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    if (quoted) {
        return fail("line " + std::to_string(quoteLine) + ": a quote is not closed");
    }
    if (!cell.empty() || !row.cells.empty()) {
        if (!cell.empty() && cell.back() == '\r') {
            cell.pop_back();
        }
        endRow();
    }
    return rows;
}

Result<std::vector<std::vector<std::string>>> parseCsv(std::string_view text) {
    auto rows = parseCsvRows(text);
    if (!rows) {
        return rows.error();
    }
    std::vector<std::vector<std::string>> cells;
    for (auto& row : rows.value()) {
        cells.push_back(std::move(row.cells));
    }
    return cells;
}

Result<HardwareAddress> parseModuleAddress(std::string_view text) {
    const std::string_view form = trimmedWord(text);
    const auto parsed = form.find_first_of("-:") == std::string_view::npos
                            ? mac::parseBare(form)
                            : mac::parseGroups(form, "-:");
    if (!parsed) {
        return fail("'" + std::string(text) +
                    "' is not a hardware address (like 00-0A-35-01-02-0B)");
    }
    return *parsed;
}

std::string moduleAddressText(const HardwareAddress& address) {
    return mac::fullText(address);
}

Result<Change> parseAssignment(std::string_view text) {
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) {
        return fail("'" + std::string(text) + "': write field=value");
    }
    const std::string name(trimmedWord(text.substr(0, eq)));
    const FieldSpec* field = findField(name);
    if (field == nullptr) {
        return fail("unknown field '" + name + "' (quillon-cli fields lists them)");
    }
    return Change{field, std::string(text.substr(eq + 1))};
}

Result<std::vector<PlanRow>> parsePlan(std::string_view text) {
    auto rows = parseCsvRows(text);
    if (!rows) {
        return rows.error();
    }
    std::vector<PlanRow> plan;
    std::vector<const FieldSpec*> columns;
    bool haveHeader = false;
    std::set<HardwareAddress> seen;
    for (const auto& [line, row] : rows.value()) {
        const std::string_view first = row.empty() ? std::string_view() : trimmedWord(row[0]);
        const bool blank = std::all_of(row.begin(), row.end(),
                                       [](const std::string& c) { return trimmedWord(c).empty(); });
        if (blank || (!first.empty() && first.front() == '#')) {
            continue;
        }
        const std::string where = "line " + std::to_string(line) + ": ";
        if (!haveHeader) {
            if (lowerWord(first) != "mac") {
                return fail(where + "the first column must be \"mac\"");
            }
            for (std::size_t i = 1; i < row.size(); ++i) {
                const std::string name(trimmedWord(row[i]));
                const FieldSpec* field = findField(name);
                if (field == nullptr) {
                    return fail(where + "unknown field \"" + name + "\"");
                }
                if (std::find(columns.begin(), columns.end(), field) != columns.end()) {
                    return fail(where + "the column \"" + name + "\" comes twice");
                }
                columns.push_back(field);
            }
            haveHeader = true;
            continue;
        }
        if (row.size() != columns.size() + 1) {
            return fail(where + (row.size() > columns.size() + 1 ? "more" : "fewer") +
                        " cells than columns (" + std::to_string(row.size()) + " cells, " +
                        std::to_string(columns.size() + 1) +
                        " columns in the header; an empty cell keeps a field)");
        }
        auto module = parseModuleAddress(first);
        if (!module) {
            return fail(where + messageText(module.error()));
        }
        if (!seen.insert(module.value()).second) {
            return fail(where + "the module " + moduleAddressText(module.value()) + " comes twice");
        }
        PlanRow planned;
        planned.line = line;
        planned.module = module.value();
        for (std::size_t i = 1; i < row.size(); ++i) {
            if (!trimmedWord(row[i]).empty()) {
                planned.changes.emplace_back(columns[i - 1], row[i]);
                planned.columns.push_back(i + 1);
            }
        }
        plan.push_back(std::move(planned));
    }
    if (!haveHeader) {
        return fail("the plan is empty (a header line \"mac,...\" is needed)");
    }
    return plan;
}

std::vector<std::string> refusedCells(const std::vector<PlanRow>& plan, const AnsiCodec& codec) {
    std::vector<std::string> refused;
    for (const PlanRow& row : plan) {
        for (std::size_t i = 0; i < row.changes.size(); ++i) {
            ModuleConfig trial;
            const auto& [field, value] = row.changes[i];
            if (auto stored = storeTextValue(*field, value, trial, codec); !stored) {
                refused.push_back("line " + std::to_string(row.line) + ", column " +
                                  std::to_string(row.columns[i]) + ": " +
                                  messageText(stored.error()));
            }
        }
    }
    return refused;
}

Status applyChanges(const std::vector<Change>& changes, ModuleConfig& block,
                    const AnsiCodec& codec) {
    for (const FieldSpec& field : fieldTable()) {
        for (const auto& [which, value] : changes) {
            if (which == &field) {
                if (auto stored = storeTextValue(field, value, block, codec); !stored) {
                    return stored;
                }
            }
        }
    }
    return {};
}

} // namespace quillon::cli
