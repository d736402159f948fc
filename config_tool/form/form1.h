// Form1's behaviour (Form1Behaviour): what Quillon's window does, without
// any toolkit.
//
// The state of the form (the chosen adapter, the five configuration buffers,
// the click counter) and every handler, named after its control and event as
// the form's design names them. The handlers reach the controls only through
// a Form1View (form1_view.h), by the names of form1_design.h, and the world
// outside through Form1Services. A front end builds its controls from
// form1Design(), implements the view, attaches the behaviour, calls
// Form_Load once its controls exist, and hands on what the user does through
// the event table of interaction.h, runUserEvent(form, control, event):
//   a press of a button, a click on Label2 or TabStrip1, Alt+D  -> Click
//   a list's choice or a check box's state changed by the user -> Changed
//   typing that left a list with no entry chosen                -> TypedAway
//   a row of ListView1 chosen (DeviceListChoice says when)       -> RowChosen
// A front end hands on a choice or a state only when it really changed, and
// never for a change the behaviour made through the view; typing into a
// list's entry field is no choice.
//
// A selection or a check state that the behaviour assigns from code runs the
// control's handler once, synchronously, and only when the value really
// changes (assignListIndex, assignCheckState), as a user's change does.
//
// The handlers are spread over files by subject:
//   form1.cpp              start-up, height toggle, delay, the code assignments,
//                          messages and the focus after them
//   form1_adapters.cpp     Command1, Combo1
//   form1_search.cpp       Command2, ListView1, Combo2's highlight
//   form1_panels.cpp       the panel rules (Combo3, Combo5, Check1, Check2, Check7)
//   form1_module_ops.cpp   Command3, Command4, Command5 (read, write, initialize)
#pragma once

#include "form1_services.h"
#include "form1_view.h"
#include "module_config.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {
struct ControlValue;
struct FieldSpec;
} // namespace quillon

namespace quillon::form {

class Form1Behaviour {
  public:
    // The view and the services must outlive the form. Nothing is called
    // yet: the front end calls Form_Load once its controls exist.
    Form1Behaviour(Form1View& view, Form1Services services);
    virtual ~Form1Behaviour() = default;
    Form1Behaviour(const Form1Behaviour&) = delete;
    Form1Behaviour& operator=(const Form1Behaviour&) = delete;

    // --- Module-level state, for the window's lifetime ---
    // The chosen adapter: its IPv4 text padded with blanks to 16 characters,
    // and its hardware-address text; both 16 zero characters until chosen.
    std::string adapterIp;
    std::string adapterMac;
    // The five configuration buffers, all zero at start; the names below are
    // the buffers' own names inside `buffers`.
    ConfigBuffers buffers;
    ModuleConfig& cfgIn = buffers.cfgIn;
    ModuleConfig& cfgOut = buffers.cfgOut;
    BasicConfig& basicCfg = buffers.basicCfg;
    PortConfig& port1Cfg = buffers.port1Cfg;
    PortConfig& port2Cfg = buffers.port2Cfg;
    // Clicks on "设备：" since the last height toggle.
    std::uint8_t clickCount = 0;

    // --- Handlers ---
    void Form_Load();
    void Label2_Click();
    void TabStrip1_Click();
    void Command1_Click();
    void Combo1_Click();
    void Command2_Click();
    void ListView1_ItemClick(int row); // row counted from 1
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Combo3_Click();
    void Combo5_Click();
    void Check1_Click(int index);
    void Check2_Click();
    void Check7_Click();
    // The user chose in "设备：" itself (or typed there, choosing none): the
    // device list's highlight follows, so that a highlighted row is always
    // the chosen module.
    void Combo2_Changed();

    // Waits until strictly more than `seconds` have passed on the wait
    // clock, processing the window's events between readings.
    void delay(float seconds);

    // A list's choice or a check box's state changed: runs the handler of the
    // form's design for it, if it has one (Combo1, Combo3, Combo5, Check1[0],
    // Check1[1], Check2, Check7: the event table's Changed routes that code
    // runs too); other names run nothing. The user's changes come through
    // runUserEvent, which adds the rules that answer the user only.
    void controlChanged(std::string_view control);

    // Code assignments: change the control through the view and, when the
    // value really changed, run its handler once.
    void assignListIndex(std::string_view list, int index);
    void assignCheckState(std::string_view box, int state);

  private:
    ModuleLibrary& library() { return *services_.library; }
    AdapterSource& adapters() { return *services_.adapters; }
    // Shows a message box; afterwards the keyboard focus goes back where it
    // was, or to the field a refusal names (focusAfterMessage).
    void message(const std::string& text, std::string_view refusedControl = {});
    const AnsiCodec& codec() const { return *services_.codec; }

    // Runs a call into the library or the system with the wait cursor shown.
    // A missing library or routine shows its message and ends the program;
    // the call then returns false and the handler must simply return.
    template <class Call> bool callOut(Call&& call);
    void reportMissing(const BindingError& error);

    // The two addresses every call after the search needs.
    struct Target;
    bool target(Target& to);

    // A read value into a field's control, and what it holds for the write.
    void fillControl(const FieldSpec& field);
    ControlValue heldValue(const FieldSpec& field) const;

    Form1View& view_;
    Form1Services services_;
};

// What an address box holds, group by group, from the text it shows
// ("192.168.1__.5__"): prompt characters after a group's digits are only the
// unused rest of the group and are dropped; a prompt before or between digits
// ("1_2") stays, so that the address is refused rather than read as another
// number. A box without any digit reads as "...".
std::string addressBoxValue(std::string_view shown);

// Every field of the core's field table that names a control names one of
// form1Design() of the kind its coding is shown in. An empty text when so;
// otherwise the first misfit, on which Form1Behaviour's constructor stops
// the program.
std::string checkFieldControls();

template <class Call> bool Form1Behaviour::callOut(Call&& call) {
    try {
        const WaitCursorScope busy(view_);
        call();
        return true;
    } catch (const BindingError& error) {
        reportMissing(error);
        return false;
    }
}

} // namespace quillon::form
