// What Form1's behaviour needs from a window, whatever toolkit draws it.
//
// The behaviour (form1.h) reaches its controls only through this interface,
// addressing each by its design name: "Combo3", "Text2[0]", "Label3[17]",
// "ListView1" (the names of form1_design.h). A front end implements it over
// its own controls; the tests implement it over plain values.
//
// Setters change the control and nothing else: they never call back into the
// behaviour, whether or not the toolkit would raise an event for the change.
// The behaviour itself runs a control's handler when it changes a selection
// or a check state (Form1Behaviour::assignListIndex, Form1Behaviour::assignCheckState); a front
// end forwards only what the user did.
//
// Asking for a name that the window does not have, or for an operation the
// control's kind has not (a list index of a text box), is a programming
// fault: a front end may stop the program there.
#pragma once

#include "field_coding.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::form {

// The three check states are the core's (field_coding.h); a user's click on
// a box is checkStateAfterClick (interaction.h).
using quillon::kChecked;
using quillon::kGrayed;
using quillon::kUnchecked;

// One column of the device list: its header and its width in twips (a
// fraction of the list's width, so not always a whole number).
struct ReportColumn {
    std::string_view header;
    double widthTwips;
};

// One line of the device list: name, address, hardware address, version.
using ReportRow = std::array<std::string, 4>;

class Form1View {
  public:
    virtual ~Form1View() = default;

    // --- Texts (UTF-8) ---
    // Labels and captions: their caption. Text boxes: their text; setting one
    // shows the new text from its first character (a text longer than the
    // box shows its start, not its end). Address boxes: the text as shown,
    // mask included: "192.168.1__.5__", "___.___.___.___" when empty, the
    // prompt being '_' (addressBoxValue in form1.h reads it). Lists: the entry
    // field's text; setting it chooses nothing and changes no selection.
    virtual std::string controlText(std::string_view control) const = 0;
    virtual void setControlText(std::string_view control, std::string_view text) = 0;

    // --- Lists (editable drop-down lists) ---
    // The chosen entry, -1 for none. Choosing an entry shows its text in the
    // entry field; choosing none (-1) empties the field.
    virtual int listIndex(std::string_view list) const = 0;
    virtual void setListIndex(std::string_view list, int index) = 0;
    virtual int listCount(std::string_view list) const = 0;
    // Replaces every entry; afterwards no entry is chosen and the entry
    // field is empty.
    virtual void setListItems(std::string_view list, const std::vector<std::string>& items) = 0;

    // --- Check boxes: 0 unchecked, 1 checked, 2 grayed ---
    virtual int checkState(std::string_view box) const = 0;
    virtual void setCheckState(std::string_view box, int state) = 0;

    // --- The device list (a report view, "ListView1") ---
    // Makes the list a report view with these column headers and widths:
    // one line per row, whole rows selected, no tree decoration.
    virtual void setReportColumns(std::string_view list,
                                  const std::vector<ReportColumn>& columns) = 0;
    // Replaces every row.
    virtual void setReportRows(std::string_view list, const std::vector<ReportRow>& rows) = 0;
    virtual int reportRowCount(std::string_view list) const = 0;
    // The text of a cell, rows and columns counted from 0; empty outside.
    virtual std::string reportText(std::string_view list, int row, int column) const = 0;
    // The highlighted row, counted from 0, -1 for none; setting it (-1:
    // none) also makes it the list's current row and brings it into view.
    virtual int reportSelection(std::string_view list) const = 0;
    virtual void setReportSelection(std::string_view list, int row) = 0;

    // --- Any control ---
    // Shown means not hidden by the form: a control inside a shown frame of
    // a window that is not on screen yet counts as shown.
    virtual bool controlShown(std::string_view control) const = 0;
    virtual void setControlShown(std::string_view control, bool shown) = 0;
    virtual bool controlEnabled(std::string_view control) const = 0;
    virtual void setControlEnabled(std::string_view control, bool enabled) = 0;
    // The control that has the keyboard focus (the list, for a list's entry
    // field), empty when none of the form's has it; giving it one the
    // behaviour asks only for a control that takes the focus now
    // (takesFocus of interaction.h).
    virtual std::string focusedControl() const = 0;
    virtual void setFocusedControl(std::string_view control) = 0;

    // --- The window ---
    // The wait cursor over the whole program while the window is blocked in
    // a call; calls pair, the behaviour never nests them (WaitCursorScope).
    virtual void beginWait() = 0;
    virtual void endWait() = 0;
    // Handles the input and painting that have arrived, then returns.
    virtual void processPendingEvents() = 0;
    // The window's outer height in twips: title bar and borders included.
    // Setting it keeps the client width and lets the frame decide the rest.
    virtual int outerHeightTwips() const = 0;
    virtual void setOuterHeightTwips(int twips) = 0;
    // The client area's height in twips, as it is now (short or tall).
    virtual int clientHeightTwips() const = 0;
};

// The wait cursor for one scope, whatever way the scope is left.
class WaitCursorScope {
  public:
    explicit WaitCursorScope(Form1View& view) : view_(view) { view_.beginWait(); }
    ~WaitCursorScope() { view_.endWait(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

  private:
    Form1View& view_;
};

} // namespace quillon::form
