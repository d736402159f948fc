// The installer's message boxes as Qt message boxes over the window, wide
// enough that the window manager shows the whole title.
#include "qt_dialogs.h"

#include "brimwick/application.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <utility>

namespace brimwick {

namespace {
// Texts may carry a system error message, which comes in the local encoding.
QString fromLocal(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// The box fits its width to its text (and wraps a long one), which leaves
// a short text such as "System file lose!" too narrow a box for the window
// manager to show the title beside the title-bar buttons: it shortens it
// to "B…ck". The row of buttons is therefore at least as wide as the title
// in bold plus room for the window icon and three title-bar buttons.
void fitTitle(QMessageBox& box) {
    QFont bold = box.font();
    bold.setBold(true);
    const int titleBar = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 120;
    if (auto* buttons = box.findChild<QDialogButtonBox*>()) {
        buttons->setMinimumWidth(titleBar);
    }
}
} // namespace

QtDialogs::QtDialogs(QString title, QWidget* parent) : title_(std::move(title)), parent_(parent) {}

void QtDialogs::message(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, title_, fromLocal(text), QMessageBox::Ok, parent_);
    fitTitle(box);
    box.exec();
}

bool QtDialogs::confirm(const std::string& text, const std::string& title) {
    QMessageBox box(QMessageBox::NoIcon, fromLocal(title), fromLocal(text),
                    QMessageBox::Ok | QMessageBox::Cancel, parent_);
    fitTitle(box);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape and closing the box both count as Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

QString runningApplicationTitle() {
    const QByteArray path = QCoreApplication::applicationFilePath().toLocal8Bit();
    const std::string title =
        applicationTitle(std::string(path.constData(), static_cast<std::size_t>(path.size())));
    return fromLocal(title);
}

} // namespace brimwick
