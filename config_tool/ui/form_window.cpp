// Form1's controls from the form's description, the view over them, and the
// user's events handed to the behaviour through the rules of interaction.h.
#include "form_window.h"

#include "form1_design.h"
#include "form1_layout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

namespace quillon::ui {

namespace {

QString toQ(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// "Text2[0]" -> "Text2(0)", the object name tests find a control by.
QString objectNameOf(std::string_view name) {
    QString objectName = toQ(name);
    objectName.replace(QLatin1Char('['), QLatin1Char('('))
        .replace(QLatin1Char(']'), QLatin1Char(')'));
    return objectName;
}

QStringList itemList(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) {
        list << QString::fromStdString(item);
    }
    return list;
}

} // namespace

FormWindow::FormWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint) {
    buildControls();
    connectEvents();
    fitFocusToClient();
}

QWidget* FormWindow::control(std::string_view name) const {
    const auto found = controls_.find(name);
    if (found == controls_.end()) {
        qFatal("FormWindow: no control %s", std::string(name).c_str());
    }
    return found->second;
}

void FormWindow::buildControls() {
    setObjectName("Form1");
    setWindowTitle(toQ(form::kFormCaption));

    // The layout is measured for Chinese text of 9 points, 12 pixels at 96
    // dots per inch.
    QFont font;
    font.setFamilies({"WenQuanYi Micro Hei", "SimSun", "Microsoft YaHei"});
    font.setPixelSize(form::kFontPoints * 96 / 72);
    setFont(font);
    QFont bold = font;
    bold.setBold(true);

    setFixedSize(toPixels(kClientWidthTwips), toPixels(kClientHeightTwips));

    for (const form::ControlDesign& design : form::form1Design()) {
        QWidget* parent = design.parent.empty() ? this : control(design.parent);
        const QString text = toQ(design.text);
        QWidget* widget = nullptr;
        switch (design.type) {
        case form::ControlKind::Label:
        case form::ControlKind::Caption: {
            auto* label = new QLabel(text, parent);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            widget = label;
            break;
        }
        case form::ControlKind::ClickLabel: {
            auto* label = new ClickLabel(text, parent);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            widget = label;
            break;
        }
        case form::ControlKind::GapCaption:
            widget = new GapLabel(text, parent);
            break;
        case form::ControlKind::TextBox:
            widget = new QLineEdit(text, parent);
            break;
        case form::ControlKind::AddressBox: {
            // Four groups of three digits, "_" as prompt; pastes and Delete
            // edit as the form's address boxes do (masked_address.h).
            auto* box = new AddressEdit(parent);
            // A full address only just fits: a box that is not being edited
            // shows its text from the start rather than scrolled to its end.
            QObject::connect(box, &QLineEdit::textChanged, box, [box] {
                if (!box->hasFocus()) {
                    box->setCursorPosition(0);
                }
            });
            widget = box;
            break;
        }
        case form::ControlKind::CheckBox: {
            auto* box = new StateCheckBox(text, parent);
            box->setTristate(false);
            widget = box;
            break;
        }
        case form::ControlKind::List: {
            auto* list = new QComboBox(parent);
            makeEditableList(
                list, [this, name = design.name] { userEvent(name, form::UserEvent::TypedAway); });
            QStringList items;
            for (const std::string_view item : design.items) {
                items << toQ(item);
            }
            list->addItems(items);
            // Nothing is chosen until the form or the user chooses; the entry
            // field shows the design's text meanwhile.
            list->setCurrentIndex(-1);
            list->setEditText(text);
            widget = list;
            break;
        }
        case form::ControlKind::Frame:
            widget = new FrameBox(text, parent);
            break;
        case form::ControlKind::ColourButton:
            widget = new ColourButton(
                text, QColor(design.colour.red, design.colour.green, design.colour.blue), parent);
            break;
        case form::ControlKind::ReportList: {
            // The list starts without columns; the Load handler adds them.
            auto* list = new QTreeWidget(parent);
            list->setColumnCount(0);
            list->setHeaderHidden(true);
            list->setEditTriggers(QAbstractItemView::NoEditTriggers);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            deviceList_ = list;
            widget = list;
            break;
        }
        case form::ControlKind::TabStrip: {
            auto* tabs = new QTabBar(parent);
            tabs->addTab(text);
            tabs->setExpanding(false);
            tabs->setDrawBase(false);
            // It only heads Frame2: no tab stop, and a click leaves the
            // focus where it is.
            tabs->setFocusPolicy(Qt::NoFocus);
            widget = tabs;
            break;
        }
        }
        widget->setObjectName(objectNameOf(design.name));
        if (!design.enabled) {
            widget->setEnabled(false);
        }
        widget->setGeometry(toPixels(design.at));
        if (design.bold) {
            widget->setFont(bold);
        }
        controls_.emplace(design.name, widget);
        if (widget->focusPolicy() != Qt::NoFocus) {
            focusPolicies_.emplace(design.name, widget->focusPolicy());
        }

        if (design.type == form::ControlKind::Caption) {
            auto* label = static_cast<QLabel*>(widget);
            const form::Alignment alignment =
                form::captionAlignment(design.type, label->fontMetrics().horizontalAdvance(text),
                                       label->contentsRect().width());
            label->setAlignment(
                (alignment == form::Alignment::Right ? Qt::AlignRight : Qt::AlignLeft) |
                Qt::AlignVCenter);
        } else if (design.type == form::ControlKind::TabStrip) {
            widget->raise(); // the tab sits on the frame's top edge
        }
    }

    // The packing captions leave their text box a gap in their painting.
    for (const form::ControlDesign& design : form::form1Design()) {
        if (design.type == form::ControlKind::GapCaption) {
            auto* gapLabel = static_cast<GapLabel*>(control(design.name));
            QWidget* box = control(design.box);
            const QRect boxRect = box->geometry().translated(-gapLabel->geometry().topLeft());
            gapLabel->setGap(boxRect.left(), boxRect.right());
            box->raise();
        }
    }

    // Tab walks the form's order; Qt's own chain follows it too, for what
    // asks the chain rather than the window (the start's first focus).
    const auto order = form::tabOrder();
    for (std::size_t i = 1; i < order.size(); ++i) {
        setTabOrder(control(order[i - 1]), control(order[i]));
    }
}

