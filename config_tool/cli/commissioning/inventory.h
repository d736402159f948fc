// `quillon-cli inventory`: the handover record of a plant. A CSV with one row
// per module whose columns are field names, so that `apply` takes it back as
// a plan (and changes nothing on the same modules), and one self-contained
// HTML page (no network, no script from elsewhere) with a table that sorts
// by any column and each module's findings of `check` beside it.
#pragma once

#include "ansi_text.h"
#include "commissioning/findings.h"

#include <string>
#include <vector>

namespace quillon::cli::commissioning {

struct InventoryHeading {
    std::string date;        // "2027-01-02 09:30 UTC", as the caller words it
    std::string adapter;     // "192.168.77.1 (lab0)"
    std::string toolVersion; // quillon-cli's version
};

// The CSV: comment lines saying when, through which adapter and by which
// tool it was made; the header "mac,<every field of the field table>"; one
// row per module read, in the search's order. A cell holds the field's
// readable value when a plan gives exactly the module's bytes back with it,
// and is empty otherwise (an empty cell keeps the field, so `apply` changes
// nothing). A module that could not be read gets a row of empty cells; a
// second unit with one hardware address, which a plan cannot name twice, and
// each module's version (which is no field of the block) come as comment
// lines after the table.
std::string inventoryCsv(const std::vector<CheckedModule>& modules, const InventoryHeading& heading,
                         const AnsiCodec& codec);

// The page: UTF-8 with <meta charset="utf-8">, every text escaped, one
// table (id "inventory", one <tr> per module in <tbody>) whose headers sort
// the rows when clicked (again: the other way), each module's findings in
// its last column, and the date, the adapter, the tool's version and the
// probe's note above it.
std::string inventoryHtml(const std::vector<CheckedModule>& modules, const CheckReport& report,
                          const InventoryHeading& heading, const AnsiCodec& codec);

// &, <, >, " and ' as entities.
std::string htmlEscape(std::string_view text);

} // namespace quillon::cli::commissioning
