// The window from the keyboard and the clipboard, as a user drives it: a
// module chosen with the arrow keys is the chosen module, Tab walks the
// form's order over what the window shows, the height toggle has a key, a
// paste into an address box is one edit, and after a message the focus is
// where the user can go on.
#include "address_paste_cases.h"
#include "form_harness.h"
#include "module_config.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

using namespace quillon;
using namespace quillon::test;

namespace {

// Module i of a made-up search: hardware address 02-00-00-00-00-i, name
// "Mod<i>".
std::vector<EntryBytes> modules(int count) {
    std::vector<EntryBytes> all;
    for (int i = 0; i < count; ++i) {
        EntryBytes e;
        e.ip = {10, 0, 0, static_cast<std::uint8_t>(i)};
        e.mac = {0x02, 0, 0, 0, 0, static_cast<std::uint8_t>(i)};
        const std::string name = "Mod" + std::to_string(i);
        e.name.assign(name.begin(), name.end());
        all.push_back(e);
    }
    return all;
}

// A shown, active window with an adapter chosen and `count` modules found.
struct Shown {
    FormHarness h;
    TestForm& f = h.f();

    explicit Shown(int count = 12) {
        h.adapters.records = {adapterRecord("Lab adapter", "192.168.77.1", "192.168.77.254",
                                            {0x02, 0x00, 0x00, 0x77, 0x00, 0x01})};
        f.Command1_Click();
        h.library.searchFill = searchTableBytes(modules(count));
        h.library.script(Routine::Search, count);
        f.Command2_Click();
        h.library.calls.clear();
        f.window().show();
        QApplication::setActiveWindow(&f.window());
    }
    QTreeWidget* list() const { return f.control<QTreeWidget>("ListView1"); }
    QComboBox* chosen() const { return f.control<QComboBox>("Combo2"); }
    int highlighted() const { return f.window().reportSelection("ListView1"); }
    QString focused() const { return QString::fromStdString(f.window().focusedControl()); }
    // The module the next read addresses: the last byte of its hardware address.
    int readModule() {
        h.library.getCfgFill = Bytes(ModuleConfig::kSize, 0);
        h.library.script(Routine::GetCfg, 0);
        f.Command3_Click();
        h.messages.shown.clear();
        const auto* call = h.library.last(Routine::GetCfg);
        return call == nullptr ? -1 : call->moduleMac.at(5);
    }
};

} // namespace

class Form1Keyboard : public QObject {
    Q_OBJECT

  private slots:
    // Every move of the list's highlight by a key chooses that module, and
    // the next read, write or initialization addresses it.
    void arrowKeysChooseTheModule() {
        Shown s;
        QVERIFY(QTest::qWaitForWindowActive(&s.f.window()));
        s.list()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s.list(), Qt::Key_Down);
        QTest::keyClick(s.list(), Qt::Key_Down);
        QCOMPARE(s.highlighted(), 2);
        QCOMPARE(s.chosen()->currentIndex(), 2);
        QCOMPARE(s.chosen()->currentText(), QStringLiteral("Mod2"));
        QCOMPARE(s.readModule(), 2);

