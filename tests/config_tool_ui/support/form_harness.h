// A Form1 wired to fakes: the module library, the adapter source, message
// boxes that are recorded instead of shown, a wait clock the test drives, and
// a program end that is recorded instead of ending the test.
#pragma once

#include "fake_adapter_source.h"
#include "fake_module_library.h"
#include "fake_services.h"
#include "form_window.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

namespace quillon::test {

// The window with its behaviour attached and loaded, as main() puts them
// together: the behaviour's handlers and state are the form's own
// (f.Command2_Click(), f.cfgOut), the window is window(), and a control is
// found by its design name (f.control<QComboBox>("Combo3"), or a control
// array's member by its index: f.control<QLineEdit>("Text2", 0)).
struct WindowHolder {
    std::unique_ptr<ui::FormWindow> window = std::make_unique<ui::FormWindow>();
};

class TestForm : private WindowHolder, public form::Form1Behaviour {
  public:
    explicit TestForm(form::Form1Services services);

    ui::FormWindow& window() const { return *WindowHolder::window; }
    template <class Widget> Widget* control(std::string_view name) const {
        return WindowHolder::window->controlAs<Widget>(name);
    }
    template <class Widget> Widget* control(std::string_view array, std::size_t index) const {
        return control<Widget>(std::string(array) + '[' + std::to_string(index) + ']');
    }
    // Every member of a control array ("Text5": Text5[0], Text5[1], ...).
    template <class Widget> std::vector<Widget*> controls(std::string_view array) const {
        std::vector<Widget*> all;
        for (std::size_t i = 0;; ++i) {
            const std::string name = std::string(array) + '[' + std::to_string(i) + ']';
            if (form::findControl(name) == nullptr) {
                return all;
            }
            all.push_back(control<Widget>(name));
        }
    }
};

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
    std::unique_ptr<TestForm> form;

    FormHarness();
    TestForm& f() { return *form; }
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
std::vector<ControlState> snapshot(const TestForm& form);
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
