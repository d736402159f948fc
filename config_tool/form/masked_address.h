// The editing rules of the window's IPv4 boxes, without any window: the
// Linux window's box and the Win32 window's box both edit through this one.
//
// The boxes hold four groups of three digits joined by dots, with "_" for a
// position not yet filled: "192.168.001.254", "1__.___.___.___", and
// "___.___.___.___" when empty. They take exactly what the Linux window's
// boxes take (a QLineEdit with the input mask "000.000.000.000;_"), so that
// a user, a test or a read sees the same texts on both systems:
//   - a digit fills the position at the cursor, over what was there; a dot
//     jumps to the next group; anything else is refused and changes nothing;
//   - deleting a position (Backspace, Delete, cutting a selection) puts the
//     prompt "_" back; the dots always stay; Delete leaves the cursor where
//     it is (Home, Delete, Delete on "192.…" gives "_92.…"), Backspace moves
//     it back one position;
//   - a paste is one edit, decided by the whole pasted text (paste());
//   - the cursor never rests on a dot;
//   - text() leaves out the prompts but keeps the dots ("1.2..", and "..."
//     for an empty box): its groups are checked by whoever reads it.
#pragma once

#include <string>

namespace quillon::form {

// A digit in the sense of the Linux box's mask: any decimal digit character,
// the full-width ones of a Chinese input method included.
bool isAddressDigit(char16_t c);

class MaskedAddress {
  public:
    static constexpr int kLength = 15;
    static constexpr char16_t kPrompt = u'_';

    MaskedAddress();

    // What the box shows: always kLength characters.
    const std::u16string& display() const { return display_; }
    // The text without the prompts, dots kept.
    std::u16string text() const;
    // The cursor, 0 to kLength; a selection runs from selectionStart() to
    // the cursor's other end.
    int cursor() const { return cursor_; }

    // Replaces the whole content as setting a box's text does: the text is
    // laid onto the mask from the start; the cursor goes to the end.
    void setText(std::u16string_view text);

    // What the user does. `from` and `to` are the selection (equal when
    // there is none); each returns whether the content changed.
    bool type(std::u16string_view typed, int from, int to); // keys
    // A paste (Ctrl+V, Shift+Insert, the context menu, a drop): a whole
    // address (addressPasteKind of interaction.h) replaces the box's address,
    // the cursor going to the end; digits only are typed over the selection;
    // anything else changes nothing, the cursor included.
    bool paste(std::u16string_view pasted, int from, int to);
    bool backspace(int from, int to);
    bool del(int from, int to);
    // Moves the cursor as a click or an arrow key would: off a dot, forward
    // (or backward when moving left).
    void moveCursor(int position, bool forward);

  private:
    std::u16string fitted(int position, std::u16string_view text, bool clear) const;
    void clearRange(int from, int to);
    // Clamps a selection to the box and clears it, leaving the cursor at its
    // start; returns whether anything was selected.
    bool clearSelection(int from, int to);
    int nextBlank(int position) const;
    int previousBlank(int position) const;

    std::u16string display_;
    int cursor_ = 0;
};

} // namespace quillon::form
