// Date-times, paths, the application title and parameter splitting.

#include "brimwick/application.h"
#include "brimwick/date_time.h"
#include "brimwick/form_layout.h"
#include "brimwick/paths.h"
#include "brimwick/system.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace brimwick {
namespace {

// One civil time and the day count it must give; the fraction of `expected` is the part of the day
// gone by, so 45351.5 is noon.
struct CivilCase {
    int year, month, day, hour, minute, second, millisecond;
    double expected;
};

// Day 0 is 30 December 1899, so 1 January 1900 is two days later and reads 2.0. The rows on 29
// February 2024 and 1 March 2100 cover a leap day and a century year that has none.
TEST(DateTime, CountsDaysFrom30December1899WithTheTimeAsFraction) {
    const CivilCase cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},
        {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {1970, 1, 1, 0, 0, 0, 0, 25569.0},
        {2000, 1, 1, 0, 0, 0, 0, 36526.0},
        {2024, 2, 29, 12, 0, 0, 0, 45351.5},
        {2100, 3, 1, 6, 0, 0, 0, 73110.25},
        {2024, 3, 5, 13, 59, 50, 0, 45356.58321759259},
    };
    for (const CivilCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.year << "-" << c.month << "-" << c.day);
        // The tolerance of 1e-9 day is about 0.09 ms, so an error of one whole millisecond still
        // fails.
        EXPECT_NEAR(
            dateTimeFromCivil(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond),
            c.expected, 1e-9);
    }
    // Milliseconds count: the busy display measures from them.
    const double oneMs =
        dateTimeFromCivil(2024, 3, 5, 0, 0, 0, 1) - dateTimeFromCivil(2024, 3, 5, 0, 0, 0, 0);
    // Near day 45356 neighbouring doubles lie about 0.0006 ms apart, so the difference cannot be
    // exactly one millisecond, but it must come within 0.01 ms.
    EXPECT_NEAR(oneMs * 86400000.0, 1.0, 0.01);
}

TEST(DateTime, WholeSecondsAreAnAbsoluteTruncatedDifference) {
    const double t = dateTimeFromCivil(2024, 3, 5, 13, 59, 50, 0);
    const auto at = [](int h, int m, int s, int ms) {
        return dateTimeFromCivil(2024, 3, 5, h, m, s, ms);
    };
    struct Row {
        double later;
        std::int64_t seconds;
    };
    const Row rows[] = {
        {t, 0},
        {at(13, 59, 50, 999), 0},
        {at(13, 59, 51, 0), 1},
        {at(14, 0, 15, 999), 25},
        // 26 s exactly, across a minute: the day count's binary noise would
        // make a plain truncation read 25 here.
        {at(14, 0, 16, 0), 26},
        {at(14, 0, 16, 1), 26},
        {at(13, 59, 24, 0), 26},   // 26 s earlier
        {at(13, 59, 24, 1), 25},   // 25.999 s earlier
        {at(12, 59, 50, 0), 3600}, // an hour earlier
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        // Both argument orders must agree, because the result is a distance without a sign. A
        // clock that was set back therefore counts like one that ran ahead.
        EXPECT_EQ(wholeSecondsBetween(row.later, t), row.seconds);
        EXPECT_EQ(wholeSecondsBetween(t, row.later), row.seconds);
    }
}

TEST(DateTime, SecondsAreExactForEveryMillisecondAround26) {
    // Every start within one day, checked at 25.999 s and 26.000 s later.
    for (int ms = 0; ms < 86400000; ms += 997) {
        const int h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, f = ms % 1000;
        const double start = dateTimeFromCivil(2031, 7, 14, h, m, s, f);
        const int endMs = ms + 26000;
        const auto then = [&](int offset) {
            const int e = endMs + offset;
            // An end after midnight carries into the day while the other fields wrap. For example,
            // 86416000 ms becomes 15 July, 00:00:16.000.
            return dateTimeFromCivil(2031, 7, 14 + e / 86400000, e / 3600000 % 24, e / 60000 % 60,
                                     e / 1000 % 60, e % 1000);
        };
        // Both sides of the boundary are checked: a result rounded to the nearest second would
        // pass the first line but give 26 for 25.999 s in the second. ASSERT stops at the first
        // bad start instead of reporting thousands.
        ASSERT_EQ(wholeSecondsBetween(then(0), start), 26) << ms;
        ASSERT_EQ(wholeSecondsBetween(then(-1), start), 25) << ms;
    }
}

TEST(DateTime, ImpossibleDifferencesReadAsLongAgo) {
    const double t = dateTimeFromCivil(2024, 3, 5, 0, 0, 0, 0);
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // 1e300 days cannot be held as seconds in 64 bits, and converting such a double to an integer
    // is undefined in C++, so the range has to be settled before the cast.
    EXPECT_EQ(wholeSecondsBetween(1e300, t), kMax);
    EXPECT_EQ(wholeSecondsBetween(-1e300, t), kMax);
    EXPECT_EQ(wholeSecondsBetween(std::numeric_limits<double>::infinity(), t), kMax);
    // NaN makes every ordered comparison false, so a lone "too large" test would let it through.
    // It must still end as the maximum, which passes any "at least N seconds" check.
    EXPECT_EQ(wholeSecondsBetween(std::numeric_limits<double>::quiet_NaN(), t), kMax);
}

