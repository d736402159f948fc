// frmMain under the offscreen platform, with the platform faked: what the
// user sees and what each click sets off.

#include "fakes.h"
#include "qt_dialogs.h"
#include "text_fit.h"
#include "untMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace brimwick;

namespace {

// The text without its dots; the tests append the number they expect.
const QString kBusy = QStringLiteral("In processing, please wait");

// Builds the line the fake launcher logs. "vsbsetup.exe", "/u" and "K/" give "launch open
// vsbsetup.exe [/u] in K/".
std::string launch(const std::string& file, const std::string& parameters,
                   const std::string& directory) {
    return "launch open " + file + " [" + parameters + "] in " + directory;
}

std::string sep() {
    return std::string(1, kPathSeparator);
}

} // namespace

// Every test function and every data row gets its own fakes and its own shown window from init.
// The tests click the form's widgets, call its timer handler directly where exact times matter,
// and then compare the fakes' shared event log and the window's state, summed up by idle and busy.
class WindowTest : public QObject {
    Q_OBJECT

  private:
    // Declared before the form so that it is also destroyed after it; the form works with services
    // that belong to the platform.
    std::unique_ptr<fakes::FakePlatform> platform;
    std::unique_ptr<TfrmMain> form;

    // A radio button reacts only on its indicator and text, so the click goes near the left edge
    // at half height; the centre of a wide button may miss. A failed QVERIFY leaves only this
    // helper, but the test still counts as failed.
    void choose(QRadioButton* radio) {
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        QVERIFY(radio->isChecked());
    }
    // isHidden looks at the label's own state, whatever its parents do.
    bool idle() const {
        return !form->timWait->isActive() && form->btnRun->isEnabled() &&
               form->btnClose->isEnabled() && form->Panel2->isEnabled() && form->Label1->isHidden();
    }
    // Not the plain opposite of idle: a half-switched window satisfies neither. rb64Bit stands for
    // the controls nested in Panel2, which are disabled along with it, while Label1 in the same
    // panel must stay visible.
    bool busy() const {
        return form->timWait->isActive() && !form->btnRun->isEnabled() &&
               !form->btnClose->isEnabled() && !form->Panel2->isEnabled() &&
               !form->rb64Bit->isEnabled() && form->Label1->isVisible();
    }
    void clickRun() { QTest::mouseClick(form->btnRun, Qt::LeftButton); }

  private slots:
    void init() {
        platform = std::make_unique<fakes::FakePlatform>();
        form = std::make_unique<TfrmMain>(platform->services());
        // The window must be shown, since isVisible is false for children of a hidden window.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() {
        // The form goes first, while the services it was given still exist.
        form.reset();
        platform.reset();
    }

