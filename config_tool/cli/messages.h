// quillon-cli's messages are English. The core refuses values in Chinese,
// for the window's message boxes; the console tool words the same refusal
// in English from its kind and bounds, says what is accepted, and keeps the
// window's caption so that the field can be found on the window too.
#pragma once

#include "field_table.h"
#include "result.h"
#include "shared_library.h"

#include <string>
#include <string_view>

namespace quillon::cli {

// "port1.localPort: 70000 is out of range 0..65535 (端口1 本地端口)".
std::string refusalText(const FieldSpec& field, std::string_view value, const Error& error);

// The library, or a routine of it, that could not be loaded.
std::string bindingText(const BindingError& error);

} // namespace quillon::cli
