#include "form1_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QMessageBox>

#include <chrono>
#include <thread>

namespace quillon::ui {

void BoxMessages::show(const QString& text) {
    const QString title = QCoreApplication::applicationName();
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent_);
    // The box sizes itself to its text (wider, then wrapped), so the end of
    // a long refusal ("设置未发送！") is never cut off; nothing may put a
    // fixed width on the text's label. A short text alone would leave the
    // box too narrow for the window manager to show the title beside the
    // title-bar buttons, so the button row is given the title's width: the
    // title in bold, and room for the window icon and three buttons.
    QFont bold = box.font();
    bold.setBold(true);
    constexpr int kTitleBarButtonsRoom = 120;
    if (auto* buttons = box.findChild<QDialogButtonBox*>()) {
        buttons->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(title) +
                                 kTitleBarButtonsRoom);
    }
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
