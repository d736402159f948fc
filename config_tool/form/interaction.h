// How Form1's controls answer the user, once for every toolkit.
//
// The Qt window and the Win32 window draw the controls in their own way, but
// what a click, a key or a paste does to a control, which handler of the
// behaviour it runs, which control takes the keyboard focus and where the
// focus goes after a message box are the same rules on both systems. They
// are written here, without any toolkit, and tested here once; a front end
// only asks them (form1.h says when it calls what).
#pragma once

#include "field_coding.h"
#include "form1_design.h"

#include <span>
#include <string>
#include <string_view>

namespace quillon {
struct Error;
}

namespace quillon::form {

class Form1Behaviour;

// --- Check boxes ---------------------------------------------------------------
// A user's click (or Space) on a check box: a checked box becomes unchecked,
// an unchecked or grayed one checked. Only code sets the grayed state.
constexpr int checkStateAfterClick(int state) {
    return state == kChecked ? kUnchecked : kChecked;
}

// --- Editable lists --------------------------------------------------------------
// Typing into a list's entry field chooses nothing. The entry still chosen
// after the user typed `typed` into a list whose chosen entry is `chosen`
// (-1: none) with the text `chosenText`: the same while the typed text is
// that entry's text, none (-1) once it differs. The front end keeps the
// typed text and the caret as they are, and raises no choice for it.
// Texts of any one kind (std::string_view, std::u16string_view, QString).
template <class Text>
constexpr int listIndexAfterTyping(int chosen, const Text& chosenText, const Text& typed) {
    return chosen >= 0 && !(typed == chosenText) ? -1 : chosen;
}
// Whether the list's own choice (its open list closed on an entry, an arrow
// key on the closed list) from `before` to `after` is a choice to forward:
// an entry, other than the one chosen before.
constexpr bool isListChoice(int before, int after) {
    return after >= 0 && after != before;
}

// --- Captions ----------------------------------------------------------------------
enum class Alignment { Left, Right };
// Labels are left-aligned. A field's caption (Caption) ends just left of its
// field, right-aligned, unless its text in the form's font (`textWidth`) is
// wider than its place (`placeWidth`): then it starts at its left edge, so
// that what it loses is the blank half of its full-width colon, not a letter.
// Every caption is vertically centred.
constexpr Alignment captionAlignment(ControlKind kind, int textWidth, int placeWidth) {
    return kind == ControlKind::Caption && textWidth <= placeWidth ? Alignment::Right
                                                                   : Alignment::Left;
}

// A caption that a text box sits in ("RX打包长度：         <=1024"): the text
// before the first run of two or more blanks is drawn right-aligned, ending
// `kGapMargin` pixels left of the box; the rest, without its blanks, left-
// aligned from `kGapMargin + 1` pixels right of the box's last column. Without
// such a run the whole text is `before`.
struct GapCaptionParts {
    std::u16string_view before;
    std::u16string_view after;
};
GapCaptionParts splitGapCaption(std::u16string_view caption);
inline constexpr int kGapMargin = 2;
// The two parts' places in the caption's own pixels, from the box's left
// edge and its last column (inclusive), and the caption's width: `before`
// in [0, beforeEnd), `after` in [afterStart, width).
struct GapCaptionPlaces {
    int beforeEnd;
    int afterStart;
};
constexpr GapCaptionPlaces gapCaptionPlaces(int boxLeft, int boxLastColumn) {
    return {boxLeft - kGapMargin, boxLastColumn + kGapMargin + 1};
}

// --- Which event of which control runs which handler ---------------------------
enum class UserEvent {
    Click,     // a button pressed (mouse, Space, Enter), a click on a label or tab
    Changed,   // a list's choice or a check box's state changed by the user
    TypedAway, // typing into a list's entry field left no entry chosen
    RowChosen, // ListView1: the user chose a row (see DeviceListChoice)
};
struct EventRoute {
    std::string_view control; // the design's name
    UserEvent event;
    std::string_view handler; // the behaviour's handler, for people and tests
    void (*run)(Form1Behaviour& form, int row);
    // A handler of the form's design, which a selection or check state
    // assigned from code runs too (Form1Behaviour::controlChanged); the
    // others answer the user only.
    bool byCode = true;
};
// Every route, in the design's order of the controls.
std::span<const EventRoute> eventRoutes();
// Runs the handler of that event of that control (row: RowChosen only,
// counted from 1); false when the table has no route for it, which is no
// fault (a list without a handler, a text box).
bool runUserEvent(Form1Behaviour& form, std::string_view control, UserEvent event, int row = 0);

// --- The device list: a highlighted row is always the chosen module ------------
// A front end keeps one of these per ListView1 and feeds it the list's
// events; each returns the row (counted from 1) to run ListView1_ItemClick
// for (runUserEvent(form, "ListView1", UserEvent::RowChosen, row)), or 0 for
// nothing. Rows here are counted from 0, -1 for none.
class DeviceListChoice {
  public:
    // A mouse button went down on the list, before the toolkit moves the
    // highlight; `highlighted` is the row highlighted then.
    void pressed(int highlighted) { atPress_ = highlighted; }
    // The highlight moved to `row` by the user's doing: arrow keys, Home,
    // End, Page Up/Down, a name's first letter, or the press of a click.
    // A real move to a row chooses it; a move to none chooses nothing.
    int highlightMoved(int before, int row);
    // A click (press and release) on `row`, -1 for the list's empty part.
    // A click on the row that was already highlighted chooses it again, as
    // every click on a row always did; a click that moved the highlight has
    // chosen through highlightMoved already; the empty part chooses nothing.
    int clicked(int row);