void FormWindow::connectEvents() {
    // Connected after the lists are filled and the initial states are set.
    // The view's setters block these signals: what arrives here is the
    // user's doing (or a test's, acting for the user), once per real change.
    for (const form::ControlDesign& design : form::form1Design()) {
        const std::string_view name = design.name;
        switch (design.type) {
        case form::ControlKind::ClickLabel:
            controlAs<ClickLabel>(name)->onClick = [this, name] {
                userEvent(name, form::UserEvent::Click);
            };
            break;
        case form::ControlKind::TabStrip:
            connect(controlAs<QTabBar>(name), &QTabBar::tabBarClicked, this,
                    [this, name](int) { userEvent(name, form::UserEvent::Click); });
            break;
        case form::ControlKind::ColourButton:
            connect(controlAs<QPushButton>(name), &QPushButton::clicked, this,
                    [this, name] { userEvent(name, form::UserEvent::Click); });
            break;
        case form::ControlKind::List:
            connect(controlAs<QComboBox>(name), &QComboBox::currentIndexChanged, this,
                    [this, name](int) { userEvent(name, form::UserEvent::Changed); });
            break;
        case form::ControlKind::CheckBox:
            connect(controlAs<QCheckBox>(name), &QCheckBox::stateChanged, this,
                    [this, name](int) { userEvent(name, form::UserEvent::Changed); });
            break;
        default:
            break;
        }
    }

    // The device list: every real move of its highlight by the user is a
    // choice, as a click on a row is (DeviceListChoice).
    deviceList_->viewport()->installEventFilter(this);
    connect(deviceList_, &QTreeWidget::itemSelectionChanged, this,
            [this] { deviceHighlightMoved(); });
    connect(deviceList_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        deviceRowClicked(deviceList_->indexOfTopLevelItem(item));
    });

    // The height toggle's key: a click on "设备：" wherever the focus is.
    auto* toggle = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_D), this);
    toggle->setContext(Qt::WindowShortcut);
    connect(toggle, &QShortcut::activated, this,
            [this] { userEvent("Label2", form::UserEvent::Click); });
}

