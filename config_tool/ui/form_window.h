// Form1 in Qt 6 Widgets: Quillon's window on Linux, the view that Form1's
// behaviour (form::Form1Behaviour, config_tool/form/) is attached to.
//
// Glue only, as the Win32 window (win32::FormWindow) is. The window builds
// its controls from the form's description (form1Design()), implements the
// view that the behaviour reads and sets them through, and hands what the
// user does to the behaviour through the rules of interaction.h: the event
// table (runUserEvent), the device list's choice, the tab order and the
// controls that may take the focus, the address boxes' paste. main() puts
// the two together:
//   ui::FormWindow window;
//   form::Form1Behaviour form(window, services);
//   window.attach(form);
//   form.Form_Load();
//   window.show();
//
// Controls are found by their design name ("Combo3", "Text2[0]") through
// control() and controlAs<>(), for code and tests alike; every control also
// has that name as its object name, with round brackets ("Text2(0)").
//
// The view's setters block the controls' signals, so that a change the
// behaviour makes reaches it only through its own rule (a selection or check
// state assigned from code runs the handler once, on a real change). Every
// other change of a list's choice or a check box's state is forwarded once,
// as a user's.
#pragma once

#include "form1.h"
#include "form_controls.h"
#include "interaction.h"
#include "qt_services.h"

#include <QWidget>
#include <map>
#include <string>
#include <string_view>

class QTreeWidget;

namespace quillon::ui {

class FormWindow final : public QWidget, public form::Form1View {
  public:
    // Builds every control; nothing reaches a behaviour until attach().
    explicit FormWindow(QWidget* parent = nullptr);

    // The behaviour that receives the user's events from now on; it must
    // outlive the window's use.
    void attach(form::Form1Behaviour& behaviour) { behaviour_ = &behaviour; }

    // The control of that design name ("Text2[0]"); a name the window lacks,
    // or a control of another kind than asked for, stops the program.
    QWidget* control(std::string_view name) const;
    template <class Widget> Widget* controlAs(std::string_view name) const;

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
    int reportSelection(std::string_view list) const override;
    void setReportSelection(std::string_view list, int row) override;
    bool controlShown(std::string_view control) const override;
    void setControlShown(std::string_view control, bool shown) override;
    bool controlEnabled(std::string_view control) const override;
    void setControlEnabled(std::string_view control, bool enabled) override;
    std::string focusedControl() const override;
    void setFocusedControl(std::string_view control) override;
    void beginWait() override;
    void endWait() override;
    void processPendingEvents() override;
    int outerHeightTwips() const override;
    void setOuterHeightTwips(int twips) override;
    int clientHeightTwips() const override;

  protected:
    // Tab and Shift+Tab walk the form's tab order (tabOrder()), over the
    // controls that take the focus now.
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void connectEvents();
    // Runs the behaviour's handler for a user's event of a control.
    void userEvent(std::string_view control, form::UserEvent event, int row = 0);
    // The device list's highlight moved, or a row was clicked (-1: the
    // empty part), by the user.
    void deviceHighlightMoved();
    void deviceRowClicked(int row);
    // Only the controls inside the client area take the focus: the others
    // lose their focus policy, and the focus leaves one that the window's
    // new height hides.
    void fitFocusToClient();

    form::Form1Behaviour* behaviour_ = nullptr;
    // Every control by its design name ("Text2[0]"), and each focusable
    // control's own focus policy.
    std::map<std::string, QWidget*, std::less<>> controls_;
    std::map<std::string, Qt::FocusPolicy, std::less<>> focusPolicies_;
    QTreeWidget* deviceList_ = nullptr;
    form::DeviceListChoice deviceChoice_;
    int deviceRow_ = -1; // the highlighted row as last seen
};

template <class Widget> Widget* FormWindow::controlAs(std::string_view name) const {
    auto* widget = dynamic_cast<Widget*>(control(name));
    if (widget == nullptr) {
        qFatal("FormWindow: the control %s is of another kind", std::string(name).c_str());
    }
    return widget;
}

} // namespace quillon::ui
