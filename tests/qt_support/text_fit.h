// Checks that a window test makes of a message box as it is shown: whether
// a label has room for all of its text, and the width a title bar needs.
// Header only; Quillon's and Brimwick's window tests both include it.
#pragma once

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QString>

namespace textfit {

// Empty when the label has room for all of its text, wrapped as the label
// wraps; otherwise what it needs and what it has.
inline QString clipped(const QLabel* label) {
    const QRect room = label->contentsRect();
    const int flags = label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    const QRect need =
        label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), flags, label->text());
    if (need.width() <= room.width() && need.height() <= room.height()) {
        return {};
    }
    return QStringLiteral("needs %1x%2, has %3x%4")
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

// The width a title bar needs: the title in bold, and beside it the
// window's icon and up to three buttons of about 24 pixels each.
inline int titleBarWidth(const QString& title) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + 4 * 24;
}

} // namespace textfit
