// Where a refusal of the core becomes a line of quillon-vcom's log: one
// function, so that the wording follows the core's refusal codes in one
// place, with quillon-cli's English text of each code.
#pragma once

#include "field_table.h"
#include "result.h"

#include <string>
#include <string_view>

namespace quillon::vcom {

// "port1.dataBits: 300 is out of range 0..255 (端口1 数据位): the module's block
// cannot take it; the device keeps working at it, the module keeps its own value".
std::string refusalLine(const FieldSpec& field, std::string_view value, const Error& error);

} // namespace quillon::vcom
