// The IPv4 box's editing rules. Every expected text is what the Linux
// window's box (QLineEdit, input mask "000.000.000.000;_") showed for the
// same input, recorded from Qt 6.4: display, text() and cursor.
#include "address_paste_cases.h"
#include "masked_address.h"

#include <gtest/gtest.h>
#include <string>

using quillon::form::MaskedAddress;

namespace {

// Drives a MaskedAddress through its editing calls and compares what it holds afterwards. The
// display is 15 characters long, with dots fixed at 3, 7 and 11 and '_' for an empty position;
// text() is the same without the blanks. The editing calls take a range, from and to, which are
// equal when nothing is selected, and a caller passes cursor() back in to go on where the last
// edit ended.
struct Shown {
    std::u16string display;
    std::u16string text;
    int cursor;
};

void expectShown(const MaskedAddress& box, const Shown& expected, const char* what) {
    EXPECT_EQ(box.display(), expected.display) << what;
    EXPECT_EQ(box.text(), expected.text) << what;
    EXPECT_EQ(box.cursor(), expected.cursor) << what;
}

// Typing a text one key after another into an empty box.
MaskedAddress typed(std::u16string_view keys) {
    MaskedAddress box;
    int at = 0;
    for (char16_t key : keys) {
        // Each key goes in where the one before left the cursor, so jumps over dots carry on:
        // after "192" the cursor is at 4, and the next digit opens the second group.
        box.type(std::u16string_view(&key, 1), at, at);
        at = box.cursor();
    }
    return box;
}

// Picks the call a row of the editing table makes; only Type reads the row's keys.
enum class Action { Type, Backspace, Delete };

} // namespace

TEST(MaskedAddress, StartsEmptyWithPromptsAndDots) {
    const MaskedAddress box;
    EXPECT_EQ(box.display(), u"___.___.___.___");
    // An empty box does not give an empty string: the three dots stay, so a test for emptiness has
    // to compare with "...".
    EXPECT_EQ(box.text(), u"...");
}

TEST(MaskedAddress, SetTextLaysTheTextOntoTheMask) {
    // A dot closes its group and leaves the rest blank, so "1..2" skips the second group and puts
    // 2 in the third. Without dots the digits run on across the groups. Letters and spaces take no
    // position, but '_' does: "1_2" keeps a hole in the display that text() closes to "12".
    const struct {
        std::u16string given;
        std::u16string display;
        std::u16string text;
    } cases[] = {
        {u"192.168.001.001", u"192.168.001.001", u"192.168.001.001"},
        {u"192.168.1.1", u"192.168.1__.1__", u"192.168.1.1"},
        {u"1.2.3.4", u"1__.2__.3__.4__", u"1.2.3.4"},
        {u"192168001001", u"192.168.001.001", u"192.168.001.001"},
        {u"abc", u"___.___.___.___", u"..."},
        {u"999.999.999.999", u"999.999.999.999", u"999.999.999.999"},
        {u"1..2", u"1__.___.2__.___", u"1..2."},
        {u"192.168.001.0011", u"192.168.001.001", u"192.168.001.001"},
        {u"  1. 2", u"1__.2__.___.___", u"1.2.."},
        {u"1_2", u"1_2.___.___.___", u"12..."},
        {u"a1b2", u"12_.___.___.___", u"12..."},
        {u"\uff11\uff12\uff13.4", u"\uff11\uff12\uff13.4__.___.___", u"\uff11\uff12\uff13.4.."},
        {u"...", u"___.___.___.___", u"..."},
        {u"", u"___.___.___.___", u"..."},
    };
    for (const auto& c : cases) {
        MaskedAddress box;
        // The box starts out filled, so a setText that left old digits behind would show up, above
        // all in the empty case.
        box.setText(u"9");
        box.setText(c.given);
        const std::string what(c.given.begin(), c.given.end());
        // setText puts the cursor at the end, 15, even when the last groups are blank.
        expectShown(box, {c.display, c.text, 15}, what.c_str());
    }
}

TEST(MaskedAddress, TypingFillsDigitsJumpsAtDotsAndRefusesTheRest) {
    // Typing differs from setText at a second dot: the first already moved the cursor to 4, where
    // another dot does nothing, so "1..2" puts 2 in the second group. Once twelve digits are in,
    // further keys are refused.
    const struct {
        std::u16string keys;
        Shown shown;
    } cases[] = {
        {u"192168001001", {u"192.168.001.001", u"192.168.001.001", 15}},
        {u"1.2.3.4", {u"1__.2__.3__.4__", u"1.2.3.4", 13}},
        {u"19a2", {u"192.___.___.___", u"192...", 4}},
        {u"1 2", {u"12_.___.___.___", u"12...", 2}},
        {u"192.168.1.1", {u"192.168.1__.1__", u"192.168.1.1", 13}},
        {u".5", {u"___.5__.___.___", u".5..", 5}},
        {u"1234567890123456", {u"123.456.789.012", u"123.456.789.012", 15}},
        {u"1..2", {u"1__.2__.___.___", u"1.2..", 5}},
        {u"_1", {u"_1_.___.___.___", u"1...", 2}},
        {u"1..", {u"1__.___.___.___", u"1...", 4}},
    };
    for (const auto& c : cases) {
        const std::string what(c.keys.begin(), c.keys.end());
        expectShown(typed(c.keys), c.shown, what.c_str());
    }
}

