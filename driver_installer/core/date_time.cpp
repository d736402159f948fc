// Date-times as a count of days since 30 December 1899 with the time of day
// as the fraction, and the whole seconds between two of them (a clock set
// back counts as well as one that ran on).
#include "brimwick/date_time.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace brimwick {

namespace {

// 1899-12-30 is day 0 of the count.
constexpr std::chrono::sys_days kDayZero{std::chrono::year{1899} / std::chrono::December / 30};
constexpr double kMillisecondsPerDay = 86400000.0;

} // namespace

double dateTimeFromCivil(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
    // A day past the month's end counts on into the next month, as
    // sys_days does for such a date.
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    const std::int64_t days = (std::chrono::sys_days{date} - kDayZero).count();
    const double msOfDay = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond;
    return static_cast<double>(days) + msOfDay / kMillisecondsPerDay;
}

std::int64_t wholeSecondsBetween(double later, double earlier) {
    const double ms = std::round(std::fabs(later - earlier) * kMillisecondsPerDay);
    // About 285 000 years: beyond any clock, and safely inside the int64 range.
    constexpr double kLimit = 9.0e15;
    if (!(ms < kLimit)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(ms) / 1000;
}

} // namespace brimwick
