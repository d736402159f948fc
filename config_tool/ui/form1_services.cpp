#include "form1_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <chrono>
#include <thread>

namespace quillon::ui {

void BoxMessages::show(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, parent_);
    // The texts are short ("未搜索到设备！"); without a floor on the width the
    // window manager cuts the title down to a few letters.
    box.setStyleSheet(QStringLiteral("QLabel { min-width: 16em; }"));
    box.exec();
}

double SteadyWaitClock::seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyWaitClock::idle() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

void QuitApplication::end(int exitCode) { QCoreApplication::exit(exitCode); }

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

} // namespace quillon::ui