  private:
    int atPress_ = -1;
};
// The behaviour's side of the rule: when the user chooses in Combo2 itself
// (index `chosen`, -1 for none) the list's highlight follows: that row,
// or none when the index names no row of `rowCount`.
constexpr int deviceRowForChoice(int chosen, int rowCount) {
    return chosen >= 0 && chosen < rowCount ? chosen : -1;
}

// --- Keyboard focus ----------------------------------------------------------------
// The controls Tab walks through, in order, as a person reads the window:
// the adapter row, the search button and the list, 设备：, the basic
// settings, port 1, the three action buttons, then the tall part (the serial
// row, port 1's further settings, port 2). Labels, captions, frames and the
// tab strip are no tab stops. Shift+Tab walks it backwards; both wrap.
std::span<const std::string_view> tabOrder();
// A control's rectangle in the window's client area, in twips (a frame's
// child moved by its frame's place).
Twips clientTwips(const ControlDesign& control);
// Whether the control lies wholly inside a client area `clientHeightTwips`
// high: only then may it take the keyboard focus (Tab, a click, a refusal),
// so that nothing below the short window's edge is edited unseen. A front
// end also skips hidden and disabled controls.
bool insideClient(const ControlDesign& control, int clientHeightTwips);
class Form1View;
// The whole rule, over a view: the control is a tab stop of tabOrder(),
// shown, enabled and inside the view's client area.
bool takesFocus(const Form1View& view, std::string_view control);
// The next control of tabOrder() after `from` (a name not in the order
// starts before the first), forwards or backwards, wrapping, for which
// `takesFocus` holds; empty when none does.
template <class TakesFocus>
std::string_view nextTabStop(std::string_view from, bool backward, TakesFocus&& takesFocus);

// The height toggle's keyboard way: Alt+D (D for 设备, the device) counts
// as a click on "设备：", wherever the focus is, so that three presses make
// the window tall or short as three clicks do. The label keeps its caption:
// the key is the window's, not an underlined letter.
inline constexpr char kHeightToggleKey = 'D';

// --- Focus after a message box ---------------------------------------------------
// Which control gets the keyboard focus once a message box is closed: the
// field a refusal names (`refused`, empty for none) when it can take the
// focus now, else the control that had the focus before the box (`had`).
template <class TakesFocus>
std::string_view focusAfterMessage(std::string_view had, std::string_view refused,
                                   TakesFocus&& takesFocus) {
    return !refused.empty() && takesFocus(refused) ? refused : had;
}
// The control of the field a refusal names ("设备名" -> "Text1"), empty when
// it names none or a field without a control.
std::string_view refusedControl(const Error& refusal);

// --- Address boxes -------------------------------------------------------------------
// A paste into an address box is one edit. What it does is decided by the
// whole pasted text, blanks and line ends around it left out:
enum class AddressPaste {
    Address, // four dotted groups of one to three digits: replaces the address
    Digits,  // digits only: fill groups from the caret, as typing them would
    Refused, // anything else: nothing changes
};
AddressPaste addressPasteKind(std::u16string_view pasted);
// The pasted text without the blanks, tabs and line ends around it.
std::u16string_view trimmedPaste(std::u16string_view pasted);

template <class TakesFocus>
std::string_view nextTabStop(std::string_view from, bool backward, TakesFocus&& takesFocus) {
    const auto order = tabOrder();
    const auto count = static_cast<int>(order.size());
    int at = backward ? count : -1;
    for (int i = 0; i < count; ++i) {
        if (order[static_cast<std::size_t>(i)] == from) {
            at = i;
        }
    }
    for (int step = 1; step <= count; ++step) {
        const int next = ((at + (backward ? -step : step)) % count + count) % count;
        const std::string_view name = order[static_cast<std::size_t>(next)];
        if (takesFocus(name)) {
            return name;
        }
    }
    return {};
}

} // namespace quillon::form
