// FormWindow (form_window.h): Form1's Win32 window, which builds the system's
// controls from the design table and hands the user's doing to the shared
// rules and the behaviour, so that it answers as the Linux window does.
#include "form_window.h"

#include "utf.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include <commctrl.h>

namespace quillon::win32 {

namespace {

using form::UserEvent;
using utf::sanitizeUtf8;
using utf::utf16ToUtf8;
using utf::utf8ToUtf16;

constexpr wchar_t kWindowClass[] = L"QuillonForm1";
// Also the link between pixels and DPI: 96 pixels at 96 DPI are one inch, so 1440 twips.
constexpr int kTwipsPerInch = 1440;
constexpr UINT_PTR kFirstPaintTimer = 1;
// Room for the open list below a drop-down list's closed height.
constexpr int kDropDownTwips = 3000;

// Converts strictly first and repairs the text only if that fails, so valid UTF-8 is never
// altered. Should even the repaired text not convert, the result is an empty string and not an
// error.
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
    // A missing entry point, a null window or an answer of 0 all fall through to the screen's DPI
    // below, so the result is always positive and can be divided by.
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

// Turns a client rectangle into the outer one around it. The left and top edges of the result are
// usually negative, since the frame grows outwards from 0,0; callers therefore take right - left
// and bottom - top as the size. The fallback cannot be told a DPI, so there the frame has the
// system's own measures.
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

} // namespace

FormWindow::FormWindow(HINSTANCE instance) : instance_(instance) {}

FormWindow::~FormWindow() {
    if (window_ != nullptr && IsWindow(window_)) {
        DestroyWindow(window_);
    }
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(font_), static_cast<HGDIOBJ>(boldFont_),
                           static_cast<HGDIOBJ>(lineFont_), static_cast<HGDIOBJ>(background_)}) {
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
    updateTabStops();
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
    case ControlKind::Label:
    case ControlKind::GapCaption:
        style |= SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX;
        break;
    case ControlKind::Caption:
        style |= captionAlignment(control, dc) | SS_CENTERIMAGE | SS_NOPREFIX;
        break;
    case ControlKind::ClickLabel:
        style |= SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY;
        break;
    case ControlKind::TextBox:
    case ControlKind::AddressBox:
        className = L"EDIT";
        style |= ES_AUTOHSCROLL | ES_LEFT;
        exStyle = WS_EX_CLIENTEDGE;
        break;
    case ControlKind::CheckBox:
        className = L"BUTTON";
        style |= BS_3STATE;
        break;
    case ControlKind::List:
        className = L"COMBOBOX";
        // Entries drawn here: a drop-down list of the system's own drawing
        // keeps its closed height at least its font's, taller than the
        // design's lists.
        style |= WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
        break;
    case ControlKind::Frame:
        className = L"BUTTON";
        style |= BS_GROUPBOX;
        break;
    case ControlKind::ColourButton:
        className = L"BUTTON";
        style |= BS_OWNERDRAW;
        break;
    case ControlKind::ReportList:
        className = WC_LISTVIEWW;
        style |= WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER |
                 LVS_NOCOLUMNHEADER;
        break;
    case ControlKind::TabStrip:
        className = WC_TABCONTROLW;
        style |= TCS_TABS | TCS_SINGLELINE | TCS_FOCUSNEVER;
        break;
    }
    const bool startsWithText =
        design.type != ControlKind::List && design.type != ControlKind::AddressBox &&
        design.type != ControlKind::ReportList && design.type != ControlKind::TabStrip;
    const form::PixelRect at = rectOf(control);
    const int height =
        design.type == ControlKind::List ? at.height + pixels(kDropDownTwips) : at.height;
    control.handle = CreateWindowExW(exStyle, className, startsWithText ? text.c_str() : L"", style,
                                     at.left, at.top, at.width, height, window_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
                                     instance_, nullptr);
    HWND handle = control.handle;
    // The font before any text or entry, so that the control lays them out
    // once, in the font they are shown in.
    SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(fontOf(control)), FALSE);

    switch (design.type) {
    case ControlKind::ClickLabel:
        makeClickLabel(handle, [this, &control] { forward(control, UserEvent::Click); });
        break;
    case ControlKind::AddressBox:
        makeAddressBox(handle);
        break;
    case ControlKind::List:
        control.list = EditableList(handle);
        for (std::string_view item : design.items) {
            control.list.addItem(fromWide(wide(item)));
        }
        // Nothing is chosen until the form or the user chooses; the entry
        // field shows the design's text meanwhile.
        control.list.setIndex(-1);
        setWindowText(handle, fromWide(text));
        break;
    case ControlKind::ReportList:
        SendMessageW(handle, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                     LVS_EX_FULLROWSELECT);
        SetWindowSubclass(handle, &FormWindow::deviceListProc, 0,
                          reinterpret_cast<DWORD_PTR>(this));
        break;
    case ControlKind::TabStrip: {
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
    for (HFONT* font : {&font_, &boldFont_, &lineFont_}) {
        if (*font != nullptr) {
            DeleteObject(*font);
        }
    }
    const int fontPixels = MulDiv(form::kFontPoints, dpi_, 72);
    font_ = createFormFont(fontPixels, false);
    boldFont_ = createFormFont(fontPixels, true);
    // A cell height of two pixels (a positive height): half of it less one
    // is no offset at all.
    lineFont_ = createFormFont(-2, false);
    // For tools that read the window from outside (the window tests): the
    // DPI it is laid out for and its font's face.
    SetPropW(window_, L"Quillon.Dpi", reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(dpi_)));
    if (GetPropW(window_, L"Quillon.Font") == nullptr) {
        SetPropW(window_, L"Quillon.Font",
                 reinterpret_cast<HANDLE>(
                     static_cast<UINT_PTR>(GlobalAddAtomW(formFontFace().c_str()))));
    }
}

