// How quillon-cli prints one module's outcome and the columns of its
// tables, as text or as JSON.
#pragma once

#include "config_file.h"
#include "context.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quillon::cli {

// `text` padded to `width` columns, counting a CJK character as two, and
// one blank at least, so that tables with Chinese names line up.
std::string padded(const std::string& text, std::size_t width);

// "1 module", "3 modules".
std::string countOf(std::size_t count, const char* noun);

// Field names as one text: "deviceName, port1.localPort".
std::string joinedNames(const std::vector<std::string>& names);
// Each line on a line of its own, indented, for the list under a message:
// "\n  line 3, column 2: ...\n  line 4, ...".
std::string indentedLines(const std::vector<std::string>& lines);

// One module's outcome as JSON: module, the batch's `source` when given,
// result, changed, detail, and on a dry run its changes ([{"field", "from",
// "to"}, ...]).
Json outcomeJson(Context& ctx, const HardwareAddress& mac, const Outcome& outcome,
                 const std::string* source = nullptr);

// One module's outcome, as a line (or a JSON line) on out, a failure on
// err; the exit status of a command about this one module.
int reportOne(Context& ctx, const HardwareAddress& mac, const Outcome& outcome);

// A dry run's changes, field by field, indented under the module's line.
void printChanges(Context& ctx, const Outcome& outcome);

} // namespace quillon::cli
