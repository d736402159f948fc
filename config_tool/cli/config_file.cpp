// Reading and writing quillon-cli's configuration files: the readable fields
// first, the whole block as hexadecimal lines after them, so that a file
// restores a module byte for byte, on a computer of any code page.
#include "config_file.h"

#include "messages.h"
#include "quillon/hex_text.h"
#include "usable_values.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace quillon::cli {

namespace {

// A block of 286 bytes makes 17 full lines (272 bytes) and a last one of 14. Reading does not
// depend on this width: parseConfigFile() counts bytes, not lines.
constexpr std::size_t kBytesPerLine = 16;

Error fail(std::string message) {
    return messageError(std::move(message));
}

// Decimal, padded to three digits: the second line of a written block is labelled 016, the last
// one 272. parseConfigFile() compares this text exactly, so another format here would make it
// refuse files already written.
std::string offsetLabel(std::size_t offset) {
    char label[8];
    std::snprintf(label, sizeof label, "%03zu", offset);
    return label;
}

} // namespace

std::string hexText(std::span<const std::uint8_t> bytes, bool spaced) {
    return hex::bytesText(bytes, spaced);
}

Result<std::vector<std::uint8_t>> parseHex(std::string_view text) {
    auto parsed = hex::parseBytes(text, " \t");
    if (!parsed) {
        // Quotes at most two characters from the place where parsing stopped, or one when the text
        // ends there.
        return fail("'" + std::string(text.substr(*parsed.badAt, 2)) +
                    "' is not a byte of two hexadecimal digits");
    }
    return std::move(parsed.bytes);
}

// parseConfigFile() compares a file's value with this result to see whether it was edited, so the
// form chosen here (hex object, number or text) also decides what counts as unchanged.
Json fieldJson(const FieldSpec& field, const ModuleConfig& block, const AnsiCodec& codec) {
    const FieldShown shown = showField(field, block, codec);
    if (!shown.readable) {
        return Json{{"hex", hexText(fieldBytes(field, block), false)}};
    }
    if (field.coding->numberInFiles) {
        // Parsed so that the file holds 4001 and not "4001". The coding's text has to be valid
        // JSON, as parse() throws otherwise.
        return Json::parse(shown.text); // a plain decimal integer
    }
    return shown.text;
}

std::string fieldText(const FieldSpec& field, const ModuleConfig& block, const AnsiCodec& codec) {
    const FieldShown shown = showField(field, block, codec);
    if (!shown.readable) {
        return "<hex " + hexText(fieldBytes(field, block), true) + ">";
    }
    return shown.text;
}

Status storeTextValue(const FieldSpec& field, std::string_view text, ModuleConfig& block,
                      const AnsiCodec& codec, bool anyValue) {
    // Usability is judged on the coded bytes, which are there only once storeField() has put them
    // into the block; this copy lets a refusal at that point undo the store.
    const ModuleConfig before = block;
    if (auto stored = storeField(field, text, block, codec); !stored) {
        return fail(refusalText(field, text, stored.error()));
    }
    if (!anyValue) {
        if (auto usable = checkUsableValue(field, text, fieldBytes(field, block)); !usable) {
            block = before;
            return fail(refusalText(field, text, usable.error()) +
                        "; --any-value writes it anyway");
        }
    }
    return {};
}

// Texts, true/false and numbers all become the text a user would type, so storeTextValue() applies
// one set of rules to them. Null, arrays and objects of another shape fall through to the error at
// the end.
Status storeJsonValue(const FieldSpec& field, const Json& value, ModuleConfig& block,
                      const AnsiCodec& codec, bool anyValue) {
    if (value.is_string()) {
        return storeTextValue(field, value.get_ref<const std::string&>(), block, codec, anyValue);
    }
    if (value.is_boolean()) {
        return storeTextValue(field, value.get<bool>() ? "on" : "off", block, codec, anyValue);
    }
    if (value.is_number()) {
        // dump() gives the number as JSON writes it: 4001 becomes "4001", and 1.5 stays "1.5" for
        // the field's coding to judge.
        return storeTextValue(field, value.dump(), block, codec, anyValue);
    }
    // contains() must come before value["hex"], since operator[] on a const object may not be
    // given a missing key. An object with further keys is refused rather than half read.
    if (value.is_object() && value.size() == 1 && value.contains("hex") &&
        value["hex"].is_string()) {
        auto bytes = parseHex(value["hex"].get_ref<const std::string&>());
        if (!bytes) {
            return fail(std::string(field.name) + ": " + messageText(bytes.error()));
        }
        if (auto stored = storeFieldBytes(field, bytes.value(), block); !stored) {
            return fail(
                refusalText(field, value["hex"].get_ref<const std::string&>(), stored.error()));
        }
        return {};
    }
    return fail(std::string(field.name) +
                ": expected a text, a number, true/false or {\"hex\": \"...\"}");
}

std::string formatConfigFile(const ModuleConfig& block, std::string_view mac,
                             const AnsiCodec& codec) {
    Json file;
    // ordered_json keeps keys in the order they are added, so the order of these statements is the
    // layout of the file.
    file[kConfigFormatKey] = kConfigFormatVersion;
    file["module"] = std::string(mac);
    file["codePage"] = codec.codePage();
    Json fields = Json::object();
    for (const FieldSpec& field : fieldTable()) {
        fields[std::string(field.name)] = fieldJson(field, block, codec);
    }
    file["fields"] = std::move(fields);
    Json lines = Json::array();
    const std::span<const std::uint8_t> bytes(block.bytes);
    for (std::size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
        const auto line = bytes.subspan(at, std::min(kBytesPerLine, bytes.size() - at));
        lines.push_back(offsetLabel(at) + ": " + hexText(line, true));
    }
    file["block"] = std::move(lines);
    // Non-ASCII text stays UTF-8 instead of being escaped, and strict makes dump() throw on
    // invalid UTF-8 rather than alter a text.
    return file.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
}

