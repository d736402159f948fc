// The installer's behaviour against fake folders, dialogs, launcher and
// clock: the folder check, the launches of each choice, errors while
// launching, and the busy display's dots and end.
#include "brimwick/installer.h"
#include "brimwick/paths.h"
#include "fakes.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace brimwick {
namespace {

using fakes::kProgramFolder;

using fakes::FakeView;
using fakes::kOwner;

// The installer is declared last because it is built from the view and the platform's services,
// and members are constructed in order of declaration.
class InstallerTest : public ::testing::Test {
  protected:
    fakes::FakePlatform platform;
    FakeView view;
    Installer installer{view, platform.services()};

    // Busy and idle are not opposites. Each requires both flags to agree, so a half-changed
    // window, such as a stopped timer with disabled controls, fails both checks.
    bool busy() const { return view.timerEnabled && !view.controlsEnabled; }
    bool idle() const { return !view.timerEnabled && view.controlsEnabled; }
};

// Every combination of the three choices.
std::vector<Choices> allChoices() {
    std::vector<Choices> all;
    for (const bool install : {true, false}) {
        for (const bool xp : {true, false}) {
            for (const bool x64 : {false, true}) {
                all.push_back(Choices{install, xp, x64});
            }
        }
    }
    return all;
}

// Builds the line that fakes::describe writes, with the verb fixed to "open", so comparing logs
// also checks the verb.
std::string launch(const std::string& file, const std::string& parameters,
                   const std::string& directory) {
    return "launch open " + file + " [" + parameters + "] in " + directory;
}

// --- the folder check ------------------------------------------------------

struct MissingCase {
    std::vector<std::string> missing;
    std::size_t foldersChecked; // the check stops at the first gap
};

class MissingFolderTest : public InstallerTest,
                          public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingFolderTest, OneMessageNoQuestionNothingLaunchedForEveryChoice) {
    for (const Choices& choices : allChoices()) {
        SCOPED_TRACE(::testing::Message() << "install=" << choices.install << " xp=" << choices.xp
                                          << " x64=" << choices.x64);
        // Each combination gets its own platform and view, since the fixture's would carry log
        // entries and lookups from one round into the next.
        fakes::FakePlatform fresh;
        FakeView freshView;
        freshView.choices = choices;
        for (const std::string& name : GetParam().missing) {
            fresh.folders.remove(name);
        }
        Installer subject(freshView, fresh.services());
        subject.run();

        // Comparing the whole log also proves that no question was asked and nothing was launched.
        EXPECT_EQ(fresh.log, (fakes::EventLog{"message System file lose!"}));
        // The window must not be touched at all; disabling it and enabling it again would fail
        // here.
        EXPECT_TRUE(freshView.enabledCalls.empty());
        EXPECT_FALSE(freshView.timerEnabled);
        EXPECT_EQ(subject.driverFolder(), "");
        ASSERT_EQ(fresh.folders.checked.size(), GetParam().foldersChecked);
    }
}

// Folders are looked up in the order NT5, NT6, NT5x64, NT6x64, whatever the order in the row. With
// NT5x64 and NT5 both missing, the first lookup already ends the check.
INSTANTIATE_TEST_SUITE_P(Folders, MissingFolderTest,
                         ::testing::Values(MissingCase{{"NT5"}, 1}, MissingCase{{"NT6"}, 2},
                                           MissingCase{{"NT5x64"}, 3}, MissingCase{{"NT6x64"}, 4},
                                           MissingCase{{"NT6", "NT6x64"}, 2},
                                           MissingCase{{"NT5x64", "NT5"}, 1},
                                           MissingCase{{"NT5", "NT6", "NT5x64", "NT6x64"}, 1}),
                         [](const ::testing::TestParamInfo<MissingCase>& row) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the folders are joined, as in "NT6_NT6x64".
                             std::string name;
                             for (const std::string& folder : row.param.missing) {
                                 name += (name.empty() ? "" : "_") + folder;
                             }
                             return name;
                         });

