#pragma once

// frmMain on Windows: the installer's one window built with the plain Win32
// API from the form's description. Like the Qt window it only turns controls
// into choices and back; what a run does is the core's business.

#include "brimwick/installer.h"
#include "brimwick/platform.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <windows.h>

namespace brimwick {

class TfrmMain : private InstallerView {
  public:
    // The child controls carry these identifiers: kFirstControlId plus the
    // control's position in the form's description.
    static constexpr int kFirstControlId = 100;
    static constexpr UINT_PTR kTimWaitId = 1;
    static constexpr const wchar_t* kWindowClass = L"TfrmMain";

    explicit TfrmMain(Services services, HINSTANCE instance = ::GetModuleHandleW(nullptr));
    ~TfrmMain() override;
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // Creates the window (hidden), centred on its monitor; throws
    // std::runtime_error when Windows refuses.
    void create();
    void show();

    // The controls, each named as the users' documentation names it.
    HWND frmMain = nullptr;
    HWND Panel1 = nullptr;
    HWND btnRun = nullptr;
    HWND btnClose = nullptr;
    HWND Panel2 = nullptr;
    HWND GroupBox1 = nullptr;
    HWND rbInstal = nullptr;
    HWND rbUnInstal = nullptr;
    HWND GroupBox2 = nullptr;
    HWND rbXP = nullptr;
    HWND rbWin7 = nullptr;
    HWND GroupBox3 = nullptr;
    HWND rb32Bit = nullptr;
    HWND rb64Bit = nullptr;
    HWND Label1 = nullptr;

    // The control called `name` in the form's description.
    HWND control(std::string_view name) const;

    // True when a kit folder is missing (and the user has been told).
    bool PrepareDriverFolder() { return installer_.prepareDriverFolder(); }
    // Enables or disables the buttons and the choices; the busy text shows
    // exactly while they are disabled.
    void SetControlsEnabled(bool Value) override;

    void btnRunClick();
    void btnCloseClick();
    void timWaitTimer();
    // The close guard: true when the window may close now.
    bool FormClose();

    bool timWaitEnabled() const { return timWaitEnabled_; }
    UINT dpi() const { return dpi_; }
    const std::string& DriverFolder() const { return installer_.driverFolder(); }

  private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK panelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void registerClasses(HINSTANCE instance);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    void createControls();
    // The keyboard focus across activations (WM_ACTIVATE, WM_SETFOCUS).
    void noteFocus();
    void restoreFocus();
    // Places every control and sets the fonts for the current DPI.
    void layOut();
    int scaled(int pixels) const;

    Choices CurrentChoices() override;
    WindowHandle OwnerWindow() override;
    void SetTimerEnabled(bool value) override;
    void SetBusyText(const std::string& text) override;

    HINSTANCE instance_;
    Installer installer_;
    std::array<HWND, 14> controls_{};
    HFONT formFont_ = nullptr;
    HFONT labelFont_ = nullptr;
    UINT dpi_ = 96;
    bool timWaitEnabled_ = false;
    // The control that had the keyboard focus last.
    HWND focused_ = nullptr;
};

// Windows' wide texts from the installer's texts, which are in the ANSI
// code page (they may carry a system error message).
std::wstring wideFromAnsi(std::string_view text);

// The DPI of the monitor that shows `window` (or of the primary monitor,
// for no window), on every Windows from 7 on.
UINT dpiOf(HWND window);

} // namespace brimwick
