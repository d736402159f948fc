// Form1's start-up, the height toggle, `delay`, and the rule that a
// selection or check state assigned from code runs its handler.
#include "form1.h"

#include "adapter_address.h"
#include "field_table.h"
#include "form1_design.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quillon::form {

Form1::Form1(Form1View& view, Form1Services services)
    : adapterIp(initialAdapterText()), adapterMac(initialAdapterText()), view_(view),
      services_(std::move(services)) {
    if (services_.codec == nullptr) {
        services_.codec = &systemAnsiCodec();
    }
    // The read and the write rely on every field's control being on the
    // window, and of the kind its coding is shown in.
    if (const std::string misfit = checkFieldControls(); !misfit.empty()) {
        std::fprintf(stderr, "Form1: %s\n", misfit.c_str());
        std::abort();
    }
}

std::string checkFieldControls() {
    for (const FieldSpec& field : fieldTable()) {
        if (field.control.empty()) {
            continue;
        }
        const ControlDesign* control = findControl(field.control);
        ControlType wanted = ControlType::TextBox;
        switch (field.coding->control) {
        case ControlKind::TextBox:
            wanted = ControlType::TextBox;
            break;
        case ControlKind::AddressBox:
            wanted = ControlType::AddressBox;
            break;
        case ControlKind::CheckBox:
            wanted = ControlType::CheckBox;
            break;
        case ControlKind::List:
            wanted = ControlType::List;
            break;
        }
        if (control == nullptr || control->type != wanted) {
            return "no fitting control " + std::string(field.control) + " for the field " +
                   std::string(field.name);
        }
    }
    return {};
}

void Form1::Form_Load() {
    // 1. Winsock, before anything can call the library.
    if (services_.startWinsock) {
        services_.startWinsock();
    }

    // 2. The device list's columns, as fractions of its width: a quarter each
    //    for name, address and hardware address, an eighth for the version.
    //    3. Report view: one line per module under the column headers.
    const double width = findControl("ListView1")->at.width;
    view_.setReportColumns("ListView1", {{"设备名", width * 0.25},
                                         {"设备IP", width * 0.25},
                                         {"设备MAC", width * 0.25},
                                         {"版本", width * 0.125}});

    // 4. The default device address.
    view_.setControlText("MBox1[0]", "192.168.001.254");

    // 5. Port 1 starts as "TCP SERVER"; the selection runs the mode rule.
    assignListIndex("Combo3", 0);

    // 6. Port 1's destination is an address; Combo4 has no handler.
    assignListIndex("Combo4", 0);
}

void Form1::Label2_Click() {
    ++clickCount;
    if (clickCount > 2) {
        view_.setOuterHeightTwips(
            view_.outerHeightTwips() < kHeightToggleTwips ? kTallHeightTwips : kShortHeightTwips);
        clickCount = 0;
    }
}

// The tab strip has one tab and only serves as Frame2's caption.
void Form1::TabStrip1_Click() {}

void Form1::delay(float seconds) {
    const double wait = std::isnan(seconds) ? 0.0 : static_cast<double>(seconds);
    WaitClock& clock = *services_.clock;
    const double start = clock.seconds();
    while (!(clock.seconds() - start > wait)) {
        view_.processPendingEvents();
        clock.idle();
    }
}

void Form1::controlChanged(std::string_view control) {
    if (control == "Combo1") {
        Combo1_Click();
    } else if (control == "Combo3") {
        Combo3_Click();
    } else if (control == "Combo5") {
        Combo5_Click();
    } else if (control == "Check1[0]") {
        Check1_Click(0);
    } else if (control == "Check1[1]") {
        Check1_Click(1);
    } else if (control == "Check2") {
        Check2_Click();
    } else if (control == "Check7") {
        Check7_Click();
    }
}

void Form1::assignListIndex(std::string_view list, int index) {
    if (view_.listIndex(list) != index) {
        view_.setListIndex(list, index);
        controlChanged(list);
    }
}

void Form1::assignCheckState(std::string_view box, int state) {
    // A state the form does not know counts as unchecked.
    if (state != kCheckChecked && state != kCheckGrayed) {
        state = kCheckUnchecked;
    }
    if (view_.checkState(box) != state) {
        view_.setCheckState(box, state);
        controlChanged(box);
    }
}

void Form1::reportMissing(const BindingError& error) {
    message(error.userMessage());
    services_.programEnd->end(1);
}

} // namespace quillon::form
