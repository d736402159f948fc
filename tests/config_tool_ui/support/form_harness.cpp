// The Qt Form1 on fakes, and what its tests read and do through real
// widgets: a snapshot of every control's state, a user's click on a check
// box, typing into a list.
#include "form_harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

namespace quillon::test {

FormHarness::FormHarness() {
    ui::Form1Services services;
    services.library = &library;
    services.adapters = &adapters;
    services.messages = &messages;
    services.clock = &clock;
    services.programEnd = &programEnd;
    // The callback holds this harness's address, so the harness must stay in place while the form
    // can call it.
    services.startWinsock = [this] {
        ++winsockStarts;
        // Taken at each start, so the last one counts; 0 means that Winsock started before any
        // library or adapter call.
        callsBeforeWinsock = library.calls.size() + adapters.calls.size();
    };
    // Built last, once every service is set; as the last member it is also destroyed first, while
    // the fakes it points to still exist.
    form = std::make_unique<ui::Form1>(services);
}

ControlState stateOf(const QWidget* control) {
    ControlState state;
    state.name = control->objectName();
    // Unlike isVisible(), this does not depend on the parent, so controls of a form that was never
    // shown still count as shown.
    state.shown = !control->isHidden();
    state.enabled = control->isEnabled();
    // Check boxes must come before the general button case, because QCheckBox is itself a
    // QAbstractButton and would otherwise keep check at -1.
    if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        state.text = box->text();
        state.check = ui::checkValue(box);
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        state.text = button->text();
    } else if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
        state.text = combo->currentText();
        state.index = combo->currentIndex();
        state.count = combo->count();
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        state.text = edit->text();
    } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
        state.text = label->text();
    } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        state.text = group->title();
    } else if (const auto* tabs = qobject_cast<const QTabBar*>(control)) {
        state.count = tabs->count();
        // Only the first tab's caption is recorded, and an empty bar gives an empty text.
        state.text = tabs->count() > 0 ? tabs->tabText(0) : QString();
        state.index = tabs->currentIndex();
    } else if (const auto* tree = qobject_cast<const QTreeWidget*>(control)) {
        state.count = tree->topLevelItemCount();
        // With no current row this is -1, distinct from the -2 of controls without a selection.
        state.index = tree->currentIndex().row();
    }
    return state;
}

std::vector<ControlState> snapshot(const ui::Form1& form) {
    std::vector<ControlState> states;
    const auto children = form.findChildren<QWidget*>();
    for (const QWidget* child : children) {
        const QString name = child->objectName();
        // Only the form's own controls ("Combo3", "Text2(0)"), not the parts
        // Qt builds inside them.
        static const QRegularExpression controlName(R"(^[A-Z][A-Za-z]*[0-9]+(\([0-9]+\))?$)");
        if (!controlName.match(name).hasMatch()) {
            continue;
        }
        states.push_back(stateOf(child));
    }
    // Sorting makes snapshots comparable position by position whatever order the widgets were
    // found in. The order is by character, so "Combo10" comes before "Combo2".
    std::sort(states.begin(), states.end(),
              [](const ControlState& a, const ControlState& b) { return a.name < b.name; });
    return states;
}

QString describe(const ControlState& s) {
    return QStringLiteral("%1 shown=%2 enabled=%3 text=\"%4\" index=%5 check=%6 count=%7")
        .arg(s.name)
        .arg(s.shown)
        .arg(s.enabled)
        .arg(s.text)
        .arg(s.index)
        .arg(s.check)
        .arg(s.count);
}

void userClick(QCheckBox* box) {
    if (!box->isEnabled()) {
        // A disabled box takes no input; sending it keys would only test Qt.
        return;
    }
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

void userType(QComboBox* combo, const QString& text) {
    combo->lineEdit()->setFocus();
    // Selecting the old entry makes the first typed character replace it; an empty `text` sends
    // nothing and leaves the entry as it was.
    combo->lineEdit()->selectAll();
    // Letters of the keyboard are typed as keys; others (Chinese) arrive as
    // the text an input method commits.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(combo->lineEdit(), QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(combo->lineEdit(), &commit);
        }
    }
}

QStringList itemsOf(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

} // namespace quillon::test