TEST(MaskedAddress, EditingAFullAddress) {
    const std::u16string full = u"192.168.001.001";
    const struct {
        const char* what;
        // Offsets into the display, dots included: 4 to 7 is the second group. Clearing leaves
        // blanks and shifts nothing. Backspace at 12 steps over the dot at 11 and clears position
        // 10; two digits typed at 5 fill 5 and 6, and the cursor passes the dot to 8.
        int from;
        int to;
        Action action;
        std::u16string keys;
        Shown shown;
    } cases[] = {
        {"backspace at the end",
         15,
         15,
         Action::Backspace,
         u"",
         {u"192.168.001.00_", u"192.168.001.00", 14}},
        {"backspace after a dot",
         12,
         12,
         Action::Backspace,
         u"",
         {u"192.168.00_.001", u"192.168.00.001", 10}},
        {"delete at the start",
         0,
         0,
         Action::Delete,
         u"",
         {u"_92.168.001.001", u"92.168.001.001", 0}},
        {"a digit over the first",
         0,
         0,
         Action::Type,
         u"5",
         {u"592.168.001.001", u"592.168.001.001", 1}},
        {"a group's last digit",
         2,
         2,
         Action::Type,
         u"5",
         {u"195.168.001.001", u"195.168.001.001", 4}},
        {"all selected, then a digit", 0, 15, Action::Type, u"7", {u"7__.___.___.___", u"7...", 1}},
        {"all selected, deleted", 0, 15, Action::Delete, u"", {u"___.___.___.___", u"...", 0}},
        {"a group selected, backspace",
         4,
         7,
         Action::Backspace,
         u"",
         {u"192.___.001.001", u"192..001.001", 4}},
        {"a digit at the end", 15, 15, Action::Type, u"9", {full, full, 15}},
        {"a dot right after a dot", 4, 4, Action::Type, u".", {full, full, 4}},
        {"pasted digits", 5, 5, Action::Type, u"77", {u"192.177.001.001", u"192.177.001.001", 8}},
    };
    for (const auto& c : cases) {
        MaskedAddress box;
        box.setText(full);
        switch (c.action) {
        case Action::Type:
            box.type(c.keys, c.from, c.to);
            break;
        case Action::Backspace:
            box.backspace(c.from, c.to);
            break;
        case Action::Delete:
            box.del(c.from, c.to);
            break;
        }
        expectShown(box, c.shown, c.what);
    }
}

TEST(MaskedAddress, PastedTextIsLaidFromTheCursor) {
    MaskedAddress box;
    box.type(u"10.0.0.1", 0, 0);
    expectShown(box, {u"10_.0__.0__.1__", u"10.0.0.1", 13}, "10.0.0.1");
    MaskedAddress other;
    // Refused letters use up no position, so 10 starts at 0 and the cursor ends at 2.
    other.type(u"abc10", 0, 0);
    expectShown(other, {u"10_.___.___.___", u"10...", 2}, "abc10");
}

TEST(MaskedAddress, TheCursorNeverRestsOnADot) {
    MaskedAddress box;
    box.setText(u"192.168.001.001");
    // Position 3 is a dot, so the flag decides the side: true goes forward to 4, false back to 2.
    // The end, 15, is a valid place to rest.
    box.moveCursor(3, true);
    EXPECT_EQ(box.cursor(), 4);
    box.moveCursor(3, false);
    EXPECT_EQ(box.cursor(), 2);
    box.moveCursor(15, true);
    EXPECT_EQ(box.cursor(), 15);
}

// A paste is one edit: the shared table of every address box.
TEST(MaskedAddress, APasteIsOneEdit) {
    for (const quillon::test::AddressPasteCase& paste : quillon::test::kAddressPasteCases) {
        MaskedAddress box;
        box.setText(paste.before);
        // Read before the paste, because a negative cursor in the table means that the paste must
        // leave it where it was.
        const int caretBefore = box.cursor();
        const bool changed = box.paste(paste.pasted, paste.from, paste.to);
        const std::string what(paste.pasted.begin(), paste.pasted.end());
        EXPECT_EQ(box.display(), paste.after) << what;
        // The result tells whether the display changed, so the table's before must be written in
        // display form, blanks included, to compare with after.
        EXPECT_EQ(changed, paste.after != paste.before) << what;
        EXPECT_EQ(box.cursor(), paste.cursor < 0 ? caretBefore : paste.cursor) << what;
    }
}

// Delete clears the position at the cursor and leaves the cursor there, as
// the Linux box does: Home, Delete, Delete on a full address.
TEST(MaskedAddress, DeleteLeavesTheCursorWhereItIs) {
    MaskedAddress box;
    box.setText(u"192.168.077.024");
    box.moveCursor(0, true);
    box.del(0, 0);
    // The second Delete meets the blank left by the first: no digit moves up into it, so 92 stays
    // in place.
    box.del(box.cursor(), box.cursor());
    expectShown(box, {u"_92.168.077.024", u"92.168.077.024", 0}, "Home Delete Delete");
    box.moveCursor(2, true);
    box.del(2, 2);
    expectShown(box, {u"_9_.168.077.024", u"9.168.077.024", 2}, "Delete at 2");
}