void FormWindow::userEvent(std::string_view name, form::UserEvent event, int row) {
    if (behaviour_ != nullptr) {
        form::runUserEvent(*behaviour_, name, event, row);
    }
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == deviceList_->viewport() && event->type() == QEvent::MouseButtonPress) {
        deviceChoice_.pressed(reportSelection("ListView1"));
    }
    return QWidget::eventFilter(watched, event);
}

void FormWindow::deviceHighlightMoved() {
    const int before = deviceRow_;
    deviceRow_ = reportSelection("ListView1");
    if (const int row = deviceChoice_.highlightMoved(before, deviceRow_); row > 0) {
        userEvent("ListView1", form::UserEvent::RowChosen, row);
    }
}

void FormWindow::deviceRowClicked(int row) {
    if (const int chosen = deviceChoice_.clicked(row); chosen > 0) {
        userEvent("ListView1", form::UserEvent::RowChosen, chosen);
    }
}

bool FormWindow::focusNextPrevChild(bool next) {
    const std::string_view to =
        form::nextTabStop(focusedControl(), !next,
                          [this](std::string_view name) { return form::takesFocus(*this, name); });
    if (to.empty()) {
        return false;
    }
    control(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitFocusToClient();
}

void FormWindow::fitFocusToClient() {
    const int client = clientHeightTwips();
    for (const auto& [name, policy] : focusPolicies_) {
        const form::ControlDesign* design = form::findControl(name);
        control(name)->setFocusPolicy(form::insideClient(*design, client) ? policy : Qt::NoFocus);
    }
    // A focused control that the short window no longer shows hands the
    // focus back up the tab order.
    const std::string focused = focusedControl();
    if (!focused.empty() && !form::insideClient(*form::findControl(focused), client)) {
        const std::string_view to = form::nextTabStop(
            focused, true, [this](std::string_view name) { return form::takesFocus(*this, name); });
        if (!to.empty()) {
            control(to)->setFocus(Qt::BacktabFocusReason);
        }
    }
}

std::string FormWindow::controlText(std::string_view name) const {
    const QWidget* widget = control(name);
    QString text;
    if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
        text = list->currentText();
    } else if (const auto* box = qobject_cast<const QLineEdit*>(widget)) {
        // An address box's text as shown, prompts included.
        text = box->inputMask().isEmpty() ? box->text() : box->displayText();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        text = label->text();
    } else if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
        text = frame->title();
    }
    return text.toStdString();
}

void FormWindow::setControlText(std::string_view name, std::string_view text) {
    QWidget* widget = control(name);
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        list->setEditText(toQ(text));
    } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        // A text longer than the box shows its start, not its end, which
        // would read as another value.
        box->setText(toQ(text));
        box->setCursorPosition(0);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(toQ(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(toQ(text));
    } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
        frame->setTitle(toQ(text));
    }
}

int FormWindow::listIndex(std::string_view list) const {
    return controlAs<QComboBox>(list)->currentIndex();
}

void FormWindow::setListIndex(std::string_view list, int index) {
    auto* combo = controlAs<QComboBox>(list);
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
}

int FormWindow::listCount(std::string_view list) const {
    return controlAs<QComboBox>(list)->count();
}

void FormWindow::setListItems(std::string_view list, const std::vector<std::string>& items) {
    auto* combo = controlAs<QComboBox>(list);
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(itemList(items));
    combo->setCurrentIndex(-1);
}

int FormWindow::checkState(std::string_view box) const {
    return checkValue(controlAs<QCheckBox>(box));
}

void FormWindow::setCheckState(std::string_view box, int state) {
    auto* check = controlAs<QCheckBox>(box);
    const QSignalBlocker quiet(check);
    setCheckValue(check, state);
}

