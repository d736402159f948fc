// Batch plans: a CSV text with one row per module. The first column holds
// the module's hardware address (header "mac"); every other column is a field
// named as in field_table.h ("deviceName", "port1.localPort", ...). An empty
// cell leaves that field as the module has it. Blank lines and lines starting
// with "#" are skipped; cells may be quoted ("a, b", "say ""hi""").
#pragma once

#include "ansi_text.h"
#include "field_table.h"
#include "hardware_address.h"
#include "module_config.h"
#include "result.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::cli {

// RFC 4180 cells of every line; a quote left open is an error.
Result<std::vector<std::vector<std::string>>> parseCsv(std::string_view text);

using Change = std::pair<const FieldSpec*, std::string>; // field, readable value

struct PlanRow {
    std::size_t line = 0; // in the file, from 1
    HardwareAddress module{};
    std::vector<Change> changes;
};

// The whole plan, or the first thing wrong with it (unknown column, bad or
// repeated hardware address, a row with more cells than the header); nothing
// is sent for a plan that does not parse. Values are checked when applied.
Result<std::vector<PlanRow>> parsePlan(std::string_view text);

// Stores every change over `block`, in the table's order; the first refusal
// stops it ("port1.localPort: 端口1 本地端口：...").
Status applyChanges(const std::vector<Change>& changes, ModuleConfig& block,
                    const AnsiCodec& codec);

// "field=value" as typed on the command line.
Result<Change> parseAssignment(std::string_view text);

// A module's hardware address as the user types it: "00-0A-35-01-02-0B",
// "0-A-35-1-2-B", "00:0a:35:01:02:0b" or "000A3501020B".
Result<HardwareAddress> parseModuleAddress(std::string_view text);
// Two digits per byte, "00-0A-35-01-02-0B": also the backup file names.
std::string moduleAddressText(const HardwareAddress& address);

} // namespace quillon::cli
