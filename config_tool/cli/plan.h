// Batch plans: a CSV text with one row per module. The first column holds
// the module's hardware address (header "mac"); every other column is a field
// named as in field_table.h ("deviceName", "port1.localPort", ...). An empty
// cell leaves that field as the module has it. Blank lines and lines starting
// with "#" are skipped; cells may be quoted ("a, b", "say ""hi""").
//
// Plans come from spreadsheets as much as from editors, so the file is read
// as a spreadsheet writes it: the encoding from a byte-order mark (UTF-8,
// UTF-16 LE or BE), else UTF-8 when the bytes are valid UTF-8, else the code
// page of the codec given (a Chinese system's spreadsheet saves GBK); the
// separator from a first line "sep=;", else from the header (the first
// comma, semicolon or tab of the line "mac..."); empty header cells at the
// end, and the empty cells under them, are ignored. A name cell holding a
// line break is refused (a module's name is one line).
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

// The plan's bytes as UTF-8 text, decoded as described above; an Error when
// they are no text of that encoding ("line 3: ..."). A "sep=" line is kept.
Result<std::string> planText(std::string_view bytes, const AnsiCodec& codec);

// The separator of a plan's UTF-8 text: that of a first line "sep=X", else
// the first comma, semicolon or tab of the first line that is neither blank
// nor a comment, else a comma.
char planSeparator(std::string_view text);

// RFC 4180 cells of every line, split at `separator`; a quote left open is an
// error naming the line where it opened.
Result<std::vector<std::vector<std::string>>> parseCsv(std::string_view text, char separator = ',');
// The same, each row with the line of the file it starts on (a quoted cell
// may span lines).
struct CsvRow {
    std::size_t line = 0;
    std::vector<std::string> cells;
};
Result<std::vector<CsvRow>> parseCsvRows(std::string_view text, char separator = ',');

using Change = std::pair<const FieldSpec*, std::string>; // field, readable value

struct PlanRow {
    std::size_t line = 0; // in the file, from 1
    HardwareAddress module{};
    std::vector<Change> changes;
    std::vector<std::size_t> columns; // of each change, from 1 (the mac is 1)
};

// The whole plan, or the first thing wrong with it (unknown column, bad or
// repeated hardware address, a row with more or fewer cells than the
// header); nothing is sent for a plan that does not parse. `bytes` is the
// file as it is; `codec` decodes a plan that is not UTF-8.
Result<std::vector<PlanRow>> parsePlan(std::string_view bytes,
                                       const AnsiCodec& codec = systemAnsiCodec());

// Every cell whose value the coding refuses (or a name with a line break),
// each as "line 3, column 2: port1.localPort: ..."; empty when every value of
// the plan can be coded.
// A plan with any is refused whole, before anything is sent.
std::vector<std::string> refusedCells(const std::vector<PlanRow>& plan, const AnsiCodec& codec,
                                      bool anyValue = false);

// Stores every change over `block`, in the table's order; the first refusal
// stops it ("port1.localPort: 端口1 本地端口：...").
Status applyChanges(const std::vector<Change>& changes, ModuleConfig& block, const AnsiCodec& codec,
                    bool anyValue = false);

// "field=value" as typed on the command line.
Result<Change> parseAssignment(std::string_view text);

// A module's hardware address as the user types it: "00-0A-35-01-02-0B",
// "0-A-35-1-2-B", "00:0a:35:01:02:0b" or "000A3501020B".
Result<HardwareAddress> parseModuleAddress(std::string_view text);
// Two digits per byte, "00-0A-35-01-02-0B": also the backup file names.
std::string moduleAddressText(const HardwareAddress& address);

} // namespace quillon::cli