// All controls are direct children of the window, but the design gives a framed control's place
// relative to its frame. The frame's offset is therefore added: a field 12 pixels into a frame
// that starts at 100 lands at 112. Only one level is resolved; a frame's own parent is not
// followed.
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
        const int height = control.design->type == ControlKind::List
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
    // A group box draws its line half its font's height below its top, a
    // caption or not; a frame without a caption has its line at its top
    // edge (the tab strip joins it there), so its font is one of two pixels.
    if (control.design->type == ControlKind::Frame && control.design->text.empty()) {
        return lineFont_;
    }
    return control.design->bold ? boldFont_ : font_;
}

// The strip's one tab heads the frame below it: the tab's bottom edge lies
// on the frame's top line and covers it, as a chosen tab joins its page.
// Beside the tab the strip lets the frame's line show (its window region
// leaves out what lies below the line there); it has no page of its own.
void FormWindow::joinTabToFrame(Control& tab) {
    const form::PixelRect strip = rectOf(tab);
    int line = strip.height - 1;
    for (const Control& frame : controls_) {
        const form::PixelRect at = rectOf(frame);
        if (frame.design->type == ControlKind::Frame && at.top > strip.top &&
            at.top < strip.top + strip.height && at.left < strip.left + strip.width &&
            strip.left < at.left + at.width) {
            line = at.top - strip.top;
        }
    }
    RECT item{};
    SendMessageW(tab.handle, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    SendMessageW(tab.handle, TCM_SETITEMSIZE, 0,
                 MAKELPARAM(0, std::max<LONG>(1, line + 1 - item.top)));
    SendMessageW(tab.handle, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    HRGN region = CreateRectRgn(0, 0, strip.width, line);
    // The chosen tab is drawn two pixels wider on each side than its place.
    HRGN tabPart = CreateRectRgn(std::max<LONG>(0, item.left - 2), 0, item.right + 2, line + 1);
    CombineRgn(region, region, tabPart, RGN_OR);
    DeleteObject(tabPart);
    SetWindowRgn(tab.handle, region, TRUE); // the window owns the region now
}

// A caption's alignment is the shared rule (captionAlignment): right-aligned
// unless wider than its place in the form's font.
DWORD FormWindow::captionAlignment(const Control& control, HDC dc) const {
    const std::wstring text = wide(control.design->text);
    HGDIOBJ old = SelectObject(dc, fontOf(control));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    return form::captionAlignment(control.design->type, extent.cx, rectOf(control).width) ==
                   form::Alignment::Right
               ? SS_RIGHT
               : SS_LEFT;
}

// What depends on the font and the DPI, once a control has its place and
// its font.
void FormWindow::fitControl(Control& control, HDC dc) {
    const form::ControlDesign& design = *control.design;
    const form::PixelRect at = rectOf(control);
    switch (design.type) {
    case ControlKind::List: {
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
    case ControlKind::Caption: {
        // Made in its alignment; only a change of DPI may change it.
        const LONG_PTR style = GetWindowLongPtrW(control.handle, GWL_STYLE);
        const auto alignment = static_cast<LONG_PTR>(captionAlignment(control, dc));
        if ((style & SS_TYPEMASK) != alignment) {
            SetWindowLongPtrW(control.handle, GWL_STYLE,
                              (style & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | alignment);
        }
        break;
    }
    case ControlKind::GapCaption: {
        const form::PixelRect box = rectOf(find(design.box));
        makeGapLabel(control.handle, box.left - at.left, box.left + box.width - 1 - at.left);
        break;
    }
    case ControlKind::ReportList:
        setColumnWidths(control);
        break;
    case ControlKind::TabStrip:
        joinTabToFrame(control);
        break;
    default:
        break;
    }
}

// Converts again from the twips kept by setReportColumns(), so rounding does not build up over
// several DPI changes. Before any columns are set there is nothing to do.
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
    // The cast is allowed because the other overload only reads; its reference becomes const again
    // on return.
    return const_cast<FormWindow*>(this)->find(name);
}

// Unlike find(), this takes an id it does not know as normal and answers null, because ids arrive
// in messages and need not belong to the table. With three controls, the offset plus 3 is already
// outside.
FormWindow::Control* FormWindow::byId(int id) {
    const int index = id - kFirstControlId;
    if (index < 0 || index >= static_cast<int>(controls_.size())) {
        return nullptr;
    }
    return &controls_[static_cast<std::size_t>(index)];
}

// --- Events ------------------------------------------------------------------

void FormWindow::forward(const Control& control, UserEvent event) {
    if (behaviour_ == nullptr) {
        return;
    }
    const std::string_view name = control.design->name;
    const auto routes = form::eventRoutes();
    const bool routed =
        std::any_of(routes.begin(), routes.end(), [&](const form::EventRoute& route) {
            return route.control == name && route.event == event;
        });
    // Typing that leaves no entry chosen matters only where a rule says so.
    if (event == UserEvent::TypedAway && !routed) {
        return;
    }
    OutputDebugStringW((L"Quillon: user " + wide(name) + L"\n").c_str());
    form::runUserEvent(*behaviour_, name, event);
}

void FormWindow::onCommand(int id, int code) {
    Control* control = byId(id);
    if (control == nullptr) {
        return;
    }
    switch (control->design->type) {
    case ControlKind::ColourButton:
        if (code == BN_CLICKED) {
            forward(*control, UserEvent::Click);
        }
        break;
    case ControlKind::CheckBox:
        if (code == BN_CLICKED) {
            setCheckState(control->design->name, form::checkStateAfterClick(control->check));
            forward(*control, UserEvent::Changed);
        }
        break;
    case ControlKind::List:
        control->list.notify(code, [this, control](int index) {
            forward(*control, index >= 0 ? UserEvent::Changed : UserEvent::TypedAway);
        });
        break;
    default:
        break;
    }
}

// --- The device list ------------------------------------------------------------
// A highlighted row is always the chosen module: every move of the
// highlight by the user (keys, a click's press) chooses the row it moves
// to, once (form::DeviceListChoice decides); the view's own changes choose
// nothing.

void FormWindow::chooseRow(int row) {
    if (row > 0 && behaviour_ != nullptr) {
        OutputDebugStringW(L"Quillon: user ListView1\n");
        form::runUserEvent(*behaviour_, "ListView1", UserEvent::RowChosen, row);
    }
}

LRESULT CALLBACK FormWindow::deviceListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<FormWindow*>(data);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The press moves the highlight inside the list's own handling (on
        // Windows it returns only once the button is up): what it moved is
        // looked at once it returns, as one move.
        const int before = self->deviceRow_;
        self->deviceChoice_.pressed(before);
        self->listPressed_ = true;
        const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
        self->listPressed_ = false;
        const int now = self->reportSelection("ListView1");
        if (now != before) {
            self->deviceRow_ = now;
            self->chooseRow(self->deviceChoice_.highlightMoved(before, now));
        }
        return result;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(list, &FormWindow::deviceListProc, 0);
        break;
    default:
        break;
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

// The chosen row stays highlighted in the selection's colours while the
// list has no focus (the system's own unfocused highlight is a light grey,
// hardly seen on white).
LRESULT FormWindow::drawDeviceRow(NMLVCUSTOMDRAW& draw) const {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        if (GetFocus() != draw.nmcd.hdr.hwndFrom &&
            SendMessageW(draw.nmcd.hdr.hwndFrom, LVM_GETITEMSTATE, draw.nmcd.dwItemSpec,
                         LVIS_SELECTED) != 0) {
            draw.nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED);
            draw.clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
            draw.clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
        }
        return CDRF_DODEFAULT;
    default:
        return CDRF_DODEFAULT;
    }
}

LRESULT FormWindow::onNotify(const NMHDR& header) {
    Control* control = byId(static_cast<int>(header.idFrom));
    if (control == nullptr) {
        return 0;
    }
    if (control->design->type == ControlKind::TabStrip) {
        if (header.code == static_cast<UINT>(NM_CLICK)) {
            forward(*control, UserEvent::Click);
        }
        return 0;
    }
    if (control->design->type != ControlKind::ReportList) {
        return 0;
    }
    switch (header.code) {
    case NM_CUSTOMDRAW:
        return drawDeviceRow(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header)));
    case NM_CLICK: {
        const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
        chooseRow(deviceChoice_.clicked(activate.iItem));
        return 0;
    }
    case LVN_ITEMCHANGED: {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if (listByCode_ || listPressed_ || (change.uChanged & LVIF_STATE) == 0 ||
            ((change.uNewState ^ change.uOldState) & LVIS_SELECTED) == 0) {
            return 0;
        }
        // A key moved the highlight: from one row to another the list
        // reports the old row's loss first, then the new row's gain.
        const int before = deviceRow_;
        deviceRow_ = reportSelection("ListView1");
        if ((change.uNewState & LVIS_SELECTED) != 0) {
            chooseRow(deviceChoice_.highlightMoved(before, change.iItem));
        }
        return 0;
    }
    case NM_SETFOCUS:
        // Entered by Tab with no highlighted row: the focus mark on the
        // first row shows where the arrow keys start.
        if (SendMessageW(header.hwndFrom, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) <
                0 &&
            SendMessageW(header.hwndFrom, LVM_GETITEMCOUNT, 0, 0) > 0) {
            LVITEMW item{};
            item.stateMask = LVIS_FOCUSED;
            item.state = LVIS_FOCUSED;
            listByCode_ = true;
            SendMessageW(header.hwndFrom, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
            listByCode_ = false;
        }
        InvalidateRect(header.hwndFrom, nullptr, FALSE);
        return 0;
    case NM_KILLFOCUS:
        InvalidateRect(header.hwndFrom, nullptr, FALSE);
        return 0;
    default:
        return 0;
    }
}

