// quillon-cli's messages are English. The core refuses values with a code
// and its parameters (refusal.h); the console tool words each code in English
// from its own table, says what is accepted, and keeps the window's caption so
// that the field can be found on the window too.
#pragma once

#include "field_table.h"
#include "result.h"
#include "shared_library.h"

#include <string>
#include <string_view>

namespace quillon::cli {

// The code's English pattern: the parameters of refusal.h, and {value} (the
// value as given, quoted), {number} (the value trimmed, unquoted),
// {accepted} (what the field's coding takes) and {byteCount} ("1 byte",
// "6 bytes"). Empty for a code the table lacks (a test rules that out).
std::string_view consolePattern(Refusal code);

// "port1.localPort: 70000 is out of range 0..65535 (端口1 本地端口)".
std::string refusalText(const FieldSpec& field, std::string_view value, const Error& error);

// An Error as a line of the console: the text of a message the tool made
// itself, or a refusal worded without a field or value to name.
std::string messageText(const Error& error);

// The library, or a routine of it, that could not be loaded.
std::string bindingText(const BindingError& error);

} // namespace quillon::cli
