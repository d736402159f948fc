// What a paste into an address box does, one row per case, for every test
// of an address box: the toolkit-free rules (masked_address_test.cpp), the
// Linux window's box and the Win32 window's box. The expected texts were
// written by hand from the rule (a whole address replaces the address,
// digits are typed from the caret, anything else changes nothing); the digit
// rows are what the Linux box showed when the same digits were typed.
#pragma once

#include <array>
#include <string_view>

namespace quillon::test {

struct AddressPasteCase {
    std::u16string_view before; // what the box shows before the paste
    int from;                   // the selection (equal: the caret)
    int to;
    std::u16string_view pasted;
    std::u16string_view after; // what it shows afterwards
    int cursor;                // the caret afterwards; -1: as it was
};

inline constexpr std::array kAddressPasteCases{
    // A whole address, padded or not, replaces the address wherever the caret is.
    AddressPasteCase{u"192.168.077.024", 0, 0, u"1.2.3.4", u"1__.2__.3__.4__", 15},
    AddressPasteCase{u"192.168.077.024", 5, 5, u"1.2.3.4", u"1__.2__.3__.4__", 15},
    AddressPasteCase{u"192.168.077.024", 4, 7, u"10.0.0.1", u"10_.0__.0__.1__", 15},
    AddressPasteCase{u"___.___.___.___", 0, 0, u"001.002.003.004", u"001.002.003.004", 15},
    AddressPasteCase{u"192.168.077.024", 0, 0, u"192.168.1.5\n", u"192.168.1__.5__", 15},
    AddressPasteCase{u"192.168.077.024", 0, 0, u" 10.0.0.1\t", u"10_.0__.0__.1__", 15},
    // Digits only: typed from the caret, over the selection.
    AddressPasteCase{u"192.168.077.024", 0, 0, u"12", u"122.168.077.024", 2},
    AddressPasteCase{u"192.168.077.024", 0, 0, u"1234567", u"123.456.777.024", 9},
    AddressPasteCase{u"192.168.077.024", 0, 3, u"12", u"12_.168.077.024", 2},
    AddressPasteCase{u"192.168.077.024", 13, 13, u"99", u"192.168.077.099", 15},
    AddressPasteCase{u"___.___.___.___", 0, 0, u"10", u"10_.___.___.___", 2},
    // Anything else changes nothing, a selection included.
    AddressPasteCase{u"192.168.077.024", 0, 15, u"abc", u"192.168.077.024", -1},
    AddressPasteCase{u"192.168.077.024", 0, 0, u"1.2.3", u"192.168.077.024", -1},
    AddressPasteCase{u"192.168.077.024", 0, 0, u"1.2.3.4.5", u"192.168.077.024", -1},
    AddressPasteCase{u"192.168.077.024", 0, 0, u"1234.1.1.1", u"192.168.077.024", -1},
    AddressPasteCase{u"192.168.077.024", 0, 0, u"1..2.3", u"192.168.077.024", -1},
    AddressPasteCase{u"192.168.077.024", 0, 0, u"1.2.3.", u"192.168.077.024", -1},
    AddressPasteCase{u"192.168.077.024", 0, 0, u"12a", u"192.168.077.024", -1},
    AddressPasteCase{u"192.168.077.024", 0, 15, u"", u"192.168.077.024", -1},
    AddressPasteCase{u"192.168.077.024", 0, 0, u"1.2.3.4 5", u"192.168.077.024", -1},
};

} // namespace quillon::test
