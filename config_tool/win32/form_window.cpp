#include "form_window.h"

#include "utf.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include <commctrl.h>

namespace quillon::win32 {

namespace {

using utf::sanitizeUtf8;
using utf::utf16ToUtf8;
using utf::utf8ToUtf16;

constexpr wchar_t kWindowClass[] = L"QuillonForm1";
constexpr int kTwipsPerInch = 1440;
constexpr UINT_PTR kFirstPaintTimer = 1;
// Room for the open list below a drop-down list's closed height.
constexpr int kDropDownTwips = 3000;

std::wstring wide(std::string_view utf8) {
    auto text = utf8ToUtf16(utf8);
    if (!text) {
        text = utf8ToUtf16(sanitizeUtf8(utf8));
    }
    return text ? toWide(*text) : std::wstring();
}

std::string narrow(const std::wstring& text) {
    return utf16ToUtf8(fromWide(text));
}

std::wstring textOf(HWND window) {
    return toWide(windowText(window));
}

// The system's DPI calls where the system has them (Windows 10 1607 and
// later, Wine); the DPI of the screen elsewhere.
int windowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr && window != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) {
            return static_cast<int>(dpi);
        }
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

RECT adjustedForDpi(RECT client, DWORD style, DWORD exStyle, int dpi) {
    using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = reinterpret_cast<AdjustFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (adjust != nullptr) {
        adjust(&client, style, FALSE, exStyle, static_cast<UINT>(dpi));
    } else {
        AdjustWindowRectEx(&client, style, FALSE, exStyle);
    }
    return client;
}

// A dialog-style window of fixed size. Not WS_CLIPCHILDREN: the frames are
// group boxes, which leave their inside to the window to paint.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

using Handler = void (form::Form1::*)();
struct ClickHandler {
    std::string_view control;
    Handler handler;
};
constexpr std::array kClickHandlers{
    ClickHandler{"Command1", &form::Form1::Command1_Click},
    ClickHandler{"Command2", &form::Form1::Command2_Click},
    ClickHandler{"Command3", &form::Form1::Command3_Click},
    ClickHandler{"Command4", &form::Form1::Command4_Click},
    ClickHandler{"Command5", &form::Form1::Command5_Click},
    ClickHandler{"Label2", &form::Form1::Label2_Click},
    ClickHandler{"TabStrip1", &form::Form1::TabStrip1_Click},
};

} // namespace

FormWindow::FormWindow(HINSTANCE instance) : instance_(instance) {}

FormWindow::~FormWindow() {
    if (window_ != nullptr && IsWindow(window_)) {
        DestroyWindow(window_);
    }
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(font_), static_cast<HGDIOBJ>(boldFont_),
                           static_cast<HGDIOBJ>(background_)}) {
        if (object != nullptr) {
            DeleteObject(object);
        }
    }
}

bool FormWindow::create() {
    INITCOMMONCONTROLSEX common{sizeof(common),
                                ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&common);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &FormWindow::windowProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon =
        static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    background_ = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));

    const std::wstring caption = wide(form::kFormCaption);
    window_ = CreateWindowExW(0, kWindowClass, caption.c_str(), kWindowStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance_, this);
    if (window_ == nullptr) {
        return false;
    }
    dpi_ = windowDpi(window_);

    const auto design = form::form1Design();
    controls_.reserve(design.size());
    for (std::size_t i = 0; i < design.size(); ++i) {
        Control control;
        control.design = &design[i];
        control.id = kFirstControlId + static_cast<int>(i);
        controls_.push_back(control);
        byName_.emplace(design[i].name, i);
    }
    // Each control is made in its place and font. The system puts a new
    // child window below its siblings, so making them from the table's end
    // lays a later control above an earlier one it overlaps (the tab on
    // Frame2's edge, a text box in its caption's gap, every field in its
    // frame) without reordering them afterwards.
    makeFonts();
    HDC dc = GetDC(window_);
    for (auto control = controls_.rbegin(); control != controls_.rend(); ++control) {
        createControl(*control, dc);
        fitControl(*control, dc);
    }
    ReleaseDC(window_, dc);

    RECT client{0, 0, pixels(form::kClientWidthTwips), pixels(form::kClientHeightTwips)};
    const RECT outer = adjustedForDpi(client, kWindowStyle, 0, dpi_);
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

