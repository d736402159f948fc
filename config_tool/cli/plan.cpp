// Parsing batch plans (CSV, one module per row, in the encodings and with the
// separators spreadsheets save) and the module addresses and assignments the
// command line gives, with messages that name the line and column at fault.
#include "plan.h"

#include "config_file.h"
#include "messages.h"
#include "quillon/hardware_address_text.h"
#include "utf.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace quillon::cli {

namespace {
// Turns the bytes of a plan into rows of field changes, and checks or applies such changes. A plan
// passes through three steps in order: decoding to UTF-8, finding the separator, and splitting
// into rows that remember their starting line; only then are the header and the modules read.
// Reading stops at the first structural error, whereas the check of the values collects every
// refused cell. Assignments from the command line yield the same kind of change, so both end in
// the same function that stores values into a configuration.
Error fail(std::string message) {
    return messageError(std::move(message));
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
// U+FFFD in UTF-8, the character that stands for bytes which could not be decoded; planText looks
// for it after a code page conversion.
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

std::string lineOf(std::string_view text, std::size_t at) {
    return "line " +
           std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// UTF-16 code units -> UTF-8; an unpaired surrogate is an Error naming its line.
Result<std::string> utf16Text(std::string_view bytes, bool littleEndian) {
    // The loop below reads bytes in pairs, so an odd length would make it read past the end.
    if (bytes.size() % 2 != 0) {
        return fail("the plan is UTF-16 (by its byte-order mark) but ends inside a character");
    }
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes 61 00 give 0x0061 when little-endian; 00 61 gives the same unit when
        // big-endian.
        units.push_back(
            static_cast<char16_t>(littleEndian ? first | (second << 8) : (first << 8) | second));
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        const bool paired =
            high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        // A low surrogate reached here has no high one before it, because the second half of a
        // valid pair is skipped at the end of the loop.
        if ((high && !paired) || low) {
            // Only the units before the fault are converted; they have passed the check already,
            // and lineOf needs them as UTF-8 to count the lines.
            const std::string before = utf::utf16ToUtf8(std::u16string_view(units).substr(0, i));
            return fail(lineOf(before, before.size()) +
                        ": the plan is UTF-16 (by its byte-order mark) but holds a broken "
                        "character");
        }
        i += paired ? 1 : 0;
    }
    return utf::utf16ToUtf8(units);
}

// Where valid UTF-8 stops, for the message.
std::size_t firstInvalidUtf8(std::string_view text) {
    // Takes one lead byte with the continuation bytes (10xxxxxx) after it and tests that piece
    // alone. In "a\xC3(" the "a" passes, then C3 has no continuation byte and fails, so the result
    // is 1.
    std::size_t good = 0;
    while (good < text.size()) {
        std::size_t next = good + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
            ++next;
        }
        if (!utf::decodeUtf8(text.substr(good, next - good))) {
            return good;
        }
        good = next;
    }
    return good;
}

} // namespace

// The order of the tests matters: a byte-order mark settles the encoding, and a file that breaks
// its promise is refused rather than tried as something else. Without a mark, valid UTF-8 wins,
// and the code page is the last resort. The result never includes the mark that was recognised.
Result<std::string> planText(std::string_view bytes, const AnsiCodec& codec) {
    std::string text;
    if (bytes.starts_with(kUtf8Mark)) {
        bytes.remove_prefix(kUtf8Mark.size());
        if (!utf::decodeUtf8(bytes)) {
            return fail(lineOf(bytes, firstInvalidUtf8(bytes)) +
                        ": the plan begins with a UTF-8 byte-order mark but is not UTF-8 text");
        }
        text = bytes;
    } else if (bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark)) {
        auto decoded = utf16Text(bytes.substr(2), bytes.starts_with(kUtf16LeMark));
        if (!decoded) {
            return decoded.error();
        }
        text = std::move(decoded.value());
    } else if (utf::decodeUtf8(bytes)) {
        text = bytes;
    } else {
        // Not UTF-8: a spreadsheet saved it in the system's code page.
        text = codec.fromAnsi(bytes);
        if (const auto bad = text.find(kReplacementUtf8); bad != std::string::npos) {
            return fail(lineOf(text, bad) +
                        ": the plan is neither UTF-8 text nor text of code page " +
                        std::to_string(codec.codePage()) +
                        " (save it as UTF-8, or name its code page with --code-page)");
        }
    }
    // Checked for every encoding. Plain Latin text in UTF-16 without a mark, such as 6D 00 61 00,
    // is valid UTF-8, so it gets this far and only the NULs give it away.
    if (const auto nul = text.find('\0'); nul != std::string::npos) {
        return fail(lineOf(text, nul) +
                    ": the plan holds a NUL character (UTF-16 without a byte-order mark? save it "
                    "as UTF-8 or as Unicode text)");
    }
    return text;
}

