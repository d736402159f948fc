// The panel rules: which fields the chosen modes and options show, hide,
// enable and disable. A rule never changes a value, a text, a caption, a
// check state or a selection, so hidden and disabled controls keep what they
// hold.
#include "form1.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace quillon::ui {

namespace {

// Only the checked state counts; grayed counts as not checked.
bool isChecked(const QCheckBox* box) { return box->checkState() == Qt::Checked; }

} // namespace

// Port 1's network mode: a server has no destination and a fixed local port.
void Form1::Combo3_Click() {
    const int mode = Combo3->currentIndex();
    const bool server = mode == 0 || mode == 2;
    Check2->setEnabled(!server);
    // A client leaves the local port box as the last rule left it.
    if (server) {
        Text2[0]->setEnabled(true);
    }
    QWidget* const destination[] = {Label3[8], Label3[9], Label3[15], Label3[14],
                                    Text2[2],  Text2[1],  Combo4,     MBox1[3]};
    for (QWidget* control : destination) {
        control->setVisible(!server);
    }
}

// Port 2's destination kind: the address pair or the domain-name pair, which
// share one spot.
void Form1::Combo5_Click() {
    const bool domain = Combo5->currentIndex() != 0;
    Label3[16]->setVisible(domain);
    Text2[5]->setVisible(domain);
    Label3[17]->setVisible(!domain);
    MBox1[4]->setVisible(!domain);
}

// DHCP: the module takes its addresses from the network, so the three
// address boxes take no input. Either box of the pair applies Check1(0).
void Form1::Check1_Click(int /*index*/) {
    const bool enabled = !isChecked(Check1[0]);
    MBox1[0]->setEnabled(enabled);
    MBox1[1]->setEnabled(enabled);
    MBox1[2]->setEnabled(enabled);
}

// A random local port leaves nothing to type.
void Form1::Check2_Click() { Text2[0]->setEnabled(!isChecked(Check2)); }

void Form1::Check7_Click() { Text2[3]->setEnabled(!isChecked(Check7)); }

} // namespace quillon::ui