int FormWindow::pixels(double twips) const {
    return form::twipsToPixels(twips, dpi_);
}

void FormWindow::createControl(Control& control, HDC dc) {
    const form::ControlDesign& design = *control.design;
    const std::wstring text = wide(design.text);
    const wchar_t* className = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    switch (design.type) {
    case form::ControlType::Label:
    case form::ControlType::GapCaption:
        style |= SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX;
        break;
    case form::ControlType::Caption:
        style |= captionAlignment(control, dc) | SS_CENTERIMAGE | SS_NOPREFIX;
        break;
    case form::ControlType::ClickLabel:
        style |= SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY;
        break;
    case form::ControlType::TextBox:
    case form::ControlType::AddressBox:
        className = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
        exStyle = WS_EX_CLIENTEDGE;
        break;
    case form::ControlType::CheckBox:
        className = L"BUTTON";
        style |= WS_TABSTOP | BS_3STATE;
        break;
    case form::ControlType::List:
        className = L"COMBOBOX";
        // Entries drawn here: a drop-down list of the system's own drawing
        // keeps its closed height at least its font's, taller than the
        // design's lists.
        style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_OWNERDRAWFIXED |
                 CBS_HASSTRINGS;
        break;
    case form::ControlType::Frame:
        className = L"BUTTON";
        style |= BS_GROUPBOX;
        break;
    case form::ControlType::ColourButton:
        className = L"BUTTON";
        style |= WS_TABSTOP | BS_OWNERDRAW;
        break;
    case form::ControlType::ReportList:
        className = WC_LISTVIEWW;
        style |= WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                 LVS_NOSORTHEADER | LVS_NOCOLUMNHEADER;
        break;
    case form::ControlType::TabStrip:
        className = WC_TABCONTROLW;
        style |= WS_TABSTOP | TCS_TABS | TCS_SINGLELINE;
        break;
    }
    const bool startsWithText =
        design.type != form::ControlType::List && design.type != form::ControlType::AddressBox &&
        design.type != form::ControlType::ReportList && design.type != form::ControlType::TabStrip;
    const form::PixelRect at = rectOf(control);
    const int height =
        design.type == form::ControlType::List ? at.height + pixels(kDropDownTwips) : at.height;
    control.handle = CreateWindowExW(exStyle, className, startsWithText ? text.c_str() : L"", style,
                                     at.left, at.top, at.width, height, window_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
                                     instance_, nullptr);
    HWND handle = control.handle;
    // The font before any text or entry, so that the control lays them out
    // once, in the font they are shown in.
    SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(fontOf(control)), FALSE);

    switch (design.type) {
    case form::ControlType::ClickLabel:
        makeClickLabel(handle, [this, &control] { forward(control); });
        break;
    case form::ControlType::AddressBox:
        makeAddressBox(handle);
        break;
    case form::ControlType::List:
        control.list = EditableList(handle);
        for (std::string_view item : design.items) {
            control.list.addItem(fromWide(wide(item)));
        }
        // Nothing is chosen until the form or the user chooses; the entry
        // field shows the design's text meanwhile.
        control.list.setIndex(-1);
        setWindowText(handle, fromWide(text));
        break;
    case form::ControlType::ReportList:
        SendMessageW(handle, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                     LVS_EX_FULLROWSELECT);
        break;
    case form::ControlType::TabStrip: {
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        std::wstring tabText = text;
        tab.pszText = tabText.data();
        SendMessageW(handle, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tab));
        break;
    }
    default:
        break;
    }
    if (!design.enabled) {
        EnableWindow(handle, FALSE);
    }
}

