// Form1's controls, its start-up, the height toggle and `delay`.
#include "form1.h"

#include "adapter_address.h"
#include "field_table.h"
#include "form1_layout.h"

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

#include <cmath>

namespace quillon::ui {

namespace {

// The four network modes; "UDP SERVER " keeps its trailing blank.
const QStringList kNetworkModes{"TCP SERVER", "TCP CLENT", "UDP SERVER ", "UDP CLIENT"};
const QStringList kAddressKinds{"IP", "域名"};

QString arrayName(const char* name, std::size_t index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

} // namespace

Form1::Form1(Form1Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), services_(std::move(services)) {
    if (services_.codec == nullptr) {
        services_.codec = &systemAnsiCodec();
    }
    adapterIp = initialAdapterText();
    adapterMac = initialAdapterText();

    buildControls();
    bindFieldControls();
    connectHandlers();
    Form_Load();
}

// Every control the field table names is placed on the window under that
// name, and is of the kind its field's coding is shown in; the read and the
// write rely on both.
void Form1::bindFieldControls() {
    for (const FieldSpec& field : fieldTable()) {
        if (field.control.empty() || fieldControls_.count(field.control) != 0) {
            continue;
        }
        QString name =
            QString::fromUtf8(field.control.data(), static_cast<qsizetype>(field.control.size()));
        name.replace(QLatin1Char('['), QLatin1Char('('))
            .replace(QLatin1Char(']'), QLatin1Char(')'));
        auto* control = findChild<QWidget*>(name);
        bool fits = false;
        switch (controlKind(field.coding)) {
        case ControlKind::TextBox:
        case ControlKind::AddressBox:
            fits = qobject_cast<QLineEdit*>(control) != nullptr;
            break;
        case ControlKind::CheckBox:
            fits = qobject_cast<QCheckBox*>(control) != nullptr;
            break;
        case ControlKind::List:
            fits = qobject_cast<QComboBox*>(control) != nullptr;
            break;
        }
        if (!fits) {
            qFatal("Form1: no fitting control %s for the field %s", qPrintable(name),
                   std::string(field.name).c_str());
        }
        fieldControls_.emplace(field.control, control);
    }
}

QWidget* Form1::fieldControl(const FieldSpec& field) const {
    const auto bound = fieldControls_.find(field.control);
    return bound == fieldControls_.end() ? nullptr : bound->second;
}

template <class Control, class Signal>
void Form1::connectRule(Control* control, Signal signal, std::function<void()> rule) {
    connect(control, signal, this, [rule] { rule(); });
    rules_.emplace(control, std::move(rule));
}

void Form1::placeControl(QWidget* control) {
    if (const auto at = placementOf(control->objectName().toStdString())) {
        control->setGeometry(toPixels(*at));
    }
}

void Form1::buildControls() {
    setObjectName("Form1");
    setWindowTitle("Quillon");

    // The layout is measured for Chinese text of 12 pixels (9 points at 96
    // dots per inch).
    QFont font;
    font.setFamilies({"WenQuanYi Micro Hei", "SimSun", "Microsoft YaHei"});
    font.setPixelSize(12);
    setFont(font);
    QFont bold = font;
    bold.setBold(true);

    setFixedSize(toPixels(kClientWidthTwips), toPixels(kClientHeightTwips));

    auto named = [](QWidget* control, const QString& name) {
        control->setObjectName(name);
        return control;
    };
    auto label = [&](QWidget* parent, const QString& name, const QString& caption,
                     Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* control = new QLabel(caption, parent);
        named(control, name);
        control->setAlignment(align);
        placeControl(control);
        return control;
    };
    // Captions end just left of their field. One that is wider than its place
    // in this font starts at its left edge instead, so that what the label
    // cuts off is the blank half of its full-width colon, not a letter.
    auto caption = [&](QWidget* parent, std::size_t index, const QString& text) {
        QLabel* control = label(parent, arrayName("Label3", index), text, Qt::AlignRight | Qt::AlignVCenter);
        if (control->fontMetrics().horizontalAdvance(text) > control->contentsRect().width()) {
            control->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
        Label3[index] = control;
    };
    auto gapCaption = [&](QWidget* parent, std::size_t index, const QString& text) {
        auto* control = new GapLabel(text, parent);
        named(control, arrayName("Label3", index));
        placeControl(control);
        Label3[index] = control;
    };
    auto textBox = [&](QWidget* parent, const QString& name, const QString& text) {
        auto* control = new QLineEdit(text, parent);
        named(control, name);
        placeControl(control);
        return control;
    };
    // The masked IPv4 boxes: four groups of three digits, "_" as prompt.
    auto ipBox = [&](QWidget* parent, std::size_t index) {
        auto* control = new QLineEdit(parent);
        named(control, arrayName("MBox1", index));
        control->setInputMask("000.000.000.000;_");
        // A full address only just fits: a box that is not being edited shows
        // its text from the start rather than scrolled to its end.
        QObject::connect(control, &QLineEdit::textChanged, control, [control] {
            if (!control->hasFocus()) {
                control->setCursorPosition(0);
            }
        });
        placeControl(control);
        MBox1[index] = control;
    };
    auto checkBox = [&](QWidget* parent, const QString& name, const QString& text) {
        auto* control = new StateCheckBox(text, parent);
        named(control, name);
        control->setTristate(false);
        placeControl(control);
        return control;
    };
    auto list = [&](QWidget* parent, const QString& name, const QStringList& items, const QString& text) {
        auto* control = new QComboBox(parent);
        named(control, name);
        makeEditableList(control);
        control->addItems(items);
        // Nothing is chosen until the form or the user chooses; the entry
        // field shows the design's text meanwhile.
        control->setCurrentIndex(-1);
        control->setEditText(text);
        placeControl(control);
        return control;
    };
    auto button = [&](const QString& name, const QString& text, const QColor& colour, bool enabled) {
        auto* control = new ColourButton(text, colour, this);
        named(control, name);
        control->setEnabled(enabled);
        placeControl(control);
        return control;
    };
    auto frame = [&](const QString& name, const QString& title) {
        auto* control = new FrameBox(title, this);
        named(control, name);
        placeControl(control);
        return control;
    };

    // Adapter row.
    Combo1 = list(this, "Combo1", {}, QString());
    Command1 = button("Command1", "搜索网卡", Qt::white, true);
    Label1[0] = label(this, "Label1(0)", "IP:");
    Label1[1] = label(this, "Label1(1)", "MAC:");

    // Device list and module selector. The list starts without columns; the
    // Load handler adds them.
    ListView1 = new QTreeWidget(this);
    named(ListView1, "ListView1");
    ListView1->setColumnCount(0);
    ListView1->setHeaderHidden(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    placeControl(ListView1);
    Command2 = button("Command2", "搜索设备", Qt::white, true);
    Label2 = new ClickLabel("设备：", this);
    named(Label2, "Label2");
    Label2->setFont(bold);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    placeControl(Label2);
    Combo2 = list(this, "Combo2", {}, "请选择");

    // The three action buttons, disabled until a search finds modules.
    Command3 = button("Command3", "读取配置", QColor(255, 224, 192), false);
    Command4 = button("Command4", "设置配置", QColor(192, 192, 255), false);
    Command5 = button("Command5", "模块初始化", QColor(192, 192, 192), false);

    // Frame1 "基础设置".
    Frame1 = frame("Frame1", "基础设置");
    caption(Frame1, 0, "设备名：");
    Text1 = textBox(Frame1, "Text1", QString());
    caption(Frame1, 1, "DHCP：");
    Check1[0] = checkBox(Frame1, "Check1(0)", "开启");
    caption(Frame1, 2, "设备IP：");
    ipBox(Frame1, 0);
    caption(Frame1, 3, "子网掩码：");
    ipBox(Frame1, 1);
    caption(Frame1, 4, "网关:");
    ipBox(Frame1, 2);
    caption(Frame1, 5, "串口协商配置：");
    Check1[1] = checkBox(Frame1, "Check1(1)", "开启");

    // Frame2: port 1's network settings, headed by the one-tab strip.
    Frame2 = frame("Frame2", QString());
    TabStrip1 = new QTabBar(this);
    named(TabStrip1, "TabStrip1");
    TabStrip1->addTab("端口1");
    TabStrip1->setExpanding(false);
    TabStrip1->setDrawBase(false);
    placeControl(TabStrip1);
    TabStrip1->raise(); // the tab sits on the frame's top edge
    caption(Frame2, 6, "网络模式：");
    Combo3 = list(Frame2, "Combo3", kNetworkModes, "TCP SERVER");
    caption(Frame2, 7, "本地端口：");
    Check2 = checkBox(Frame2, "Check2", "随机");
    Text2[0] = textBox(Frame2, "Text2(0)", "0");
    caption(Frame2, 14, "目的IP：");
    ipBox(Frame2, 3);
    caption(Frame2, 9, "目的端口号：");
    Text2[1] = textBox(Frame2, "Text2(1)", "0");
    caption(Frame2, 10, "网线断开：");
    Check3 = checkBox(Frame2, "Check3", "关闭网络连接");

    // The serial row, shared by both ports.
    const char* serialCaptions[] = {"波特率", "数据位", "停止位", "校验位"};
    const char* serialTexts[] = {"115200", "8", "1", "4"};
    for (std::size_t i = 0; i < 4; ++i) {
        Label6[i] = label(this, arrayName("Label6", i), serialCaptions[i]);
        Text5[i] = textBox(this, arrayName("Text5", i), serialTexts[i]);
    }
    Label7 = label(this, "Label7", "校验位: 0奇校验; 1偶校验; 2标志位(MARK,置1); 3空白位,4无校验");

    // Frame4 "端口1": port 1's further settings.
    Frame4 = frame("Frame4", "端口1");
    gapCaption(Frame4, 11, "RX打包长度：         <=1024");
    Text3 = textBox(Frame4, "Text3", "0");
    gapCaption(Frame4, 12, "RX打包超时：        （10ms）");
    Text4 = textBox(Frame4, "Text4", "0");
    caption(Frame4, 13, "网络连接时： ");
    Check4 = checkBox(Frame4, "Check4", "清空串口数据");
    caption(Frame4, 8, "目的IP/域名：");
    Combo4 = list(Frame4, "Combo4", kAddressKinds, "IP");
    caption(Frame4, 15, "DNS名：");
    Text2[2] = textBox(Frame4, "Text2(2)", QString());

    // Frame3 "端口2".
    Frame3 = frame("Frame3", "端口2");
    Check8 = checkBox(Frame3, "Check8", "启用端口2");
    Check8->setFont(bold);
    caption(Frame3, 25, "网络模式：");
    Combo6 = list(Frame3, "Combo6", kNetworkModes, "TCP SERVER");
    caption(Frame3, 24, "本地端口：");
    Check7 = checkBox(Frame3, "Check7", "随机");
    Text2[3] = textBox(Frame3, "Text2(3)", "0");
    caption(Frame3, 23, "目的IP/域名：");
    Combo5 = list(Frame3, "Combo5", kAddressKinds, "IP");
    caption(Frame3, 17, "目的IP：");
    ipBox(Frame3, 4);
    caption(Frame3, 16, "DNS名：");
    Text2[5] = textBox(Frame3, "Text2(5)", QString());
    caption(Frame3, 22, "目的端口号：");
    Text2[4] = textBox(Frame3, "Text2(4)", "0");
    caption(Frame3, 21, "网线断开：");
    Check6 = checkBox(Frame3, "Check6", "关闭网络连接");
    gapCaption(Frame3, 20, "RX打包长度：         <=1024");
    Text7 = textBox(Frame3, "Text7", "0");
    gapCaption(Frame3, 19, "RX打包超时：        （10ms）");
    Text6 = textBox(Frame3, "Text6", "0");
    caption(Frame3, 18, "网络连接时： ");
    Check5 = checkBox(Frame3, "Check5", "清空串口数据");

    // The packing captions leave their text box a gap in their painting.
    const std::pair<std::size_t, QLineEdit*> gaps[] = {{11, Text3}, {12, Text4}, {20, Text7}, {19, Text6}};
    for (const auto& [index, box] : gaps) {
        auto* gapLabel = static_cast<GapLabel*>(Label3[index]);
        const QRect boxRect = box->geometry().translated(-gapLabel->geometry().topLeft());
        gapLabel->setGap(boxRect.left(), boxRect.right());
        box->raise();
    }
}

void Form1::connectHandlers() {
    // Connected after the lists are filled and the initial states are set:
    // from here on every change of a selection or a check state, whether by
    // the user or by code, runs its handler once, and an assignment of the
    // value a control already has runs nothing.
    Label2->onClick = [this] { Label2_Click(); };
    connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int) { TabStrip1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this](int) { Combo1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        ListView1_ItemClick(ListView1->indexOfTopLevelItem(item) + 1);
    });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    // The panel rules (form1_panels.cpp), which a read may also run once more.
    connectRule(Combo3, &QComboBox::currentIndexChanged, [this] { Combo3_Click(); });
    connectRule(Combo5, &QComboBox::currentIndexChanged, [this] { Combo5_Click(); });
    connectRule(Check1[0], &QCheckBox::stateChanged, [this] { Check1_Click(0); });
    connectRule(Check1[1], &QCheckBox::stateChanged, [this] { Check1_Click(1); });
    connectRule(Check2, &QCheckBox::stateChanged, [this] { Check2_Click(); });
    connectRule(Check7, &QCheckBox::stateChanged, [this] { Check7_Click(); });
}

void Form1::Form_Load() {
    // 1. Winsock, before anything can call the library.
    if (services_.startWinsock) {
        services_.startWinsock();
    }

    // 2. The device list's columns, as fractions of its width now: a quarter
    //    each for name, address and hardware address, an eighth for the version.
    const double width = toTwips(ListView1->width());
    ListView1->setColumnCount(4);
    ListView1->setHeaderLabels({"设备名", "设备IP", "设备MAC", "版本"});
    const double fractions[] = {0.25, 0.25, 0.25, 0.125};
    for (int column = 0; column < 4; ++column) {
        ListView1->setColumnWidth(column, toPixels(width * fractions[column]));
    }

    // 3. Report view: one line per module under the column headers.
    ListView1->setHeaderHidden(false);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionsMovable(false);

    // 4. The default device address.
    MBox1[0]->setText("192.168.001.254");

    // 5. Port 1 starts as "TCP SERVER"; the selection runs the mode rule.
    Combo3->setCurrentIndex(0);

    // 6. Port 1's destination is an address; Combo4 has no handler.
    Combo4->setCurrentIndex(0);
}

void Form1::Label2_Click() {
    ++clickCount;
    if (clickCount > 2) {
        setOuterHeightTwips(outerHeightTwips() < kHeightToggleTwips ? kTallHeightTwips
                                                                    : kShortHeightTwips);
        clickCount = 0;
    }
}

// The tab strip has one tab and only serves as Frame2's caption.
void Form1::TabStrip1_Click() {}

int Form1::outerHeightTwips() const { return toTwips(frameGeometry().height()); }

void Form1::setOuterHeightTwips(int twips) {
    // The window manager adds the title bar and borders around the client
    // area; what it adds now is what the new client height leaves room for.
    const int decoration = frameGeometry().height() - height();
    const int client = toPixels(twips) - decoration;
    setFixedHeight(client > 0 ? client : toPixels(twips));
}

void Form1::delay(float seconds) {
    const double wait = std::isnan(seconds) ? 0.0 : static_cast<double>(seconds);
    WaitClock& clock = *services_.clock;
    const double start = clock.seconds();
    while (!(clock.seconds() - start > wait)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        clock.idle();
    }
}

void Form1::reportMissing(const BindingError& error) {
    messages().show(QString::fromStdString(error.userMessage()));
    services_.programEnd->end(1);
}

} // namespace quillon::ui
