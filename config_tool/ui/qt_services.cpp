// The Qt message box and program end that the behaviour's services ask for:
// the box sizes itself to a long refusal and keeps its title readable.
#include "qt_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QMessageBox>

namespace quillon::ui {

void BoxMessages::show(const std::string& text) {
    show(QString::fromStdString(text));
}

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

void QuitApplication::end(int exitCode) {
    QCoreApplication::exit(exitCode);
}

} // namespace quillon::ui