TEST_F(InstallerTest, FoldersAreCheckedInOrderBesideTheProgram) {
    // The return value means failure: false says that all the folders are there, true that one is
    // missing.
    EXPECT_FALSE(installer.prepareDriverFolder());
    EXPECT_EQ(platform.folders.checked,
              (std::vector<std::string>{kProgramFolder + "NT5", kProgramFolder + "NT6",
                                        kProgramFolder + "NT5x64", kProgramFolder + "NT6x64"}));
}

TEST_F(InstallerTest, FailedCheckEmptiesThePreviousChoice) {
    ASSERT_FALSE(installer.prepareDriverFolder());
    // The first call must leave a folder behind, or the empty result at the end would prove
    // nothing about clearing it.
    ASSERT_FALSE(installer.driverFolder().empty());
    // NT6 is made to vanish between the two calls. A folder kept from the first call would
    // otherwise look like a valid choice after the failed check.
    platform.folders.remove("NT6");
    EXPECT_TRUE(installer.prepareDriverFolder());
    EXPECT_EQ(installer.driverFolder(), "");
}

struct FolderCase {
    bool xp;
    bool x64;
    const char* folder;
};

class FolderChoiceTest : public InstallerTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderChoiceTest, ChoiceNamesTheKitFolder) {
    view.choices = Choices{true, GetParam().xp, GetParam().x64};
    EXPECT_FALSE(installer.prepareDriverFolder());
    // The result ends in a separator, so it serves as a directory as it stands.
    EXPECT_EQ(installer.driverFolder(),
              kProgramFolder + GetParam().folder + std::string(1, kPathSeparator));
    // Choosing the folder is silent: a complete kit brings no message, and the question belongs to
    // run().
    EXPECT_TRUE(platform.log.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Choices, FolderChoiceTest,
    ::testing::Values(FolderCase{true, false, "NT5"}, FolderCase{true, true, "NT5x64"},
                      FolderCase{false, false, "NT6"}, FolderCase{false, true, "NT6x64"}),
    [](const ::testing::TestParamInfo<FolderCase>& row) { return std::string(row.param.folder); });

// --- install and uninstall -------------------------------------------------

TEST_F(InstallerTest, InstallLaunchesOneCommandInTheProgramFolderWhateverTheSystem) {
    // The system choices must not affect an install: all four combinations give the same command,
    // started in the program folder and not in a kit folder.
    for (const bool xp : {true, false}) {
        for (const bool x64 : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "xp=" << xp << " x64=" << x64);
            fakes::FakePlatform fresh;
            FakeView freshView;
            freshView.choices = Choices{true, xp, x64};
            Installer subject(freshView, fresh.services());
            subject.run();

            EXPECT_EQ(fresh.log, (fakes::EventLog{
                                     "confirm Confirm: Are you sure to continue?",
                                     launch("regsvr32.exe", "vsport.dll /s /i", kProgramFolder)}));
            ASSERT_EQ(fresh.launcher.launches.size(), 1u);
            const LaunchRequest& request = fresh.launcher.launches[0];
            // Owner and show mode are checked on the request itself because the log line does not
            // contain them.
            EXPECT_EQ(request.owner, kOwner);
            EXPECT_EQ(request.show, ShowMode::Hide);
            EXPECT_TRUE(freshView.timerEnabled);
            EXPECT_FALSE(freshView.controlsEnabled);
        }
    }
}

