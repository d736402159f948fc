// The panel rules: the resulting-state tables of the mode rule, the
// address-kind rule, the DHCP rule and the two random-port rules, row by row
// and after long mixed sequences of user and code changes.
#include "field_codec.h"
#include "form_harness.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdint>
#include <map>

using namespace quillon;
using namespace quillon::test;

namespace {

struct Flags {
    bool shown;
    bool enabled;
};

Flags flagsOf(TestForm& f, const QString& name) {
    auto* control = f.window().findChild<QWidget*>(name);
    if (control == nullptr) {
        qFatal("no control %s", qPrintable(name));
    }
    return {!control->isHidden(), control->isEnabled()};
}

#define EXPECT_FLAGS(form, name, wantShown, wantEnabled)                                           \
    do {                                                                                           \
        const Flags got = flagsOf(form, name);                                                     \
        QVERIFY2(got.shown == (wantShown), qPrintable(QString(name) + " shown"));                  \
        QVERIFY2(got.enabled == (wantEnabled), qPrintable(QString(name) + " enabled"));            \
    } while (false)

// Port 1's destination controls, each with its caption.
const char* const kPort1Destination[] = {"Label3(14)", "MBox1(3)", "Label3(9)",  "Text2(1)",
                                         "Label3(8)",  "Combo4",   "Label3(15)", "Text2(2)"};
// Port 1's controls that every mode leaves shown and enabled.
const char* const kPort1Always[] = {"Label3(6)", "Combo3",     "Label3(7)", "Label3(10)",
                                    "Check3",    "Label3(11)", "Text3",     "Label3(12)",
                                    "Text4",     "Label3(13)", "Check4"};

// Chooses an entry as a user does: opens the list and clicks the entry.
void userChoose(QComboBox* combo, int index) {
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QRect rect = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTRY_VERIFY(!view->window()->isVisible());
}

std::vector<ControlState> without(std::vector<ControlState> states, const QString& name) {
    std::erase_if(states, [&name](const ControlState& s) { return s.name == name; });
    return states;
}

} // namespace

class Form1Panels : public QObject {
    Q_OBJECT