// The first line that is neither blank nor a # comment decides. Either it is a "sep=" line naming
// the character, or the first comma, semicolon or tab in it is taken: "mac;deviceIp" gives ';'. A
// text with neither gives a comma.
char planSeparator(std::string_view text) {
    if (text.starts_with(kUtf8Mark)) {
        text.remove_prefix(kUtf8Mark.size());
    }
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // Without a further line feed the rest becomes empty, which ends the loop after this line.
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string_view word = trimmedWord(line);
        if (word.empty() || word.front() == '#') {
            continue;
        }
        // Tests the untrimmed line, so that in "sep=" followed by a tab the tab still counts as
        // the fifth character. A quote is not accepted as separator, since parseCsvRows gives it
        // another meaning.
        if (line.size() == 5 && lowerWord(line.substr(0, 4)) == "sep=" && line[4] != '"') {
            return line[4];
        }
        const auto at = line.find_first_of(",;\t");
        return at == std::string_view::npos ? ',' : line[at];
    }
    return ',';
}

// Reads one character at a time, with `quoted` telling whether separators and line feeds are plain
// text. Rows may differ in length, and a blank line becomes a row with one empty cell; parsePlan
// deals with both.
Result<std::vector<CsvRow>> parseCsvRows(std::string_view text, char separator) {
    if (text.substr(0, 3) == kUtf8Mark) {
        text.remove_prefix(3); // a byte-order mark from a spreadsheet
    }
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string cell;
    bool quoted = false;
    // Kept apart from cell.empty(), because a cell opened with a quote has started even while it
    // holds no text.
    bool cellStarted = false;
    std::size_t line = 1;
    std::size_t quoteLine = 0; // where the open quote began
    row.line = line;
    // Closes the current cell and row. The new row's line is left for the caller to set, once it
    // has counted the line feed.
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
                // A doubled quote inside quotes stands for one: "a""b" in quotes reads as a"b. The
                // second is skipped so that it does not close the cell.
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
        // A quote opens a quoted cell only as its first character; in 5"x it is kept as text.
        if (c == '"' && !cellStarted) {
            quoted = true;
            quoteLine = line;
            cellStarted = true;
        } else if (c == separator) {
            row.cells.push_back(cell);
            cell.clear();
            cellStarted = false;
        } else if (c == '\n') {
            // Drops the carriage return of a CRLF line end, which would otherwise stay in the last
            // cell.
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
    // Names the line of the opening quote, because an unclosed one swallows the text up to its
    // end.
    if (quoted) {
        return fail("line " + std::to_string(quoteLine) + ": a quote is not closed");
    }
    // Adds a last line that has no line feed. After a final line feed both are empty and no extra
    // row appears, while a text ending in "a," still gives two cells.
    if (!cell.empty() || !row.cells.empty()) {
        if (!cell.empty() && cell.back() == '\r') {
            cell.pop_back();
        }
        endRow();
    }
    return rows;
}

// The same rows without their line numbers; errors are passed on unchanged.
Result<std::vector<std::vector<std::string>>> parseCsv(std::string_view text, char separator) {
    auto rows = parseCsvRows(text, separator);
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
    // Any "-" or ":" selects the grouped form; otherwise the text is read as bare digits.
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
    // Splits at the first "=", so a value may hold more of them: "deviceName=a=b" gives "a=b". The
    // name is trimmed, but the value keeps its spaces and may be empty; it is checked only when it
    // is stored.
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

// The first row that is neither blank, a comment nor a leading separator line must be the header;
// its fields then give each later cell its meaning by position. A plan with only a header is
// accepted and yields no rows.
Result<std::vector<PlanRow>> parsePlan(std::string_view bytes, const AnsiCodec& codec) {
    auto text = planText(bytes, codec);
    if (!text) {
        return text.error();
    }
    const char separator = planSeparator(text.value());
    auto rows = parseCsvRows(text.value(), separator);
    if (!rows) {
        return rows.error();
    }
    std::vector<PlanRow> plan;
    std::vector<const FieldSpec*> columns;
    std::size_t headerCells = 0; // empty trailing header cells included
    bool haveHeader = false;
    std::set<HardwareAddress> seen;
    for (auto& [line, row] : rows.value()) {
        const std::string_view first = row.empty() ? std::string_view() : trimmedWord(row[0]);
        // Split at its own separator, "sep=;" becomes the cells "sep=" and an empty one, so the
        // first cell is enough to know it by.
        if (line == 1 && lowerWord(first) == "sep=") {
            continue; // the separator line a spreadsheet writes first
        }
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
            // A spreadsheet writes the empty cells of a range that reaches
            // past the last column; they name no field.
            headerCells = row.size();
            // Stops at one cell, so "mac" stays. "mac,deviceIp,," has headerCells 4 and is cut to
            // 2, which leaves one entry in `columns`.
            while (row.size() > 1 && trimmedWord(row.back()).empty()) {
                row.pop_back();
            }
            for (std::size_t i = 1; i < row.size(); ++i) {
                const std::string name(trimmedWord(row[i]));
                const FieldSpec* field = findField(name);
                if (field == nullptr) {
                    return fail(where + "unknown field \"" + name + "\"");
                }
                // Compares the fields found, not the text of the headings.
                if (std::find(columns.begin(), columns.end(), field) != columns.end()) {
                    return fail(where + "the column \"" + name + "\" comes twice");
                }
                columns.push_back(field);
            }
            haveHeader = true;
            continue;
        }
        // Drops only empty cells that lie within the header's original width. With that header, a
        // row of 4 cells loses its 2 empty ones; a row of 5 is left alone and refused below. The
        // first cell is never removed, so `first` stays a valid view.
        while (row.size() > columns.size() + 1 && row.size() <= headerCells &&
               trimmedWord(row.back()).empty()) {
            row.pop_back();
        }
        // An exact match is required, since a missing or extra cell would shift values into the
        // wrong fields.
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
        // Compares parsed addresses, so the same module written with and without dashes is still
        // found twice.
        if (!seen.insert(module.value()).second) {
            return fail(where + "the module " + moduleAddressText(module.value()) + " comes twice");
        }
        PlanRow planned;
        planned.line = line;
        planned.module = module.value();
        for (std::size_t i = 1; i < row.size(); ++i) {
            // Trimming only decides whether the cell is empty; the value itself is stored with its
            // spaces.
            if (!trimmedWord(row[i]).empty()) {
                // `columns` leaves out the mac column, hence i - 1, while the reported column
                // counts from 1 with mac included: i = 1 is columns[0] and column 2. Both lists
                // grow together, and refusedCells pairs them by index.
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

// Goes on after a refusal, so the user sees all faulty cells at once; an empty result means that
// each cell was accepted.
std::vector<std::string> refusedCells(const std::vector<PlanRow>& plan, const AnsiCodec& codec,
                                      bool anyValue) {
    std::vector<std::string> refused;
    for (const PlanRow& row : plan) {
        for (std::size_t i = 0; i < row.changes.size(); ++i) {
            // A fresh block for each cell, so that no value affects the check of another and no
            // real configuration is touched.
            ModuleConfig trial;
            const auto& [field, value] = row.changes[i];
            const std::string where = "line " + std::to_string(row.line) + ", column " +
                                      std::to_string(row.columns[i]) + ": ";
            if (field->coding == &codings::kText &&
                value.find_first_of("\r\n") != std::string::npos) {
                // A spreadsheet cell edited with Alt+Enter: the module would
                // show the break as a control character.
                refused.push_back(where + std::string(field->name) +
                                  ": the text holds a line break; a name is one line (" +
                                  std::string(field->caption) + ")");
            } else if (auto stored = storeTextValue(*field, value, trial, codec, anyValue);
                       !stored) {
                refused.push_back(where + messageText(stored.error()));
            }
        }
    }
    return refused;
}

Status applyChanges(const std::vector<Change>& changes, ModuleConfig& block, const AnsiCodec& codec,
                    bool anyValue) {
    // Goes by the table's order, not the order given, so the order in which different fields are
    // written does not matter. When one field is given twice, the later value is stored last and
    // wins.
    for (const FieldSpec& field : fieldTable()) {
        for (const auto& [which, value] : changes) {
            // Compares addresses, so a change must point at the table's own entry, not at a copy.
            if (which == &field) {
                if (auto stored = storeTextValue(field, value, block, codec, anyValue); !stored) {
                    // Stops at the first refusal; values of fields earlier in the table are
                    // already in `block` by then.
                    return stored;
                }
            }
        }
    }
    return {};
}

} // namespace quillon::cli