LRESULT CALLBACK FormWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        // Messages arrive before CreateWindowExW returns, and handleMessage() needs window_ to
        // pass them on, so it is set here already.
        static_cast<FormWindow*>(creation->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages come even before WM_NCCREATE; there is no object for them yet, so the system
    // handles them.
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
        return onNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            noteFocus();
        } else if (HIWORD(wParam) == 0) {
            restoreFocus();
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // The window itself holds the focus only when no control can.
        restoreFocus();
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
        // The short window stays the short one at the new DPI.
        const int height =
            outerTwips < form::kHeightToggleTwips ? shortOuterPixels() : pixels(outerTwips);
        SetWindowPos(window_, nullptr, suggested.left, suggested.top, outer.right - outer.left,
                     height, SWP_NOZORDER | SWP_NOACTIVATE);
        updateTabStops();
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

// --- Keyboard focus ----------------------------------------------------------

FormWindow::Control* FormWindow::controlOf(HWND window) {
    // The entry field of a drop-down list belongs to its list.
    while (window != nullptr && GetParent(window) != window_) {
        window = GetParent(window);
    }
    return window == nullptr ? nullptr : byId(GetDlgCtrlID(window));
}

bool FormWindow::takesFocus(const Control& control) const {
    return form::takesFocus(*this, control.design->name);
}

void FormWindow::noteFocus() {
    if (Control* control = controlOf(GetFocus())) {
        focus_ = control->handle;
    }
}

void FormWindow::focus(Control& control) {
    focus_ = control.handle;
    SetFocus(control.handle);
    // As in a dialog: a text box entered from the keyboard has its text
    // selected, ready to be typed over.
    if (control.design->type == ControlKind::TextBox) {
        SendMessageW(control.handle, EM_SETSEL, 0, -1);
    }
}

// The control that had the focus gets it back; when it cannot take it now
// (disabled, hidden, below the short window's edge), the next one of the
// tab order that can, and at start the first.
void FormWindow::restoreFocus() {
    Control* had = controlOf(focus_);
    if (had != nullptr && takesFocus(*had)) {
        SetFocus(had->handle);
        return;
    }
    const std::string_view next =
        form::nextTabStop(had != nullptr ? had->design->name : std::string_view(), false,
                          [this](std::string_view name) { return takesFocus(find(name)); });
    if (!next.empty()) {
        Control& control = find(next);
        focus_ = control.handle;
        SetFocus(control.handle);
    }
}

// Only the controls of the tab order that lie inside the client area are
// tab stops: in the short window nothing below its edge.
void FormWindow::updateTabStops() {
    const int client = clientHeightTwips();
    for (Control& control : controls_) {
        const auto order = form::tabOrder();
        const bool stop =
            std::find(order.begin(), order.end(), control.design->name) != order.end() &&
            form::insideClient(*control.design, client);
        const LONG_PTR style = GetWindowLongPtrW(control.handle, GWL_STYLE);
        const LONG_PTR wanted =
            stop ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP);
        if (wanted != style) {
            SetWindowLongPtrW(control.handle, GWL_STYLE, wanted);
        }
    }
    // What had the focus may now lie below the edge: the focus goes where
    // the keys can see it.
    if (Control* focused = controlOf(GetFocus()); focused != nullptr && !takesFocus(*focused)) {
        restoreFocus();
    }
}

