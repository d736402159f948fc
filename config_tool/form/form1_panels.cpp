// The panel rules: which fields the chosen modes and options show, hide,
// enable and disable. A rule never changes a value, a text, a caption, a
// check state or a selection, so hidden and disabled controls keep what they
// hold.
#include "form1.h"

namespace quillon::form {

namespace {

// Only the checked state counts; grayed counts as not checked.
bool isChecked(const Form1View& view, std::string_view box) {
    return view.checkState(box) == kChecked;
}

} // namespace

// Port 1's network mode: a server has no destination and a fixed local port.
void Form1Behaviour::Combo3_Click() {
    const int mode = view_.listIndex("Combo3");
    const bool server = mode == 0 || mode == 2;
    view_.setControlEnabled("Check2", !server);
    // A client leaves the local port box as the last rule left it.
    if (server) {
        view_.setControlEnabled("Text2[0]", true);
    }
    for (const std::string_view control : {"Label3[8]", "Label3[9]", "Label3[15]", "Label3[14]",
                                           "Text2[2]", "Text2[1]", "Combo4", "MBox1[3]"}) {
        view_.setControlShown(control, !server);
    }
}

// Port 2's destination kind: the address pair or the domain-name pair, which
// share one spot.
void Form1Behaviour::Combo5_Click() {
    const bool domain = view_.listIndex("Combo5") != 0;
    view_.setControlShown("Label3[16]", domain);
    view_.setControlShown("Text2[5]", domain);
    view_.setControlShown("Label3[17]", !domain);
    view_.setControlShown("MBox1[4]", !domain);
}

// DHCP: the module takes its addresses from the network, so the three
// address boxes take no input. Either box of the pair applies Check1[0].
void Form1Behaviour::Check1_Click(int /*index*/) {
    const bool enabled = !isChecked(view_, "Check1[0]");
    view_.setControlEnabled("MBox1[0]", enabled);
    view_.setControlEnabled("MBox1[1]", enabled);
    view_.setControlEnabled("MBox1[2]", enabled);
}

// A random local port leaves nothing to type.
void Form1Behaviour::Check2_Click() {
    view_.setControlEnabled("Text2[0]", !isChecked(view_, "Check2"));
}

void Form1Behaviour::Check7_Click() {
    view_.setControlEnabled("Text2[3]", !isChecked(view_, "Check7"));
}

} // namespace quillon::form
