#pragma once

// Local date-times as the installer keeps them: a double counting days since
// 30 December 1899, with the time of day as the fraction (the form Windows
// programs of its kind use), and the whole seconds between two of them.

#include <cstdint>

namespace brimwick {

inline constexpr double kSecondsPerDay = 86400.0;

// The date-time of a civil date and time of day. Months and days count from 1.
double dateTimeFromCivil(int year, int month, int day, int hour, int minute, int second,
                         int millisecond);

// The whole seconds between two date-times, whichever comes first: the
// absolute difference converted to seconds and truncated toward zero.
//
// The difference is first rounded to whole milliseconds, the resolution of
// the clock that produces these values. Without that, a day count near 45000
// carries binary-fraction noise of a few microseconds, and a moment exactly
// 26 s later would read as 25 s. A difference too large to count (or not a
// number at all) reads as the largest count, never as a small one.
std::int64_t wholeSecondsBetween(double later, double earlier);

} // namespace brimwick