        const struct {
            Qt::Key key;
            int row;
        } moves[] = {
            {Qt::Key_End, 11}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, -2}, {Qt::Key_Up, -3}};
        for (const auto& move : moves) {
            const int before = s.highlighted();
            QTest::keyClick(s.list(), move.key);
            const int row = move.row == -2   ? s.highlighted()
                            : move.row == -3 ? before - 1
                                             : move.row;
            QVERIFY(row > 0 || move.key == Qt::Key_Home);
            QCOMPARE(s.highlighted(), row);
            QCOMPARE(s.chosen()->currentIndex(), row);
        }
        // A name's first letter: "Mod0" to "Mod11" all start with M, so the
        // search moves on to the next row.
        const int before = s.highlighted();
        QTest::keyClicks(s.list(), "M");
        QCOMPARE(s.highlighted(), before + 1);
        QCOMPARE(s.chosen()->currentIndex(), before + 1);
        QCOMPARE(s.readModule(), before + 1);
    }

    // The module chosen in "设备：" is the highlighted row; typing there
    // removes the highlight; a click in the list's empty part chooses
    // nothing.
    void theHighlightIsAlwaysTheChosenModule() {
        Shown s(3);
        QVERIFY(QTest::qWaitForWindowActive(&s.f.window()));
        s.chosen()->setCurrentIndex(1); // the user's choice in the open list
        QCOMPARE(s.highlighted(), 1);
        userType(s.chosen(), "x");
        QCOMPARE(s.chosen()->currentIndex(), -1);
        QCOMPARE(s.highlighted(), -1);

        s.chosen()->setCurrentIndex(2);
        QCOMPARE(s.highlighted(), 2);
        const QRect last = s.list()->visualItemRect(s.list()->topLevelItem(2));
        QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {},
                          QPoint(last.center().x(), last.bottom() + 40));
        QCOMPARE(s.highlighted(), -1);
        QCOMPARE(s.chosen()->currentIndex(), 2);
        QCOMPARE(s.readModule(), 2);

        // A click on a row chooses it, once more on it again.
        const QRect first = s.list()->visualItemRect(s.list()->topLevelItem(0));
        QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(s.chosen()->currentIndex(), 0);
        s.chosen()->setCurrentIndex(1);
        QCOMPARE(s.highlighted(), 1);
        QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {},
                          s.list()->visualItemRect(s.list()->topLevelItem(1)).center());
        QCOMPARE(s.chosen()->currentIndex(), 1);
    }

    // Tab walks the form's order over the controls the short window shows,
    // and wraps; the tab strip is no stop.
    void tabWalksWhatTheShortWindowShows() {
        Shown s;
        QVERIFY(QTest::qWaitForWindowActive(&s.f.window()));
        s.f.control<QComboBox>("Combo1")->setFocus(Qt::TabFocusReason);
        // Port 1 starts as a server: 随机 is disabled and the destination
        // hidden, and Tab passes them by.
        const QStringList expected{"Combo1",    "Command1",  "Command2", "ListView1", "Combo2",
                                   "Text1",     "Check1[0]", "MBox1[0]", "MBox1[1]",  "MBox1[2]",
                                   "Check1[1]", "Combo3",    "Text2[0]", "Check3",    "Command3",
                                   "Command4",  "Command5",  "Combo1"};
        QStringList walked{s.focused()};
        while (walked.size() < expected.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << s.focused();
        }
        QCOMPARE(walked, expected);
        // Backwards from the first: the last one shown.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(s.focused(), QStringLiteral("Command5"));
        // What lies below the edge takes no focus from the keyboard or a click.
        for (const char* name : {"Text5[0]", "Text5[3]", "Text3", "Check4", "Check8", "Check5"}) {
            QCOMPARE(s.f.control<QWidget>(name)->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(s.f.control<QTabBar>("TabStrip1")->focusPolicy(), Qt::NoFocus);
    }

    // Space and Enter press the focused button.
    void enterPressesTheFocusedButton() {
        Shown s;
        QVERIFY(QTest::qWaitForWindowActive(&s.f.window()));
        auto* search = s.f.control<QPushButton>("Command2");
        search->setFocus(Qt::TabFocusReason);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            const std::size_t before = s.h.library.count(Routine::Search);
            s.h.library.script(Routine::Search, 12);
            QTest::keyClick(search, key);
            QCOMPARE(s.h.library.count(Routine::Search), before + 1);
        }
    }

    // Alt+D counts as a click on "设备：": three make the window tall, whose
    // serial row and port panels then take the focus in turn.
    void theHeightToggleHasAKey() {
        Shown s;
        QVERIFY(QTest::qWaitForWindowActive(&s.f.window()));
        const int shortHeight = s.f.window().height();
        s.f.control<QPushButton>("Command5")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
        QCOMPARE(s.f.window().height(), shortHeight);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
        QVERIFY(s.f.window().height() > shortHeight);
        QCOMPARE(s.f.clickCount, 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(s.focused(), QStringLiteral("Text5[0]"));
        QVERIFY(s.f.control<QLineEdit>("Text5[0]")->hasSelectedText());

        // Short again while the focus is below the edge: it moves up to
        // the last control shown.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
        }
        QVERIFY(s.f.window().clientHeightTwips() < form::kHeightToggleTwips);
        QCOMPARE(s.focused(), QStringLiteral("Command5"));
        QCOMPARE(s.f.control<QWidget>("Text5[0]")->focusPolicy(), Qt::NoFocus);
    }

    // A paste is one edit, with Ctrl+V and Shift+Insert alike: the table that
    // the Win32 window's box is tested with too.
    void aPasteIsOneEdit() {
        Shown s(1);
        QVERIFY(QTest::qWaitForWindowActive(&s.f.window()));
        auto* box = s.f.control<QLineEdit>("MBox1[0]");
        box->setFocus(Qt::OtherFocusReason);
        for (const QKeySequence& keys :
             {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}) {
            for (const AddressPasteCase& paste : kAddressPasteCases) {
                const QString pasted = QString::fromStdU16String(std::u16string(paste.pasted));
                box->setText(QString::fromStdU16String(std::u16string(paste.before)));
                if (paste.from == paste.to) {
                    box->setCursorPosition(paste.from);
                } else {
                    box->setSelection(paste.from, paste.to - paste.from);
                }
                const int caret = box->cursorPosition();
                QApplication::clipboard()->setText(pasted);
                QTest::keySequence(box, keys);
                const QByteArray what = (keys.toString() + " " + pasted).toUtf8();
                QVERIFY2(box->displayText() ==
                             QString::fromStdU16String(std::u16string(paste.after)),
                         (what + ": " + box->displayText().toUtf8()).constData());
                QVERIFY2(box->cursorPosition() == (paste.cursor < 0 ? caret : paste.cursor),
                         what.constData());
            }
        }
        // The context menu's paste pastes as Ctrl+V does.
        box->setText("192.168.077.024");
        box->setCursorPosition(0);
        QApplication::clipboard()->setText("1.2.3.4");
        QContextMenuEvent menuAsked(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                    box->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box, &menuAsked);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QAction* paste = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(QStringLiteral("&Paste"))) {
                paste = action;
            }
        }
        QVERIFY(paste != nullptr);
        paste->trigger();
        menu->close();
        QCOMPARE(box->displayText(), QStringLiteral("1__.2__.3__.4__"));

        // Home, Delete, Delete: the first position cleared, the cursor stays.
        box->setText("192.168.077.024");
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->displayText(), QStringLiteral("_92.168.077.024"));
        QCOMPARE(box->cursorPosition(), 0);
    }

    // After a message the focus is back on the control that had it; after a
    // refusal that names a field, on that field, its text selected.
    void theFocusAfterAMessage() {
        Shown s;
        QVERIFY(QTest::qWaitForWindowActive(&s.f.window()));
        h_read(s);
        auto* write = s.f.control<QPushButton>("Command4");
        write->setFocus(Qt::TabFocusReason);
        s.h.library.script(Routine::SetCfg, 1);
        QTest::keyClick(write, Qt::Key_Space);
        QCOMPARE(s.h.messages.shown.last(), QStringLiteral("设置设备数据,成功！"));
        QCOMPARE(s.focused(), QStringLiteral("Command4"));

        s.f.control<QLineEdit>("Text1")->setText(QString(30, QLatin1Char('n')));
        QTest::keyClick(write, Qt::Key_Space);
        QVERIFY(s.h.messages.shown.last().startsWith(QStringLiteral("设备名：")));
        QCOMPARE(s.focused(), QStringLiteral("Text1"));
        QVERIFY(s.f.control<QLineEdit>("Text1")->hasSelectedText());

        // A refused field below the short window's edge takes no focus: the
        // focus goes back to the button.
        s.f.control<QLineEdit>("Text1")->setText("n");
        s.f.control<QLineEdit>("Text2[4]")->setText("70000");
        write->setFocus(Qt::TabFocusReason);
        QTest::keyClick(write, Qt::Key_Space);
        QVERIFY(s.h.messages.shown.last().startsWith(QStringLiteral("端口2 目的端口号：")));
        QCOMPARE(s.focused(), QStringLiteral("Command4"));
    }

  private:
    static void h_read(Shown& s) {
        s.h.library.getCfgFill = Bytes(ModuleConfig::kSize, 0);
        s.h.library.script(Routine::GetCfg, 1);
        s.f.Command3_Click();
    }
};

QTEST_MAIN(Form1Keyboard)
#include "tst_form1_keyboard.moc"
