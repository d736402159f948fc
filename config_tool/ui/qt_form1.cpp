// Form1's controls from the form's description, the view over them, and the
// user's events forwarded to the behaviour.
#include "qt_form1.h"

#include "form1_design.h"
#include "form1_layout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

namespace quillon::ui {

namespace {

// The size is passed along because a string_view need not end in a zero; a plain char pointer
// could read past the name.
QString toQ(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// "Text2[0]" -> "Text2(0)", the object name tests find a control by.
QString objectNameOf(std::string_view name) {
    // Both brackets are replaced, and a name without an index, such as "Combo1", comes through
    // unchanged.
    QString objectName = toQ(name);
    objectName.replace(QLatin1Char('['), QLatin1Char('('))
        .replace(QLatin1Char(']'), QLatin1Char(')'));
    return objectName;
}

// Builds the design's spelling, which is also the key in controls_: "Text2" and 0 give "Text2[0]".
// It must keep square brackets; the round ones belong to the Qt object name alone, and control()
// would not find them.
std::string indexed(const char* name, std::size_t index) {
    return std::string(name) + '[' + std::to_string(index) + ']';
}

// The order is kept, so a position in the vector is also the index of that entry in the combo box.
QStringList itemList(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) {
        list << QString::fromStdString(item);
    }
    return list;
}

} // namespace

// The behaviour base receives this object as its view before controls_ is constructed, so it may
// keep the reference but must not call through it until buildControls has run. Form_Load therefore
// comes last, when the controls and their connections exist.
Form1::Form1(Form1Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint),
      form::Form1(static_cast<form::Form1View&>(*this), std::move(services)) {
    buildControls();
    connectHandlers();
    Form_Load();
}

// Does not return null: an unknown name ends the program through qFatal, so callers use the result
// without a check. A misspelt name thus shows up at the first lookup.
QWidget* Form1::control(std::string_view name) const {
    const auto found = controls_.find(name);
    if (found == controls_.end()) {
        qFatal("Form1: no control %s", std::string(name).c_str());
    }
    return found->second;
}

// The dynamic_cast accepts derived kinds, so a StateCheckBox can be fetched as a QCheckBox and a
// ClickLabel as a QLabel. A wrong kind is as fatal as an unknown name, so the result is not null
// either.
template <class Widget> Widget* Form1::controlAs(std::string_view name) const {
    auto* widget = dynamic_cast<Widget*>(control(name));
    if (widget == nullptr) {
        qFatal("Form1: the control %s is of another kind", std::string(name).c_str());
    }
    return widget;
}

// Works in three steps: make and register a widget for each design entry, give the gap captions
// the position of their box, then fill the typed member pointers. The later steps look controls up
// by name, so they need the first one finished.
void Form1::buildControls() {
    setObjectName("Form1");
    setWindowTitle(toQ(form::kFormCaption));

    // The layout is measured for Chinese text of 9 points, 12 pixels at 96
    // dots per inch.
    QFont font;
    font.setFamilies({"WenQuanYi Micro Hei", "SimSun", "Microsoft YaHei"});
    // Multiplying first keeps 9 * 96 / 72 at 12. In integers, 96 / 72 taken first would be 1 and
    // give a 9-pixel font.
    font.setPixelSize(form::kFontPoints * 96 / 72);
    setFont(font);
    QFont bold = font;
    bold.setBold(true);

    setFixedSize(toPixels(kClientWidthTwips), toPixels(kClientHeightTwips));

    for (const form::ControlDesign& design : form::form1Design()) {
        // The parent is looked up among the widgets already made, so the design must list a frame
        // before the controls inside it; otherwise control() ends the program.
        QWidget* parent = design.parent.empty() ? this : control(design.parent);
        const QString text = toQ(design.text);
        QWidget* widget = nullptr;
        switch (design.type) {
        case form::ControlType::Label:
        case form::ControlType::Caption: {
            auto* label = new QLabel(text, parent);
            // For a Caption this is provisional: its final alignment is chosen below, once its
            // geometry and font are set.
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            widget = label;
            break;
        }
        case form::ControlType::ClickLabel: {
            auto* label = new ClickLabel(text, parent);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            widget = label;
            break;
        }
        case form::ControlType::GapCaption:
            // Paints like a plain label until the second pass calls setGap, because its gap starts
            // at -1.
            widget = new GapLabel(text, parent);
            break;
        case form::ControlType::TextBox:
            widget = new QLineEdit(text, parent);
            break;
        case form::ControlType::AddressBox: {
            // Four groups of three digits, "_" as prompt.
            auto* box = new QLineEdit(parent);
            // A "0" in the mask permits a digit without requiring one, so a group may stay shorter
            // than three digits; the unfilled places show "_".
            box->setInputMask("000.000.000.000;_");
            // A full address only just fits: a box that is not being edited
            // shows its text from the start rather than scrolled to its end.
            QObject::connect(box, &QLineEdit::textChanged, box, [box] {
                // While the user types in the box the cursor must stay where it is; sending it to
                // 0 after each digit would scramble the entry.
                if (!box->hasFocus()) {
                    box->setCursorPosition(0);
                }
            });
            widget = box;
            break;
        }
        case form::ControlType::CheckBox: {
            auto* box = new StateCheckBox(text, parent);
            box->setTristate(false);
            widget = box;
            break;
        }
        case form::ControlType::List: {
            auto* list = new QComboBox(parent);
            // Has to come before setEditText, which has an effect only on an editable combo box.
            makeEditableList(list);
            QStringList items;
            for (const std::string_view item : design.items) {
                items << toQ(item);
            }
            list->addItems(items);
            // Nothing is chosen until the form or the user chooses; the entry
            // field shows the design's text meanwhile.
            list->setCurrentIndex(-1);
            // Has to follow setCurrentIndex(-1), since clearing the selection also empties the
            // entry field.
            list->setEditText(text);
            widget = list;
            break;
        }
        case form::ControlType::Frame:
            widget = new FrameBox(text, parent);
            break;
        case form::ControlType::ColourButton:
            widget = new ColourButton(
                text, QColor(design.colour.red, design.colour.green, design.colour.blue), parent);
            break;
        case form::ControlType::ReportList: {
            // The list starts without columns; the Load handler adds them.
            auto* list = new QTreeWidget(parent);
            list->setColumnCount(0);
            list->setHeaderHidden(true);
            list->setEditTriggers(QAbstractItemView::NoEditTriggers);
            widget = list;
            break;
        }
        case form::ControlType::TabStrip: {
            auto* tabs = new QTabBar(parent);
            tabs->addTab(text);
            // Keeps the single tab as wide as its text needs instead of stretching it over the
            // strip. The base line is left out because the frame underneath draws its own top
            // border.
            tabs->setExpanding(false);
            tabs->setDrawBase(false);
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
        // Registered at once, so that later design entries can already name this widget as their
        // parent.
        controls_.emplace(design.name, widget);

        if (design.type == form::ControlType::Caption) {
            // Captions end just left of their field. One that is wider than
            // its place in this font starts at its left edge instead, so that
            // what the label cuts off is the blank half of its full-width
            // colon, not a letter.
            auto* label = static_cast<QLabel*>(widget);
            // Measured only now because the label's width and its final font, bold or not, both
            // count. With 72 pixels of room, a text of 80 pixels is aligned left and one of 72 or
            // less is aligned right.
            label->setAlignment(label->fontMetrics().horizontalAdvance(text) >
                                        label->contentsRect().width()
                                    ? Qt::AlignLeft | Qt::AlignVCenter
                                    : Qt::AlignRight | Qt::AlignVCenter);
        } else if (design.type == form::ControlType::TabStrip) {
            widget->raise(); // the tab sits on the frame's top edge
        }
    }

    // The packing captions leave their text box a gap in their painting.
    for (const form::ControlDesign& design : form::form1Design()) {
        // A separate pass, because the box may come later in the design than its caption and both
        // geometries must be set.
        if (design.type == form::ControlType::GapCaption) {
            auto* gapLabel = static_cast<GapLabel*>(control(design.name));
            QWidget* box = control(design.box);
            // Moves the box into the caption's coordinates, which works only if both have the same
            // parent. With the caption at x 100 and a 50-pixel box at x 190, left is 90 and right
            // is 139, as QRect counts the last pixel inside; the text after the gap then starts at
            // 142.
            const QRect boxRect = box->geometry().translated(-gapLabel->geometry().topLeft());
            gapLabel->setGap(boxRect.left(), boxRect.right());
            // The caption's rectangle lies across the box, so the box must be on top to be seen
            // and to receive clicks.
            box->raise();
        }
    }

    // These pointers are shortcuts to widgets that their Qt parents own, so nothing here deletes
    // them. Each name must be in the design with a fitting kind, or the program ends while the
    // window is being built.
    Combo1 = controlAs<QComboBox>("Combo1");
    Command1 = controlAs<QPushButton>("Command1");
    ListView1 = controlAs<QTreeWidget>("ListView1");
    Command2 = controlAs<QPushButton>("Command2");
    // Fetched as a ClickLabel, not a QLabel, because connectHandlers sets its onClick.
    Label2 = controlAs<ClickLabel>("Label2");
    Combo2 = controlAs<QComboBox>("Combo2");
    Frame1 = controlAs<QGroupBox>("Frame1");
    TabStrip1 = controlAs<QTabBar>("TabStrip1");
    Frame2 = controlAs<QGroupBox>("Frame2");
    Command3 = controlAs<QPushButton>("Command3");
    Command4 = controlAs<QPushButton>("Command4");
    Command5 = controlAs<QPushButton>("Command5");
    Label7 = controlAs<QLabel>("Label7");
    Frame4 = controlAs<QGroupBox>("Frame4");
    Frame3 = controlAs<QGroupBox>("Frame3");
    Text1 = controlAs<QLineEdit>("Text1");
    Combo3 = controlAs<QComboBox>("Combo3");
    Check2 = controlAs<QCheckBox>("Check2");
    Check3 = controlAs<QCheckBox>("Check3");
    Text3 = controlAs<QLineEdit>("Text3");
    Text4 = controlAs<QLineEdit>("Text4");
    Check4 = controlAs<QCheckBox>("Check4");
    Combo4 = controlAs<QComboBox>("Combo4");
    Check8 = controlAs<QCheckBox>("Check8");
    Combo6 = controlAs<QComboBox>("Combo6");
    Check7 = controlAs<QCheckBox>("Check7");
    Combo5 = controlAs<QComboBox>("Combo5");
    Check6 = controlAs<QCheckBox>("Check6");
    Text7 = controlAs<QLineEdit>("Text7");
    Text6 = controlAs<QLineEdit>("Text6");
    Check5 = controlAs<QCheckBox>("Check5");
    // The member array's size sets the range here and in the loops below, so enlarging an array in
    // the class requires matching entries in the design.
    for (std::size_t i = 0; i < Label1.size(); ++i) {
        Label1[i] = controlAs<QLabel>(indexed("Label1", i));
    }
    // Label6 and Text5 are filled by one loop over Label6's size, so the two arrays must stay
    // equally long.
    for (std::size_t i = 0; i < Label6.size(); ++i) {
        Label6[i] = controlAs<QLabel>(indexed("Label6", i));
        Text5[i] = controlAs<QLineEdit>(indexed("Text5", i));
    }
    for (std::size_t i = 0; i < Label3.size(); ++i) {
        Label3[i] = controlAs<QLabel>(indexed("Label3", i));
    }
    for (std::size_t i = 0; i < Check1.size(); ++i) {
        Check1[i] = controlAs<QCheckBox>(indexed("Check1", i));
    }
    for (std::size_t i = 0; i < MBox1.size(); ++i) {
        MBox1[i] = controlAs<QLineEdit>(indexed("MBox1", i));
    }
    for (std::size_t i = 0; i < Text2.size(); ++i) {
        Text2[i] = controlAs<QLineEdit>(indexed("Text2", i));
    }
}

void Form1::connectHandlers() {
    // Connected after the lists are filled and the initial states are set.
    // The view's setters block these signals: what arrives here is the
    // user's doing (or a test's, acting for the user), once per real change.
    Label2->onClick = [this] { Label2_Click(); };
    // With one tab the current tab never changes, so currentChanged would stay silent;
    // tabBarClicked reports the click itself.
    connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int) { TabStrip1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        // Qt counts rows from 0 while the handler counts from 1, so the first module arrives as
        // row 1.
        ListView1_ItemClick(ListView1->indexOfTopLevelItem(item) + 1);
    });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    for (const form::ControlDesign& design : form::form1Design()) {
        // The lambdas below keep only this view of the name, so the text behind it must live as
        // long as the window does.
        const std::string_view name = design.name;
        if (design.type == form::ControlType::List) {
            // Lists and check boxes share controlChanged, which tells them apart by name, so one
            // added to the design is connected here without further code.
            connect(controlAs<QComboBox>(name), &QComboBox::currentIndexChanged, this,
                    [this, name](int) { controlChanged(name); });
        } else if (design.type == form::ControlType::CheckBox) {
            connect(controlAs<QCheckBox>(name), &QCheckBox::stateChanged, this,
                    [this, name](int) { controlChanged(name); });
        }
    }
}

// Returns UTF-8. The casts pick the property that holds the visible text of each kind; a kind not
// listed, such as the tab strip or the report list, gives an empty string.
std::string Form1::controlText(std::string_view name) const {
    const QWidget* widget = control(name);
    QString text;
    if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
        // This is the entry field's text, which may have been typed and match no entry; listIndex
        // tells whether an entry is chosen.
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

void Form1::setControlText(std::string_view name, std::string_view text) {
    QWidget* widget = control(name);
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        // Changes the field alone and leaves the chosen index as it was: the reset in
        // makeEditableList reacts to textEdited, which Qt raises for typing but not for a text set
        // by code.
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

// Gives -1 when no entry is chosen, which includes a typed text that differs from the entry chosen
// before.
int Form1::listIndex(std::string_view list) const {
    return controlAs<QComboBox>(list)->currentIndex();
}

void Form1::setListIndex(std::string_view list, int index) {
    auto* combo = controlAs<QComboBox>(list);
    // Keeps controlChanged from running for a choice made by code, so a caller that needs the
    // effects of that choice must apply them itself. The entry field still follows the new index.
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
}

int Form1::listCount(std::string_view list) const {
    return controlAs<QComboBox>(list)->count();
}

void Form1::setListItems(std::string_view list, const std::vector<std::string>& items) {
    auto* combo = controlAs<QComboBox>(list);
    // Covers the clearing, the filling and the reset, each of which could otherwise report a
    // change of index.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(itemList(items));
    // Qt chooses the first entry when an empty list is filled; this undoes that and leaves the
    // entry field empty.
    combo->setCurrentIndex(-1);
}

int Form1::checkState(std::string_view box) const {
    return checkValue(controlAs<QCheckBox>(box));
}

void Form1::setCheckState(std::string_view box, int state) {
    auto* check = controlAs<QCheckBox>(box);
    // As for the lists, a state set by code does not reach controlChanged.
    const QSignalBlocker quiet(check);
    setCheckValue(check, state);
}

void Form1::setReportColumns(std::string_view list,
                             const std::vector<form::ReportColumn>& columns) {
    auto* tree = controlAs<QTreeWidget>(list);
    QStringList headers;
    for (const form::ReportColumn& column : columns) {
        headers << toQ(column.header);
    }
    // The columns must exist before the loop below can set their widths.
    tree->setColumnCount(static_cast<int>(columns.size()));
    tree->setHeaderLabels(headers);
    for (std::size_t column = 0; column < columns.size(); ++column) {
        tree->setColumnWidth(static_cast<int>(column), toPixels(columns[column].widthTwips));
    }
    // Report view: one line per module under the column headers.
    tree->setHeaderHidden(false);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    // Lets Qt measure one row and use its height for the others, which holds as long as each row
    // is a single line in the same font.
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Otherwise Qt would widen the last column to fill the view and override the width set above.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionsMovable(false);
}

void Form1::setReportRows(std::string_view list, const std::vector<form::ReportRow>& rows) {
    auto* tree = controlAs<QTreeWidget>(list);
    // Removes the old rows, and with them the selection, but keeps the column headers.
    tree->clear();
    for (const form::ReportRow& row : rows) {
        // Constructing the item with the tree as parent appends it and hands it to the tree, which
        // deletes it at the next clear.
        auto* item = new QTreeWidgetItem(tree);
        for (std::size_t column = 0; column < row.size(); ++column) {
            item->setText(static_cast<int>(column), QString::fromStdString(row[column]));
        }
    }
}

int Form1::reportRowCount(std::string_view list) const {
    return controlAs<QTreeWidget>(list)->topLevelItemCount();
}

std::string Form1::reportText(std::string_view list, int row, int column) const {
    // Qt returns null for a row outside the list, which becomes an empty string here.
    const QTreeWidgetItem* item = controlAs<QTreeWidget>(list)->topLevelItem(row);
    return item == nullptr ? std::string() : item->text(column).toStdString();
}

int Form1::reportSelection(std::string_view list) const {
    const auto* tree = controlAs<QTreeWidget>(list);
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    return selected.isEmpty() ? -1 : tree->indexOfTopLevelItem(selected.front());
}

void Form1::setReportSelection(std::string_view list, int row) {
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
}

std::string Form1::focusedControl() const {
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

void Form1::setFocusedControl(std::string_view name) {
    control(name)->setFocus(Qt::OtherFocusReason);
}

bool Form1::controlShown(std::string_view name) const {
    // Asks for the control's own hidden flag, not isVisible, which would also be false while the
    // window or an enclosing frame is not shown.
    return !control(name)->isHidden();
}

void Form1::setControlShown(std::string_view name, bool shown) {
    control(name)->setVisible(shown);
}

bool Form1::controlEnabled(std::string_view name) const {
    // Unlike controlShown, this depends on the parents too: a control inside a disabled frame
    // counts as disabled.
    return control(name)->isEnabled();
}

void Form1::setControlEnabled(std::string_view name, bool enabled) {
    control(name)->setEnabled(enabled);
}

void Form1::beginWait() {
    // Qt stacks override cursors, so each beginWait needs its own endWait; two begins and one end
    // would leave the wait cursor showing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void Form1::endWait() {
    QApplication::restoreOverrideCursor();
}

void Form1::processPendingEvents() {
    // User input is among these events, so another handler may run before this call returns; the
    // caller must expect control states to have changed.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int Form1::outerHeightTwips() const {
    // Includes the title bar and borders, to match what setOuterHeightTwips takes.
    return toTwips(frameGeometry().height());
}

int Form1::clientHeightTwips() const {
    return toTwips(height());
}

void Form1::setOuterHeightTwips(int twips) {
    // The window manager adds the title bar and borders around the client
    // area; what it adds now is what the new client height leaves room for.
    const int decoration = frameGeometry().height() - height();
    // With 600 pixels wanted and 30 of decoration, the client area gets 570. While the window has
    // no frame yet, the decoration is 0 and the client area gets the full height.
    const int client = toPixels(twips) - decoration;
    // A height smaller than the decoration would come out as zero or negative, so the wanted
    // height is then used for the client area itself. Setting it as fixed moves both limits, which
    // the fixed size from buildControls would otherwise hold.
    setFixedHeight(client > 0 ? client : toPixels(twips));
}

} // namespace quillon::ui