bool FormWindow::moveFocus(bool backward) {
    const Control* from = controlOf(GetFocus());
    const std::string_view next =
        form::nextTabStop(from != nullptr ? from->design->name : std::string_view(), backward,
                          [this](std::string_view name) { return takesFocus(find(name)); });
    if (next.empty()) {
        return false;
    }
    focus(find(next));
    // Keyboard use from here on: the controls show their focus marks.
    SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    return true;
}

// The dialog keys, as in any Windows dialog: Tab and Shift+Tab move, Enter
// presses the focused button, Alt+D is a click on "设备：" (the height
// toggle's key); everything else, the arrow keys in the lists included,
// goes to the control.
bool FormWindow::handleKey(const MSG& message) {
    if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) {
        return false;
    }
    const bool repeated = (message.lParam & (1L << 30)) != 0;
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
        moveFocus(GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        Control* control = controlOf(message.hwnd);
        if (control != nullptr && control->design->type == ControlKind::ColourButton) {
            if (!repeated) {
                SendMessageW(window_, WM_COMMAND, MAKEWPARAM(control->id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(control->handle));
            }
            return true;
        }
    }
    if (message.message == WM_SYSKEYDOWN && message.wParam == form::kHeightToggleKey) {
        if (!repeated) {
            forward(find("Label2"), UserEvent::Click);
        }
        return true;
    }
    return false;
}

