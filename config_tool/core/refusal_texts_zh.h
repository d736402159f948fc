// The window's words for the core's refusals: one Chinese text per code
// (refusal.h), the only place these texts are written. The window's message
// boxes show them as "设备名：超出长度（最多21字节）".
#pragma once

#include "refusal.h"

#include <string>
#include <string_view>

namespace quillon {

// The code's pattern, with its parameters as {min}, {max}, {bytes}, {group}
// and {said}; empty for a code the table lacks (a test rules that out).
std::string_view windowPattern(Refusal code);

// Why, in the window's words: "超出范围（0..65535）".
std::string windowReason(const Error& error);

// "设备名：超出长度（最多21字节）", or the reason alone when no field is named.
std::string windowText(const Error& error);

} // namespace quillon
