// TfrmMain (untMain.h): Brimwick's window in plain Win32, its controls placed
// from the form's layout, its keyboard focus kept as a dialog keeps it.
#include "untMain.h"

#include "brimwick/busy_display.h"
#include "brimwick/form_layout.h"

#include <stdexcept>

#include <commctrl.h>

// Sent when the window moves to a monitor of another DPI (Windows 8.1 on);
// the headers name it only for newer targets than ours.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace brimwick {

namespace {

constexpr const wchar_t* kPanelClass = L"TPanel";

// A dialog border of fixed size with a title bar and no border icons: no
// system menu (and so no close box), no minimise or maximise box.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
// WS_EX_CONTROLPARENT lets IsDialogMessageW in the message loop step into the panels and group
// boxes, where the buttons are nested.
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// Copies char by char, which is right for ASCII only; texts that may hold other characters go
// through wideFromAnsi.
std::wstring widen(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Functions that only newer Windows have, looked up at run time so that the
// program still starts on Windows 7. GCC warns about casts between unrelated
// function types unless they go through void(*)().
template <typename Function> Function userFunction(const char* name) {
    // user32.dll is already loaded, as the program links to it, so asking for its handle takes no
    // reference that would have to be released. A name this Windows lacks gives a null pointer,
    // which each caller tests before calling.
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(user32, name)));
}

// Grows a client area to the whole window, frame and caption included. The result starts at
// negative left and top, so callers must take right - left and bottom - top as the size. Without
// the per-DPI function, or when it fails, the frame is measured without regard to `dpi`.
RECT outerRect(int clientWidth, int clientHeight, UINT dpi) {
    RECT rect{0, 0, clientWidth, clientHeight};
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = userFunction<AdjustForDpi>("AdjustWindowRectExForDpi");
    if (adjustForDpi == nullptr || !adjustForDpi(&rect, kFormStyle, FALSE, kFormExStyle, dpi)) {
        ::AdjustWindowRectEx(&rect, kFormStyle, FALSE, kFormExStyle);
    }
    return rect;
}

// The minus sign asks for a character height of `pixels`; a positive value would mean the cell
// height, which includes internal leading, and give smaller letters. The caller owns the font and
// must delete it.
HFONT createFont(int pixels) {
    return ::CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, widen(kFontFamily).c_str());
}

// A group box here holds its radio buttons as children, and Windows' group
// box paints only its frame and caption: it fills its inside itself, in the
// colour of button faces, or the inside shows whatever was there before.
LRESULT CALLBACK groupBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR) {
    if (message == WM_ERASEBKGND) {
        RECT bounds;
        ::GetClientRect(window, &bounds);
        ::FillRect(reinterpret_cast<HDC>(wParam), &bounds, ::GetSysColorBrush(COLOR_BTNFACE));
        // Nonzero tells Windows the background is done, so the default erasing is skipped.
        return 1;
    }
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(window, &groupBoxProc, 0);
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

bool isChecked(HWND button) {
    return ::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

} // namespace

std::wstring wideFromAnsi(std::string_view text) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // The first call only measures, the second fills. With an explicit byte count neither needs
    // nor adds a terminating null, so a view into the middle of a string works, and in a
    // double-byte code page `length` may be smaller than `size`.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return wide;
}

// Asks the window itself where Windows can tell; 0 means it could not, and the screen's vertical
// DPI is taken instead. The last resort is 96, so the result is never 0 and scaled() never shrinks
// everything to nothing.
UINT dpiOf(HWND window) {
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = userFunction<GetDpiForWindow>("GetDpiForWindow");
    if (window != nullptr && getDpiForWindow != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) {
            return dpi;
        }
    }
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// Makes no window yet: the handles stay null until create().
TfrmMain::TfrmMain(Services services, HINSTANCE instance)
    : instance_(instance), installer_(*this, services) {}

// The window goes first, because its controls still use the fonts and its last messages still
// reach this object through windowProc. A window that is already closed has set frmMain to null
// and is not destroyed twice.
TfrmMain::~TfrmMain() {
    if (frmMain != nullptr && ::IsWindow(frmMain)) {
        ::DestroyWindow(frmMain);
    }
    if (formFont_ != nullptr) {
        ::DeleteObject(formFont_);
    }
    if (labelFont_ != nullptr) {
        ::DeleteObject(labelFont_);
    }
}