    void windowIsAFixedDialogWithoutBorderIcons() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Manual Install/Uninstall dirvers"));
        QCOMPARE(form->size(), QSize(375, 324));
        // Equal minimum and maximum sizes keep the user from resizing the window.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        const Qt::WindowFlags flags = form->windowFlags();
        // This hint switches off the default title bar set, so only the parts named beside it
        // remain.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        const QRect screen = form->screen()->geometry();
        // The frame, borders included, is centred on the whole screen and not on the area left
        // over by task bars.
        QCOMPARE(form->frameGeometry().center(), screen.center());
        QCOMPARE(form->font().family(), QStringLiteral("MS Sans Serif"));
        // pixelSize is -1 for a font set in points, so this also shows that the size was given in
        // pixels.
        QCOMPARE(form->font().pixelSize(), 11);
    }

    // Places are relative to the parent named in the row. Panel2 starts at 57, where Panel1 ends,
    // and 57 + 267 gives the window height of 324.
    void controlsSitWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        // The name serves both as the row's label in the test output and as the object name to
        // look up.
        const auto row = [](const char* name, const char* parent, QRect place,
                            const char* caption) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << place
                                << QString::fromLatin1(caption);
        };
        row("Panel1", "frmMain", {0, 0, 375, 57}, "");
        row("btnRun", "Panel1", {44, 15, 86, 24}, "Run");
        // text() returns the caption with its ampersand, which also gives the button its Alt+X
        // shortcut.
        row("btnClose", "Panel1", {199, 15, 81, 25}, "Close(&X)");
        row("Panel2", "frmMain", {0, 57, 375, 267}, "");
        row("GroupBox1", "Panel2", {44, 8, 239, 62}, "Operation types");
        row("rbInstal", "GroupBox1", {17, 24, 65, 17}, "Install");
        row("rbUnInstal", "GroupBox1", {139, 25, 66, 17}, "Uninstall");
        row("GroupBox2", "Panel2", {44, 76, 240, 66}, "operating system");
        row("rbXP", "GroupBox2", {16, 20, 191, 17}, "Windows 2000 /XP/2003");
        row("rbWin7", "GroupBox2", {18, 41, 191, 17}, "Windows2008/Vista/Win7");
        row("GroupBox3", "Panel2", {44, 151, 239, 64}, "Bits of operating system");
        row("rb32Bit", "GroupBox3", {17, 24, 69, 17}, "32-bit");
        row("rb64Bit", "GroupBox3", {145, 25, 53, 17}, "64-bit");
        row("Label1", "Panel2", {7, 226, 319, 35}, "timWait");
    }

    void controlsSitWhereTheLayoutPutsThem() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        // The search goes through all levels below the form, so the parent is checked separately.
        auto* control = form->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), place);
        // Covers push buttons and radio buttons alike. Group boxes need their own branch because
        // their caption is a title; a control of another kind has only its parent and place
        // checked.
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QCOMPARE(button->text(), caption);
        } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
            QCOMPARE(group->title(), caption);
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), caption);
        }
    }

    void choicesStartOnTheFirstButtonOfEachPair() {
        QVERIFY(form->rbInstal->isChecked() && !form->rbUnInstal->isChecked());
        QVERIFY(form->rbXP->isChecked() && !form->rbWin7->isChecked());
        QVERIFY(form->rb32Bit->isChecked() && !form->rb64Bit->isChecked());
        // Each pair excludes only its own partner.
        choose(form->rbUnInstal);
        choose(form->rb64Bit);
        QVERIFY(!form->rbInstal->isChecked());
        // Two other pairs have changed by now, and this one must not have moved with them.
        QVERIFY(form->rbXP->isChecked());
        QVERIFY(!form->rb32Bit->isChecked());
        choose(form->rbInstal);
        QVERIFY(!form->rbUnInstal->isChecked());
        // Going back to install must not reset the bits chosen before.
        QVERIFY(form->rb64Bit->isChecked());
    }

    // The label keeps its design text until the first tick, and its 16 pixels stand against the
    // form's 11.
    void busyTextStartsHiddenWithItsOwnLargerFont() {
        QVERIFY(form->Label1->isHidden());
        QCOMPARE(form->Label1->text(), QStringLiteral("timWait"));
        QCOMPARE(form->Label1->font().pixelSize(), 16);
        QCOMPARE(form->timWait->interval(), 150);
        QVERIFY(!form->timWait->isActive());
    }

    void tabOrderRunsFromTheButtonsThroughTheGroups() {
        const QList<QWidget*> expected = {form->btnRun,     form->btnClose, form->rbInstal,
                                          form->rbUnInstal, form->rbXP,     form->rbWin7,
                                          form->rb32Bit,    form->rb64Bit};
        QList<QWidget*> chain;
        QWidget* w = form->btnRun;
        do {
            // The focus chain also holds widgets that Tab passes over, such as panels and labels,
            // so they are filtered out.
            if (w->focusPolicy() & Qt::TabFocus) {
                chain.append(w);
            }
            // The chain is a ring, so the walk ends on returning to btnRun. The limit of 20
            // entries stops a walk that keeps finding tab stops without coming back.
            w = w->nextInFocusChain();
        } while (w != form->btnRun && chain.size() < 20);
        QCOMPARE(chain, expected);
        QCOMPARE(form->btnClose->shortcut(), QKeySequence(QStringLiteral("Alt+X")));
    }

    void missingFolderStopsTheRunWithOneMessage_data() {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<bool>("uninstall");
        // Each operation gets six rows: four with one folder missing, one with two and one with
        // all four.
        for (const bool uninstall : {false, true}) {
            const char* op = uninstall ? "uninstall" : "install";
            for (const char* name : {"NT5", "NT6", "NT5x64", "NT6x64"}) {
                QTest::addRow("%s without %s", op, name) << QStringList{name} << uninstall;
            }
            QTest::addRow("%s without NT6 and NT5x64", op)
                << QStringList{"NT6", "NT5x64"} << uninstall;
            QTest::addRow("%s without any", op)
                << QStringList{"NT5", "NT6", "NT5x64", "NT6x64"} << uninstall;
        }
    }

    // The choices stay on NT5, yet a missing NT6x64 stops the run as well: the whole kit must be
    // there, whichever folder is chosen.
    void missingFolderStopsTheRunWithOneMessage() {
        QFETCH(QStringList, missing);
        QFETCH(bool, uninstall);
        for (const QString& name : missing) {
            // The form already exists at this point, so the folders have to be looked up when Run
            // is clicked.
            platform->folders.remove(name.toStdString());
        }
        if (uninstall) {
            choose(form->rbUnInstal);
        }
        clickRun();
        // The message is the only event, so the check comes before the confirmation and before any
        // launch, and several missing folders still give one message.
        QCOMPARE(platform->log, (fakes::EventLog{"message System file lose!"}));
        QVERIFY(idle());
        QCOMPARE(form->DriverFolder(), std::string());
    }

    // Two choices in each of three pairs give eight rows. The folder name is put together from two
    // of them: win7 and x64 give NT6x64, neither gives NT5.
    void runLaunchesTheChosenOperation_data() {
        QTest::addColumn<bool>("uninstall");
        QTest::addColumn<bool>("win7");
        QTest::addColumn<bool>("x64");
        QTest::addColumn<QString>("folder");
        for (const bool uninstall : {false, true}) {
            for (const bool win7 : {false, true}) {
                for (const bool x64 : {false, true}) {
                    const QString folder = QString(win7 ? "NT6" : "NT5") + (x64 ? "x64" : "");
                    QTest::addRow("%s %s", uninstall ? "uninstall" : "install", qPrintable(folder))
                        << uninstall << win7 << x64 << folder;
                }
            }
        }
    }

    void runLaunchesTheChosenOperation() {
        QFETCH(bool, uninstall);
        QFETCH(bool, win7);
        QFETCH(bool, x64);
        QFETCH(QString, folder);
        // The form starts on install, NT5 and 32-bit, so only a true flag needs a click.
        if (uninstall) {
            choose(form->rbUnInstal);
        }
        if (win7) {
            choose(form->rbWin7);
        }
        if (x64) {
            choose(form->rb64Bit);
        }
        clickRun();

        const std::string kit = fakes::kProgramFolder + folder.toStdString() + sep();
        QCOMPARE(form->DriverFolder(), kit);
        // The whole log is compared, so the order counts and an extra event fails the test.
        fakes::EventLog expected{"confirm Confirm: Are you sure to continue?"};
        if (uninstall) {
            // Uninstalling runs two programs with a pause between them: the first in the program
            // folder, the second in the kit folder. Installing runs one and does not pause.
            expected.push_back(launch("regsvr32.exe", "vsport.dll /u /s", fakes::kProgramFolder));
            expected.push_back("sleep 30");
            expected.push_back(launch("vsbsetup.exe", "/u", kit));
        } else {
            expected.push_back(launch("regsvr32.exe", "vsport.dll /s /i", fakes::kProgramFolder));
        }
        QCOMPARE(platform->log, expected);
        for (const LaunchRequest& request : platform->launcher.launches) {
            // Each launch must carry this window as its owner and ask for a hidden program window.
            QCOMPARE(request.owner, static_cast<WindowHandle>(form->winId()));
            QVERIFY(request.show == ShowMode::Hide);
        }
        QVERIFY(busy());
        // The click does not touch the text; the first tick does.
        QCOMPARE(form->Label1->text(), QStringLiteral("timWait"));
        // The fake clock moves only when told to, so the start time equals its present value.
        QCOMPARE(form->StartTime(), platform->clock.current);
        // The count is the number of dots the next tick will show.
        QCOMPARE(int(form->DotCount()), 1);
    }

    // The confirmation is logged although it is refused, and nothing may follow it: no launch, no
    // timer and no disabled button.
    void cancelLeavesEverythingAsItWas() {
        platform->dialogs.answerOk = false;
        choose(form->rbUnInstal);
        clickRun();
        QCOMPARE(platform->log, (fakes::EventLog{"confirm Confirm: Are you sure to continue?"}));
        QVERIFY(idle());
    }

    void busyTextCountsDotsUntil26SecondsHavePassed() {
        clickRun();
        form->timWait->stop(); // ticks are driven by hand here
        QStringList texts;
        // Seven ticks pass the wrap: one to five dots, then one and two again. They use up 7 * 150
        // = 1050 ms of the fake clock.
        for (int tick = 0; tick < 7; ++tick) {
            platform->clock.advanceMilliseconds(150);
            form->timWaitTimer();
            texts << form->Label1->text();
        }
        QCOMPARE(texts, (QStringList{kBusy + ".", kBusy + "..", kBusy + "...", kBusy + "....",
                                     kBusy + ".....", kBusy + ".", kBusy + ".."}));
        QVERIFY(form->Label1->isVisible());

        // 1050 + 24949 = 25999 ms, one short of the limit, so the next tick must still count as
        // busy.
        platform->clock.advanceMilliseconds(26000 - 7 * 150 - 1);
        // busy() requires an active timer, and it was stopped above.
        form->timWait->start();
        form->timWaitTimer();
        QCOMPARE(form->Label1->text(), kBusy + "...");
        QVERIFY(busy());
        // Exactly 26000 ms have passed now, and that already ends the wait. The closing tick
        // leaves the text at three dots.
        platform->clock.advanceMilliseconds(1);
        form->timWaitTimer();
        QVERIFY(idle());
        QCOMPARE(form->Label1->text(), kBusy + "...");
    }

    void realTimerDrivesTheBusyDisplay() {
        clickRun();
        // The first tick of a 150 ms timer; the bound is only generous.
        QTRY_COMPARE_WITH_TIMEOUT(form->Label1->text(), kBusy + ".", 10000);
        // Only the fake clock jumps; a real tick has to come by and notice it.
        platform->clock.advanceMilliseconds(26000);
        QTRY_VERIFY_WITH_TIMEOUT(!form->timWait->isActive(), 10000);
        QVERIFY(idle());
    }

    void closeIsRefusedWhileBusyAndAcceptedAfterwards() {
        clickRun();
        QVERIFY(busy());
        // close() returns false when the window ignores its close event, so this covers closing by
        // ways other than the button.
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        // The button is disabled, but a click must not get through either.
        QTest::mouseClick(form->btnClose, Qt::LeftButton);
        QVERIFY(form->isVisible());

        platform->clock.advanceMilliseconds(26000);
        form->timWaitTimer();
        QVERIFY(idle());
        QTest::mouseClick(form->btnClose, Qt::LeftButton);
        QVERIFY(!form->isVisible());
    }

    void nextRunShowsThePreviousTextUntilItsFirstTick() {
        clickRun();
        form->timWait->stop();
        // The clock stands still here, since the dots depend on the number of ticks and not on the
        // time passed.
        for (int tick = 0; tick < 3; ++tick) {
            form->timWaitTimer();
        }
        const QString last = form->Label1->text();
        QCOMPARE(last, kBusy + "...");
        platform->clock.advanceMilliseconds(26000);
        // Restarted so that idle() can show that the closing tick itself stops the timer.
        form->timWait->start();
        form->timWaitTimer();
        QVERIFY(idle());

        platform->clock.advanceMilliseconds(1000);
        clickRun();
        QVERIFY(busy());
        // Starting a run does not clear the label, so the three dots of the run before are still
        // there.
        QCOMPARE(form->Label1->text(), last);
        form->timWaitTimer();
        // One dot and not four: the count starts again with each run, even though the text does
        // not.
        QCOMPARE(form->Label1->text(), kBusy + ".");
    }

    // An exception from a launch must end as a message, with the controls enabled again and no
    // wait started.
    void errorDuringTheRunGivesTheWindowBack() {
        platform->launcher.onLaunch = [](const LaunchRequest&) {
            throw std::runtime_error("The system cannot find the file specified.");
        };
        clickRun();
        // Only the last event is compared, because the confirmation has been logged before it.
        QCOMPARE(platform->log.back(),
                 std::string("message Run error: The system cannot find the file specified."));
        QVERIFY(idle());
        QVERIFY(form->close());
    }
};

