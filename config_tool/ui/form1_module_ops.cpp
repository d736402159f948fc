// Reading, writing and initializing the chosen module.
//
// PLACEHOLDER: these three handlers are not written yet; until they are, the
// buttons do nothing. They are the next piece of work on the window.
#include "form1.h"

namespace quillon::ui {

void Form1::Command3_Click() {
    // PLACEHOLDER: read the chosen module's configuration.
}

void Form1::Command4_Click() {
    // PLACEHOLDER: write the configuration.
}

void Form1::Command5_Click() {
    // PLACEHOLDER: initialize the chosen module.
}

} // namespace quillon::ui
