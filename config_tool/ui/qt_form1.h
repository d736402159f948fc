// Form1 in Qt 6 Widgets: Quillon's window on Linux.
//
// Glue only. The window builds its controls from the form's description
// (form1Design(), config_tool/form/), implements the view that Form1's
// behaviour reads and sets them through, and forwards what the user does to
// the behaviour's handlers: clicks, and the choices and check states the user
// changes. What the window does is the behaviour's (form1.h of
// config_tool/form/), which this class also is, so that the handlers and the
// form's state keep their names here (form.Command2_Click(), form.cfgOut).
//
// The controls carry the design's names (Command1, Combo3, control arrays as
// Text2[0], Check1[1], MBox1[4], Label3[17]); every control also has that
// name as its object name, with round brackets ("Text2(0)"), for tests.
//
// The view's setters block the controls' signals, so that a change the
// behaviour makes reaches it only through its own rule (a selection or check
// state assigned from code runs the handler once, on a real change). Every
// other change of a list's choice or a check box's state is forwarded once,
// as a user's.
#pragma once

#include "form1.h"
#include "form_controls.h"
#include "qt_services.h"

#include <QWidget>
#include <array>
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

namespace quillon::ui {

class Form1 : public QWidget, public form::Form1View, public form::Form1 {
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

    // --- The view (form1_view.h) ---
    std::string controlText(std::string_view control) const override;
    void setControlText(std::string_view control, std::string_view text) override;
    int listIndex(std::string_view list) const override;
    void setListIndex(std::string_view list, int index) override;
    int listCount(std::string_view list) const override;
    void setListItems(std::string_view list, const std::vector<std::string>& items) override;
    int checkState(std::string_view box) const override;
    void setCheckState(std::string_view box, int state) override;
    void setReportColumns(std::string_view list,
                          const std::vector<form::ReportColumn>& columns) override;
    void setReportRows(std::string_view list, const std::vector<form::ReportRow>& rows) override;
    int reportRowCount(std::string_view list) const override;
    std::string reportText(std::string_view list, int row, int column) const override;
    bool controlShown(std::string_view control) const override;
    void setControlShown(std::string_view control, bool shown) override;
    bool controlEnabled(std::string_view control) const override;
    void setControlEnabled(std::string_view control, bool enabled) override;
    void beginWait() override;
    void endWait() override;
    void processPendingEvents() override;
    int outerHeightTwips() const override;
    void setOuterHeightTwips(int twips) override;
    int clientHeightTwips() const override;
    int reportSelection(std::string_view list) const override;
    void setReportSelection(std::string_view list, int row) override;
    std::string focusedControl() const override;
    void setFocusedControl(std::string_view control) override;

  private:
    void buildControls();
    void connectHandlers();
    QWidget* control(std::string_view name) const;
    template <class Widget> Widget* controlAs(std::string_view name) const;

    // Every control by its design name ("Text2[0]").
    std::map<std::string, QWidget*, std::less<>> controls_;
};

} // namespace quillon::ui