void FormWindow::makeFonts() {
    for (HFONT* font : {&font_, &boldFont_}) {
        if (*font != nullptr) {
            DeleteObject(*font);
        }
    }
    const int fontPixels = MulDiv(form::kFontPoints, dpi_, 72);
    font_ = createFormFont(fontPixels, false);
    boldFont_ = createFormFont(fontPixels, true);
    // For tools that read the window from outside (the window tests): the
    // DPI it is laid out for and its font's face.
    SetPropW(window_, L"Quillon.Dpi", reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(dpi_)));
    if (GetPropW(window_, L"Quillon.Font") == nullptr) {
        SetPropW(window_, L"Quillon.Font",
                 reinterpret_cast<HANDLE>(
                     static_cast<UINT_PTR>(GlobalAddAtomW(formFontFace().c_str()))));
    }
}

form::PixelRect FormWindow::rectOf(const Control& control) const {
    form::PixelRect at = form::pixelRect(control.design->at, dpi_);
    if (!control.design->parent.empty()) {
        const form::PixelRect frame =
            form::pixelRect(find(control.design->parent).design->at, dpi_);
        at.left += frame.left;
        at.top += frame.top;
    }
    return at;
}

void FormWindow::placeControls() {
    makeFonts();
    HDC dc = GetDC(window_);
    for (Control& control : controls_) {
        const form::PixelRect at = rectOf(control);
        const int height = control.design->type == form::ControlType::List
                               ? at.height + pixels(kDropDownTwips)
                               : at.height;
        MoveWindow(control.handle, at.left, at.top, at.width, height, FALSE);
        SendMessageW(control.handle, WM_SETFONT, reinterpret_cast<WPARAM>(fontOf(control)), FALSE);
        fitControl(control, dc);
    }
    ReleaseDC(window_, dc);
    InvalidateRect(window_, nullptr, TRUE);
}

HFONT FormWindow::fontOf(const Control& control) const {
    return control.design->bold ? boldFont_ : font_;
}

// A caption is right-aligned, unless wider than its place in the form's
// font: then from its left edge, so that what is cut off is the blank half
// of its full-width colon, not a letter.
DWORD FormWindow::captionAlignment(const Control& control, HDC dc) const {
    const std::wstring text = wide(control.design->text);
    HGDIOBJ old = SelectObject(dc, fontOf(control));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    return extent.cx > rectOf(control).width ? SS_LEFT : SS_RIGHT;
}

