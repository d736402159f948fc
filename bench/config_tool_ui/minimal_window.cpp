// The yardstick of the start-up benchmark: the smallest Qt Widgets program
// with a window of Quillon's size, built in the same tree with the same
// flags. It reports its first paint the same way Quillon64 does.
#include "first_paint_probe.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Minimal");
    window.setFixedSize(790, 504);
    QLabel label("Minimal", &window);
    label.move(8, 8);
    quillon::ui::FirstPaintProbe::installIfAsked(&window);
    window.show();
    return app.exec();
}
