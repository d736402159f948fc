// The yardstick of the start-up benchmark: the smallest Qt Widgets program
// with a window of Quillon's size, built in the same tree with the same
// flags. The benchmark times it with the same preloaded probe as Quillon64.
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
    window.show();
    return app.exec();
}