// What depends on the font and the DPI, once a control has its place and
// its font.
void FormWindow::fitControl(Control& control, HDC dc) {
    const form::ControlDesign& design = *control.design;
    const form::PixelRect at = rectOf(control);
    switch (design.type) {
    case form::ControlType::List: {
        // A drop-down list's window height includes its open list; its
        // closed height follows the height of its entry field. What
        // CB_SETITEMHEIGHT takes and what the closed list then measures
        // differ by a constant of the system's drawing: set, measure,
        // correct by the difference. What CB_GETITEMHEIGHT answers need not
        // be what CB_SETITEMHEIGHT took (under Wine it is 2 more), so the
        // first correction from it may miss; once one list has found the
        // constant, the next starts from it and needs no correction.
        auto field = static_cast<int>(
            SendMessageW(control.handle, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
        bool set = false;
        if (listFieldMargin_ > 0) {
            field = std::max(1, at.height - listFieldMargin_);
            SendMessageW(control.handle, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
            set = true;
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            RECT closed{};
            GetWindowRect(control.handle, &closed);
            const int difference = at.height - (closed.bottom - closed.top);
            if (difference == 0) {
                if (set) {
                    listFieldMargin_ = at.height - field;
                }
                break;
            }
            field = std::max(1, field + difference);
            SendMessageW(control.handle, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
            set = true;
        }
        break;
    }
    case form::ControlType::Caption: {
        // Made in its alignment; only a change of DPI may change it.
        const LONG_PTR style = GetWindowLongPtrW(control.handle, GWL_STYLE);
        const auto alignment = static_cast<LONG_PTR>(captionAlignment(control, dc));
        if ((style & SS_TYPEMASK) != alignment) {
            SetWindowLongPtrW(control.handle, GWL_STYLE,
                              (style & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | alignment);
        }
        break;
    }
    case form::ControlType::GapCaption: {
        const form::PixelRect box = rectOf(find(design.box));
        makeGapLabel(control.handle, box.left - at.left, box.left + box.width - 1 - at.left);
        break;
    }
    case form::ControlType::ReportList:
        setColumnWidths(control);
        break;
    case form::ControlType::TabStrip:
        // The tab fills the strip: it only heads Frame2, it has no page.
        SendMessageW(control.handle, TCM_SETITEMSIZE, 0, MAKELPARAM(0, std::max(1, at.height - 2)));
        break;
    default:
        break;
    }
}

void FormWindow::setColumnWidths(Control& control) {
    for (std::size_t i = 0; i < control.columns.size(); ++i) {
        SendMessageW(control.handle, LVM_SETCOLUMNWIDTH, i, pixels(control.columns[i].widthTwips));
    }
}

FormWindow::Control& FormWindow::find(std::string_view name) {
    const auto found = byName_.find(name);
    if (found == byName_.end()) {
        // A name the window does not have is a fault of the program.
        std::abort();
    }
    return controls_[found->second];
}

const FormWindow::Control& FormWindow::find(std::string_view name) const {
    return const_cast<FormWindow*>(this)->find(name);
}

FormWindow::Control* FormWindow::byId(int id) {
    const int index = id - kFirstControlId;
    if (index < 0 || index >= static_cast<int>(controls_.size())) {
        return nullptr;
    }
    return &controls_[static_cast<std::size_t>(index)];
}

// --- Events ------------------------------------------------------------------

void FormWindow::forward(const Control& control) {
    if (behaviour_ == nullptr) {
        return;
    }
    const std::string_view name = control.design->name;
    OutputDebugStringW((L"Quillon: user " + wide(name) + L"\n").c_str());
    for (const ClickHandler& click : kClickHandlers) {
        if (click.control == name) {
            (behaviour_->*click.handler)();
            return;
        }
    }
    behaviour_->controlChanged(name);
}

void FormWindow::onCommand(int id, int code) {
    Control* control = byId(id);
    if (control == nullptr) {
        return;
    }
    switch (control->design->type) {
    case form::ControlType::ColourButton:
        if (code == BN_CLICKED) {
            forward(*control);
        }
        break;
    case form::ControlType::CheckBox:
        if (code == BN_CLICKED) {
            setCheckState(control->design->name, form::checkStateAfterClick(control->check));
            forward(*control);
        }
        break;
    case form::ControlType::List:
        control->list.notify(code, [this, control](int) { forward(*control); });
        break;
    default:
        break;
    }
}

void FormWindow::onNotify(const NMHDR& header) {
    Control* control = byId(static_cast<int>(header.idFrom));
    if (control == nullptr || header.code != static_cast<UINT>(NM_CLICK)) {
        return;
    }
    if (control->design->type == form::ControlType::TabStrip) {
        forward(*control);
    } else if (control->design->type == form::ControlType::ReportList) {
        const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
        if (activate.iItem >= 0 && behaviour_ != nullptr) {
            OutputDebugStringW(L"Quillon: user ListView1\n");
            behaviour_->ListView1_ItemClick(activate.iItem + 1);
        }
    }
}

LRESULT CALLBACK FormWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        static_cast<FormWindow*>(creation->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handleMessage(message, wParam, lParam);
}

LRESULT FormWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (lParam != 0) {
            onCommand(LOWORD(wParam), HIWORD(wParam));
        }
        return 0;
    case WM_NOTIFY:
        onNotify(*reinterpret_cast<const NMHDR*>(lParam));
        return 0;
    case WM_MEASUREITEM: {
        auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item.CtlType == ODT_COMBOBOX) {
            item.itemHeight = static_cast<UINT>(MulDiv(form::kFontPoints, dpi_, 72) + 4);
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlType == ODT_COMBOBOX) {
            drawListEntry(item);
            return TRUE;
        }
        if (const Control* control = byId(static_cast<int>(item.CtlID))) {
            const form::Rgb colour = control->design->colour;
            drawColourButton(item, RGB(colour.red, colour.green, colour.blue));
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(background_);
    }
    case WM_SETCURSOR:
        if (waiting_ > 0) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_DPICHANGED: {
        const int outerTwips = outerHeightTwips();
        dpi_ = HIWORD(wParam);
        placeControls();
        const auto& suggested = *reinterpret_cast<const RECT*>(lParam);
        RECT client{0, 0, pixels(form::kClientWidthTwips), pixels(form::kClientHeightTwips)};
        const RECT outer = adjustedForDpi(client, kWindowStyle, 0, dpi_);
        SetWindowPos(window_, nullptr, suggested.left, suggested.top, outer.right - outer.left,
                     pixels(outerTwips), SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_PAINT:
        if (!painted_) {
            // A timer fires only once no paint is pending, the controls'
            // included: then the whole window is on the screen.
            painted_ = true;
            SetTimer(window_, kFirstPaintTimer, 0, nullptr);
        }
        break;
    case WM_TIMER:
        if (wParam == kFirstPaintTimer) {
            KillTimer(window_, kFirstPaintTimer);
            // For the start-up benchmark; nothing without a debugger.
            OutputDebugStringW(L"Quillon: first paint\n");
            return 0;
        }
        break;
    case WM_CLOSE:
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(exitCode_);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

bool FormWindow::moveFocus(bool backward) {
    HWND focus = GetFocus();
    // The entry field of a drop-down list belongs to its list.
    while (focus != nullptr && GetParent(focus) != window_) {
        focus = GetParent(focus);
    }
    const auto count = static_cast<int>(controls_.size());
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (controls_[static_cast<std::size_t>(i)].handle == focus) {
            at = i;
        }
    }
    for (int step = 1; step <= count; ++step) {
        const int next =
            ((at < 0 ? (backward ? 0 : -1) : at) + (backward ? -step : step) + 2 * count) % count;
        HWND candidate = controls_[static_cast<std::size_t>(next)].handle;
        if ((GetWindowLongPtrW(candidate, GWL_STYLE) & WS_TABSTOP) != 0 &&
            IsWindowVisible(candidate) && IsWindowEnabled(candidate)) {
            SetFocus(candidate);
            if (controls_[static_cast<std::size_t>(next)].design->type ==
                form::ControlType::TextBox) {
                SendMessageW(candidate, EM_SETSEL, 0, -1);
            }
            return true;
        }
    }
    return false;
}

int FormWindow::run() {
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        dispatch(message);
    }
    return ended_ ? exitCode_ : static_cast<int>(message.wParam);
}

void FormWindow::end(int exitCode) {
    ended_ = true;
    exitCode_ = exitCode;
    if (window_ != nullptr) {
        ShowWindow(window_, SW_HIDE);
    }
    PostQuitMessage(exitCode);
}

// --- Form1View -------------------------------------------------------------

std::string FormWindow::controlText(std::string_view name) const {
    const Control& control = find(name);
    if (control.design->type == form::ControlType::AddressBox) {
        return utf16ToUtf8(addressBoxDisplay(control.handle));
    }
    return narrow(textOf(control.handle));
}

void FormWindow::setControlText(std::string_view name, std::string_view text) {
    Control& control = find(name);
    const std::wstring value = wide(text);
    switch (control.design->type) {
    case form::ControlType::AddressBox:
        setAddressBoxText(control.handle, fromWide(value));
        break;
    case form::ControlType::TextBox:
        SetWindowTextW(control.handle, value.c_str());
        // Shown from its first character.
        SendMessageW(control.handle, EM_SETSEL, 0, 0);
        SendMessageW(control.handle, EM_SCROLLCARET, 0, 0);
        break;
    default:
        SetWindowTextW(control.handle, value.c_str());
        break;
    }
}

int FormWindow::listIndex(std::string_view name) const {
    return find(name).list.index();
}

void FormWindow::setListIndex(std::string_view name, int index) {
    find(name).list.setIndex(index);
}

int FormWindow::listCount(std::string_view name) const {
    return find(name).list.count();
}

void FormWindow::setListItems(std::string_view name, const std::vector<std::string>& items) {
    EditableList& list = find(name).list;
    list.clear();
    for (const std::string& item : items) {
        list.addItem(fromWide(wide(item)));
    }
    list.setIndex(-1);
}

int FormWindow::checkState(std::string_view name) const {
    return find(name).check;
}

void FormWindow::setCheckState(std::string_view name, int state) {
    Control& control = find(name);
    control.check = state;
    const WPARAM check = state == form::kCheckChecked  ? BST_CHECKED
                         : state == form::kCheckGrayed ? BST_INDETERMINATE
                                                       : BST_UNCHECKED;
    SendMessageW(control.handle, BM_SETCHECK, check, 0);
}

void FormWindow::setReportColumns(std::string_view name,
                                  const std::vector<form::ReportColumn>& columns) {
    Control& control = find(name);
    while (SendMessageW(control.handle, LVM_DELETECOLUMN, 0, 0)) {
    }
    control.columns = columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::wstring header = wide(columns[i].header);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = header.data();
        column.cx = pixels(columns[i].widthTwips);
        column.iSubItem = static_cast<int>(i);
        SendMessageW(control.handle, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    // Report view under its column headers, whole rows selected.
    const LONG_PTR style =
        GetWindowLongPtrW(control.handle, GWL_STYLE) & ~static_cast<LONG_PTR>(LVS_NOCOLUMNHEADER);
    SetWindowLongPtrW(control.handle, GWL_STYLE, style);
    SetWindowPos(control.handle, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void FormWindow::setReportRows(std::string_view name, const std::vector<form::ReportRow>& rows) {
    Control& control = find(name);
    SendMessageW(control.handle, LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            std::wstring text = wide(rows[row][column]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(row);
            item.iSubItem = static_cast<int>(column);
            item.pszText = text.data();
            SendMessageW(control.handle, column == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW,
                         column == 0 ? 0 : row, reinterpret_cast<LPARAM>(&item));
        }
    }
}

int FormWindow::reportRowCount(std::string_view name) const {
    return static_cast<int>(SendMessageW(find(name).handle, LVM_GETITEMCOUNT, 0, 0));
}

std::string FormWindow::reportText(std::string_view name, int row, int column) const {
    const Control& control = find(name);
    if (row < 0 || row >= reportRowCount(name) || column < 0 ||
        column >= static_cast<int>(control.columns.size())) {
        return {};
    }
    std::array<wchar_t, 512> buffer{};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto length = SendMessageW(control.handle, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                     reinterpret_cast<LPARAM>(&item));
    return narrow(
        std::wstring(buffer.data(), static_cast<std::size_t>(std::max<LRESULT>(length, 0))));
}

bool FormWindow::controlShown(std::string_view name) const {
    return find(name).shown;
}

void FormWindow::setControlShown(std::string_view name, bool shown) {
    Control& control = find(name);
    control.shown = shown;
    ShowWindow(control.handle, shown ? SW_SHOWNA : SW_HIDE);
}

bool FormWindow::controlEnabled(std::string_view name) const {
    return IsWindowEnabled(find(name).handle) != FALSE;
}

void FormWindow::setControlEnabled(std::string_view name, bool enabled) {
    EnableWindow(find(name).handle, enabled ? TRUE : FALSE);
}

void FormWindow::beginWait() {
    ++waiting_;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void FormWindow::endWait() {
    if (waiting_ > 0 && --waiting_ == 0) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
}

void FormWindow::processPendingEvents() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the message loop, which ends on it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        dispatch(message);
    }
}

void FormWindow::dispatch(const MSG& message) {
    // Tab moves through the controls in the table's order.
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
        (message.hwnd == window_ || IsChild(window_, message.hwnd)) &&
        moveFocus(GetKeyState(VK_SHIFT) < 0)) {
        return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

int FormWindow::outerHeightTwips() const {
    RECT outer{};
    GetWindowRect(window_, &outer);
    return MulDiv(outer.bottom - outer.top, kTwipsPerInch, dpi_);
}

void FormWindow::setOuterHeightTwips(int twips) {
    RECT outer{};
    GetWindowRect(window_, &outer);
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, pixels(twips),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace quillon::win32
