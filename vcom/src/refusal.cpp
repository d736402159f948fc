#include "refusal.h"

namespace quillon::vcom {

std::string refusalLine(const FieldSpec& field, std::string_view value, const Error& error) {
    return std::string(field.name) + ": the module's block cannot take " + std::string(value) +
           " (" + error.text() + "); the device keeps working, the module keeps its own value";
}

} // namespace quillon::vcom