// The two commands run in different folders: vsport.dll is unregistered from the program folder,
// while vsbsetup.exe starts in the kit folder that matches the system. The pause of 30 ms must lie
// between them.
TEST_F(InstallerTest, UninstallUnregistersPausesThenRunsTheKitSetup) {
    for (const FolderCase& row :
         {FolderCase{true, false, "NT5"}, FolderCase{true, true, "NT5x64"},
          FolderCase{false, false, "NT6"}, FolderCase{false, true, "NT6x64"}}) {
        SCOPED_TRACE(row.folder);
        fakes::FakePlatform fresh;
        FakeView freshView;
        freshView.choices = Choices{false, row.xp, row.x64};
        Installer subject(freshView, fresh.services());
        subject.run();

        const std::string kitFolder = kProgramFolder + row.folder + std::string(1, kPathSeparator);
        EXPECT_EQ(fresh.log,
                  (fakes::EventLog{"confirm Confirm: Are you sure to continue?",
                                   launch("regsvr32.exe", "vsport.dll /u /s", kProgramFolder),
                                   "sleep 30", launch("vsbsetup.exe", "/u", kitFolder)}));
        for (const LaunchRequest& request : fresh.launcher.launches) {
            EXPECT_EQ(request.owner, kOwner);
            EXPECT_EQ(request.show, ShowMode::Hide);
        }
    }
}

TEST_F(InstallerTest, BusyStateIsSetBeforeAnythingIsLaunched) {
    // A launch that blocks or fails must find the window already busy, so
    // that the user cannot start a second run meanwhile.
    view.choices.install = false;
    std::vector<bool> busyAtLaunch;
    platform.launcher.onLaunch = [&](const LaunchRequest&) { busyAtLaunch.push_back(busy()); };
    const double confirmedAt = platform.clock.current;
    installer.run();
    EXPECT_EQ(busyAtLaunch, (std::vector<bool>{true, true}));
    // Exact equality holds because the fake clock stands still during run().
    EXPECT_EQ(installer.startTime(), confirmedAt);
    EXPECT_EQ(installer.dotCount(), 1);
}

TEST_F(InstallerTest, CancelDoesNothingForEitherOperation) {
    for (const bool install : {true, false}) {
        fakes::FakePlatform fresh;
        fresh.dialogs.answerOk = false;
        FakeView freshView;
        freshView.choices.install = install;
        Installer subject(freshView, fresh.services());
        subject.run();
        // The question is asked before either operation begins, so a refusal leaves the same
        // single entry for both.
        EXPECT_EQ(fresh.log, (fakes::EventLog{"confirm Confirm: Are you sure to continue?"}));
        EXPECT_TRUE(freshView.enabledCalls.empty());
        EXPECT_FALSE(freshView.timerEnabled);
        EXPECT_EQ(freshView.busyText, "timWait");
    }
}

// --- errors during a run ---------------------------------------------------

TEST_F(InstallerTest, ErrorWhileLaunchingGivesTheWindowBackAndReportsIt) {
    platform.launcher.onLaunch = [](const LaunchRequest&) {
        throw std::runtime_error("Access is denied");
    };
    installer.run();
    EXPECT_TRUE(idle());
    EXPECT_EQ(platform.log.back(), "message Run error: Access is denied");
    // The controls were disabled before the launch failed and enabled again afterwards, once each.
    EXPECT_EQ(view.enabledCalls, (std::vector<bool>{false, true}));
}

TEST_F(InstallerTest, ErrorAtTheSecondUninstallLaunchKeepsTheFirst) {
    view.choices.install = false;
    platform.launcher.onLaunch = [](const LaunchRequest& request) {
        if (request.file == "vsbsetup.exe") {
            throw std::runtime_error("no setup");
        }
    };
    installer.run();
    // The five entries are the question, the unregistering, the pause, the failed setup launch and
    // the error message. The failed launch is logged because the fake records it before it throws.
    ASSERT_EQ(platform.log.size(), 5u);
    EXPECT_EQ(platform.log[1], launch("regsvr32.exe", "vsport.dll /u /s", kProgramFolder));
    EXPECT_EQ(platform.log[2], "sleep 30");
    EXPECT_EQ(platform.log[4], "message Run error: no setup");
    EXPECT_TRUE(idle());
}

