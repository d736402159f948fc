// The form's controls and nothing else: every control of form1Design() as a
// plain system window of its kind, in its place and in a Chinese font, with
// no behaviour, no subclass, no owner drawing and no fitting. It is the
// floor of the start-up benchmark: what making and painting these controls
// costs wherever the system makes them, whoever drives them.
//
//   bare_form_window.exe [labels-painted] [short-only]
//
// labels-painted: the labels and captions are drawn by the window itself
// instead of being windows of their own. short-only: the controls below the
// short window's bottom edge are not made. Like Quillon's window it reports
// on the debug output once its first paint is done (a zero timer, which
// fires only once no paint is pending, the controls' included).
#ifndef UNICODE
#define UNICODE
#endif
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "form1_design.h"

#include <string>
#include <string_view>

namespace {

using quillon::ControlKind;
using quillon::form::ControlDesign;
using quillon::form::PixelRect;

bool labelsPainted = false;
bool shortOnly = false;
bool painted = false;
HFONT font = nullptr;

bool isLabel(ControlKind type) {
    return type == ControlKind::Label || type == ControlKind::ClickLabel ||
           type == ControlKind::Caption || type == ControlKind::GapCaption;
}

std::wstring wide(std::string_view utf8) {
    std::wstring text(utf8.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                           text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return text;
}

// At 96 dpi, in the window's client coordinates.
PixelRect placeOf(const ControlDesign& control) {
    PixelRect at = quillon::form::pixelRect(control.at);
    if (!control.parent.empty()) {
        const PixelRect frame =
            quillon::form::pixelRect(quillon::form::findControl(control.parent)->at);
        at.left += frame.left;
        at.top += frame.top;
    }
    return at;
}

bool made(const ControlDesign& control) {
    return !shortOnly ||
           placeOf(control).top < quillon::form::twipsToPixels(quillon::form::kClientHeightTwips);
}

void paintLabels(HDC dc) {
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    for (const ControlDesign& control : quillon::form::form1Design()) {
        if (!isLabel(control.type) || !made(control)) {
            continue;
        }
        const PixelRect at = placeOf(control);
        RECT place{at.left, at.top, at.left + at.width, at.top + at.height};
        const std::wstring text = wide(control.text);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, old);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (labelsPainted) {
            paintLabels(dc);
        }
        EndPaint(window, &paint);
        if (!painted) {
            painted = true;
            SetTimer(window, 1, 0, nullptr);
        }
        return 0;
    }
    case WM_TIMER:
        KillTimer(window, 1);
        OutputDebugStringW(L"Quillon: first paint\n");
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void makeControl(HWND window, HINSTANCE instance, const ControlDesign& control) {
    const wchar_t* className = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    const PixelRect at = placeOf(control);
    int height = at.height;
    switch (control.type) {
    case ControlKind::Label:
    case ControlKind::ClickLabel:
    case ControlKind::Caption:
    case ControlKind::GapCaption:
        style |= SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX;
        break;
    case ControlKind::TextBox:
    case ControlKind::AddressBox:
        className = L"EDIT";
        style |= ES_AUTOHSCROLL;
        exStyle = WS_EX_CLIENTEDGE;
        break;
    case ControlKind::CheckBox:
        className = L"BUTTON";
        style |= BS_3STATE;
        break;
    case ControlKind::List:
        className = L"COMBOBOX";
        style |= CBS_DROPDOWN | WS_VSCROLL;
        height += 200; // room for the open list
        break;
    case ControlKind::Frame:
        className = L"BUTTON";
        style |= BS_GROUPBOX;
        break;
    case ControlKind::ColourButton:
        className = L"BUTTON";
        style |= BS_PUSHBUTTON;
        break;
    case ControlKind::ReportList:
        className = WC_LISTVIEWW;
        style |= LVS_REPORT | WS_BORDER;
        break;
    case ControlKind::TabStrip:
        className = WC_TABCONTROLW;
        break;
    }
    const std::wstring text = wide(control.text);
    HWND handle = CreateWindowExW(exStyle, className, text.c_str(), style, at.left, at.top,
                                  at.width, height, window, nullptr, instance, nullptr);
    SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
    const std::wstring_view arguments(commandLine);
    labelsPainted = arguments.find(L"labels-painted") != std::wstring_view::npos;
    shortOnly = arguments.find(L"short-only") != std::wstring_view::npos;

    INITCOMMONCONTROLSEX common{sizeof(common),
                                ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&common);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"BareForm";
    RegisterClassW(&windowClass);

    constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer{0, 0, quillon::form::twipsToPixels(quillon::form::kClientWidthTwips),
               quillon::form::twipsToPixels(quillon::form::kClientHeightTwips)};
    AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
    HWND window = CreateWindowExW(0, L"BareForm", L"Quillon", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                  nullptr, instance, nullptr);
    font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, 0, 0,
                       CLEARTYPE_QUALITY, 0, L"WenQuanYi Micro Hei");
    // From the table's end, as Quillon's window makes them: the system puts
    // a new child below its siblings, so that a control lies above the
    // frame it sits in.
    const auto design = quillon::form::form1Design();
    for (auto control = design.rbegin(); control != design.rend(); ++control) {
        if (made(*control) && !(labelsPainted && isLabel(control->type))) {
            makeControl(window, instance, *control);
        }
    }
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
