// Where a refusal of the core becomes a line of quillon-vcom's log: one
// function, so that the wording follows the core's refusals in one place.
#pragma once

#include "field_table.h"
#include "result.h"

#include <string>
#include <string_view>

namespace quillon::vcom {

// "port1.baudRate: the module's block cannot take 12345 (端口1 波特率：...); the device keeps
// working at it, the module keeps its own".
std::string refusalLine(const FieldSpec& field, std::string_view value, const Error& error);

} // namespace quillon::vcom