TEST_F(InstallerTest, ErrorDuringTheFolderCheckIsReportedWithoutAQuestion) {
    // Finding the program folder is part of the check that precedes the question, so the error
    // message is the only entry.
    platform.folders.programFolderError = "cannot find the program's own file";
    installer.run();
    EXPECT_EQ(platform.log,
              (fakes::EventLog{"message Run error: cannot find the program's own file"}));
    EXPECT_TRUE(idle());
}

TEST_F(InstallerTest, ErrorOfUnknownKindIsStillReported) {
    // An int is not a std::exception and has no what(), so it needs a catch-all handler and a
    // fixed text. Without one it would escape run().
    platform.launcher.onLaunch = [](const LaunchRequest&) { throw 42; };
    installer.run();
    EXPECT_EQ(platform.log.back(), "message Run error: unknown error");
    EXPECT_TRUE(idle());
}

// --- the busy display ------------------------------------------------------

TEST_F(InstallerTest, DotsCountOneToFiveAndRoundAgain) {
    installer.run();
    std::vector<std::string> texts;
    // Twelve ticks go twice through the cycle of five and two steps into the third. They take 1.8
    // s, well short of the 26 s that would end the display.
    for (int tick = 0; tick < 12; ++tick) {
        platform.clock.advanceMilliseconds(150);
        installer.timerTick();
        texts.push_back(view.busyText);
    }
    const std::string base = "In processing, please wait";
    EXPECT_EQ(texts,
              (std::vector<std::string>{base + ".", base + "..", base + "...", base + "....",
                                        base + ".....", base + ".", base + "..", base + "...",
                                        base + "....", base + ".....", base + ".", base + ".."}));
    EXPECT_TRUE(busy());
}

TEST_F(InstallerTest, BusyPeriodEndsAtTheFirstTickWith26WholeSeconds) {
    installer.run();
    int ticks = 0;
    // The limit on ticks makes a busy period that never ends fail the test instead of hanging it.
    while (view.timerEnabled && ticks < 1000) {
        platform.clock.advanceMilliseconds(150);
        installer.timerTick();
        ++ticks;
    }
    // Tick 173 comes 25.95 s after the confirmation, tick 174 at 26.1 s.
    EXPECT_EQ(ticks, 174);
    EXPECT_TRUE(idle());
    // The tick that ends the period does not draw. Tick 173 was the last to do so, and 173 is
    // three past a multiple of five, hence three dots; drawing at tick 174 would have given four.
    EXPECT_EQ(view.busyText, "In processing, please wait...");
    EXPECT_EQ(view.enabledCalls, (std::vector<bool>{false, true}));
}

// --- the close guard -------------------------------------------------------

TEST_F(InstallerTest, CloseIsRefusedExactlyWhileTheBusyDisplayRuns) {
    EXPECT_TRUE(installer.mayClose());
    platform.dialogs.answerOk = false;
    installer.run();
    EXPECT_TRUE(installer.mayClose()) << "Cancel leaves the window idle";
    platform.dialogs.answerOk = true;
    platform.folders.remove("NT6");
    installer.run();
    EXPECT_TRUE(installer.mayClose()) << "a missing folder leaves the window idle";
    // The folder is put back so that the next run gets past the check and really becomes busy.
    platform.folders.existing.insert(entryPath(kProgramFolder, "NT6"));

    installer.run();
    EXPECT_FALSE(installer.mayClose());
    // 25999 ms still counts as 25 whole seconds; the single millisecond added below makes it 26.
    // The guard changes at the tick, not merely with the passing of time.
    platform.clock.advanceMilliseconds(25999);
    installer.timerTick();
    EXPECT_FALSE(installer.mayClose());
    platform.clock.advanceMilliseconds(1);
    installer.timerTick();
    EXPECT_TRUE(installer.mayClose());
}

TEST_F(InstallerTest, CloseIsAllowedAgainAfterAnAbandonedRun) {
    platform.launcher.onLaunch = [](const LaunchRequest&) { throw std::runtime_error("denied"); };
    installer.run();
    EXPECT_TRUE(installer.mayClose());
}

