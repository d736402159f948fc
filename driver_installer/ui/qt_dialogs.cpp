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
QString FromLocal(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// The box fits its width to its text (and wraps a long one), which leaves
// a short text such as "System file lose!" too narrow a box for the window
// manager to show the title beside the title-bar buttons: it shortens it
// to "B…ck". The row of buttons is therefore at least as wide as the title
// in bold plus room for the window icon and three title-bar buttons.
void FitTitle(QMessageBox& box) {
    QFont bold = box.font();
    bold.setBold(true);
    const int titleBar = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 120;
    if (auto* buttons = box.findChild<QDialogButtonBox*>()) {
        buttons->setMinimumWidth(titleBar);
    }
}
} // namespace

QtDialogs::QtDialogs(QString title, QWidget* parent) : title_(std::move(title)), parent_(parent) {}

void QtDialogs::Message(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, title_, FromLocal(text), QMessageBox::Ok, parent_);
    FitTitle(box);
    box.exec();
}

bool QtDialogs::Confirm(const std::string& text, const std::string& title) {
    QMessageBox box(QMessageBox::NoIcon, FromLocal(title), FromLocal(text),
                    QMessageBox::Ok | QMessageBox::Cancel, parent_);
    FitTitle(box);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape and closing the box both count as Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

QString RunningApplicationTitle() {
    const QByteArray path = QCoreApplication::applicationFilePath().toLocal8Bit();
    const std::string title =
        ApplicationTitle(std::string(path.constData(), static_cast<std::size_t>(path.size())));
    return FromLocal(title);
}

} // namespace brimwick