void FormWindow::setReportColumns(std::string_view list,
                                  const std::vector<form::ReportColumn>& columns) {
    auto* tree = controlAs<QTreeWidget>(list);
    QStringList headers;
    for (const form::ReportColumn& column : columns) {
        headers << toQ(column.header);
    }
    tree->setColumnCount(static_cast<int>(columns.size()));
    tree->setHeaderLabels(headers);
    for (std::size_t column = 0; column < columns.size(); ++column) {
        tree->setColumnWidth(static_cast<int>(column), toPixels(columns[column].widthTwips));
    }
    // Report view: one line per module under the column headers.
    tree->setHeaderHidden(false);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionsMovable(false);
}

void FormWindow::setReportRows(std::string_view list, const std::vector<form::ReportRow>& rows) {
    auto* tree = controlAs<QTreeWidget>(list);
    {
        const QSignalBlocker quiet(tree);
        tree->clear();
    }
    deviceRow_ = -1;
    for (const form::ReportRow& row : rows) {
        auto* item = new QTreeWidgetItem(tree);
        for (std::size_t column = 0; column < row.size(); ++column) {
            item->setText(static_cast<int>(column), QString::fromStdString(row[column]));
        }
    }
}

int FormWindow::reportRowCount(std::string_view list) const {
    return controlAs<QTreeWidget>(list)->topLevelItemCount();
}

std::string FormWindow::reportText(std::string_view list, int row, int column) const {
    const QTreeWidgetItem* item = controlAs<QTreeWidget>(list)->topLevelItem(row);
    return item == nullptr ? std::string() : item->text(column).toStdString();
}

int FormWindow::reportSelection(std::string_view list) const {
    const auto* tree = controlAs<QTreeWidget>(list);
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    return selected.isEmpty() ? -1 : tree->indexOfTopLevelItem(selected.front());
}

void FormWindow::setReportSelection(std::string_view list, int row) {
    auto* tree = controlAs<QTreeWidget>(list);
    const QSignalBlocker quiet(tree);
    const QSignalBlocker quietSelection(tree->selectionModel());
    QTreeWidgetItem* item = tree->topLevelItem(row);
    if (item == nullptr) {
        tree->clearSelection();
        tree->setCurrentItem(nullptr);
    } else {
        tree->setCurrentItem(item);
        tree->scrollToItem(item);
    }
    tree->viewport()->update();
    if (tree == deviceList_) {
        deviceRow_ = item == nullptr ? -1 : row;
    }
}

std::string FormWindow::focusedControl() const {
    for (const QWidget* focus = QApplication::focusWidget(); focus != nullptr;
         focus = focus->parentWidget()) {
        for (const auto& [name, widget] : controls_) {
            if (widget == focus) {
                return name;
            }
        }
    }
    return {};
}

void FormWindow::setFocusedControl(std::string_view name) {
    // As Tab gives it: a text box's text selected, ready to be typed over.
    control(name)->setFocus(Qt::TabFocusReason);
}

bool FormWindow::controlShown(std::string_view name) const {
    return !control(name)->isHidden();
}

void FormWindow::setControlShown(std::string_view name, bool shown) {
    control(name)->setVisible(shown);
}

bool FormWindow::controlEnabled(std::string_view name) const {
    return control(name)->isEnabled();
}

void FormWindow::setControlEnabled(std::string_view name, bool enabled) {
    control(name)->setEnabled(enabled);
}

void FormWindow::beginWait() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void FormWindow::endWait() {
    QApplication::restoreOverrideCursor();
}

void FormWindow::processPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int FormWindow::outerHeightTwips() const {
    return toTwips(frameGeometry().height());
}

int FormWindow::clientHeightTwips() const {
    return toTwips(height());
}

void FormWindow::setOuterHeightTwips(int twips) {
    // The window manager adds the title bar and borders around the client
    // area; what it adds now is what the new client height leaves room for.
    const int decoration = frameGeometry().height() - height();
    const int client = toPixels(twips) - decoration;
    setFixedHeight(client > 0 ? client : toPixels(twips));
}

} // namespace quillon::ui
