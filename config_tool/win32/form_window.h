// Form1 as a native Win32 window: glue between the form's description
// (form1_design.h), its behaviour (form1.h) and the system's controls.
//
// The window builds one control per row of form1Design(), in the table's
// order, and places it by the twips of the row at the monitor's DPI
// (twips.h); a change of DPI (WM_DPICHANGED) places everything again. It
// forwards only what the user did: a click on a button, a row or "设备：",
// a list's choice, a check box's click, a move of the device list's
// highlight by the keys; which handler each runs is the table of
// interaction.h. What the behaviour sets through the view never comes back
// as an event (the system sends none for CB_SETCURSEL or BM_SETCHECK, and
// the view ignores the list view's notifications for its own changes).
//
// The keyboard works as in any Windows dialog, over the order and the rules
// of interaction.h: Tab and Shift+Tab walk tabOrder() over the controls that
// take the focus now (none below the short window's edge), Enter presses the
// focused button, Alt+D counts as a click on "设备：". The window remembers
// the control that had the focus, and gives it back whenever the window
// gets the focus again: after a message box, after another window was
// active; at start the first control of the tab order has it.
//
// Every control's ID is kFirstControlId plus its row in form1Design(), so
// that a test reading the window from outside can name it.
#pragma once

#include "controls.h"
#include "form1.h"
#include "form1_design.h"
#include "form1_view.h"
#include "interaction.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <commctrl.h>

namespace quillon::win32 {

// The ID of the control on row 0 of form1Design().
inline constexpr int kFirstControlId = 1000;

class FormWindow final : public form::Form1View {
  public:
    explicit FormWindow(HINSTANCE instance);
    ~FormWindow() override;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    // Creates the window (hidden) and its controls; false when the system
    // refuses.
    bool create();
    // The behaviour that receives the user's events from now on.
    void attach(form::Form1Behaviour& behaviour) { behaviour_ = &behaviour; }
    HWND handle() const { return window_; }
    // Runs the message loop until the window is closed or the program is
    // ended; returns the exit code.
    int run();
    void end(int exitCode);

    // --- Form1View ---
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

  private:
    struct Control {
        const form::ControlDesign* design = nullptr;
        HWND handle = nullptr;
        int id = 0;
        bool shown = true;
        int check = kUnchecked;
        EditableList list;
        std::vector<form::ReportColumn> columns;
    };

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK deviceListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR self);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void createControl(Control& control, HDC dc);
    HFONT fontOf(const Control& control) const;
    DWORD captionAlignment(const Control& control, HDC dc) const;
    void makeFonts();
    form::PixelRect rectOf(const Control& control) const;
    void placeControls();
    void fitControl(Control& control, HDC dc);
    void setColumnWidths(Control& control);
    void onCommand(int id, int code);
    LRESULT onNotify(const NMHDR& header);
    LRESULT drawDeviceRow(NMLVCUSTOMDRAW& draw) const;
    void forward(const Control& control, form::UserEvent event);
    void chooseRow(int row);
    bool moveFocus(bool backward);
    bool handleKey(const MSG& message);
    void dispatch(const MSG& message);
    // The form's control that `window` is or lies in (a list's entry
    // field), or nullptr.
    Control* controlOf(HWND window);
    bool takesFocus(const Control& control) const;
    void noteFocus();
    void restoreFocus();
    void focus(Control& control);
    void updateTabStops();
    void joinTabToFrame(Control& tab);
    int shortOuterPixels() const;
    Control& find(std::string_view name);
    const Control& find(std::string_view name) const;
    Control* byId(int id);
    int pixels(double twips) const;

    HINSTANCE instance_;
    HWND window_ = nullptr;
    int dpi_ = 96;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    HFONT lineFont_ = nullptr;
    HBRUSH background_ = nullptr;
    // A drop-down list's closed height less what CB_SETITEMHEIGHT took for
    // its entry field, once found (fitControl); 0 until then.
    int listFieldMargin_ = 0;
    form::Form1Behaviour* behaviour_ = nullptr;
    // The control that had the keyboard focus last; nullptr until one had.
    HWND focus_ = nullptr;
    // The device list's highlight as the user moves it, and its rule.
    form::DeviceListChoice deviceChoice_;
    int deviceRow_ = -1;
    // Set while the view itself changes the device list's rows or highlight,
    // and while a mouse press moves it: the list's notifications then are
    // not the user's keys.
    bool listByCode_ = false;
    bool listPressed_ = false;
    std::vector<Control> controls_;
    std::map<std::string_view, std::size_t> byName_;
    int waiting_ = 0;
    bool ended_ = false;
    bool painted_ = false;
    int exitCode_ = 0;
};

} // namespace quillon::win32
