// Decimal numbers typed into the form.
//
// Numbers are read as decimal; a fraction is rounded to the nearest whole
// number, halves to even ("12.5" -> 12, "13.5" -> 14, "-2.5" -> -2). The
// rounding works on the digits themselves, so no binary floating point
// error can move a value across a bound.
//
// Accepted form of a number: optional sign ("+" or "-"), then digits with an
// optional "." and fraction digits; at least one digit in all ("5", "5.",
// ".5", "-0.5"). No exponent, no thousands separator, no hexadecimal.
#pragma once

#include "result.h"

#include <cstdint>
#include <string_view>

namespace quillon {

// A whole text that is one number. Blanks (spaces and tabs) before and after
// the number are ignored, because a stray blank is invisible in a text box
// and carries no meaning; anything else around the number, or an empty text,
// is Refusal::NotANumber. After rounding the value must lie in [min, max],
// else Refusal::OutOfRange with the bounds. The Error names `field`.
Result<std::int64_t> parseDecimal(std::string_view text, std::int64_t min, std::int64_t max,
                                  std::string_view field);

// The number that a text begins with: leading blanks are skipped, the
// longest number in the form above is taken and the rest ignored ("9600bps"
// -> 9600); a text that does not begin with a number gives 0. After rounding
// the value must lie in [min, max], else Refusal::OutOfRange.
Result<std::int64_t> parseLeadingDecimal(std::string_view text, std::int64_t min, std::int64_t max,
                                         std::string_view field);

} // namespace quillon