  private slots:
    // Port 1 by network mode, chosen by code or by the user, from a client
    // mode whose local port box was left enabled or disabled.
    void modeTable_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("byUser");
        QTest::addColumn<bool>("localPortBefore");
        for (int mode = 0; mode < 4; ++mode) {
            for (bool byUser : {false, true}) {
                for (bool before : {true, false}) {
                    QTest::addRow("mode %d %s, local port %s", mode, byUser ? "user" : "code",
                                  before ? "enabled" : "disabled")
                        << mode << byUser << before;
                }
            }
        }
    }
    void modeTable() {
        QFETCH(int, mode);
        QFETCH(bool, byUser);
        QFETCH(bool, localPortBefore);
        FormHarness h;
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        // A client mode other than the one to choose, "随机" set to leave the
        // local port box as asked.
        f.control<QComboBox>("Combo3")->setCurrentIndex(mode == 1 ? 3 : 1);
        ui::setCheckValue(f.control<QCheckBox>("Check2"), localPortBefore ? kUnchecked : kChecked);
        QCOMPARE(f.control<QLineEdit>("Text2[0]")->isEnabled(), localPortBefore);
        const int randomState = ui::checkValue(f.control<QCheckBox>("Check2"));

        if (byUser) {
            userChoose(f.control<QComboBox>("Combo3"), mode);
        } else {
            f.control<QComboBox>("Combo3")->setCurrentIndex(mode);
        }
        QCOMPARE(f.control<QComboBox>("Combo3")->currentIndex(), mode);

        const bool server = mode == 0 || mode == 2;
        EXPECT_FLAGS(f, "Check2", true, !server);
        EXPECT_FLAGS(f, "Text2(0)", true, server ? true : localPortBefore);
        for (const char* name : kPort1Destination) {
            EXPECT_FLAGS(f, name, !server, true);
        }
        for (const char* name : kPort1Always) {
            EXPECT_FLAGS(f, name, true, true);
        }
        // The rule changes no state or text.
        QCOMPARE(ui::checkValue(f.control<QCheckBox>("Check2")), randomState);
        QCOMPARE(f.control<QLineEdit>("Text2[0]")->text(), QStringLiteral("0"));
    }

    // "UDP SERVER " lays port 1 out exactly as "TCP SERVER", "UDP CLIENT" as
    // "TCP CLENT".
    void udpModesMatchTcpModes() {
        for (const auto& [udp, tcp] : {std::pair{2, 0}, std::pair{3, 1}}) {
            FormHarness a;
            FormHarness b;
            a.f().control<QComboBox>("Combo3")->setCurrentIndex(udp == 2 ? 1 : 0);
            a.f().control<QComboBox>("Combo3")->setCurrentIndex(udp);
            b.f().control<QComboBox>("Combo3")->setCurrentIndex(tcp == 0 ? 1 : 0);
            b.f().control<QComboBox>("Combo3")->setCurrentIndex(tcp);
            QCOMPARE(without(snapshot(a.f()), "Combo3"), without(snapshot(b.f()), "Combo3"));
        }
    }

    // Port 2 by address kind, by code and by the user.
    void addressKindTable_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("byUser");
        QTest::newRow("IP, code") << 0 << false;
        QTest::newRow("IP, user") << 0 << true;
        QTest::newRow("domain, code") << 1 << false;
        QTest::newRow("domain, user") << 1 << true;
    }
    void addressKindTable() {
        QFETCH(int, kind);
        QFETCH(bool, byUser);
        FormHarness h;
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f.control<QComboBox>("Combo5")->setCurrentIndex(1 - kind);
        if (byUser) {
            userChoose(f.control<QComboBox>("Combo5"), kind);
        } else {
            f.control<QComboBox>("Combo5")->setCurrentIndex(kind);
        }
        EXPECT_FLAGS(f, "Label3(17)", kind == 0, true);
        EXPECT_FLAGS(f, "MBox1(4)", kind == 0, true);
        EXPECT_FLAGS(f, "Label3(16)", kind == 1, true);
        EXPECT_FLAGS(f, "Text2(5)", kind == 1, true);
        // Port 2's mode has no rule: its local port, random box and
        // destination port stay shown.
        for (const char* name : {"Label3(24)", "Check7", "Text2(3)", "Label3(22)", "Text2(4)"}) {
            EXPECT_FLAGS(f, name, true, true);
        }
    }

    // Until the address kind is first chosen, both pairs are shown; after,
    // exactly one.
    void addressKindFirstRun() {
        FormHarness h;
        auto& f = h.f();
        EXPECT_FLAGS(f, "Label3(17)", true, true);
        EXPECT_FLAGS(f, "Label3(16)", true, true);
        f.control<QComboBox>("Combo5")->setCurrentIndex(0);
        QCOMPARE(f.control<QLineEdit>("MBox1[4]")->isHidden() !=
                     f.control<QLineEdit>("Text2[5]")->isHidden(),
                 true);
        QCOMPARE(f.control<QLabel>("Label3[17]")->isHidden() !=
                     f.control<QLabel>("Label3[16]")->isHidden(),
                 true);
    }

    // The check-box table: each box's state, set by code (0, 1, 2) or by a
    // user's click, against the controls it enables.
    void checkBoxTable_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("controls");
        const QStringList addresses{"MBox1(0)", "MBox1(1)", "MBox1(2)"};
        for (int state : {1, 0, 2}) {
            QTest::addRow("Check1(0) %d", state) << "Check1(0)" << state << addresses;
            QTest::addRow("Check2 %d", state) << "Check2" << state << QStringList{"Text2(0)"};
            QTest::addRow("Check7 %d", state) << "Check7" << state << QStringList{"Text2(3)"};
        }
    }
    void checkBoxTable() {
        QFETCH(QString, box);
        QFETCH(int, state);
        QFETCH(QStringList, controls);
        FormHarness h;
        auto& f = h.f();
        f.control<QComboBox>("Combo3")->setCurrentIndex(
            1); // a client mode, so that "随机" of port 1 takes clicks
        auto* check = f.window().findChild<QCheckBox*>(box);
        // From the opposite state, so that setting `state` is a change.
        ui::setCheckValue(check, state == kChecked ? kUnchecked : kChecked);
        ui::setCheckValue(check, state);
        for (const QString& name : controls) {
            EXPECT_FLAGS(f, name, true, state != kChecked);
        }
        // The same through the user's clicks (which never gray a box).
        if (state != kGrayed) {
            userClick(check);
            userClick(check);
            QCOMPARE(ui::checkValue(check), state);
            for (const QString& name : controls) {
                EXPECT_FLAGS(f, name, true, state != kChecked);
            }
        }
        // No rule touches the serial boxes.
        for (auto* serial : f.controls<QLineEdit>("Text5")) {
            QVERIFY(serial->isEnabled());
        }
    }

    // Check1(1) has no effect of its own: a click applies Check1(0)'s state
    // to the three address boxes once more.
    void serialNegotiationReappliesDhcp_data() {
        QTest::addColumn<int>("dhcp");
        QTest::newRow("DHCP checked") << 1;
        QTest::newRow("DHCP unchecked") << 0;
        QTest::newRow("DHCP grayed") << 2;
    }
    void serialNegotiationReappliesDhcp() {
        QFETCH(int, dhcp);
        FormHarness h;
        auto& f = h.f();
        ui::setCheckValue(f.control<QCheckBox>("Check1[0]"), dhcp);
        // Something else changed the boxes since; the click puts them right.
        for (int i = 0; i < 3; ++i) {
            f.control<QLineEdit>("MBox1", i)->setEnabled(dhcp == kChecked);
        }
        userClick(f.control<QCheckBox>("Check1[1]"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.control<QLineEdit>("MBox1", i)->isEnabled(), dhcp != kChecked);
        }
        QCOMPARE(ui::checkValue(f.control<QCheckBox>("Check1[0]")), dhcp);
        QCOMPARE(ui::checkValue(f.control<QCheckBox>("Check1[1]")), kChecked);
        for (auto* serial : f.controls<QLineEdit>("Text5")) {
            QVERIFY(serial->isEnabled());
        }
    }

    // Lists and boxes without a rule change nothing but themselves.
    void controlsWithoutRules() {
        FormHarness h;
        auto& f = h.f();
        for (QComboBox* list : {f.control<QComboBox>("Combo4"), f.control<QComboBox>("Combo6")}) {
            for (int index : {1, 0, 3, 2, -1}) {
                if (index >= list->count()) {
                    continue;
                }
                const auto before = without(snapshot(f), list->objectName());
                list->setCurrentIndex(index);
                QCOMPARE(without(snapshot(f), list->objectName()), before);
            }
        }
        for (QCheckBox* box : {f.control<QCheckBox>("Check8"), f.control<QCheckBox>("Check3"),
                               f.control<QCheckBox>("Check4"), f.control<QCheckBox>("Check5"),
                               f.control<QCheckBox>("Check6")}) {
            for (int state : {1, 0, 2, 0}) {
                const auto before = without(snapshot(f), box->objectName());
                ui::setCheckValue(box, state);
                QCOMPARE(without(snapshot(f), box->objectName()), before);
            }
            const auto before = without(snapshot(f), box->objectName());
            userClick(box);
            QCOMPARE(ui::checkValue(box), kChecked);
            QCOMPARE(without(snapshot(f), box->objectName()), before);
        }
    }

    // In a client mode the address box and the domain-name box of port 1 are
    // both shown, whatever Combo4 holds.
    void clientShowsBothDestinations() {
        FormHarness h;
        auto& f = h.f();
        f.control<QComboBox>("Combo3")->setCurrentIndex(3);
        for (int kind : {1, 0, 1}) {
            f.control<QComboBox>("Combo4")->setCurrentIndex(kind);
            EXPECT_FLAGS(f, "MBox1(3)", true, true);
            EXPECT_FLAGS(f, "Text2(2)", true, true);
        }
    }

    // Hidden controls keep what they hold.
    void hiddenControlsKeepTheirContents() {
        FormHarness h;
        auto& f = h.f();
        f.control<QComboBox>("Combo3")->setCurrentIndex(1);
        f.control<QLineEdit>("MBox1[3]")->setText("010.000.000.001");
        f.control<QLineEdit>("Text2[1]")->setText("502");
        f.control<QLineEdit>("Text2[2]")->setText("example.com");
        f.control<QComboBox>("Combo4")->setCurrentIndex(1);
        f.control<QComboBox>("Combo3")->setCurrentIndex(0);
        QVERIFY(f.control<QLineEdit>("MBox1[3]")->isHidden());
        f.control<QComboBox>("Combo3")->setCurrentIndex(3);
        QVERIFY(!f.control<QLineEdit>("MBox1[3]")->isHidden());
        QCOMPARE(f.control<QLineEdit>("MBox1[3]")->text(), QStringLiteral("010.000.000.001"));
        QCOMPARE(f.control<QLineEdit>("Text2[1]")->text(), QStringLiteral("502"));
        QCOMPARE(f.control<QLineEdit>("Text2[2]")->text(), QStringLiteral("example.com"));
        QCOMPARE(f.control<QComboBox>("Combo4")->currentIndex(), 1);

        f.control<QLineEdit>("MBox1[4]")->setText("001.002.003.004");
        f.control<QLineEdit>("Text2[5]")->setText("modules.lan");
        for (int kind : {1, 0, 1, 0}) {
            f.control<QComboBox>("Combo5")->setCurrentIndex(kind);
        }
        QCOMPARE(f.control<QLineEdit>("MBox1[4]")->text(), QStringLiteral("001.002.003.004"));
        QCOMPARE(f.control<QLineEdit>("Text2[5]")->text(), QStringLiteral("modules.lan"));
    }

    // A change of Check2 made by code while it is disabled (server mode)
    // still sets the local port box.
    void disabledRandomBoxStillRules() {
        FormHarness h;
        auto& f = h.f();
        QVERIFY(!f.control<QCheckBox>("Check2")->isEnabled());
        ui::setCheckValue(f.control<QCheckBox>("Check2"), kChecked);
        QVERIFY(!f.control<QLineEdit>("Text2[0]")->isEnabled());
        ui::setCheckValue(f.control<QCheckBox>("Check2"), kGrayed);
        QVERIFY(f.control<QLineEdit>("Text2[0]")->isEnabled());
        // A user cannot click the disabled box.
        userClick(f.control<QCheckBox>("Check2"));
        QCOMPARE(ui::checkValue(f.control<QCheckBox>("Check2")), kGrayed);
    }

    // The local port box follows whichever rule ran last.
    void localPortFollowsTheLastRule() {
        FormHarness h;
        auto& f = h.f();
        f.control<QComboBox>("Combo3")->setCurrentIndex(1);
        userClick(f.control<QCheckBox>("Check2"));
        QVERIFY(!f.control<QLineEdit>("Text2[0]")->isEnabled());
        // Server: the box is enabled, the still ticked random box disabled.
        f.control<QComboBox>("Combo3")->setCurrentIndex(2);
        QVERIFY(f.control<QLineEdit>("Text2[0]")->isEnabled());
        QVERIFY(!f.control<QCheckBox>("Check2")->isEnabled());
        QCOMPARE(ui::checkValue(f.control<QCheckBox>("Check2")), kChecked);
        // Client again: the random box is enabled, the local port box stays
        // enabled until the random box is next clicked.
        f.control<QComboBox>("Combo3")->setCurrentIndex(3);
        QVERIFY(f.control<QCheckBox>("Check2")->isEnabled());
        QVERIFY(f.control<QLineEdit>("Text2[0]")->isEnabled());
        userClick(f.control<QCheckBox>("Check2"));
        userClick(f.control<QCheckBox>("Check2"));
        QVERIFY(!f.control<QLineEdit>("Text2[0]")->isEnabled());
    }

    // Assigning what a control already holds runs no rule: a state put there
    // behind the rules' back survives it.
    void sameValueRunsNoRule() {
        FormHarness h;
        auto& f = h.f();
        f.control<QLineEdit>("Text2[0]")->setEnabled(false);
        f.control<QComboBox>("Combo3")->setCurrentIndex(0); // already 0
        QVERIFY(!f.control<QLineEdit>("Text2[0]")->isEnabled());

        f.control<QComboBox>("Combo5")->setCurrentIndex(1);
        f.control<QLineEdit>("Text2[5]")->hide();
        f.control<QComboBox>("Combo5")->setCurrentIndex(1);
        QVERIFY(f.control<QLineEdit>("Text2[5]")->isHidden());

        f.control<QLineEdit>("MBox1[1]")->setEnabled(false);
        ui::setCheckValue(f.control<QCheckBox>("Check1[0]"), kUnchecked);
        QVERIFY(!f.control<QLineEdit>("MBox1[1]")->isEnabled());

        f.control<QLineEdit>("Text2[3]")->setEnabled(false);
        ui::setCheckValue(f.control<QCheckBox>("Check7"), kUnchecked);
        QVERIFY(!f.control<QLineEdit>("Text2[3]")->isEnabled());
    }

    // Typing into a list's entry field is no selection: it runs no rule.
    void typingRunsNoRule() {
        FormHarness h;
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        const auto before = without(snapshot(f), "Combo3");
        userType(f.control<QComboBox>("Combo3"), "TCP CLIENT?");
        QCOMPARE(f.control<QComboBox>("Combo3")->currentIndex(), -1);
        QCOMPARE(without(snapshot(f), "Combo3"), before);

        f.control<QComboBox>("Combo5")->setCurrentIndex(1);
        const auto before5 = without(snapshot(f), "Combo5");
        userType(f.control<QComboBox>("Combo5"), "IP ");
        QCOMPARE(f.control<QComboBox>("Combo5")->currentIndex(), -1);
        QCOMPARE(without(snapshot(f), "Combo5"), before5);
    }

    // A user's click never grays a box: from grayed it checks it, then
    // toggles.
    void userClicksNeverGray() {
        FormHarness h;
        auto& f = h.f();
        ui::setCheckValue(f.control<QCheckBox>("Check1[0]"), kGrayed);
        std::vector<int> states;
        for (int i = 0; i < 4; ++i) {
            userClick(f.control<QCheckBox>("Check1[0]"));
            states.push_back(ui::checkValue(f.control<QCheckBox>("Check1[0]")));
        }
        QCOMPARE(states, (std::vector<int>{kChecked, kUnchecked, kChecked, kUnchecked}));
    }

    // Long mixed sequences of user and code changes: after every step the
    // form matches the resulting-state tables for the selections and states
    // that the rules last saw, every other control is shown and enabled, and
    // no text was changed by a rule.
    void anySequenceKeepsTheTables() {
        FormHarness h;
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));

        // Distinct texts in every text box, to see that rules never touch them.
        std::map<QLineEdit*, QString> texts;
        int n = 0;
        for (QLineEdit* edit : f.window().findChildren<QLineEdit*>()) {
            if (edit->objectName().isEmpty() || !edit->inputMask().isEmpty() ||
                qobject_cast<QComboBox*>(edit->parentWidget()) != nullptr) {
                continue;
            }
            edit->setText(QStringLiteral("t%1").arg(++n));
            texts[edit] = edit->text();
        }

        // What the rules last saw.
        int lastMode = 0;
        bool kindRan = false;
        int lastKind = -1;
        bool localPortEnabled = true;
        std::map<QCheckBox*, int> states;
        const std::vector<QCheckBox*> boxes{
            f.control<QCheckBox>("Check1[0]"), f.control<QCheckBox>("Check1[1]"),
            f.control<QCheckBox>("Check2"),    f.control<QCheckBox>("Check3"),
            f.control<QCheckBox>("Check4"),    f.control<QCheckBox>("Check5"),
            f.control<QCheckBox>("Check6"),    f.control<QCheckBox>("Check7"),
            f.control<QCheckBox>("Check8")};
        for (auto* box : boxes) {
            states[box] = kUnchecked;
        }

        std::uint32_t seed = 20240601;
        auto next = [&seed](std::uint32_t range) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % range);
        };
        auto afterCombo3 = [&](int before) {
            const int now = f.control<QComboBox>("Combo3")->currentIndex();
            if (now != before) {
                lastMode = now;
                if (now == 0 || now == 2) {
                    localPortEnabled = true;
                }
            }
        };
        auto afterCombo5 = [&](int before) {
            const int now = f.control<QComboBox>("Combo5")->currentIndex();
            if (now != before) {
                kindRan = true;
                lastKind = now;
            }
        };

        for (int step = 0; step < 600; ++step) {
            QString action;
            switch (next(8)) {
            case 0: {
                const int before = f.control<QComboBox>("Combo3")->currentIndex();
                const int to = next(5) - 1;
                action = QStringLiteral("code Combo3=%1").arg(to);
                f.control<QComboBox>("Combo3")->setCurrentIndex(to);
                afterCombo3(before);
                break;
            }
            case 1: {
                const int before = f.control<QComboBox>("Combo3")->currentIndex();
                action = "user key on Combo3";
                QTest::keyClick(f.control<QComboBox>("Combo3"),
                                next(2) ? Qt::Key_Down : Qt::Key_Up);
                afterCombo3(before);
                break;
            }
            case 2: {
                const int before = f.control<QComboBox>("Combo5")->currentIndex();
                const int to = next(3) - 1;
                action = QStringLiteral("code Combo5=%1").arg(to);
                f.control<QComboBox>("Combo5")->setCurrentIndex(to);
                afterCombo5(before);
                break;
            }
            case 3: {
                const int before = f.control<QComboBox>("Combo5")->currentIndex();
                action = "user key on Combo5";
                QTest::keyClick(f.control<QComboBox>("Combo5"),
                                next(2) ? Qt::Key_Down : Qt::Key_Up);
                afterCombo5(before);
                break;
            }
            case 4: {
                QComboBox* list =
                    next(2) ? f.control<QComboBox>("Combo4") : f.control<QComboBox>("Combo6");
                const int to = next(list->count() + 1) - 1;
                action = QStringLiteral("code %1=%2").arg(list->objectName()).arg(to);
                list->setCurrentIndex(to);
                break;
            }
            case 5: {
                QCheckBox* box =
                    boxes[static_cast<std::size_t>(next(static_cast<std::uint32_t>(boxes.size())))];
                const int to = next(3);
                action = QStringLiteral("code %1=%2").arg(box->objectName()).arg(to);
                ui::setCheckValue(box, to);
                if (box == f.control<QCheckBox>("Check2") && to != states[box]) {
                    localPortEnabled = to != kChecked;
                }
                states[box] = to;
                break;
            }
            case 6: {
                QCheckBox* box =
                    boxes[static_cast<std::size_t>(next(static_cast<std::uint32_t>(boxes.size())))];
                action = QStringLiteral("user click %1").arg(box->objectName());
                const bool takesClicks = box->isEnabled();
                userClick(box);
                if (takesClicks) {
                    states[box] = states[box] == kChecked ? kUnchecked : kChecked;
                    if (box == f.control<QCheckBox>("Check2")) {
                        localPortEnabled = states[box] != kChecked;
                    }
                }
                break;
            }
            case 7: {
                QComboBox* list =
                    next(2) ? f.control<QComboBox>("Combo3") : f.control<QComboBox>("Combo5");
                action = QStringLiteral("typing into %1").arg(list->objectName());
                userType(list, QStringLiteral("typed%1").arg(step));
                break;
            }
            }
            const QByteArray where = QStringLiteral("step %1: %2").arg(step).arg(action).toUtf8();

            for (auto* box : boxes) {
                QVERIFY2(ui::checkValue(box) == states[box], where.constData());
            }
            const bool client = !(lastMode == 0 || lastMode == 2);
            QVERIFY2(f.control<QCheckBox>("Check2")->isEnabled() == client, where.constData());
            QVERIFY2(f.control<QLineEdit>("Text2[0]")->isEnabled() == localPortEnabled,
                     where.constData());
            for (const char* name : kPort1Destination) {
                QVERIFY2(flagsOf(f, name).shown == client, where.constData());
                QVERIFY2(flagsOf(f, name).enabled, where.constData());
            }
            const bool ipPair = !kindRan || lastKind == 0;
            const bool dnsPair = !kindRan || lastKind != 0;
            QVERIFY2(!f.control<QLabel>("Label3[17]")->isHidden() == ipPair &&
                         !f.control<QLineEdit>("MBox1[4]")->isHidden() == ipPair,
                     where.constData());
            QVERIFY2(!f.control<QLabel>("Label3[16]")->isHidden() == dnsPair &&
                         !f.control<QLineEdit>("Text2[5]")->isHidden() == dnsPair,
                     where.constData());
            const bool dhcp = states[f.control<QCheckBox>("Check1[0]")] == kChecked;
            for (int i = 0; i < 3; ++i) {
                QVERIFY2(f.control<QLineEdit>("MBox1", i)->isEnabled() == !dhcp, where.constData());
            }
            QVERIFY2(f.control<QLineEdit>("Text2[3]")->isEnabled() ==
                         (states[f.control<QCheckBox>("Check7")] != kChecked),
                     where.constData());

            // Everything the rules do not set stays shown and enabled.
            static const QSet<QString> ruled{
                "Check2",     "Text2(0)", "Label3(14)", "MBox1(3)", "Label3(9)",  "Text2(1)",
                "Label3(8)",  "Combo4",   "Label3(15)", "Text2(2)", "Label3(17)", "MBox1(4)",
                "Label3(16)", "Text2(5)", "MBox1(0)",   "MBox1(1)", "MBox1(2)",   "Text2(3)",
                "Command3",   "Command4", "Command5"};
            for (const auto& state : snapshot(f)) {
                if (!ruled.contains(state.name)) {
                    QVERIFY2(state.shown && state.enabled, qPrintable(state.name + " " + where));
                }
            }
            for (const auto& [edit, text] : texts) {
                QVERIFY2(edit->text() == text, qPrintable(edit->objectName() + " " + where));
            }
        }
        QVERIFY(h.messages.shown.isEmpty());
        QVERIFY(h.library.calls.empty());
    }
};

QTEST_MAIN(Form1Panels)
#include "tst_form1_panels.moc"
