// inventory's CSV and HTML page, made from the blocks and check's report.
#include "commissioning/inventory.h"

#include "commissioning/assign_plan.h"
#include "commissioning/block_facts.h"
#include "commissioning/ipv4.h"
#include "config_file.h"
#include "field_codec.h"
#include "field_table.h"
#include "plan.h"

#include <set>

namespace quillon::cli::commissioning {

namespace {

// The value a plan can carry back: one that stores exactly the module's
// bytes, and that a plan's own check of its cells (over an empty block)
// takes too.
std::string planCell(const FieldSpec& fieldRow, const ModuleConfig& block, const AnsiCodec& codec) {
    const FieldShown shown = showField(fieldRow, block, codec);
    // An unreadable value gives an empty cell, as does one that fails the round trip below.
    if (!shown.readable) {
        return {};
    }
    // The text is stored over a copy of the module's block, so the comparison covers the whole
    // block: the value must come back the same and no other field may change with it.
    ModuleConfig again = block;
    ModuleConfig empty;
    // The tests run left to right and stop at the first failure. The last one stores into an empty
    // block, because a value may be accepted only thanks to other settings already in the module's
    // block.
    if (!storeTextValue(fieldRow, shown.text, again, codec) || !(again == block) ||
        !storeTextValue(fieldRow, shown.text, empty, codec)) {
        return {};
    }
    return shown.text;
}

// Does not clean the adapter name or the other heading values, so the caller must pass the line
// through commentText().
std::string headingLine(const InventoryHeading& heading, std::size_t count) {
    return "# Quillon inventory of " + std::to_string(count) + " module" + (count == 1 ? "" : "s") +
           " through " + heading.adapter + ", " + heading.date + ", quillon-cli " +
           heading.toolVersion;
}

// A comment line must not start a quoted cell: quotes become apostrophes.
std::string commentText(std::string text) {
    for (char& c : text) {
        // Line breaks are replaced too: one inside the text would end the comment, and the rest
        // would be read as a row. Replacement is one for one, so the length stays the same.
        if (c == '"' || c == '\r' || c == '\n') {
            c = '\'';
        }
    }
    return text;
}

} // namespace

// Writes the heading comment, a header row of "mac" and the field names, one row per hardware
// address, and then the notes. Columns and cells both follow fieldTable(), which keeps each value
// under its name.
std::string inventoryCsv(const std::vector<CheckedModule>& modules, const InventoryHeading& heading,
                         const AnsiCodec& codec) {
    std::string out = commentText(headingLine(heading, modules.size())) + "\nmac";
    for (const FieldSpec& fieldRow : fieldTable()) {
        out += ",";
        out += fieldRow.name;
    }
    out += "\n";
    // Collected apart and added after the last row, so that comment lines do not break up the
    // rows.
    std::string notes;
    std::set<HardwareAddress> listed;
    for (const CheckedModule& module : modules) {
        const HardwareAddress mac = module.entry.mac();
        const std::string macText = moduleAddressText(mac);
        const std::string at = ipv4Text(module.entry.ip());
        // insert() reports false for a hardware address already listed. The first entry keeps the
        // row and later ones become notes, while the heading's count still includes them all.
        if (!listed.insert(mac).second) {
            notes += "# " + macText + ": a second unit with this hardware address answers at " +
                     at + " (not a row: a plan names a module once)\n";
            continue;
        }
        out += macText;
        for (const FieldSpec& fieldRow : fieldTable()) {
            out += ",";
            // A module without a block still gets a comma for every field, so its row has as many
            // columns as the others, all empty after the hardware address.
            if (module.block) {
                out += csvCell(planCell(fieldRow, *module.block, codec));
            }
        }
        out += "\n";
        // Version and answering address go into a note because they are not plan fields. readError
        // passes through commentText(), since its wording comes from elsewhere and could hold a
        // quote or a line break.
        notes += "# " + macText + ": version " + std::to_string(module.entry.version()) +
                 ", answers at " + at +
                 (module.block ? std::string()
                               : "; its configuration could not be read (" +
                                     commentText(module.readError) + ")") +
                 "\n";
    }
    return out + notes;
}

// Works in one pass over the input, so the "&" of an entity just written is not escaped again: "<"
// becomes "&lt;", not "&amp;lt;". Both kinds of quotes are replaced, so the result also fits
// inside a quoted attribute.
std::string htmlEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        // Bytes of multi-byte UTF-8 characters end up here unchanged; none of them can equal one
        // of the ASCII characters above.
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// One table cell before escaping; inventoryHtml() escapes both parts when it writes them. An empty
// key means no data-key attribute, and the page's script then sorts by the text.
struct Cell {
    std::string text;
    // What the column sorts by, when not the text: an address as the
    // window shows it, "192.168.077.005", which sorts as numbers do.
    std::string key;
};

std::string shownValue(std::string_view name, const ModuleConfig& block, const AnsiCodec& codec) {
    return fieldText(field(name), block, codec);
}

// Returns exactly four cells, for mode, local port, destination and serial settings, whatever the
// port's state. The page's columns depend on that number.
std::vector<Cell> portCells(const PortFacts& port, const ModuleConfig& block,
                            const AnsiCodec& codec) {
    if (!port.enabled) {
        // A disabled port shows "off" and three blanks, so that its stored but unused settings do
        // not look active.
        return {{"off", {}}, {"", {}}, {"", {}}, {"", {}}};
    }
    Cell local{port.randomLocal ? "random" : std::to_string(port.localPort), {}};
    Cell dest{"", {}};
    // A server keeps an empty destination.
    if (port.isClient()) {
        dest.text = (port.destIsDomain ? port.dnsName : ipv4Text(port.destIp)) + ":" +
                    std::to_string(port.destPort);
        if (!port.destIsDomain) {
            dest.key = showIpv4(port.destIp) + ":" + std::to_string(port.destPort);
        }
    }
    // Field names are the port's key and the setting, for example "port1.baudRate".
    const std::string p = port.key + ".";
    Cell serial{shownValue(p + "baudRate", block, codec) + " baud, " +
                    shownValue(p + "dataBits", block, codec) + " data, parity " +
                    shownValue(p + "parity", block, codec) + ", " +
                    shownValue(p + "stopBits", block, codec) + " stop",
                {}};
    return {{port.modeText(), {}}, local, dest, serial};
}

// Written into the page itself, so it needs no separate stylesheet. The class names must match
// those inventoryHtml() writes, and the arrows follow the aria-sort attribute that the script sets
// on the headers.
constexpr const char* kStyle = R"(
body { font-family: "WenQuanYi Micro Hei", "Microsoft YaHei", "Noto Sans CJK SC", sans-serif;
       margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; margin-bottom: 0.2em; }
p.meta { margin: 0.2em 0; color: #444; }
table { border-collapse: collapse; margin-top: 1em; font-size: 0.85em; }
th, td { border: 1px solid #bbb; padding: 0.25em 0.5em; text-align: left; vertical-align: top;
         white-space: nowrap; }
td.findings { white-space: normal; min-width: 32em; }
th { background: #e8edf3; cursor: pointer; user-select: none; white-space: nowrap; }
th[aria-sort="ascending"]::after { content: " \25B2"; }
th[aria-sort="descending"]::after { content: " \25BC"; }
tbody tr:nth-child(even) { background: #f7f7f7; }
td.mac, td.addr { font-family: monospace; white-space: nowrap; }
ul.findings { margin: 0; padding-left: 1.1em; }
li.error { color: #a40000; }
li.warning { color: #8a5a00; }
td.ok { color: #2e6b00; }
)";

// Sorts the rows by a column's cells (their data-key, else their text),
// numbers as numbers; a second click on the same header reverses.
constexpr const char* kScript = R"(
function sortInventory(table, column, descending) {
  const body = table.tBodies[0];
  const rows = Array.from(body.rows);
  const keyOf = (row) => {
    const cell = row.cells[column];
    return cell.dataset.key !== undefined ? cell.dataset.key : cell.textContent.trim();
  };
  rows.sort((a, b) => {
    const order = keyOf(a).localeCompare(keyOf(b), undefined, { numeric: true });
    return descending ? -order : order;
  });
  rows.forEach((row) => body.appendChild(row));
  Array.from(table.tHead.rows[0].cells).forEach((th, i) => {
    th.setAttribute("aria-sort", i === column ? (descending ? "descending" : "ascending") : "none");
  });
}
document.querySelectorAll("table.sortable").forEach((table) => {
  Array.from(table.tHead.rows[0].cells).forEach((th, column) => {
    const sort = () => sortInventory(table, column, th.getAttribute("aria-sort") === "ascending");
    th.tabIndex = 0;
    th.addEventListener("click", sort);
    th.addEventListener("keydown", (e) => { if (e.key === "Enter" || e.key === " ") { e.preventDefault(); sort(); } });
  });
});
)";

} // namespace

// Builds the whole page as one string. The report must come from the same modules in the same
// order, because row i takes its identity and findings from index i of the report.
std::string inventoryHtml(const std::vector<CheckedModule>& modules, const CheckReport& report,
                          const InventoryHeading& heading, const AnsiCodec& codec) {
    // The 17 titles must match the cells of each row: four from the search, four from the block's
    // addressing, four for each of two ports, and the findings.
    const char* headers[] = {"Hardware address",
                             "Name",
                             "Version",
                             "Answers at",
                             "Address",
                             "Mask",
                             "Gateway",
                             "DHCP",
                             "Port 1 mode",
                             "Port 1 local",
                             "Port 1 destination",
                             "Port 1 serial",
                             "Port 2 mode",
                             "Port 2 local",
                             "Port 2 destination",
                             "Port 2 serial",
                             "Findings of check"};
    std::size_t errors = 0;
    std::size_t warnings = 0;
    for (const Finding& f : report.findings) {
        (f.severity == Severity::Error ? errors : warnings) += 1;
    }
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Quillon inventory</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n<h1>Quillon inventory</h1>\n";
    // The heading's values come from the caller, so they are escaped; the fixed markup around them
    // is not.
    out += "<p class=\"meta\" id=\"made\">Made " + htmlEscape(heading.date) + " by quillon-cli " +
           htmlEscape(heading.toolVersion) + " through the adapter " + htmlEscape(heading.adapter) +
           ".</p>\n";
    out += "<p class=\"meta\" id=\"summary\">" + std::to_string(modules.size()) + " module" +
           (modules.size() == 1 ? "" : "s") + "; check: " + std::to_string(errors) + " error" +
           (errors == 1 ? "" : "s") + ", " + std::to_string(warnings) + " warning" +
           (warnings == 1 ? "" : "s") + ", " + std::to_string(modulesWithError(report)) +
           " module" + (modulesWithError(report) == 1 ? "" : "s") + " with an error.</p>\n";
    if (report.probed) {
        if (const std::string note = probeNote(report.probe); !note.empty()) {
            out += "<p class=\"meta\" id=\"probe-note\">" + htmlEscape(note) + "</p>\n";
        }
    }
    out += "<p class=\"meta\">Click a column's header to sort by it; click again to reverse.</p>\n";
    out += "<table id=\"inventory\" class=\"sortable\">\n<thead><tr>";
    for (const char* h : headers) {
        // Starting at "none" makes the first click sort ascending; the script turns to descending
        // only when a header already says "ascending".
        out += "<th aria-sort=\"none\">" + htmlEscape(h) + "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const CheckedModule& module = modules[i];
        // at() throws if the report has fewer modules than the list, instead of reading past the
        // end.
        const ModuleIdentity& id = report.modules.at(i);
        std::vector<Cell> cells{{moduleAddressText(id.mac), {}},
                                {id.name, {}},
                                {std::to_string(module.entry.version()), {}},
                                {ipv4Text(module.entry.ip()), showIpv4(module.entry.ip())}};
        if (module.block) {
            const BlockFacts facts = blockFacts(*module.block, codec);
            // This is the stored address, even with DHCP on; the address in use then appears under
            // "Answers at".
            cells.push_back({ipv4Text(facts.deviceIp), showIpv4(facts.deviceIp)});
            cells.push_back({ipv4Text(facts.subnetMask), showIpv4(facts.subnetMask)});
            cells.push_back({ipv4Text(facts.gateway), showIpv4(facts.gateway)});
            cells.push_back({shownValue("dhcp", *module.block, codec), {}});
            for (const PortFacts& port : facts.ports) {
                for (Cell& c : portCells(port, *module.block, codec)) {
                    cells.push_back(std::move(c));
                }
            }
        } else {
            cells.push_back({"(not read)", {}});
            // Four cells from the search, "(not read)" and 11 blanks make 16, the same as a module
            // with a block (4 + 4 + 2 x 4), so the findings stay in the last column.
            cells.resize(cells.size() + 11);
        }
        out += "<tr>";
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // Columns 3 to 6 are the answering address, address, mask and gateway. Moving a column
            // means changing these numbers.
            const char* kind = c == 0               ? " class=\"mac\""
                               : (c >= 3 && c <= 6) ? " class=\"addr\""
                                                    : "";
            out += std::string("<td") + kind;
            if (!cells[c].key.empty()) {
                out += " data-key=\"" + htmlEscape(cells[c].key) + "\"";
            }
            out += ">" + htmlEscape(cells[c].text) + "</td>";
        }
        const auto mine = findingsOf(report, i);
        if (mine.empty()) {
            // Key 0 sorts modules without findings apart from those with any, whose keys start at
            // 1.
            out += "<td class=\"findings ok\" data-key=\"0\">no finding</td>";
        } else {
            // Sorts errors before warnings, then by how many.
            std::size_t own = 0;
            for (const Finding* f : mine) {
                // Two errors and three warnings give 2003, and three warnings alone give 3, so one
                // error outweighs up to 999 warnings.
                own += f->severity == Severity::Error ? 1000 : 1;
            }
            out += "<td class=\"findings\" data-key=\"" + std::to_string(own) +
                   "\"><ul class=\"findings\">";
            for (const Finding* f : mine) {
                const char* severity = severityText(f->severity);
                // The severity word serves as both the class and the visible text, so it must stay
                // the same as in the li.error and li.warning rules of the style.
                out += std::string("<li class=\"") + severity + "\">" + severity + ": " +
                       htmlEscape(f->text) + "</li>";
            }
            out += "</ul></td>";
        }
        out += "</tr>\n";
    }
    // The script comes after the table because it looks for sortable tables as soon as it runs;
    // placed earlier, it would find none. It is added unescaped, since entities are not decoded
    // inside a script element.
    out += "</tbody>\n</table>\n<script>";
    out += kScript;
    out += "</script>\n</body>\n</html>\n";
    return out;
}

} // namespace quillon::cli::commissioning
