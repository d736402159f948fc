// Form1 as it stands after start: every control with its text and its shown
// and enabled state, the module-level state, the Load handler's order, the
// layout, the height toggle and the tab strip.
#include "form1_layout.h"
#include "form_harness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <map>

using namespace quillon;
using namespace quillon::test;

namespace {

// One row of the start table. The name does double duty: it is the tag of the test row and the
// object name that findChild looks up, so a control array element is written with parentheses, as
// in "Label3(0)".
struct Expected {
    const char* name;
    // Independent of the enabled flag: Label3(14) is expected hidden and still enabled, while
    // Command3 is shown and disabled.
    bool shown;
    bool enabled;
    // Compared exactly. An address box with no digits reads "..." because its input mask keeps the
    // dots when the blanks are dropped, and a combo box gives its edit text even with no item
    // chosen.
    const char* text;
};

// The whole form after Form_Load. Port 1 starts as "TCP SERVER", so the mode
// rule has hidden its destination controls and disabled "随机"; port 2's two
// destination pairs are both shown until its address kind is first chosen.
const Expected kStart[] = {
    {"Combo1", true, true, ""},
    {"Command1", true, true, "搜索网卡"},
    {"Label1(0)", true, true, "IP:"},
    {"Label1(1)", true, true, "MAC:"},
    {"ListView1", true, true, ""},
    {"Command2", true, true, "搜索设备"},
    {"Label2", true, true, "设备："},
    {"Combo2", true, true, "请选择"},
    {"Frame1", true, true, "基础设置"},
    {"TabStrip1", true, true, "端口1"},
    {"Frame2", true, true, ""},
    {"Command3", true, false, "读取配置"},
    {"Command4", true, false, "设置配置"},
    {"Command5", true, false, "模块初始化"},
    {"Label6(0)", true, true, "波特率"},
    {"Text5(0)", true, true, "115200"},
    {"Label6(1)", true, true, "数据位"},
    {"Text5(1)", true, true, "8"},
    {"Label6(2)", true, true, "停止位"},
    {"Text5(2)", true, true, "1"},
    {"Label6(3)", true, true, "校验位"},
    {"Text5(3)", true, true, "4"},
    {"Label7", true, true, "校验位: 0奇校验; 1偶校验; 2标志位(MARK,置1); 3空白位,4无校验"},
    {"Frame4", true, true, "端口1"},
    {"Frame3", true, true, "端口2"},
    // Frame1
    {"Label3(0)", true, true, "设备名："},
    {"Text1", true, true, ""},
    {"Label3(1)", true, true, "DHCP："},
    {"Check1(0)", true, true, "开启"},
    {"Label3(2)", true, true, "设备IP："},
    {"MBox1(0)", true, true, "192.168.001.254"},
    {"Label3(3)", true, true, "子网掩码："},
    {"MBox1(1)", true, true, "..."},
    {"Label3(4)", true, true, "网关:"},
    {"MBox1(2)", true, true, "..."},
    {"Label3(5)", true, true, "串口协商配置："},
    {"Check1(1)", true, true, "开启"},
    // Frame2
    {"Label3(6)", true, true, "网络模式："},
    {"Combo3", true, true, "TCP SERVER"},
    {"Label3(7)", true, true, "本地端口："},
    {"Check2", true, false, "随机"},
    {"Text2(0)", true, true, "0"},
    {"Label3(14)", false, true, "目的IP："},
    {"MBox1(3)", false, true, "..."},
    {"Label3(9)", false, true, "目的端口号："},
    {"Text2(1)", false, true, "0"},
    {"Label3(10)", true, true, "网线断开："},
    {"Check3", true, true, "关闭网络连接"},
    // Frame4
    {"Label3(11)", true, true, "RX打包长度：         <=1024"},
    {"Text3", true, true, "0"},
    {"Label3(12)", true, true, "RX打包超时：        （10ms）"},
    {"Text4", true, true, "0"},
    {"Label3(13)", true, true, "网络连接时： "},
    {"Check4", true, true, "清空串口数据"},
    {"Label3(8)", false, true, "目的IP/域名："},
    {"Combo4", false, true, "IP"},
    {"Label3(15)", false, true, "DNS名："},
    {"Text2(2)", false, true, ""},
    // Frame3
    {"Check8", true, true, "启用端口2"},
    {"Label3(25)", true, true, "网络模式："},
    {"Combo6", true, true, "TCP SERVER"},
    {"Label3(24)", true, true, "本地端口："},
    {"Check7", true, true, "随机"},
    {"Text2(3)", true, true, "0"},
    {"Label3(23)", true, true, "目的IP/域名："},
    {"Combo5", true, true, "IP"},
    {"Label3(17)", true, true, "目的IP："},
    {"MBox1(4)", true, true, "..."},
    {"Label3(16)", true, true, "DNS名："},
    {"Text2(5)", true, true, ""},
    {"Label3(22)", true, true, "目的端口号："},
    {"Text2(4)", true, true, "0"},
    {"Label3(21)", true, true, "网线断开："},
    {"Check6", true, true, "关闭网络连接"},
    {"Label3(20)", true, true, "RX打包长度：         <=1024"},
    {"Text7", true, true, "0"},
    {"Label3(19)", true, true, "RX打包超时：        （10ms）"},
    {"Text6", true, true, "0"},
    {"Label3(18)", true, true, "网络连接时： "},
    {"Check5", true, true, "清空串口数据"},
};

// Controls that may share pixels: the tab sits on Frame2's top edge, port
// 2's two destination pairs share one spot, each packing caption runs under
// its text box, and three check boxes of the design touch their neighbour.
bool mayOverlap(const QString& a, const QString& b) {
    // Built on the first call and kept, since nothingOverlaps asks for many pairs. A multimap is
    // needed because one name can have several partners, as "Label3(16)" does. The overlaps can be
    // read off the pixel table: TabStrip1 covers rows 246 to 270 and Frame2 starts at 268; Check2
    // covers columns 126 to 174 and Text2(0) starts at 174.
    static const std::multimap<QString, QString> pairs{
        {"TabStrip1", "Frame2"},
        {"Label3(16)", "Label3(17)"},
        {"Label3(16)", "MBox1(4)"},
        {"Label3(17)", "Text2(5)"},
        {"MBox1(4)", "Text2(5)"},
        {"Label3(11)", "Text3"},
        {"Label3(12)", "Text4"},
        {"Label3(20)", "Text7"},
        {"Label3(19)", "Text6"},
        {"Label3(17)", "Label3(16)"},
        // The design's check boxes reach one pixel into the box beside them.
        {"Check2", "Text2(0)"},
        {"Check7", "Text2(3)"},
        {"Check6", "Text7"},
    };
    // The pair of iterators is bound by value, so the loop can advance it directly. A name that is
    // no key gives an empty range and the body does not run.
    for (auto [it, end] = pairs.equal_range(a); it != end; ++it) {
        if (it->second == b) {
            return true;
        }
    }
    // The second pass swaps the roles, so a pair needs to be listed in one direction only:
    // ("Text2(0)", "Check2") is found under the key "Check2".
    for (auto [it, end] = pairs.equal_range(b); it != end; ++it) {
        if (it->second == a) {
            return true;
        }
    }
    // A pair that is not listed counts as an error when it overlaps, so a new control that shares
    // pixels with a neighbour on purpose needs a row above.
    return false;
}

} // namespace

