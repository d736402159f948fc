// The Win32 control kinds the form needs beyond the stock ones, and the
// font. Each is a stock control with a small subclass or owner drawing:
//   - ColourButton: a push button in the form's colours (push buttons ignore
//     WM_CTLCOLORBTN, so they are drawn here);
//   - AddressBox: an edit box that edits as MaskedAddress says;
//   - EditableList: a drop-down list with an entry field whose typed text
//     never chooses an entry;
//   - ClickLabel: a label that reports each click, fast ones included (a
//     double click counts as a second click);
//   - GapLabel: a caption drawn around the text box that sits in it.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#include "masked_address.h"

#include <functional>
#include <string>

#include <windows.h>

namespace quillon::win32 {

// The form's Chinese font, `pixels` high (12 at 96 dpi), by face name: the
// first of the system's Chinese dialog faces that is installed, else the
// system's message font face with the Chinese character set.
HFONT createFormFont(int pixels, bool bold);
// The face the font of createFormFont has.
std::wstring formFontFace();

// --- Coloured push buttons (BS_OWNERDRAW) ---
// Draws the button of a WM_DRAWITEM: a flat face in `colour`, darker while
// pressed, a one-pixel border (the highlight colour while focused), black
// text or grey while disabled.
void drawColourButton(const DRAWITEMSTRUCT& item, COLORREF colour);

// Draws an entry of an owner-drawn list (WM_DRAWITEM): its text in the
// list's font, in the highlight colours while it is the highlighted one.
void drawListEntry(const DRAWITEMSTRUCT& item);

// --- IPv4 boxes ---
// Makes an edit control an address box. The box owns its MaskedAddress
// until it is destroyed.
void makeAddressBox(HWND edit);
// What the box shows, prompts included ("192.168.1__.5__").
std::u16string addressBoxDisplay(HWND edit);
void setAddressBoxText(HWND edit, std::u16string_view text);

// --- Editable lists (CBS_DROPDOWN) ---
// Called by the form's window procedure for the list's notifications
// (WM_COMMAND from a combo box). Keeps the list's chosen entry as the user
// sees it: the open list or an arrow key on the closed list chooses (and
// `chosen` runs with the new index, only when it differs); typing never
// chooses, and once the typed text differs from the chosen entry no entry
// is chosen (`chosen` runs with -1), the typed text staying as typed.
class EditableList {
  public:
    EditableList() = default;
    explicit EditableList(HWND combo) : combo_(combo) {}
    HWND handle() const { return combo_; }

    void notify(int code, const std::function<void(int)>& chosen);

    int index() const { return index_; }
    // Chooses an entry from code (-1: none, which empties the entry field),
    // without notifying.
    void setIndex(int index);
    std::u16string text() const;
    void setText(std::u16string_view text);
    void clear();
    void addItem(std::u16string_view item);
    int count() const;
    std::u16string item(int index) const;

  private:
    void hideSelectionUnlessFocused();

    HWND combo_ = nullptr;
    int index_ = -1;
};

// --- Labels ---
void makeClickLabel(HWND label, std::function<void()> clicked);
// A static control drawn as the caption before the run of blanks in its
// text, right-aligned ending just left of `gapLeft`, and the caption after
// it, left-aligned from just right of `gapRight` (both in the label's
// client coordinates).
void makeGapLabel(HWND label, int gapLeft, int gapRight);

// Helpers for wide texts.
std::wstring toWide(std::u16string_view text);
std::u16string fromWide(std::wstring_view text);
std::u16string windowText(HWND window);
void setWindowText(HWND window, std::u16string_view text);

} // namespace quillon::win32
