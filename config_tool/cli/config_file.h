// Configuration files of quillon-cli: one module's whole block as a JSON text
// a person can read, edit and diff.
//
//   {
//     "quillon-module-config": 1,
//     "module": "00-0A-35-01-02-0B",
//     "codePage": 936,
//     "fields": { "deviceName": "一号车间网关", "port1.localPort": 4001, ... },
//     "block": [ "000: 03 0e 19 ...", ... 18 lines of 16 bytes ... ]
//   }
//
// "fields" holds every interpreted field by its name (field_table.h) with its
// readable value; a value without one is written as {"hex": "..."} (the
// field's bytes), which is stored back uninterpreted. "block" holds all 286
// bytes, so that the bytes the tool does not interpret travel too. Reading a
// file starts from "block" and stores every field of "fields" over it with
// the window's codings: where the two disagree, the field wins. A file
// written by formatConfigFile() reads back as exactly the block it came from.
//
// "codePage" is the Windows code page the texts of "fields" were decoded
// with. A field whose value still reads as that code page decodes the block
// is unchanged and keeps the block's own bytes, whatever code page the
// computer reading the file has: a backup of Chinese module names taken on a
// Chinese system restores on a Western one byte for byte. Only a changed
// value is coded again, with the codec given to parseConfigFile() (this
// computer's code page, or the one the user names), and a text that code
// page cannot hold is refused, naming the field. A file without "codePage"
// was decoded with the reading codec's code page.
#pragma once

#include "ansi_text.h"
#include "field_table.h"
#include "module_config.h"
#include "result.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::cli {

using Json = nlohmann::ordered_json;

inline constexpr int kConfigFormatVersion = 1;
inline constexpr const char* kConfigFormatKey = "quillon-module-config";

// "0a 1b ..." <-> bytes. Parsing ignores blanks; anything but pairs of
// hexadecimal digits is an error (with an empty field).
std::string hexText(std::span<const std::uint8_t> bytes, bool spaced);
Result<std::vector<std::uint8_t>> parseHex(std::string_view text);

// The value of one field as it goes into a file or --json output.
Json fieldJson(const FieldSpec& field, const ModuleConfig& block, const AnsiCodec& codec);
// The same for plain text output: the readable text, or "<hex 0a 1b>".
std::string fieldText(const FieldSpec& field, const ModuleConfig& block, const AnsiCodec& codec);

// Stores a value from a file (string, number, true/false, or {"hex": "..."}).
// Errors name the field and say what is wrong in English, keeping the
// window's caption: "port1.localPort: 70000 is out of range 0..65535 (端口1 本地端口)".
// A value no module can use (usable_values.h) is refused too, unless
// `anyValue`; {"hex": ...} bytes are the user's own and go in as they are.
Status storeJsonValue(const FieldSpec& field, const Json& value, ModuleConfig& block,
                      const AnsiCodec& codec, bool anyValue = false);
// Stores a readable value typed by the user, with the same messages and
// rules. On a refusal the block is unchanged.
Status storeTextValue(const FieldSpec& field, std::string_view text, ModuleConfig& block,
                      const AnsiCodec& codec, bool anyValue = false);

// The whole file for a block read from the module `mac` ("00-0A-35-01-02-0B").
std::string formatConfigFile(const ModuleConfig& block, std::string_view mac,
                             const AnsiCodec& codec);

struct ConfigFile {
    ModuleConfig block;
    std::string module;    // as the file names it; informational
    unsigned codePage = 0; // as the file names it; 0 when it names none
};
// Errors say where: "block line 3: ...", "fields.dhcp: ...", "not JSON: ...",
// "codePage: ...".
// `anyValue` as for storeJsonValue(), for the fields the file changes.
Result<ConfigFile> parseConfigFile(std::string_view text, const AnsiCodec& codec,
                                   bool anyValue = false);

} // namespace quillon::cli
