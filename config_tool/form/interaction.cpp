// The interaction rules of interaction.h: the rules that both windows ask
// when the user clicks, types, pastes or moves the focus.
#include "interaction.h"

#include "field_table.h"
#include "form1.h"
#include "form1_view.h"
#include "masked_address.h"
#include "result.h"

#include <array>

namespace quillon::form {

GapCaptionParts splitGapCaption(std::u16string_view caption) {
    const std::size_t blanks = caption.find(u"  ");
    if (blanks == std::u16string_view::npos) {
        return {caption, {}};
    }
    std::u16string_view after = caption.substr(blanks);
    const std::size_t first = after.find_first_not_of(u' ');
    after = first == std::u16string_view::npos ? std::u16string_view() : after.substr(first);
    const std::size_t last = after.find_last_not_of(u' ');
    after = after.substr(0, last == std::u16string_view::npos ? 0 : last + 1);
    return {caption.substr(0, blanks), after};
}

namespace {

template <void (Form1Behaviour::*Handler)()> void call(Form1Behaviour& form, int /*row*/) {
    (form.*Handler)();
}
void check1(Form1Behaviour& form, int /*row*/) {
    form.Check1_Click(0);
}
void check1Serial(Form1Behaviour& form, int /*row*/) {
    form.Check1_Click(1);
}
void rowChosen(Form1Behaviour& form, int row) {
    form.ListView1_ItemClick(row);
}

using B = Form1Behaviour;
using enum UserEvent;
constexpr std::array kRoutes{
    EventRoute{"Combo1", Changed, "Combo1_Click", &call<&B::Combo1_Click>},
    EventRoute{"Command1", Click, "Command1_Click", &call<&B::Command1_Click>},
    EventRoute{"ListView1", RowChosen, "ListView1_ItemClick", &rowChosen},
    EventRoute{"Command2", Click, "Command2_Click", &call<&B::Command2_Click>},
    EventRoute{"Label2", Click, "Label2_Click", &call<&B::Label2_Click>},
    EventRoute{"Combo2", Changed, "Combo2_Changed", &call<&B::Combo2_Changed>, false},
    EventRoute{"Combo2", TypedAway, "Combo2_Changed", &call<&B::Combo2_Changed>, false},
    EventRoute{"Command3", Click, "Command3_Click", &call<&B::Command3_Click>},
    EventRoute{"Command4", Click, "Command4_Click", &call<&B::Command4_Click>},
    EventRoute{"Command5", Click, "Command5_Click", &call<&B::Command5_Click>},
    EventRoute{"Check1[0]", Changed, "Check1_Click(0)", &check1},
    EventRoute{"Check1[1]", Changed, "Check1_Click(1)", &check1Serial},
    EventRoute{"TabStrip1", Click, "TabStrip1_Click", &call<&B::TabStrip1_Click>},
    EventRoute{"Combo3", Changed, "Combo3_Click", &call<&B::Combo3_Click>},
    EventRoute{"Check2", Changed, "Check2_Click", &call<&B::Check2_Click>},
    EventRoute{"Check7", Changed, "Check7_Click", &call<&B::Check7_Click>},
    EventRoute{"Combo5", Changed, "Combo5_Click", &call<&B::Combo5_Click>},
};

} // namespace

std::span<const EventRoute> eventRoutes() {
    return kRoutes;
}

bool runUserEvent(Form1Behaviour& form, std::string_view control, UserEvent event, int row) {
    for (const EventRoute& route : kRoutes) {
        if (route.control == control && route.event == event) {
            route.run(form, row);
            return true;
        }
    }
    return false;
}

int DeviceListChoice::highlightMoved(int before, int row) {
    return row >= 0 && row != before ? row + 1 : 0;
}

int DeviceListChoice::clicked(int row) {
    const int atPress = atPress_;
    atPress_ = -1;
    return row >= 0 && row == atPress ? row + 1 : 0;
}

namespace {

// Read as a person reads the window: the adapter row, the search button
// and the list, 设备：, the basic settings, port 1, the three action
// buttons, then what only the tall window shows.
constexpr std::string_view kTabOrder[] = {
    "Combo1",   "Command1", "Command2", "ListView1", "Combo2",   "Text1",    "Check1[0]",
    "MBox1[0]", "MBox1[1]", "MBox1[2]", "Check1[1]", "Combo3",   "Check2",   "Text2[0]",
    "MBox1[3]", "Text2[1]", "Check3",   "Command3",  "Command4", "Command5", "Text5[0]",
    "Text5[1]", "Text5[2]", "Text5[3]", "Text3",     "Text4",    "Check4",   "Combo4",
    "Text2[2]", "Check8",   "Combo6",   "Check7",    "Text2[3]", "Combo5",   "MBox1[4]",
    "Text2[5]", "Text2[4]", "Check6",   "Text7",     "Text6",    "Check5",
};

} // namespace

std::span<const std::string_view> tabOrder() {
    return kTabOrder;
}

Twips clientTwips(const ControlDesign& control) {
    Twips at = control.at;
    if (!control.parent.empty()) {
        if (const ControlDesign* frame = findControl(control.parent)) {
            const Twips outer = clientTwips(*frame);
            at.left += outer.left;
            at.top += outer.top;
        }
    }
    return at;
}

bool insideClient(const ControlDesign& control, int clientHeightTwips) {
    const Twips at = clientTwips(control);
    return at.top >= 0 && at.top + at.height <= clientHeightTwips;
}

bool takesFocus(const Form1View& view, std::string_view control) {
    bool inOrder = false;
    for (const std::string_view name : kTabOrder) {
        inOrder = inOrder || name == control;
    }
    const ControlDesign* design = findControl(control);
    return inOrder && design != nullptr && view.controlShown(control) &&
           view.controlEnabled(control) && insideClient(*design, view.clientHeightTwips());
}

std::string_view refusedControl(const Error& refusal) {
    if (refusal.field.empty()) {
        return {};
    }
    for (const FieldSpec& field : fieldTable()) {
        if (!field.control.empty() && field.formCaption() == refusal.field) {
            return field.control;
        }
    }
    return {};
}

std::u16string_view trimmedPaste(std::u16string_view pasted) {
    constexpr std::u16string_view kBlanks = u" \t\r\n";
    const std::size_t first = pasted.find_first_not_of(kBlanks);
    if (first == std::u16string_view::npos) {
        return {};
    }
    return pasted.substr(first, pasted.find_last_not_of(kBlanks) - first + 1);
}

AddressPaste addressPasteKind(std::u16string_view pasted) {
    pasted = trimmedPaste(pasted);
    if (pasted.empty()) {
        return AddressPaste::Refused;
    }
    int groups = 1;
    int digits = 0;
    bool onlyDigits = true;
    for (const char16_t c : pasted) {
        if (isAddressDigit(c)) {
            if (++digits > 3) {
                groups = 5; // a group of more than three digits: no address
            }
        } else if (c == u'.') {
            onlyDigits = false;
            if (digits == 0) {
                return AddressPaste::Refused;
            }
            ++groups;
            digits = 0;
        } else {
            return AddressPaste::Refused;
        }
    }
    if (onlyDigits) {
        return AddressPaste::Digits;
    }
    return groups == 4 && digits > 0 ? AddressPaste::Address : AddressPaste::Refused;
}

} // namespace quillon::form