// The real message boxes, answered by a timer that finds the box, reads it
// and presses one of its buttons.
class DialogsTest : public QObject {
    Q_OBJECT

    struct Seen {
        QString title;
        QString text;
        // Captions without their ampersands, sorted. They are appended, so a reused Seen collects
        // those of later boxes too.
        QStringList buttons;
        QString clipped; // how the text is cut off; empty when it is whole
        // In pixels, to be compared with the width the title bar needs.
        int width = 0;
    };

    // Answers the next modal box with `button` (or Escape when null).
    void answerNextBox(Seen& seen, std::function<void(QMessageBox*)> answer) {
        // The dialog call blocks in its own event loop, and the timer fires inside that loop, so
        // this must be called before the box is opened. seen is held by reference and must live
        // until the answer has been given; answer is copied.
        QTimer::singleShot(0, this, [this, &seen, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                // Arms a new timer and tries again until a message box is up. There is no limit,
                // so a test that opens none would leave the timer repeating.
                answerNextBox(seen, answer); // not up yet
                return;
            }
            seen.title = box->windowTitle();
            seen.text = box->text();
            for (QAbstractButton* button : box->buttons()) {
                // "&OK" becomes "OK"; the ampersand only marks the shortcut letter.
                seen.buttons << button->text().remove('&');
            }
            // The order of the buttons depends on the platform's style, so it is taken out of the
            // comparison.
            seen.buttons.sort();
            seen.width = box->width();
            // Starts as a failure, so a box without a visible label for its text cannot pass as
            // whole.
            seen.clipped = QStringLiteral("no label shows the text");
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                if (label->isVisible() && label->text() == seen.text) {
                    seen.clipped = textfit::clipped(label);
                }
            }
            // Comes last, because the answer closes the box and it must have been read by then.
            answer(box);
        });
    }

  private slots:
    void messageCarriesTheApplicationTitleAndOnlyOk() {
        QWidget owner;
        QtDialogs dialogs(QStringLiteral("Brimwick"), &owner);
        Seen seen;
        answerNextBox(seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        dialogs.message("System file lose!");
        QCOMPARE(seen.title, QStringLiteral("Brimwick"));
        QCOMPARE(seen.text, QStringLiteral("System file lose!"));
        // A plain message offers no choice, so there must be no second button.
        QCOMPARE(seen.buttons, QStringList{"OK"});
    }

    // Every box shows its whole text and is wide enough for its title: the
    // shortest text, the longest error, and the confirmation.
    void boxesShowTheirWholeTextAndTitle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title"); // empty: a plain message
        QTest::newRow("missing folder") << "System file lose!" << QString();
        QTest::newRow("run error")
            << "Run error: The process cannot access the file because it is being used by "
               "another process."
            << QString();
        // Too long for one line at any sensible width, so the box has to wrap it without losing a
        // part.
        QTest::newRow("run error longer than a box may grow")
            << "Run error: The requested operation could not be completed because the program "
               "file vsbsetup.exe in the folder NT6x64 beside the installer was refused by the "
               "system's security policy, which an administrator has set for this computer."
            << QString();
        QTest::newRow("confirmation") << "Are you sure to continue?"
                                      << "Confirm";
    }
    void boxesShowTheirWholeTextAndTitle() {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QWidget owner;
        QtDialogs dialogs(QStringLiteral("Brimwick"), &owner);
        Seen seen;
        answerNextBox(seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        if (title.isEmpty()) {
            dialogs.message(text.toStdString());
        } else {
            // The helper presses OK, so the confirmation must also return true here.
            QVERIFY(dialogs.confirm(text.toStdString(), title.toStdString()));
        }
        QCOMPARE(seen.text, text);
        // A plain message has no title of its own and takes the application title given to the
        // constructor.
        QCOMPARE(seen.title, title.isEmpty() ? QStringLiteral("Brimwick") : title);
        // The description of how the text is cut off doubles as the failure message.
        QVERIFY2(seen.clipped.isEmpty(), qPrintable(seen.clipped));
        QVERIFY2(
            seen.width >= textfit::titleBarWidth(seen.title),
            qPrintable(
                QStringLiteral("%1 < %2").arg(seen.width).arg(textfit::titleBarWidth(seen.title))));
    }

    void confirmationIsTrueOnlyForOk() {
        // No owner is passed here, so the boxes must also work without a parent window.
        QtDialogs dialogs(QStringLiteral("Brimwick"));
        Seen seen;
        answerNextBox(seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        QVERIFY(dialogs.confirm("Are you sure to continue?", "Confirm"));
        QCOMPARE(seen.title, QStringLiteral("Confirm"));
        QCOMPARE(seen.text, QStringLiteral("Are you sure to continue?"));
        // Sorted, so Cancel comes first. This is compared only after the first box, because the
        // later answers append to the same list.
        QCOMPARE(seen.buttons, (QStringList{"Cancel", "OK"}));

        answerNextBox(seen, [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); });
        QVERIFY(!dialogs.confirm("Are you sure to continue?", "Confirm"));

        // Escape is sent to the box itself and must count as a refusal, just like Cancel.
        answerNextBox(seen, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QVERIFY(!dialogs.confirm("Are you sure to continue?", "Confirm"));

        // Enter takes the default button, OK.
        answerNextBox(seen, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        QVERIFY(dialogs.confirm("Are you sure to continue?", "Confirm"));
    }

    // The expected title is tied to the name of this executable, so renaming the test program
    // means changing it here.
    void applicationTitleComesFromTheProgramFile() {
        // This program's file is brimwick_window_test; the first letter
        // keeps its own case.
        QCOMPARE(runningApplicationTitle(), QStringLiteral("brimwick_window_test"));
    }
};

int main(int argc, char* argv[]) {
    // Qt needs the application object before the first widget is created, and it must outlive them
    // all.
    QApplication application(argc, argv);
    // qExec returns the number of failed tests. Adding the counts lets the second class run even
    // when the first has failed.
    int failures = 0;
    {
        // The block destroys each test object before the next one starts and while the application
        // still exists.
        WindowTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        DialogsTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    // The sum is reduced to 0 or 1 because many systems keep only the low eight bits of an exit
    // code, where 256 failures would look like success.
    return failures == 0 ? 0 : 1;
}

#include "window_test.moc"