int FormWindow::run() {
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // At start the first control of the tab order has the focus.
    restoreFocus();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        dispatch(message);
    }
    return ended_ ? exitCode_ : static_cast<int>(message.wParam);
}

// Hides the window at once but leaves it in existence; the destructor destroys it. The code is
// stored as well as posted, so a later WM_DESTROY posts the same one.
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
    if (control.design->type == ControlKind::AddressBox) {
        return utf16ToUtf8(addressBoxDisplay(control.handle));
    }
    return narrow(textOf(control.handle));
}

void FormWindow::setControlText(std::string_view name, std::string_view text) {
    Control& control = find(name);
    const std::wstring value = wide(text);
    switch (control.design->type) {
    case ControlKind::AddressBox:
        setAddressBoxText(control.handle, fromWide(value));
        break;
    case ControlKind::TextBox:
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

// Replaces the entries completely and leaves none chosen, so an index from the old entries must
// not be used afterwards.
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
    const WPARAM check = state == kChecked  ? BST_CHECKED
                         : state == kGrayed ? BST_INDETERMINATE
                                            : BST_UNCHECKED;
    SendMessageW(control.handle, BM_SETCHECK, check, 0);
}

void FormWindow::setReportColumns(std::string_view name,
                                  const std::vector<form::ReportColumn>& columns) {
    Control& control = find(name);
    // Deletes the first column until the list reports failure, which means none is left.
    while (SendMessageW(control.handle, LVM_DELETECOLUMN, 0, 0)) {
    }
    // Kept for two uses: setColumnWidths() needs the widths in twips after a DPI change, and
    // reportText() checks its column against their number.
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
    // Moves and resizes nothing; SWP_FRAMECHANGED makes the control take note of the style just
    // changed.
    SetWindowPos(control.handle, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void FormWindow::setReportRows(std::string_view name, const std::vector<form::ReportRow>& rows) {
    Control& control = find(name);
    listByCode_ = true;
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
    listByCode_ = false;
    deviceRow_ = -1;
}

int FormWindow::reportRowCount(std::string_view name) const {
    return static_cast<int>(SendMessageW(find(name).handle, LVM_GETITEMCOUNT, 0, 0));
}

// Row and column count from 0 here, unlike the row given to ListView1_ItemClick(). Anything out of
// range yields an empty string.
std::string FormWindow::reportText(std::string_view name, int row, int column) const {
    const Control& control = find(name);
    if (row < 0 || row >= reportRowCount(name) || column < 0 ||
        column >= static_cast<int>(control.columns.size())) {
        return {};
    }
    // Holds 511 characters and the terminator; a longer cell is returned cut off.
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

int FormWindow::reportSelection(std::string_view name) const {
    return static_cast<int>(
        SendMessageW(find(name).handle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void FormWindow::setReportSelection(std::string_view name, int row) {
    Control& control = find(name);
    if (row < 0 || row >= reportRowCount(name)) {
        row = -1;
    }
    listByCode_ = true;
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    SendMessageW(control.handle, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(&item));
    if (row >= 0) {
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(control.handle, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        SendMessageW(control.handle, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    }
    listByCode_ = false;
    deviceRow_ = row;
}

bool FormWindow::controlShown(std::string_view name) const {
    // The stored flag, not the system's answer: IsWindowVisible would be false for every control
    // while the window itself is hidden.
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

std::string FormWindow::focusedControl() const {
    const Control* control = const_cast<FormWindow*>(this)->controlOf(GetFocus());
    return control != nullptr ? std::string(control->design->name) : std::string();
}

void FormWindow::setFocusedControl(std::string_view name) {
    focus(find(name));
}

// Waits can be nested: after two calls the arrow returns only with the second endWait(). The
// cursor is also set directly, because WM_SETCURSOR may not come until the mouse moves.
void FormWindow::beginWait() {
    ++waiting_;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void FormWindow::endWait() {
    // A call without a matching beginWait() changes nothing, so the count does not drop below 0.
    if (waiting_ > 0 && --waiting_ == 0) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
}

// Handles what is queued and returns without waiting for more. Clicks and changes are forwarded
// from inside this call, so the behaviour's handlers can be entered again before it returns.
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
    if (handleKey(message)) {
        return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    noteFocus();
}

// Measures the whole window, with title bar and border, at the current dpi_. setOuterHeightTwips()
// takes the same measure.
int FormWindow::outerHeightTwips() const {
    RECT outer{};
    GetWindowRect(window_, &outer);
    return MulDiv(outer.bottom - outer.top, kTwipsPerInch, dpi_);
}

// The short window is the window as it opened: its client area the
// design's, whatever the frame around it measures. Every other height is
// the outer height asked for.
int FormWindow::shortOuterPixels() const {
    RECT client{0, 0, pixels(form::kClientWidthTwips), pixels(form::kClientHeightTwips)};
    const RECT outer = adjustedForDpi(client, kWindowStyle, 0, dpi_);
    return outer.bottom - outer.top;
}

void FormWindow::setOuterHeightTwips(int twips) {
    RECT outer{};
    GetWindowRect(window_, &outer);
    const int height = twips == form::kShortHeightTwips ? shortOuterPixels() : pixels(twips);
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    updateTabStops();
}

int FormWindow::clientHeightTwips() const {
    RECT client{};
    GetClientRect(window_, &client);
    return MulDiv(client.bottom, kTwipsPerInch, dpi_);
}

} // namespace quillon::win32