void TfrmMain::registerClasses(HINSTANCE instance) {
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = &TfrmMain::windowProc;
    form.hInstance = instance;
    // The program's icon is the first icon resource (none in the tests).
    form.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    form.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    // A class brush may be a system colour's index plus one, so that 0 can still mean no brush.
    form.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    form.lpszClassName = kWindowClass;
    ::RegisterClassExW(&form); // fails harmlessly when already registered

    // Panels share the form's cursor and background and differ in procedure, icon and name.
    WNDCLASSEXW panel = form;
    panel.lpfnWndProc = &TfrmMain::panelProc;
    panel.hIcon = nullptr;
    panel.lpszClassName = kPanelClass;
    ::RegisterClassExW(&panel);
}

void TfrmMain::create() {
    registerClasses(instance_);
    // No window exists yet, so the first size is a guess from the screen's DPI; it is measured
    // again once the window has a monitor.
    dpi_ = dpiOf(nullptr);
    const RECT outer = outerRect(scaled(kFormClientWidth), scaled(kFormClientHeight), dpi_);
    frmMain = ::CreateWindowExW(kFormExStyle, kWindowClass, widen(kFormCaption).c_str(), kFormStyle,
                                CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                                outer.bottom - outer.top, nullptr, nullptr, instance_, this);
    if (frmMain == nullptr) {
        throw std::runtime_error("cannot create the window");
    }
    // Per-monitor aware: the monitor it opens on decides its scale.
    dpi_ = dpiOf(frmMain);
    // layOut() moves the handles that createControls() stores, so this order is fixed. If a
    // control fails and this throws, frmMain is already set and the destructor removes the
    // half-built window.
    createControls();
    layOut();

    // Centred on the screen, frame included.
    const RECT sized = outerRect(scaled(kFormClientWidth), scaled(kFormClientHeight), dpi_);
    const int width = sized.right - sized.left;
    const int height = sized.bottom - sized.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(frmMain, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // The monitor's origin is added because it need not be 0. On a 1920-pixel-wide monitor
    // starting at 1920, a window 400 wide gets left = 1920 + (1920 - 400) / 2 = 2680.
    const RECT& screen = monitor.rcMonitor;
    ::SetWindowPos(frmMain, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                   screen.top + (screen.bottom - screen.top - height) / 2, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmMain::show() {
    ::ShowWindow(frmMain, SW_SHOW);
    ::UpdateWindow(frmMain);
    focused_ = btnRun;
    ::SetFocus(btnRun);
}

void TfrmMain::noteFocus() {
    const HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(frmMain, focus)) {
        focused_ = focus;
    }
}

// The control that had the focus, while it can take it; else Run. With
// the controls disabled (busy) the window itself keeps the focus until
// they are enabled again.
void TfrmMain::restoreFocus() {
    HWND target = focused_;
    if (target == nullptr || !::IsWindowEnabled(target) || !::IsWindowVisible(target)) {
        target = btnRun;
    }
    if (::IsWindowEnabled(target) && ::IsWindowVisible(target)) {
        ::SetFocus(target);
    }
}

void TfrmMain::createControls() {
    for (std::size_t i = 0; i < kFormControls.size(); ++i) {
        const ControlEntry& entry = kFormControls[i];
        // A parent has to stand before its children in kFormControls: its handle is read from
        // controls_, which this loop is still filling. A later parent would still be null, and
        // Windows refuses a WS_CHILD window without one.
        const HWND parent = entry.parent == kFormName ? frmMain : control(entry.parent);
        const wchar_t* windowClass = L"BUTTON";
        DWORD style = WS_CHILD | (entry.visible ? WS_VISIBLE : 0);
        DWORD exStyle = 0;
        switch (entry.kind) {
        case ControlKind::Panel:
            windowClass = kPanelClass;
            style |= WS_CLIPCHILDREN;
            exStyle = WS_EX_CONTROLPARENT; // tabbing goes on into its children
            break;
        case ControlKind::PushButton:
            style |= WS_TABSTOP | BS_PUSHBUTTON;
            break;
        case ControlKind::GroupBox:
            style |= BS_GROUPBOX;
            exStyle = WS_EX_CONTROLPARENT;
            break;
        case ControlKind::RadioButton:
            // The automatic style makes Windows clear the partner when one is clicked, so handle()
            // needs no code for radio buttons.
            style |= BS_AUTORADIOBUTTON;
            // The first button of each pair starts a group of its own, so
            // that each pair excludes only its partner and is one tab stop.
            if (i > 0 && kFormControls[i - 1].kind != ControlKind::RadioButton) {
                style |= WS_GROUP | WS_TABSTOP;
            }
            break;
        case ControlKind::Label:
            windowClass = L"STATIC";
            style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
            break;
        }
        // Position and size stay 0 here; layOut() sets both.
        const HWND hwnd = ::CreateWindowExW(
            exStyle, windowClass, widen(entry.caption).c_str(), style, 0, 0, 0, 0, parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + static_cast<int>(i))),
            instance_, nullptr);
        if (hwnd == nullptr) {
            throw std::runtime_error("cannot create the control " + std::string(entry.name));
        }
        if (entry.kind == ControlKind::GroupBox) {
            ::SetWindowSubclass(hwnd, &groupBoxProc, 0, 0);
        }
        if (entry.kind == ControlKind::RadioButton && entry.checked) {
            ::SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        }
        controls_[i] = hwnd;
    }
    // The named handles are copies of entries in controls_, kept so that handlers can compare and
    // use them without a lookup by name.
    Panel1 = control("Panel1");
    btnRun = control("btnRun");
    btnClose = control("btnClose");
    Panel2 = control("Panel2");
    GroupBox1 = control("GroupBox1");
    rbInstal = control("rbInstal");
    rbUnInstal = control("rbUnInstal");
    GroupBox2 = control("GroupBox2");
    rbXP = control("rbXP");
    rbWin7 = control("rbWin7");
    GroupBox3 = control("GroupBox3");
    rb32Bit = control("rb32Bit");
    rb64Bit = control("rb64Bit");
    Label1 = control("Label1");
}

