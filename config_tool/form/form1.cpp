// Form1's start-up, the height toggle, `delay`, and the rule that a
// selection or check state assigned from code runs its handler.
#include "form1.h"

#include "adapter_address.h"
#include "field_table.h"
#include "form1_design.h"
#include "interaction.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quillon::form {

Form1Behaviour::Form1Behaviour(Form1View& view, Form1Services services)
    : adapterIp(initialAdapterText()), adapterMac(initialAdapterText()), view_(view),
      services_(std::move(services)) {
    if (services_.codec == nullptr) {
        services_.codec = &systemAnsiCodec();
    }
    // The read and the write rely on every field's control being on the
    // window, and of the kind its coding is shown in.
    if (const std::string misfit = checkFieldControls(); !misfit.empty()) {
        std::fprintf(stderr, "Form1Behaviour: %s\n", misfit.c_str());
        std::abort();
    }
}

std::string checkFieldControls() {
    for (const FieldSpec& field : fieldTable()) {
        if (field.control.empty()) {
            continue;
        }
        const ControlDesign* control = findControl(field.control);
        if (control == nullptr || control->type != field.coding->control) {
            return "no fitting control " + std::string(field.control) + " for the field " +
                   std::string(field.name);
        }
    }
    return {};
}

void Form1Behaviour::Form_Load() {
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

void Form1Behaviour::Label2_Click() {
    ++clickCount;
    if (clickCount > 2) {
        view_.setOuterHeightTwips(
            view_.outerHeightTwips() < kHeightToggleTwips ? kTallHeightTwips : kShortHeightTwips);
        clickCount = 0;
    }
}

// The tab strip has one tab and only serves as Frame2's caption.
void Form1Behaviour::TabStrip1_Click() {}

void Form1Behaviour::delay(float seconds) {
    const double wait = std::isnan(seconds) ? 0.0 : static_cast<double>(seconds);
    WaitClock& clock = *services_.clock;
    const double start = clock.seconds();
    while (!(clock.seconds() - start > wait)) {
        view_.processPendingEvents();
        clock.idle();
    }
}

void Form1Behaviour::controlChanged(std::string_view control) {
    for (const EventRoute& route : eventRoutes()) {
        if (route.control == control && route.event == UserEvent::Changed && route.byCode) {
            route.run(*this, 0);
            return;
        }
    }
}

void Form1Behaviour::message(const std::string& text, std::string_view refused) {
    const std::string had = view_.focusedControl();
    services_.messages->show(text);
    const std::string_view back = focusAfterMessage(
        had, refused, [this](std::string_view name) { return takesFocus(view_, name); });
    if (!back.empty() && back != view_.focusedControl() && takesFocus(view_, back)) {
        view_.setFocusedControl(back);
    }
}

void Form1Behaviour::assignListIndex(std::string_view list, int index) {
    if (view_.listIndex(list) != index) {
        view_.setListIndex(list, index);
        controlChanged(list);
    }
}

void Form1Behaviour::assignCheckState(std::string_view box, int state) {
    // A state the form does not know counts as unchecked.
    if (state != kChecked && state != kGrayed) {
        state = kUnchecked;
    }
    if (view_.checkState(box) != state) {
        view_.setCheckState(box, state);
        controlChanged(box);
    }
}

void Form1Behaviour::reportMissing(const BindingError& error) {
    message(error.userMessage());
    services_.programEnd->end(1);
}

} // namespace quillon::form