Result<ConfigFile> parseConfigFile(std::string_view text, const AnsiCodec& codec, bool anyValue) {
    // With exceptions turned off, a syntax error comes back as a discarded value.
    Json file = Json::parse(text, nullptr, false);
    if (file.is_discarded()) {
        return fail("not a JSON text");
    }
    if (!file.is_object() || !file.contains(kConfigFormatKey)) {
        return fail(std::string("not a module configuration (no \"") + kConfigFormatKey + "\")");
    }
    if (file[kConfigFormatKey] != kConfigFormatVersion) {
        return fail(std::string("\"") + kConfigFormatKey + "\" must be 1");
    }
    ConfigFile out;
    if (file.contains("module") && file["module"].is_string()) {
        out.module = file["module"].get<std::string>();
    }
    // The code page the file's texts were decoded with: what they read as in
    // it tells an unchanged text from one that was edited.
    std::unique_ptr<AnsiCodec> ownCodec;
    const AnsiCodec* decodedWith = &codec;
    if (file.contains("codePage")) {
        const Json& page = file["codePage"];
        // The type test comes first, so get() meets only whole, non-negative numbers. 0 is refused
        // because ConfigFile uses it for a file that names no code page.
        if (!page.is_number_unsigned() || page.get<std::uint64_t>() == 0 ||
            page.get<std::uint64_t>() > 65535) {
            return fail("codePage: expected the number of a Windows code page, like 936 or 1252");
        }
        out.codePage = page.get<unsigned>();
        if (out.codePage != codec.codePage()) {
            // Without this codec an unchanged text could not be told from an edited one, so
            // failing to make it ends the reading. ownCodec keeps alive what decodedWith points
            // to.
            ownCodec = makeCodePageCodec(out.codePage);
            if (ownCodec == nullptr) {
                return fail("codePage: this computer cannot convert code page " +
                            std::to_string(out.codePage) + ", which the file's texts are in");
            }
            decodedWith = ownCodec.get();
        }
    }

    // The block: lines "OOO: xx xx ..." whose offsets follow each other.
    if (!file.contains("block") || !file["block"].is_array()) {
        return fail("\"block\" is missing (a list of hexadecimal lines)");
    }
    std::vector<std::uint8_t> bytes;
    std::size_t lineNumber = 0;
    for (const Json& line : file["block"]) {
        ++lineNumber;
        const std::string where = "block line " + std::to_string(lineNumber) + ": ";
        if (!line.is_string()) {
            return fail(where + "not a text");
        }
        std::string_view hex = line.get_ref<const std::string&>();
        // The label may be left out; where it stands, it must equal the number of bytes read so
        // far. If the second line of a written file is lost, the third brings 032 where 016 is due
        // and is refused.
        if (const auto colon = hex.find(':'); colon != std::string_view::npos) {
            std::string_view label = hex.substr(0, colon);
            while (!label.empty() && label.front() == ' ') {
                label.remove_prefix(1);
            }
            if (label != offsetLabel(bytes.size())) {
                return fail(where + "offset " + std::string(label) + " should be " +
                            offsetLabel(bytes.size()));
            }
            hex.remove_prefix(colon + 1);
        }
        auto parsed = parseHex(hex);
        if (!parsed) {
            return fail(where + messageText(parsed.error()));
        }
        bytes.insert(bytes.end(), parsed.value().begin(), parsed.value().end());
        // Reading stops at the first excess, so the count in the error below can be smaller than
        // what the file holds.
        if (bytes.size() > ModuleConfig::kSize) {
            break;
        }
    }
    if (bytes.size() != ModuleConfig::kSize) {
        return fail("\"block\" holds " + std::to_string(bytes.size()) + " bytes, not " +
                    std::to_string(ModuleConfig::kSize));
    }
    // The copy takes its length from the file's bytes, so the exact size has to be settled before
    // it.
    std::copy(bytes.begin(), bytes.end(), out.block.bytes.begin());

    // The named fields win over the block; unknown names are refused (a typo
    // would otherwise be silently ignored).
    if (file.contains("fields")) {
        const Json& fields = file["fields"];
        if (!fields.is_object()) {
            return fail("\"fields\" must be an object");
        }
        for (const auto& [name, value] : fields.items()) {
            // The names are all checked before a field is stored, so a typo is reported ahead of a
            // bad value.
            if (findField(name) == nullptr) {
                return fail("fields: unknown field \"" + name + "\"");
            }
        }
        // Goes by the table's order, so the order of the keys in the file does not matter.
        for (const FieldSpec& field : fieldTable()) {
            const auto it = fields.find(std::string(field.name));
            // A JSON comparison, so the type counts too: for a field written as the number 4001,
            // both 4002 and the text "4001" differ and are stored through the coding. decodedWith
            // serves this comparison, codec the storing.
            if (it == fields.end() || *it == fieldJson(field, out.block, *decodedWith)) {
                continue; // unchanged: the block's bytes stand
            }
            // The first refusal ends the reading; the fields stored before it are dropped together
            // with `out`.
            if (auto stored = storeJsonValue(field, *it, out.block, codec, anyValue); !stored) {
                return stored.error();
            }
        }
    }
    return out;
}

} // namespace quillon::cli