// Qt Test runs each private slot as a test and calls a slot named with the suffix _data first to
// supply the rows of its namesake. Each test, and each row of a data-driven one, builds its own
// FormHarness, so clicks and resizing in one leave nothing behind for the next.
class Form1Startup : public QObject {
    Q_OBJECT

  private slots:
    // The column names and types have to match the QFETCH lines of controlsAtStart, and the values
    // have to be streamed in the order in which the columns were added.
    void controlsAtStart_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        for (const auto& row : kStart) {
            QTest::newRow(row.name)
                << QString(row.name) << row.shown << row.enabled << QString(row.text);
        }
    }
    // Runs once for each row of kStart, with a new form each time, so one wrong control fails its
    // own row and the others are still checked.
    void controlsAtStart() {
        QFETCH(QString, name);
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        FormHarness h;
        // findChild searches recursively, so controls inside the frames are found from the window
        // as well. It returns null for an unknown name, which has to stop the test before stateOf
        // uses the pointer.
        auto* control = h.f().window().findChild<QWidget*>(name);
        QVERIFY2(control != nullptr, qPrintable(name));
        const ControlState state = stateOf(control);
        QCOMPARE(state.shown, shown);
        QCOMPARE(state.enabled, enabled);
        QCOMPARE(state.text, text);
        // A negative value stands for a control that has no check state, which leaves nothing to
        // compare.
        if (state.check >= 0) {
            QCOMPARE(state.check, 0); // every check box starts clear
        }
    }

    // Every named control is in the table, so none is left unchecked.
    void everyControlIsListed() {
        FormHarness h;
        // The two checks work in opposite directions. The set lookup catches a control that has no
        // row in kStart, and the size comparison at the end catches a row for which the snapshot
        // has no control.
        QSet<QString> listed;
        for (const auto& row : kStart) {
            listed.insert(row.name);
        }
        for (const auto& state : snapshot(h.f())) {
            QVERIFY2(listed.contains(state.name), qPrintable(state.name));
        }
        // With every snapshot name already found in the table and names unique on both sides,
        // equal sizes mean that both hold the same controls.
        QCOMPARE(snapshot(h.f()).size(), std::size(kStart));
    }

    // Checks that index i of a control array leads to the control whose object name carries the
    // same i. Code that picks a field by index would otherwise read or write its neighbour.
    void controlArraysAndMembers() {
        FormHarness h;
        auto& f = h.f();
        for (std::size_t i = 0; i < f.controls<QLabel>("Label3").size(); ++i) {
            // Tested before objectName() is called on it, so an index without a control fails the
            // test instead of crashing it.
            QVERIFY(f.control<QLabel>("Label3", i) != nullptr);
            QCOMPARE(f.control<QLabel>("Label3", i)->objectName(),
                     QStringLiteral("Label3(%1)").arg(i));
        }
        for (std::size_t i = 0; i < f.controls<QLineEdit>("Text2").size(); ++i) {
            QCOMPARE(f.control<QLineEdit>("Text2", i)->objectName(),
                     QStringLiteral("Text2(%1)").arg(i));
        }
        for (std::size_t i = 0; i < f.controls<QLineEdit>("MBox1").size(); ++i) {
            QCOMPARE(f.control<QLineEdit>("MBox1", i)->objectName(),
                     QStringLiteral("MBox1(%1)").arg(i));
            // In a Qt input mask "0" allows a digit without requiring one, and the part after the
            // semicolon sets the character shown for blanks. That is why an address may stay empty
            // or partly filled.
            QCOMPARE(f.control<QLineEdit>("MBox1", i)->inputMask(),
                     QStringLiteral("000.000.000.000;_"));
            // With a mask set, the maximum length follows from the mask: four groups of three
            // digits and three dots make 15.
            QCOMPARE(f.control<QLineEdit>("MBox1", i)->maxLength(), 15);
        }
        // Elements are looked up here with square brackets, while their object names use
        // parentheses. Both spellings must lead to the same control.
        QCOMPARE(f.control<QCheckBox>("Check1[1]")->objectName(), QStringLiteral("Check1(1)"));
        QCOMPARE(f.control<QLineEdit>("Text5[3]")->objectName(), QStringLiteral("Text5(3)"));
        QCOMPARE(f.control<QLabel>("Label6[2]")->objectName(), QStringLiteral("Label6(2)"));
        QCOMPARE(f.control<QLabel>("Label1[1]")->objectName(), QStringLiteral("Label1(1)"));
        QVERIFY(f.control<ui::ClickLabel>("Label2")->font().bold());
        QVERIFY(f.control<QCheckBox>("Check8")->font().bold());
        // The counterpart to the two checks above: it fails if bold was set for the whole form
        // instead of for single controls.
        QVERIFY(!f.control<QLabel>("Label3[0]")->font().bold());
    }

    void listsAtStart() {
        FormHarness h;
        auto& f = h.f();
        // Compared character for character, so the spelling of the second entry and the blank
        // after "UDP SERVER" are part of what is expected.
        const QStringList modes{"TCP SERVER", "TCP CLENT", "UDP SERVER ", "UDP CLIENT"};
        const QStringList kinds{"IP", "域名"};
        // QComboBox has no call that returns all its entries at once, so they are gathered one by
        // one. Comparing whole lists also checks their number and order.
        auto items = [](const QComboBox* combo) {
            QStringList all;
            for (int i = 0; i < combo->count(); ++i) {
                all << combo->itemText(i);
            }
            return all;
        };
        QCOMPARE(items(f.control<QComboBox>("Combo3")), modes);
        QCOMPARE(items(f.control<QComboBox>("Combo6")), modes);
        QCOMPARE(items(f.control<QComboBox>("Combo4")), kinds);
        QCOMPARE(items(f.control<QComboBox>("Combo5")), kinds);
        QCOMPARE(f.control<QComboBox>("Combo1")->count(), 0);
        // Combo2 shows "请选择" at start although it has no entries: the prompt is edit text and not
        // an item, so it never counts as a device.
        QCOMPARE(f.control<QComboBox>("Combo2")->count(), 0);
        // The Load handler chooses port 1's mode and address kind; port 2's
        // lists show their text with nothing chosen.
        QCOMPARE(f.control<QComboBox>("Combo3")->currentIndex(), 0);
        QCOMPARE(f.control<QComboBox>("Combo4")->currentIndex(), 0);
        QCOMPARE(f.control<QComboBox>("Combo5")->currentIndex(), -1);
        QCOMPARE(f.control<QComboBox>("Combo6")->currentIndex(), -1);
        QCOMPARE(f.control<QComboBox>("Combo1")->currentIndex(), -1);
        QCOMPARE(f.control<QComboBox>("Combo2")->currentIndex(), -1);
        for (auto* combo : {f.control<QComboBox>("Combo1"), f.control<QComboBox>("Combo2"),
                            f.control<QComboBox>("Combo3"), f.control<QComboBox>("Combo4"),
                            f.control<QComboBox>("Combo5"), f.control<QComboBox>("Combo6")}) {
            // Text without a chosen item depends on this. A combo box that is not editable has an
            // empty current text at index -1, and the texts kStart expects for Combo2, Combo5 and
            // Combo6 would be lost.
            QVERIFY(combo->isEditable());
        }
        QCOMPARE(f.control<QTabBar>("TabStrip1")->count(), 1);
        QCOMPARE(f.control<QTabBar>("TabStrip1")->tabText(0), QStringLiteral("端口1"));
    }

    void deviceListColumns() {
        FormHarness h;
        auto* list = h.f().control<QTreeWidget>("ListView1");
        QCOMPARE(list->columnCount(), 4);
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!list->isHeaderHidden());
        // Without root decoration no space for expand arrows is taken from the first column, so
        // the tree widget looks like a flat table.
        QVERIFY(!list->rootIsDecorated());
        const QStringList headers{"设备名", "设备IP", "设备MAC", "版本"};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(list->headerItem()->text(c), headers[c]);
        }
        // 9975 twips wide: 2493.75 twips for each of the first three columns
        // and 1246.875 for the version, so seven eighths of the width.
        QCOMPARE(list->width(), 665);
        // At 15 twips to the pixel the exact widths are 166.25 and 83.125 pixels. The expected
        // values go through ui::toPixels so that the fractions are rounded by the same rule as
        // elsewhere in the form code.
        QCOMPARE(list->columnWidth(0), ui::toPixels(2493.75));
        QCOMPARE(list->columnWidth(1), ui::toPixels(2493.75));
        QCOMPARE(list->columnWidth(2), ui::toPixels(2493.75));
        QCOMPARE(list->columnWidth(3), ui::toPixels(1246.875));
    }

    void moduleStateAtStart() {
        FormHarness h;
        auto& f = h.f();
        QCOMPARE(f.adapterIp, zeros16());
        QCOMPARE(f.adapterMac, zeros16());
        QCOMPARE(f.clickCount, std::uint8_t{0});
        // ModuleConfig{} and the other braced temporaries are value-initialised, so these lines
        // expect that starting the form has put nothing into the configurations, not even the
        // defaults visible in the controls.
        QCOMPARE(f.cfgIn, ModuleConfig{});
        QCOMPARE(f.cfgOut, ModuleConfig{});
        QCOMPARE(f.basicCfg, BasicConfig{});
        QCOMPARE(f.port1Cfg, PortConfig{});
        QCOMPARE(f.port2Cfg, PortConfig{});
        // The names are the buffers themselves.
        QCOMPARE(&f.cfgOut, &f.buffers.cfgOut);
        // Addresses are compared because the value checks above could not tell a reference from a
        // separate copy: both would hold the same initial values. With one shared object, a write
        // through either name is seen through the other.
        QCOMPARE(&f.port2Cfg, &f.buffers.port2Cfg);
    }

    // Winsock starts once, first; loading calls neither the library nor the
    // adapter source and shows no message.
    void loadOrder() {
        FormHarness h;
        QCOMPARE(h.winsockStarts, 1);
        // The start count alone says nothing about order. This value would show a call that came
        // before the Winsock start.
        QCOMPARE(h.callsBeforeWinsock, std::size_t{0});
        QVERIFY(h.library.calls.empty());
        QVERIFY(h.adapters.calls.empty());
        QVERIFY(h.messages.shown.isEmpty());
        // An empty list means that nothing during start has asked the program to end.
        QVERIFY(h.programEnd.codes.empty());
    }

    void windowGeometry() {
        FormHarness h;
        auto& f = h.f();
        QCOMPARE(f.window().windowTitle(), QStringLiteral("Quillon"));
        // The window is measured in whole pixels and converted back, so this holds only while both
        // constants are multiples of 15 twips.
        QCOMPARE(ui::toTwips(f.window().width()), ui::kClientWidthTwips);
        QCOMPARE(ui::toTwips(f.window().height()), ui::kClientHeightTwips);
        // At start the window ends just below Frame1 and Frame2; the serial
        // row, Frame4 and Frame3 lie below it.
        const QRect client = f.window().rect();
        // geometry() is relative to the parent, so it can be compared with the window's own
        // rectangle only for controls placed directly on the window, as these are.
        QVERIFY(client.contains(f.control<QGroupBox>("Frame1")->geometry()));
        QVERIFY(client.contains(f.control<QGroupBox>("Frame2")->geometry()));
        QVERIFY(client.contains(f.control<QPushButton>("Command5")->geometry()));
        // The casts give the list one element type. Without them the pointers have different types
        // and the type of the braced list cannot be deduced.
        for (QWidget* below : {static_cast<QWidget*>(f.control<QGroupBox>("Frame3")),
                               static_cast<QWidget*>(f.control<QGroupBox>("Frame4")),
                               static_cast<QWidget*>(f.control<QLineEdit>("Text5[3]")),
                               static_cast<QWidget*>(f.control<QLabel>("Label7"))}) {
            // QRect::bottom() is the last row inside the rectangle, one less than top plus height.
            // The highest of these four controls is Text5(3) with its top at 514, so the client
            // area may be at most 515 pixels high.
            QVERIFY2(below->geometry().top() >= client.bottom(), qPrintable(below->objectName()));
        }
    }

    // Every control whose place the design gives stands on the design's
    // pixels: twips divided by 15 (96 dots per inch), worked out by hand from
    // the design's twips (in the comments) rather than by the form's own
    // conversion, so a wrong row of the geometry table fails here.
    void controlsStandOnTheDesignsPixels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("pixels");
        // Each rectangle is left, top, width and height within the control's own container: rows
        // up to Frame3 count from the window, the later ones from the frame that holds them. The
        // Label3 captions are left out here and have their places checked by the three caption
        // tests further down.
        const struct {
            const char* name;
            QRect pixels;
        } design[] = {
            {"Combo1", {8, 16, 665, 27}},       // 120, 240, 9975, 405
            {"Command1", {680, 16, 81, 33}},    // 10200, 240, 1215, 495
            {"Label1(0)", {8, 46, 225, 17}},    // 120, 690, 3375, 255
            {"Label1(1)", {244, 46, 225, 17}},  // 3660, 690, 3375, 255
            {"ListView1", {8, 66, 665, 117}},   // 120, 990, 9975, 1755
            {"Command2", {680, 66, 83, 35}},    // 10200, 990, 1245, 525
            {"Label2", {12, 208, 57, 21}},      // 180, 3120, 855, 315
            {"Combo2", {72, 206, 217, 24}},     // 1080, 3090, 3255, 360
            {"Frame1", {12, 242, 269, 249}},    // 180, 3630, 4035, 3735
            {"TabStrip1", {292, 246, 377, 25}}, // 4380, 3690, 5655, 375
            {"Frame2", {292, 268, 379, 223}},   // 4380, 4020, 5685, 3345
            {"Command3", {684, 268, 83, 35}},   // 10260, 4020, 1245, 525
            {"Command4", {684, 318, 83, 35}},   // 10260, 4770, 1245, 525
            {"Command5", {684, 370, 83, 35}},   // 10260, 5550, 1245, 525
            {"Label6(0)", {14, 520, 43, 19}},   // 210, 7800, 645, 285
            {"Text5(0)", {58, 518, 77, 23}},    // 870, 7770, 1155, 345
            {"Label6(1)", {148, 520, 43, 19}},  // 2220, 7800, 645, 285
            {"Text5(1)", {192, 518, 33, 23}},   // 2880, 7770, 495, 345
            {"Label6(2)", {238, 520, 43, 19}},  // 3570, 7800, 645, 285
            {"Text5(2)", {282, 516, 33, 23}},   // 4230, 7740, 495, 345
            {"Label6(3)", {330, 518, 43, 19}},  // 4950, 7770, 645, 285
            {"Text5(3)", {374, 514, 33, 23}},   // 5610, 7710, 495, 345
            {"Label7", {412, 518, 365, 15}},    // 6180, 7770, 5475, 225
            {"Frame4", {14, 546, 763, 65}},     // 210, 8190, 11445, 975
            {"Frame3", {14, 616, 763, 103}},    // 210, 9240, 11445, 1545
            {"Text1", {70, 20, 189, 27}},       // 1050, 300, 2835, 405
            {"Check1(0)", {72, 54, 53, 29}},    // 1080, 810, 795, 435
            {"MBox1(0)", {74, 90, 107, 23}},    // 1110, 1350, 1605, 345
            {"MBox1(1)", {74, 126, 107, 23}},   // 1110, 1890, 1605, 345
            {"MBox1(2)", {74, 164, 107, 23}},   // 1110, 2460, 1605, 345
            {"Check1(1)", {108, 202, 53, 29}},  // 1620, 3030, 795, 435
            {"Combo3", {124, 20, 109, 20}},     // 1860, 300, 1635, 300
            {"Check2", {126, 60, 49, 19}},      // 1890, 900, 735, 285
            {"Text2(0)", {174, 58, 59, 19}},    // 2610, 870, 885, 285
            {"MBox1(3)", {124, 98, 107, 23}},   // 1860, 1470, 1605, 345
            {"Text2(1)", {126, 140, 59, 19}},   // 1890, 2100, 885, 285
            {"Check3", {126, 180, 93, 21}},     // 1890, 2700, 1395, 315
            {"Text3", {88, 12, 59, 21}},        // 1320, 180, 885, 315
            {"Text4", {332, 12, 59, 21}},       // 4980, 180, 885, 315
            {"Check4", {584, 14, 101, 15}},     // 8760, 210, 1515, 225
            {"Combo4", {88, 40, 87, 20}},       // 1320, 600, 1305, 300
            {"Text2(2)", {290, 34, 85, 23}},    // 4350, 510, 1275, 345
            {"Check8", {48, 22, 115, 15}},      // 720, 330, 1725, 225
            {"Combo6", {98, 48, 109, 20}},      // 1470, 720, 1635, 300
            {"Check7", {116, 74, 49, 19}},      // 1740, 1110, 735, 285
            {"Text2(3)", {164, 74, 59, 19}},    // 2460, 1110, 885, 285
            {"Combo5", {342, 26, 87, 20}},      // 5130, 390, 1305, 300
            {"MBox1(4)", {340, 50, 107, 23}},   // 5100, 750, 1605, 345
            {"Text2(5)", {340, 50, 85, 23}},    // 5100, 750, 1275, 345
            {"Text2(4)", {340, 76, 59, 19}},    // 5100, 1140, 885, 285
            {"Check6", {586, 10, 93, 21}},      // 8790, 150, 1395, 315
            {"Text7", {586, 30, 59, 21}},       // 8790, 450, 885, 315
            {"Text6", {586, 54, 59, 21}},       // 8790, 810, 885, 315
            {"Check5", {584, 78, 101, 15}},     // 8760, 1170, 1515, 225
        };
        // The control's name is also the row tag, so a failure names the control that is out of
        // place.
        for (const auto& row : design) {
            QTest::newRow(row.name) << QString(row.name) << row.pixels;
        }
    }
    void controlsStandOnTheDesignsPixels() {
        QFETCH(QString, name);
        QFETCH(QRect, pixels);
        FormHarness h;
        auto* control = h.f().window().findChild<QWidget*>(name);
        QVERIFY2(control != nullptr, qPrintable(name));
        // Compared in the parent's coordinates. Text1 is expected at 70, 20 inside Frame1, not at
        // 82, 262, where it lies in the window.
        QCOMPARE(control->geometry(), pixels);
    }

    // The captions whose places the design leaves open end just left of their
    // field (at most 3 pixels before it) and sit vertically centred on it
    // (to a pixel). The captions of the packing boxes run under their box and
    // are checked by packingCaptionsLeaveRoomForTheirBox.
    void captionsStandBesideTheirField_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        // Where several fields follow a caption, the leftmost one is its partner: Label3(7) is
        // paired with Check2 at column 126 and not with Text2(0) at 174.
        const char* pairs[][2] = {
            {"Label3(0)", "Text1"},    {"Label3(1)", "Check1(0)"}, {"Label3(2)", "MBox1(0)"},
            {"Label3(3)", "MBox1(1)"}, {"Label3(4)", "MBox1(2)"},  {"Label3(5)", "Check1(1)"},
            {"Label3(6)", "Combo3"},   {"Label3(7)", "Check2"},    {"Label3(14)", "MBox1(3)"},
            {"Label3(9)", "Text2(1)"}, {"Label3(10)", "Check3"},   {"Label3(13)", "Check4"},
            {"Label3(8)", "Combo4"},   {"Label3(15)", "Text2(2)"}, {"Label3(25)", "Combo6"},
            {"Label3(24)", "Check7"},  {"Label3(23)", "Combo5"},   {"Label3(22)", "Text2(4)"},
            {"Label3(21)", "Check6"},  {"Label3(18)", "Check5"},
        };
        for (const auto& pair : pairs) {
            QTest::newRow(pair[0]) << QString(pair[0]) << QString(pair[1]);
        }
    }
    void captionsStandBesideTheirField() {
        QFETCH(QString, caption);
        QFETCH(QString, field);
        FormHarness h;
        auto* label = h.f().window().findChild<QWidget*>(caption);
        auto* box = h.f().window().findChild<QWidget*>(field);
        QVERIFY(label != nullptr && box != nullptr);
        // Both rectangles are relative to their parents, so the distances below mean something
        // only when the two share one.
        QCOMPARE(label->parentWidget(), box->parentWidget());
        const QRect l = label->geometry();
        const QRect b = box->geometry();
        // Left plus width is the first column after the caption; QRect::right() would be one less.
        // A gap of 0 means that caption and field touch, and a negative gap that they overlap.
        const int gap = b.left() - (l.left() + l.width());
        QVERIFY2(gap >= 0 && gap <= 3, qPrintable(QString::number(gap)));
        // Doubled centres, so that half pixels compare exactly.
        const int centreOffset = (2 * l.top() + l.height()) - (2 * b.top() + b.height());
        // A doubled offset of 2 is one pixel. Text1 has its top at 20 and is 27 high, so its
        // doubled centre is 67; a caption 17 high passes with its top at 24, 25 or 26, which gives
        // 65, 67 or 69.
        QVERIFY2(std::abs(centreOffset) <= 2, qPrintable(QString::number(centreOffset)));
    }

    // Port 2's two destination captions are placed by the design: "目的IP："
    // at 4230, 840 and "DNS名：" at 4440, 810 twips; both end at or before
    // their shared field.
    void port2DestinationCaptionsStandOnTheDesignsPixels() {
        FormHarness h;
        auto& f = h.f();
        auto* ipCaption = f.window().findChild<QWidget*>("Label3(17)");
        auto* nameCaption = f.window().findChild<QWidget*>("Label3(16)");
        QVERIFY(ipCaption != nullptr && nameCaption != nullptr);
        // Worked out from the twips above: 4230 / 15 = 282 and 840 / 15 = 56, then 4440 / 15 = 296
        // and 810 / 15 = 54.
        QCOMPARE(ipCaption->geometry().topLeft(), QPoint(282, 56));
        QCOMPARE(nameCaption->geometry().topLeft(), QPoint(296, 54));
        // Column 340 is the left edge of both MBox1(4) and Text2(5). Since right() is the last
        // column inside the caption, a value below 340 keeps the caption clear of the field.
        QVERIFY(ipCaption->geometry().right() < 340);
        QVERIFY(nameCaption->geometry().right() < 340);
    }

    // No two controls of one container overlap, apart from the pairs that
    // share a spot by design, and no control sticks out of its container.
    void nothingOverlaps() {
        FormHarness h;
        // Taken from kStart, so controls that are hidden at start are included. Their geometry is
        // valid all the same, and they must not collide once they are shown.
        std::vector<QWidget*> controls;
        for (const auto& row : kStart) {
            controls.push_back(h.f().window().findChild<QWidget*>(row.name));
        }
        for (QWidget* a : controls) {
            // Controls directly on the window are exempt, because at start the window ends above
            // the serial row and the lower frames. The window's own bounds are covered by
            // windowGeometry and heightToggle.
            QVERIFY2(QRect(QPoint(0, 0), a->parentWidget()->size()).contains(a->geometry()) ||
                         a->parentWidget() == &h.f().window(),
                     qPrintable(a->objectName()));
            for (QWidget* b : controls) {
                // Besides a control and itself, this skips controls with different parents, since
                // their coordinates have different origins and an intersection would mean nothing.
                if (a == b || a->parentWidget() != b->parentWidget() ||
                    mayOverlap(a->objectName(), b->objectName())) {
                    continue;
                }
                // intersects() needs at least one shared pixel, so controls that merely touch edge
                // to edge pass. Each pair comes up twice, once in each order, which is why
                // mayOverlap has to give the same answer both ways.
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + " overlaps " + b->objectName()));
            }
        }
    }

    // Each caption fits its label: a right-aligned caption whole, a caption
    // that starts at the label's left edge at least with all its ink.
    void captionsFit() {
        FormHarness h;
        for (QLabel* label : h.f().window().findChildren<QLabel*>()) {
            // Labels without a name are not controls of the form. The four named ones are packing
            // captions, whose run of blanks makes room for a text box;
            // packingCaptionsLeaveRoomForTheirBox measures them in parts.
            if (label->objectName().isEmpty() || label->objectName() == "Label3(11)" ||
                label->objectName() == "Label3(12)" || label->objectName() == "Label3(19)" ||
                label->objectName() == "Label3(20)") {
                continue;
            }
            const QString text = label->text();
            const int width = label->contentsRect().width();
            const bool fromLeft = (label->alignment() & Qt::AlignLeft) != 0;
            // For a left-aligned caption only the inked part has to fit, and right() is inclusive,
            // hence the + 1. The advance width used for the others also counts trailing blanks,
            // such as the one at the end of Label3(13), because they shift right-aligned text to
            // the left.
            const int needed = fromLeft ? label->fontMetrics().tightBoundingRect(text).right() + 1
                                        : label->fontMetrics().horizontalAdvance(text);
            QVERIFY2(needed <= width,
                     qPrintable(label->objectName() +
                                QStringLiteral(" needs %1 of %2").arg(needed).arg(width)));
        }
    }

    // The caption runs around its text box: the part before the blanks ends
    // left of the box and the unit starts right of it.
    void packingCaptionsLeaveRoomForTheirBox() {
        FormHarness h;
        auto& f = h.f();
        // The numbers of port 2 run the other way from those of port 1: the length caption
        // Label3(20) belongs to Text7 and the timeout caption Label3(19) to Text6.
        const std::pair<QLabel*, QLineEdit*> pairs[] = {
            {f.control<QLabel>("Label3[11]"), f.control<QLineEdit>("Text3")},
            {f.control<QLabel>("Label3[12]"), f.control<QLineEdit>("Text4")},
            {f.control<QLabel>("Label3[20]"), f.control<QLineEdit>("Text7")},
            {f.control<QLabel>("Label3[19]"), f.control<QLineEdit>("Text6")}};
        for (const auto& [label, box] : pairs) {
            const QString text = label->text();
            // Two blanks in a row mark the start of the gap, so a single blank inside the wording
            // would not split the caption. The check below also catches -1, the result when there
            // is no gap.
            const qsizetype blanks = text.indexOf("  ");
            QVERIFY(blanks > 0);
            const QFontMetrics metrics = label->fontMetrics();
            // For "RX打包长度：         <=1024" the first width covers the part up to the colon and the
            // second covers "<=1024", trimmed of the blanks that lie behind the box.
            const int before = metrics.horizontalAdvance(text.left(blanks));
            const int after = metrics.horizontalAdvance(text.mid(blanks).trimmed());
            QVERIFY2(box->geometry().left() - label->geometry().left() >= before, qPrintable(text));
            // Both edges are inclusive right columns, so their difference is exactly the number of
            // columns left for the unit beyond the box.
            QVERIFY2(label->geometry().right() - box->geometry().right() >= after,
                     qPrintable(text));
            // These are pairs that mayOverlap lets through. Here the overlap is required, so a
            // caption moved away from its box fails.
            QVERIFY(box->geometry().intersects(label->geometry()));
        }
    }

    // The buttons show their background colour, also while disabled.
    void buttonColours() {
        FormHarness h;
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        // Command1 and Command2 are enabled at start and the other three disabled, so this list
        // covers both states without changing any button.
        const std::pair<QPushButton*, QColor> buttons[] = {
            {f.control<QPushButton>("Command1"), QColor(255, 255, 255)},
            {f.control<QPushButton>("Command2"), QColor(255, 255, 255)},
            {f.control<QPushButton>("Command3"), QColor(255, 224, 192)},
            {f.control<QPushButton>("Command4"), QColor(192, 192, 255)},
            {f.control<QPushButton>("Command5"), QColor(192, 192, 192)}};
        for (const auto& [button, colour] : buttons) {
            // grab() renders the button into a pixmap of its own, and the image conversion makes
            // single pixels readable.
            const QImage image = button->grab().toImage();
            // Both sample points lie a few pixels inside the edge, one at the left at half height
            // and one at the top right. This keeps them off the border and away from the centred
            // caption, where the colour would differ.
            QCOMPARE(image.pixelColor(4, image.height() / 2), colour);
            QCOMPARE(image.pixelColor(image.width() - 5, 4), colour);
        }
    }

    void heightToggle() {
        FormHarness h;
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        // Kept for the last check: the toggle may change the height only.
        const int width = f.window().width();
        const int start = f.window().outerHeightTwips();
        // Heights are whole pixels: 8000 twips are 533 pixels, 7995 twips.
        const int shortHeight = ui::toTwips(ui::toPixels(ui::kShortHeightTwips));
        // The expected sequence depends on this. Starting below the threshold, the first completed
        // set of three clicks has to make the window tall.
        QVERIFY(start < ui::kHeightToggleTwips);

        QTest::mouseClick(f.control<ui::ClickLabel>("Label2"), Qt::LeftButton);
        QTest::mouseClick(f.control<ui::ClickLabel>("Label2"), Qt::LeftButton);
        // Two clicks are only counted. The height must not move before the third.
        QCOMPARE(f.clickCount, std::uint8_t{2});
        QCOMPARE(f.window().outerHeightTwips(), start);

        QTest::mouseClick(f.control<ui::ClickLabel>("Label2"), Qt::LeftButton);
        // The third click both switches the height and sets the count back to 0, so the next
        // switch again takes three clicks.
        QCOMPARE(f.clickCount, std::uint8_t{0});
        // Compared without the pixel round trip used for the short height, so the tall height has
        // to be a whole number of pixels.
        QCOMPARE(f.window().outerHeightTwips(), ui::kTallHeightTwips);
        // Tall, the whole layout is inside the window.
        QVERIFY(f.window().rect().contains(f.control<QGroupBox>("Frame3")->geometry()));

        // The window is now above the threshold, so the next three clicks take it to the short
        // height. That is a fixed value of its own and not the height saved in start.
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(f.control<ui::ClickLabel>("Label2"), Qt::LeftButton);
        }
        QCOMPARE(f.window().outerHeightTwips(), shortHeight);
        QVERIFY(f.window().rect().contains(f.control<QGroupBox>("Frame2")->geometry()));
        // Frame4 starts at row 546, below the 533 pixels of the short height, while Frame2 ends at
        // row 490 and stays fully visible.
        QVERIFY(!f.window().rect().contains(f.control<QGroupBox>("Frame4")->geometry()));
        QCOMPARE(f.window().width(), width);
    }

    // The third click compares the height at that moment with 10000 twips.
    void heightToggleThreshold_data() {
        QTest::addColumn<int>("heightPixels");
        QTest::addColumn<int>("expectedTwips");
        const int shortHeight = ui::toTwips(ui::toPixels(ui::kShortHeightTwips));
        // 10000 twips are not a whole number of pixels, so the rows take the heights on either
        // side: 666 * 15 = 9990 still switches to tall, and 667 * 15 = 10005 switches to short.
        // The 700 pixel row lies well above the threshold.
        QTest::newRow("9990 twips") << 666 << ui::kTallHeightTwips;
        QTest::newRow("10005 twips") << 667 << shortHeight;
        QTest::newRow("10500 twips") << 700 << shortHeight;
    }
    void heightToggleThreshold() {
        QFETCH(int, heightPixels);
        QFETCH(int, expectedTwips);
        FormHarness h;
        auto& f = h.f();
        // setFixedHeight sets the minimum and the maximum together. The handler has to replace
        // these limits to reach the expected height, since a plain resize would be held at the
        // value set here.
        f.window().setFixedHeight(heightPixels);
        for (int i = 0; i < 3; ++i) {
            // The handler is called directly, so this test depends on neither mouse events nor an
            // exposed window. The count starts at 0, which makes the third call the one that
            // switches.
            f.Label2_Click();
        }
        QCOMPARE(f.window().outerHeightTwips(), expectedTwips);
    }

    // A click that is not a click (pressed elsewhere, released on the label)
    // does not count.
    void onlyWholeClicksCount() {
        FormHarness h;
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        // Sends a release with no press before it, as the label receives when the button went down
        // somewhere else.
        QTest::mouseRelease(f.control<ui::ClickLabel>("Label2"), Qt::LeftButton);
        QCOMPARE(f.clickCount, std::uint8_t{0});
        // This one is a complete press and release, but with the right button, which must not
        // count either.
        QTest::mouseClick(f.control<ui::ClickLabel>("Label2"), Qt::RightButton);
        QCOMPARE(f.clickCount, std::uint8_t{0});
    }

    void tabClickChangesNothing() {
        FormHarness h;
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        // Taken after the window is exposed, so that changes caused by showing it are not mistaken
        // for an effect of the click.
        const auto before = snapshot(f);
        // The position is given because mouseClick otherwise aims at the centre of the widget. The
        // strip is 377 pixels wide and has a single tab, so the centre could lie beside that tab.
        QTest::mouseClick(f.control<QTabBar>("TabStrip1"), Qt::LeftButton, {},
                          f.control<QTabBar>("TabStrip1")->tabRect(0).center());
        // The tab is already the current one, and QTabBar reports a changed tab only when the
        // index really changes. The direct call makes sure that the handler itself runs before the
        // snapshots are compared.
        f.TabStrip1_Click();
        QCOMPARE(snapshot(f), before);
        QVERIFY(h.messages.shown.isEmpty());
        QVERIFY(h.library.calls.empty());
    }
};

// Supplies main() with the application object that widgets need and runs the slots in the order of
// their declaration. The moc output is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(Form1Startup)
#include "tst_form1_startup.moc"