void TfrmMain::layOut() {
    // WM_SETFONT does not hand over ownership, and a control goes on drawing with the font it was
    // given. The old fonts are therefore deleted only after every control has its new one; on the
    // first call both are null.
    const HFONT oldForm = formFont_;
    const HFONT oldLabel = labelFont_;
    formFont_ = createFont(scaled(kFormFontPixels));
    labelFont_ = createFont(scaled(kLabelFontPixels));
    ::SendMessageW(frmMain, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), FALSE);
    for (std::size_t i = 0; i < kFormControls.size(); ++i) {
        const ControlEntry& entry = kFormControls[i];
        const Place& place = entry.place;
        ::SetWindowPos(controls_[i], nullptr, scaled(place.left), scaled(place.top),
                       scaled(place.width), scaled(place.height), SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(controls_[i], WM_SETFONT,
                       reinterpret_cast<WPARAM>(entry.ownFont ? labelFont_ : formFont_), TRUE);
    }
    if (oldForm != nullptr) {
        ::DeleteObject(oldForm);
    }
    if (oldLabel != nullptr) {
        ::DeleteObject(oldLabel);
    }
}

// The form's measures are for 96 DPI. MulDiv rounds to the nearest pixel: at 120 DPI, 10 becomes
// 12.5 and so 13; at 144 DPI it becomes 15.
int TfrmMain::scaled(int pixels) const {
    return ::MulDiv(pixels, static_cast<int>(dpi_), 96);
}

HWND TfrmMain::control(std::string_view name) const {
    return controls_[formControlIndex(name)];
}

