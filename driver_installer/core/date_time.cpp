#include "brimwick/date_time.h"

#include <cmath>
#include <limits>

namespace brimwick {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date (the usual era-based
// computation, exact for every date an int year can name).
std::int64_t DaysFromEpoch(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// 1899-12-30 is day 0 of the count; it lies 25569 days before 1970-01-01.
constexpr std::int64_t kEpochOffsetDays = 25569;
constexpr double kMillisecondsPerDay = 86400000.0;

} // namespace

double DateTimeFromCivil(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
    const std::int64_t days =
        DaysFromEpoch(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
        kEpochOffsetDays;
    const double msOfDay = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond;
    return static_cast<double>(days) + msOfDay / kMillisecondsPerDay;
}

std::int64_t WholeSecondsBetween(double later, double earlier) {
    const double ms = std::round(std::fabs(later - earlier) * kMillisecondsPerDay);
    // About 285 000 years: beyond any clock, and safely inside the int64 range.
    constexpr double kLimit = 9.0e15;
    if (!(ms < kLimit)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(ms) / 1000;
}

} // namespace brimwick
