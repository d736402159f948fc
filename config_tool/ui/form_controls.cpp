// The widget kinds of form_controls.h: Qt's stock widgets with the few
// changes the form needs, the rules themselves taken from interaction.h and
// masked_address.h so that the Win32 window's controls behave alike.
#include "form_controls.h"

#include "field_codec.h"
#include "interaction.h"
#include "masked_address.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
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

namespace {

std::u16string_view utf16Of(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

} // namespace

void GapLabel::paintEvent(QPaintEvent* event) {
    const QString caption = text();
    const std::u16string_view whole = utf16Of(caption);
    const form::GapCaptionParts parts = form::splitGapCaption(whole);
    if (gapLeft_ < 0 || parts.before.size() == whole.size()) {
        QLabel::paintEvent(event);
        return;
    }
    const auto toQString = [](std::u16string_view part) {
        return QString(reinterpret_cast<const QChar*>(part.data()),
                       static_cast<qsizetype>(part.size()));
    };

    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const QRect all = contentsRect();
    const form::GapCaptionPlaces places = form::gapCaptionPlaces(gapLeft_, gapRight_);
    const QRect left(all.left(), all.top(), places.beforeEnd - all.left(), all.height());
    const QRect right(places.afterStart, all.top(), all.right() + 1 - places.afterStart,
                      all.height());
    style()->drawItemText(&painter, left, Qt::AlignRight | Qt::AlignVCenter, option.palette,
                          isEnabled(), toQString(parts.before), foregroundRole());
    style()->drawItemText(&painter, right, Qt::AlignLeft | Qt::AlignVCenter, option.palette,
                          isEnabled(), toQString(parts.after), foregroundRole());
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

void ColourButton::keyPressEvent(QKeyEvent* event) {
    // Qt's push buttons take Enter only as a dialog's default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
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
    setCheckValue(this, form::checkStateAfterClick(checkValue(this)));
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

void makeEditableList(QComboBox* combo, std::function<void()> typedAway) {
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
    QObject::connect(
        edit, &QLineEdit::textEdited, combo, [combo, edit, typedAway](const QString& typed) {
            const int index = combo->currentIndex();
            if (form::listIndexAfterTyping(index, index < 0 ? QString() : combo->itemText(index),
                                           typed) == index) {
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
            if (typedAway) {
                typedAway();
            }
        });
}

AddressEdit::AddressEdit(QWidget* parent) : QLineEdit(parent) {
    setInputMask("000.000.000.000;_");
}

// One change through the form's rules, from what the box shows now: the
// box takes the new text and cursor only when the rule changed something.
template <class Edit> void AddressEdit::edit(Edit&& change) {
    form::MaskedAddress box;
    box.setText(utf16Of(displayText()));
    const int from = hasSelectedText() ? selectionStart() : cursorPosition();
    const int to = hasSelectedText() ? selectionEnd() : cursorPosition();
    if (change(box, from, to)) {
        setText(QString::fromStdU16String(box.display()));
        setCursorPosition(box.cursor());
    }
}

void AddressEdit::pasteText(const QString& text) {
    if (isReadOnly() || !isEnabled()) {
        return;
    }
    const std::u16string pasted(utf16Of(text));
    edit([&pasted](form::MaskedAddress& box, int from, int to) {
        return box.paste(pasted, from, to);
    });
}

void AddressEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        pasteText(QApplication::clipboard()->text());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        edit([](form::MaskedAddress& box, int from, int to) { return box.del(from, to); });
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void AddressEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The menu's paste pastes as Ctrl+V does, over the box's own selection.
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        // Named from Qt 6.5 on; before, known by its (translated) text.
        if (action->objectName() == QLatin1String("edit-paste") ||
            action->text().startsWith(QLineEdit::tr("&Paste"))) {
            action->disconnect();
            connect(action, &QAction::triggered, this,
                    [this] { pasteText(QApplication::clipboard()->text()); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void AddressEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The X11 selection, pasted with the middle button.
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        pasteText(QApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void AddressEdit::dropEvent(QDropEvent* event) {
    if (event->mimeData()->hasText()) {
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        pasteText(event->mimeData()->text());
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dropEvent(event);
}

} // namespace quillon::ui
