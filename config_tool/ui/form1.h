// Form1: Quillon's only window.
//
// The controls carry the names of the form's design (Command1, Combo3,
// control arrays as Text2[0], Check1[1], MBox1[4], Label3[17]); every control
// also has that name as its object name ("Text2(0)") for tests. Handlers are
// named after control and event. Assigning a selection or a check state from
// code runs the control's handler at once, and only when the value really
// changes, as a user's change does.
//
// The window turns controls into values and values into controls; the core
// does everything else (adapter records, search entries, addresses, the
// configuration block). The handlers are spread over files by subject:
//   form1.cpp              controls, start-up, height toggle, delay
//   form1_adapters.cpp     Command1, Combo1
//   form1_search.cpp       Command2, ListView1
//   form1_panels.cpp       the panel rules (Combo3, Combo5, Check1, Check2, Check7)
//   form1_module_ops.cpp   Command3, Command4, Command5 (read, write, initialize)
#pragma once

#include "form1_services.h"
#include "form_controls.h"
#include "module_config.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTreeWidget;

namespace quillon {
struct FieldSpec;
}

namespace quillon::ui {

class Form1 : public QWidget {
  public:
    // Builds every control and runs Form_Load, as creating the form does.
    // The services must outlive the form.
    explicit Form1(Form1Services services, QWidget* parent = nullptr);

    // --- Controls placed on the window ---
    QComboBox* Combo1 = nullptr;
    QPushButton* Command1 = nullptr;
    std::array<QLabel*, 2> Label1{};
    QTreeWidget* ListView1 = nullptr;
    QPushButton* Command2 = nullptr;
    ClickLabel* Label2 = nullptr;
    QComboBox* Combo2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QTabBar* TabStrip1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    std::array<QLabel*, 4> Label6{};
    std::array<QLineEdit*, 4> Text5{};
    QLabel* Label7 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame3 = nullptr;

    // --- Captions of the frames' fields, Label3(0) to Label3(25) ---
    std::array<QLabel*, 26> Label3{};

    // --- Frame1 "基础设置" ---
    QLineEdit* Text1 = nullptr;
    std::array<QCheckBox*, 2> Check1{};
    std::array<QLineEdit*, 5> MBox1{}; // MBox1[0..2] here, [3] in Frame2, [4] in Frame3

    // --- Frame2 and Frame4, port 1 ---
    QComboBox* Combo3 = nullptr;
    QCheckBox* Check2 = nullptr;
    std::array<QLineEdit*, 6> Text2{}; // [0..1] Frame2, [2] Frame4, [3..5] Frame3
    QCheckBox* Check3 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QCheckBox* Check4 = nullptr;
    QComboBox* Combo4 = nullptr;

    // --- Frame3 "端口2" ---
    QCheckBox* Check8 = nullptr;
    QComboBox* Combo6 = nullptr;
    QCheckBox* Check7 = nullptr;
    QComboBox* Combo5 = nullptr;
    QCheckBox* Check6 = nullptr;
    QLineEdit* Text7 = nullptr;
    QLineEdit* Text6 = nullptr;
    QCheckBox* Check5 = nullptr;

    // --- Module-level state, for the window's lifetime ---
    // The chosen adapter: its IPv4 text padded with blanks to 16 characters,
    // and its hardware-address text; both 16 zero characters until chosen.
    std::string adapterIp;
    std::string adapterMac;
    // The five configuration buffers, all zero at start; the names below are
    // the buffers' own names inside `buffers`.
    ConfigBuffers buffers;
    ModuleConfig& cfgIn = buffers.cfgIn;
    ModuleConfig& cfgOut = buffers.cfgOut;
    BasicConfig& basicCfg = buffers.basicCfg;
    PortConfig& port1Cfg = buffers.port1Cfg;
    PortConfig& port2Cfg = buffers.port2Cfg;
    // Clicks on "设备：" since the last height toggle.
    std::uint8_t clickCount = 0;

    // --- Handlers ---
    void Form_Load();
    void Label2_Click();
    void TabStrip1_Click();
    void Command1_Click();
    void Combo1_Click();
    void Command2_Click();
    void ListView1_ItemClick(int row); // row counted from 1
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Combo3_Click();
    void Combo5_Click();
    void Check1_Click(int index);
    void Check2_Click();
    void Check7_Click();

    // Waits until strictly more than `seconds` have passed on the wait
    // clock, processing the window's events between readings.
    void delay(float seconds);

    // --- For the handlers in the other files ---
    ModuleLibrary& library() { return *services_.library; }
    AdapterSource& adapters() { return *services_.adapters; }
    MessageSink& messages() { return *services_.messages; }
    const AnsiCodec& codec() const { return *services_.codec; }

    // Runs a call into the library or the system with the wait cursor shown.
    // A missing library or routine shows its message and ends the program;
    // the call then returns false and the handler must simply return.
    template <class Call> bool callOut(Call&& call);

    // The outer height of the window in twips, title bar and borders included.
    int outerHeightTwips() const;

    // The control that shows a field of the field table, or nullptr for a
    // field the window has no control for.
    QWidget* fieldControl(const FieldSpec& field) const;

  private:
    void buildControls();
    void bindFieldControls();
    void connectHandlers();
    template <class Control, class Signal>
    void connectRule(Control* control, Signal signal, std::function<void()> rule);
    void placeControl(QWidget* control);
    void setOuterHeightTwips(int twips);
    void reportMissing(const BindingError& error);

    Form1Services services_;
    // The field table's control names ("Text2[0]") and the controls placed
    // under them (object name "Text2(0)"), bound once after building.
    std::map<std::string_view, QWidget*> fieldControls_;
    // The panel rule that each rule-bearing control runs on a change, so
    // that a read can run it once more (FieldSpec::reapplyRule).
    std::map<const QWidget*, std::function<void()>> rules_;
};

template <class Call> bool Form1::callOut(Call&& call) {
    try {
        const WaitCursor busy;
        call();
        return true;
    } catch (const BindingError& error) {
        reportMissing(error);
        return false;
    }
}

} // namespace quillon::ui