// One position of the clock relative to the confirmation, and whether the window must still be
// busy after a single tick there.
struct ElapsedCase {
    double offsetMs; // from the confirmation; negative: the clock was set back
    bool stillBusy;
};

class BusyBoundaryTest : public InstallerTest, public ::testing::WithParamInterface<ElapsedCase> {};

TEST_P(BusyBoundaryTest, EndsOnceTheDifferenceReaches26SecondsEitherWay) {
    installer.run();
    const double start = platform.clock.current;
    // The clock is set from the saved start in one jump, so no rounding builds up from many small
    // steps.
    platform.clock.current = start + GetParam().offsetMs / 86400000.0;
    installer.timerTick();
    EXPECT_EQ(view.timerEnabled, GetParam().stillBusy);
    EXPECT_EQ(view.controlsEnabled, !GetParam().stillBusy);
}

// The rows stand on both sides of 26 s in both directions. The hour back and the year ahead show
// that a large change of the clock ends the wait at once.
INSTANTIATE_TEST_SUITE_P(Elapsed, BusyBoundaryTest,
                         ::testing::Values(ElapsedCase{0, true}, ElapsedCase{25999, true},
                                           ElapsedCase{26000, false}, ElapsedCase{26001, false},
                                           ElapsedCase{-25999, true}, ElapsedCase{-26000, false},
                                           ElapsedCase{-3600000, false},
                                           ElapsedCase{86400000.0 * 365, false}),
                         [](const ::testing::TestParamInfo<ElapsedCase>& row) {
                             // A minus sign is not allowed in a test name, so the direction
                             // becomes a word: -25999 gives "Back25999ms".
                             const double ms = row.param.offsetMs;
                             return std::string(ms < 0 ? "Back" : "Ahead") +
                                    std::to_string(static_cast<long long>(ms < 0 ? -ms : ms)) +
                                    "ms";
                         });

TEST_F(InstallerTest, ClockSetBackEndsAsSoonAsTheDifferenceReaches26) {
    installer.run();
    // 66 ticks of 150 ms put the clock 9.9 s after the confirmation, the position from which it is
    // set back below.
    for (int tick = 0; tick < 66; ++tick) { // about ten seconds of ticks
        platform.clock.advanceMilliseconds(150);
        installer.timerTick();
    }
    ASSERT_TRUE(busy());
    // Set back by 35.898 s, to 25.998 s before the confirmation, not yet 26.
    platform.clock.advanceMilliseconds(-35898);
    installer.timerTick();
    ASSERT_TRUE(busy());
    // The clock is set back once more, by a few milliseconds past the mark;
    // waiting for the forward difference would hold the window another 52 s.
    platform.clock.advanceMilliseconds(-2);
    installer.timerTick();
    EXPECT_TRUE(idle());
}

TEST_F(InstallerTest, NextRunStartsAgainWithOneDotAndAFreshStartTime) {
    installer.run();
    // The clock stands still here, so the ticks only add dots: the count goes from 1 to 4.
    for (int tick = 0; tick < 3; ++tick) {
        installer.timerTick();
    }
    ASSERT_EQ(installer.dotCount(), 4);
    // 30 s is past the limit, so the next tick ends the run and leaves the text with three dots.
    platform.clock.advanceMilliseconds(30000);
    installer.timerTick();
    ASSERT_TRUE(idle());
    const std::string lastText = view.busyText;

    // An idle minute separates the runs, so a start time left over from the first cannot equal the
    // second. Such a leftover would also make the tick below end the new run at once, 90 s after
    // the old start.
    platform.clock.advanceMilliseconds(60000);
    const double secondStart = platform.clock.current;
    installer.run();
    EXPECT_EQ(installer.startTime(), secondStart);
    EXPECT_EQ(installer.dotCount(), 1);
    EXPECT_EQ(view.busyText, lastText); // until the first tick
    installer.timerTick();
    EXPECT_EQ(view.busyText, "In processing, please wait.");
}

} // namespace
} // namespace brimwick
