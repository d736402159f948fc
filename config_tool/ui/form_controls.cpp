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
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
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