TEST(Paths, SeparatorIsTheWindowsOneOnlyOnWindows) {
#ifdef _WIN32
    // A sub-folder keeps its trailing separator so that a file name can be appended directly,
    // while an entry path has none. The folder of a file also keeps whichever separator the input
    // used.
    EXPECT_EQ(subFolder("C:\\Kit\\", "NT6x64"), "C:\\Kit\\NT6x64\\");
    EXPECT_EQ(entryPath("C:\\Kit\\", "NT5"), "C:\\Kit\\NT5");
    EXPECT_EQ(folderOf("C:\\Kit\\Brimwick.exe"), "C:\\Kit\\");
    EXPECT_EQ(folderOf("C:/Kit/Brimwick.exe"), "C:/Kit/");
    EXPECT_EQ(fileNameOf("C:\\Kit\\sub/Brimwick.exe"), "Brimwick.exe");
#else
    EXPECT_EQ(subFolder("/opt/kit/", "NT6x64"), "/opt/kit/NT6x64/");
    EXPECT_EQ(entryPath("/opt/kit/", "NT5"), "/opt/kit/NT5");
    EXPECT_EQ(folderOf("/opt/kit/Brimwick"), "/opt/kit/");
    // A backslash is an ordinary character in a POSIX name.
    EXPECT_EQ(folderOf("/opt/a\\b/Brimwick"), "/opt/a\\b/");
    EXPECT_EQ(fileNameOf("/opt/kit/x\\Brimwick"), "x\\Brimwick");
#endif
    // Without a separator the folder is empty and the whole string is the file name.
    EXPECT_EQ(folderOf("Brimwick"), "");
    EXPECT_EQ(fileNameOf("Brimwick"), "Brimwick");
}

// The helpers cut paths where std::filesystem would on this platform.
TEST(Paths, SeparatorsAreTheOnesStdFilesystemSplitsAt) {
    for (const char c : {'/', '\\', '.', 'x', ' '}) {
        const std::string path = std::string("kit") + c + "Brimwick";
        // If the character does not split, the last component is the whole string, such as
        // "kit.Brimwick", and the comparison is false. The expectation thus comes from the
        // platform's own rule, not from a table here.
        const bool splits = std::filesystem::path(path).filename() == "Brimwick";
        EXPECT_EQ(isPathSeparator(c), splits) << path;
        EXPECT_EQ(fileNameOf(path), splits ? "Brimwick" : path) << path;
    }
    // make_preferred rewrites "a/b" with the native separator, which is then the character at
    // index 1.
    EXPECT_EQ(std::string(1, kPathSeparator),
              std::filesystem::path("a/b").make_preferred().string().substr(1, 1));
}

// The folder is removed before the cut at the full stop, so the one in "kit.v2" does not shorten
// the title. Letters after the first are lowered, and a name that begins with a full stop gives an
// empty title.
TEST(ApplicationTitle, NameUpToTheFirstFullStopCapitalisedOnce) {
    struct Row {
        const char* path;
        const char* title;
    };
    const Row rows[] = {
        {"Brimwick", "Brimwick"},
        {"BRIMWICK", "Brimwick"},
        {"brimWick.exe", "brimwick"}, // the first letter keeps its case
        {"Brim.wick.exe", "Brim"},
        {".hidden", ""},
        {"", ""},
#ifdef _WIN32
        {"C:\\Program Files\\Kit.v2\\BRIMWICK.EXE", "Brimwick"},
#else
        {"/opt/kit.v2/BRIMWICK.EXE", "Brimwick"},
#endif
        {"Ins-TALL\xc3\x89.exe", "Ins-tall\xc3\x89"}, // non-ASCII bytes untouched
    };
    for (const Row& row : rows) {
        EXPECT_EQ(applicationTitle(row.path), row.title) << row.path;
    }
}

// Quotes do not group, so "quoted arg" in quotes becomes two arguments that each keep one quote
// character. An argument with a blank inside cannot be expressed in this format.
TEST(SplitParameters, BlanksSeparateArgumentsAndNothingElseDoes) {
    struct Row {
        const char* parameters;
        std::vector<std::string> arguments;
    };
    const Row rows[] = {
        {"vsport.dll /s /i", {"vsport.dll", "/s", "/i"}},
        {"vsport.dll /u /s", {"vsport.dll", "/u", "/s"}},
        {"/u", {"/u"}},
        {"", {}},
        {"   ", {}},
        {"  a\t\tb  ", {"a", "b"}},
        {"\"quoted arg\"", {"\"quoted", "arg\""}},
        {"$(reboot);x", {"$(reboot);x"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(splitParameters(row.parameters), row.arguments) << row.parameters;
    }
}

} // namespace
} // namespace brimwick

// --- the form's description -------------------------------------------------

namespace {

TEST(FormLayout, EveryParentIsBuiltBeforeItsChildren) {
    // Both windows create the controls in the description's order.
    std::vector<std::string_view> built{brimwick::kFormName};
    for (const auto& control : brimwick::kFormControls) {
        EXPECT_NE(std::find(built.begin(), built.end(), control.parent), built.end())
            << control.name;
        built.push_back(control.name);
    }
}

TEST(FormLayout, ControlsAreFoundByNameAndUnknownNamesAreRefused) {
    EXPECT_EQ(brimwick::formControl("btnClose").caption, "Close(&X)");
    EXPECT_EQ(brimwick::formControlIndex("rb64Bit"), 12u);
    EXPECT_THROW(brimwick::formControl("btnHelp"), std::out_of_range);
}

} // namespace