// WM_NCCREATE brings the `this` that create() passed to CreateWindowExW. It is stored with the
// window, so later messages find the object, and frmMain is valid before CreateWindowExW returns.
// Messages that arrive earlier find no object and get the default treatment.
LRESULT CALLBACK TfrmMain::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<TfrmMain*>(create->lpCreateParams);
        self->frmMain = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TfrmMain*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        // The window's last message: the form forgets it.
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->frmMain = nullptr;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT TfrmMain::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            const HWND from = reinterpret_cast<HWND>(lParam);
            if (from != nullptr && from == btnRun) {
                btnRunClick();
            } else if (from != nullptr && from == btnClose) {
                btnCloseClick();
            }
        }
        return 0;
    case WM_TIMER:
        if (wParam == kTimWaitId) {
            timWaitTimer();
        }
        return 0;
    case WM_ACTIVATE:
        // The window keeps the control that had the focus while another
        // window (a message box, another program) is active, and gives it
        // back when it is active again, as a dialog does.
        if (LOWORD(wParam) == WA_INACTIVE) {
            noteFocus();
        } else if (HIWORD(wParam) == 0) {
            restoreFocus();
            return 0;
        }
        break;
    case WM_SETFOCUS:
        restoreFocus();
        return 0;
    case WM_CLOSE:
        if (FormClose()) {
            ::DestroyWindow(frmMain);
        }
        return 0;
    case WM_DESTROY:
        ::KillTimer(frmMain, kTimWaitId);
        ::PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        layOut();
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(frmMain, nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default:
        break;
    }
    return ::DefWindowProcW(frmMain, message, wParam, lParam);
}

// Panels draw a raised bevel and pass their children's notifications on to
// the form, which handles them all.
LRESULT CALLBACK TfrmMain::panelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
        // GA_ROOT goes straight to the top window, however deeply the panel is nested.
        return ::SendMessageW(::GetAncestor(window, GA_ROOT), message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(window, &paint);
        RECT bounds;
        ::GetClientRect(window, &bounds);
        ::DrawEdge(dc, &bounds, BDR_RAISEDINNER, BF_RECT);
        ::EndPaint(window, &paint);
        return 0;
    }
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

void TfrmMain::btnRunClick() {
    installer_.run();
}

// Posts rather than closes, so the click is finished before the window can vanish, and the button
// passes the same guard as any other WM_CLOSE.
void TfrmMain::btnCloseClick() {
    ::PostMessageW(frmMain, WM_CLOSE, 0, 0);
}

void TfrmMain::timWaitTimer() {
    installer_.timerTick();
}

bool TfrmMain::FormClose() {
    return installer_.mayClose();
}

void TfrmMain::SetControlsEnabled(bool Value) {
    const BOOL enable = Value ? TRUE : FALSE;
    ::EnableWindow(btnRun, enable);
    ::EnableWindow(btnClose, enable);
    // A disabled panel takes no input, but Windows greys only the controls
    // that are disabled themselves: the groups and their buttons follow it.
    ::EnableWindow(Panel2, enable);
    for (const HWND choice :
         {GroupBox1, rbInstal, rbUnInstal, GroupBox2, rbXP, rbWin7, GroupBox3, rb32Bit, rb64Bit}) {
        ::EnableWindow(choice, enable);
    }
    ::ShowWindow(Label1, Value ? SW_HIDE : SW_SHOW);
    // At the end of the busy period the focus returns to Run, now or when
    // the window is active again (while busy the window itself held it).
    if (Value) {
        focused_ = btnRun;
        if (::GetActiveWindow() == frmMain) {
            ::SetFocus(btnRun);
        }
    }
}

// One button of each pair is enough, as its partner holds the opposite. With rbUnInstal, rbWin7
// and rb64Bit chosen, the result is {false, false, true}.
Choices TfrmMain::CurrentChoices() {
    return Choices{isChecked(rbInstal), isChecked(rbXP), isChecked(rb64Bit)};
}

WindowHandle TfrmMain::OwnerWindow() {
    return reinterpret_cast<WindowHandle>(frmMain);
}

void TfrmMain::SetTimerEnabled(bool value) {
    // Kept in a field because Windows offers no call that tells whether a timer is running.
    // Enabling it again replaces the timer of the same id and restarts its interval, so ticks
    // never double.
    timWaitEnabled_ = value;
    if (value) {
        ::SetTimer(frmMain, kTimWaitId, static_cast<UINT>(kBusyTickMilliseconds), nullptr);
    } else {
        ::KillTimer(frmMain, kTimWaitId);
    }
}

void TfrmMain::SetBusyText(const std::string& text) {
    ::SetWindowTextW(Label1, wideFromAnsi(text).c_str());
}

} // namespace brimwick
