#include "form_controls.h"

#include "field_codec.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>

namespace quillon::ui {

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click && onClick) {
        onClick();
    }
}

void GapLabel::setGap(int left, int right) {
    gapLeft_ = left;
    gapRight_ = right;
    update();
}

void GapLabel::paintEvent(QPaintEvent* event) {
    const QString caption = text();
    const qsizetype blanks = caption.indexOf(QLatin1String("  "));
    if (gapLeft_ < 0 || blanks < 0) {
        QLabel::paintEvent(event);
        return;
    }
    const QString before = caption.left(blanks);
    const QString after = caption.mid(blanks).trimmed();

    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const QRect all = contentsRect();
    const QRect left(all.left(), all.top(), gapLeft_ - all.left() - 2, all.height());
    const QRect right(gapRight_ + 3, all.top(), all.right() - gapRight_ - 3, all.height());
    style()->drawItemText(&painter, left, Qt::AlignRight | Qt::AlignVCenter, option.palette,
                          isEnabled(), before, foregroundRole());
    style()->drawItemText(&painter, right, Qt::AlignLeft | Qt::AlignVCenter, option.palette,
                          isEnabled(), after, foregroundRole());
}

ColourButton::ColourButton(const QString& text, const QColor& colour, QWidget* parent)
    : QPushButton(text, parent), colour_(colour) {
    setAutoDefault(false);
}

void ColourButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect face = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(face, isDown() ? colour_.darker(115) : colour_);
    painter.setPen(palette().color(hasFocus() ? QPalette::Highlight : QPalette::Shadow));
    painter.drawRect(face);
    painter.setPen(isEnabled() ? palette().color(QPalette::Active, QPalette::ButtonText)
                               : QColor(0x8c, 0x8c, 0x8c));
    painter.drawText(face.translated(isDown() ? 1 : 0, isDown() ? 1 : 0), Qt::AlignCenter, text());
}

void FrameBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QString caption = title();
    const QFontMetrics metrics = fontMetrics();
    const int top = caption.isEmpty() ? 0 : metrics.height() / 2;
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(QRect(0, top, width() - 1, height() - top - 1));
    if (!caption.isEmpty()) {
        const QRect band(7, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());
        painter.fillRect(band, palette().window());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        painter.drawText(band, Qt::AlignCenter, caption);
    }
}

void StateCheckBox::nextCheckState() {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

int checkValue(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked:
        return kChecked;
    case Qt::PartiallyChecked:
        return kGrayed;
    case Qt::Unchecked:
        break;
    }
    return kUnchecked;
}

void setCheckValue(QCheckBox* box, int value) {
    const Qt::CheckState state = value == kChecked  ? Qt::Checked
                                 : value == kGrayed ? Qt::PartiallyChecked
                                                    : Qt::Unchecked;
    if (box->checkState() != state) {
        box->setCheckState(state);
    }
}

void makeEditableList(QComboBox* combo) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    QLineEdit* edit = combo->lineEdit();
    // When an edit ends (Enter, Tab, a click elsewhere) Qt's combo box makes
    // the first entry whose text equals the typed text the chosen one, which
    // would run the list's handler for typing and, with several entries of
    // one text, choose another than the user picked. Typing is no choice
    // here: only the list itself (its popup, or the arrow keys while it is
    // closed) chooses, so the combo box does not listen to the end of an edit.
    QObject::disconnect(edit, &QLineEdit::editingFinished, combo, nullptr);
    QObject::disconnect(edit, &QLineEdit::returnPressed, combo, nullptr);
    QObject::connect(edit, &QLineEdit::textEdited, combo, [combo, edit](const QString& typed) {
        const int index = combo->currentIndex();
        if (index < 0 || typed == combo->itemText(index)) {
            return;
        }
        // Clearing the selection would also clear the entry field and raise
        // the list's selection event; neither may happen for typing.
        const int cursor = edit->cursorPosition();
        {
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(-1);
        }
        edit->setText(typed);
        edit->setCursorPosition(cursor);
    });
}

} // namespace quillon::ui
