// A Form1 wired to fakes: the module library, the adapter source, message
// boxes that are recorded instead of shown, a wait clock the test drives, and
// a program end that is recorded instead of ending the test.
#pragma once

#include "fake_adapter_source.h"
#include "fake_module_library.h"
#include "fake_services.h"
#include "qt_form1.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

namespace quillon::test {

class RecordingMessages final : public ui::MessageSink {
  public:
    QStringList shown;
    void show(const std::string& text) override { shown.push_back(QString::fromStdString(text)); }
};

struct FormHarness {
    FakeModuleLibrary library;
    FakeAdapterSource adapters;
    RecordingMessages messages;
    FakeWaitClock clock;
    RecordingProgramEnd programEnd;
    int winsockStarts = 0;
    // How many library and adapter calls had been made when Winsock started.
    std::size_t callsBeforeWinsock = 0;
    std::unique_ptr<ui::Form1> form;

    FormHarness();
    ui::Form1& f() { return *form; }
};

// Everything a test may want to compare about one control.
struct ControlState {
    QString name;
    bool shown = false; // not explicitly hidden
    bool enabled = false;
    QString text;   // caption, text, entry field or title
    int index = -2; // list selection; -2 for controls without one
    int check = -1; // 0, 1, 2 for check boxes, -1 otherwise
    int count = -1; // list items / rows / tabs
    bool operator==(const ControlState&) const = default;
};

ControlState stateOf(const QWidget* control);
// Every named control of the form, in a fixed order.
std::vector<ControlState> snapshot(const ui::Form1& form);
QString describe(const ControlState& state);

// Clicks a check box the way a user does (Space on the focused box): a
// disabled box ignores it.
void userClick(QCheckBox* box);

// Types text into a list's entry field as a user does.
void userType(QComboBox* combo, const QString& text);

// A list's item texts, in order.
QStringList itemsOf(const QComboBox* combo);

// A fresh adapter text of 16 zero characters.
inline std::string zeros16() {
    return std::string(16, '\0');
}

} // namespace quillon::test
