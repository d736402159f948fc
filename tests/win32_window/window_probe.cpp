// quillon-inspect: prints what the running Quillon window shows, for the
// window tests. Run under Wine in the same prefix and on the same display as
// the window (so that it shares the window's wineserver):
//
//   quillon-inspect [seconds]
//
// waits up to `seconds` (default 20) for the window, then prints UTF-8 lines
// of tab-separated fields:
//   window  dpi  clientWidth clientHeight  outerWidth outerHeight  fontFace
//           clientLeft clientTop (on the screen)  focus (the control with
//           the keyboard focus, "-" for none, "(window)" for the window)
//   tabstops  the names of the controls with the tab-stop style
//   list  name  highlighted row  focused row (-1: none)
//   message title text  button@left,top,width,height (on the screen)...
//   control name class visible enabled  left top width height  text  state  fits
// with rectangles in pixels of the window's client area. `state` is a list's
// chosen entry, a check box's state, or the device list's rows ("row" lines
// follow it: row index, its rectangle and its four cells). `fits` is 1 when
// the control's caption fits inside it in the window's font (a caption that
// may lose the blank half of a full-width colon counts as fitting then), 0
// when some of it is clipped, - for controls without a caption.
//
// Everything is read the way another program may read a window: messages
// that the system carries across processes, and for the device list its
// items through memory of the window's process.
#ifndef UNICODE
#define UNICODE
#endif
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "form1_design.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    // Tabs and line ends would break the line format.
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return out;
}

std::wstring wide(std::string_view text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::wstring textOf(HWND window) {
    wchar_t buffer[1024] = {};
    DWORD_PTR got = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer),
                        SMTO_ABORTIFHUNG, 5000, &got);
    return std::wstring(buffer, got);
}

std::wstring atomName(HWND window, const wchar_t* property) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(window, property)));
    wchar_t name[256] = {};
    if (atom == 0 || GlobalGetAtomNameW(atom, name, 256) == 0) {
        return {};
    }
    return name;
}

struct Found {
    std::vector<HWND> controls;
};

// Message boxes on the screen: "message" lines with the title, the text and
// each button's text with its rectangle on the screen.
BOOL CALLBACK printMessageBox(HWND window, LPARAM) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (lstrcmpW(className, L"#32770") != 0 || !IsWindowVisible(window)) {
        return TRUE;
    }
    std::wstring text;
    std::string buttons;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[64] = {};
        GetClassNameW(child, kind, 64);
        if (lstrcmpiW(kind, L"Static") == 0 && GetWindowTextLengthW(child) > 0) {
            text = textOf(child);
        } else if (lstrcmpiW(kind, L"Button") == 0) {
            RECT at{};
            GetWindowRect(child, &at);
            char place[64];
            std::snprintf(place, sizeof(place), "%ld,%ld,%ld,%ld", at.left, at.top,
                          at.right - at.left, at.bottom - at.top);
            buttons += '\t';
            buttons += utf8(textOf(child));
            buttons += '@';
            buttons += place;
        }
    }
    std::printf("message\t%s\t%s%s\n", utf8(textOf(window)).c_str(), utf8(text).c_str(),
                buttons.c_str());
    return TRUE;
}

// The window gives each control the ID 1000 plus its row in form1Design().
constexpr int kFirstControlId = 1000;

const quillon::form::ControlDesign* designOf(HWND control) {
    const auto design = quillon::form::form1Design();
    const int row = GetDlgCtrlID(control) - kFirstControlId;
    return row >= 0 && row < static_cast<int>(design.size())
               ? &design[static_cast<std::size_t>(row)]
               : nullptr;
}

BOOL CALLBACK collect(HWND window, LPARAM found) {
    auto& controls = reinterpret_cast<Found*>(found)->controls;
    // The controls themselves, not the entry fields inside the lists.
    if (designOf(window) != nullptr && GetParent(window) == GetAncestor(window, GA_ROOT)) {
        controls.push_back(window);
    }
    return TRUE;
}

// Memory in the window's process, for the list view's messages that carry
// pointers.
class RemoteBuffer {
  public:
    RemoteBuffer(HWND window, std::size_t size) : size_(size) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        process_ =
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
        if (process_ != nullptr) {
            memory_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
        }
    }
    ~RemoteBuffer() {
        if (memory_ != nullptr) {
            VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
        }
        if (process_ != nullptr) {
            CloseHandle(process_);
        }
    }
    bool ok() const { return memory_ != nullptr; }
    char* at(std::size_t offset) const { return static_cast<char*>(memory_) + offset; }
    bool write(std::size_t offset, const void* data, std::size_t size) const {
        return WriteProcessMemory(process_, at(offset), data, size, nullptr) != FALSE;
    }
    bool read(std::size_t offset, void* data, std::size_t size) const {
        return ReadProcessMemory(process_, at(offset), data, size, nullptr) != FALSE;
    }

  private:
    HANDLE process_ = nullptr;
    void* memory_ = nullptr;
    std::size_t size_;
};

void printRows(HWND list, HWND form) {
    const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::printf("%d\t", count);
    RemoteBuffer remote(list, 4096);
    if (!remote.ok()) {
        return;
    }
    std::vector<std::string> lines;
    for (int row = 0; row < count; ++row) {
        RECT bounds{LVIR_BOUNDS, 0, 0, 0};
        remote.write(0, &bounds, sizeof(bounds));
        SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(remote.at(0)));
        remote.read(0, &bounds, sizeof(bounds));
        MapWindowPoints(list, form, reinterpret_cast<POINT*>(&bounds), 2);
        char head[96];
        std::snprintf(head, sizeof(head), "row\t%d\t%ld\t%ld\t%ld\t%ld", row, bounds.left,
                      bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
        std::string line = head;
        for (int column = 0; column < 4; ++column) {
            LVITEMW item{};
            item.iSubItem = column;
            item.cchTextMax = 512;
            item.pszText = reinterpret_cast<wchar_t*>(remote.at(1024));
            remote.write(0, &item, sizeof(item));
            const auto length = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                             reinterpret_cast<LPARAM>(remote.at(0)));
            wchar_t text[512] = {};
            remote.read(1024, text, sizeof(text));
            line += '\t';
            line += utf8(std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0)));
        }
        lines.push_back(line);
    }
    std::printf("\n");
    for (const std::string& line : lines) {
        std::printf("%s\n", line.c_str());
    }
}

int textWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Whether the caption fits, measured in the window's font as the window
// makes it (face published by the window, 9 points at its DPI).
const char* fits(const quillon::form::ControlDesign& design, const std::wstring& text,
                 const RECT& at, int dpi, const std::wstring& face, const RECT* box) {
    using quillon::ControlKind;
    const int width = at.right - at.left;
    const int height = at.bottom - at.top;
    LOGFONTW font{};
    font.lfHeight = -MulDiv(quillon::form::kFontPoints, dpi, 72);
    font.lfWeight = design.bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = GB2312_CHARSET;
    lstrcpynW(font.lfFaceName, face.c_str(), LF_FACESIZE);
    HFONT handle = CreateFontIndirectW(&font);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, handle);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    bool ok = metrics.tmHeight <= height || design.type == ControlKind::Frame;
    std::wstring shown = text;
    while (!shown.empty() && shown.back() == L' ') {
        shown.pop_back();
    }
    switch (design.type) {
    case ControlKind::Label:
    case ControlKind::ClickLabel:
        ok = ok && textWidth(dc, shown) <= width;
        break;
    case ControlKind::Caption: {
        // What may be cut is the blank right half of a closing "：".
        int needed = textWidth(dc, shown);
        if (!shown.empty() && shown.back() == L'\xff1a') {
            needed -= textWidth(dc, L"\xff1a") / 2;
        }
        ok = ok && needed <= width;
        break;
    }
    case ControlKind::GapCaption: {
        const std::size_t blanks = text.find(L"  ");
        const std::size_t rest =
            blanks == std::wstring::npos ? blanks : text.find_first_not_of(L' ', blanks);
        const std::wstring before = text.substr(0, blanks);
        const std::wstring after = rest == std::wstring::npos ? std::wstring() : text.substr(rest);
        ok = ok && box != nullptr && textWidth(dc, before) <= box->left - at.left - 2 &&
             textWidth(dc, after) <= at.right - box->right - 2;
        break;
    }
    case ControlKind::CheckBox:
        // The box and the gap beside it, as the system draws them.
        ok = ok && MulDiv(13 + 4, dpi, 96) + textWidth(dc, shown) <= width;
        break;
    case ControlKind::ColourButton:
        ok = ok && textWidth(dc, shown) + 4 <= width;
        break;
    case ControlKind::Frame:
        ok = shown.empty() || textWidth(dc, shown) + MulDiv(16, dpi, 96) <= width;
        break;
    default:
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        DeleteObject(handle);
        return "-";
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(handle);
    return ok ? "1" : "0";
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Lines end in "\n" alone, as the tests on Linux read them.
    _setmode(_fileno(stdout), _O_BINARY);
    const int seconds = argc > 1 ? _wtoi(argv[1]) : 20;
    HWND form = nullptr;
    for (int waited = 0; waited <= seconds * 10 && form == nullptr; ++waited) {
        form = FindWindowW(L"QuillonForm1", L"Quillon");
        if (form == nullptr) {
            Sleep(100);
        }
    }
    if (form == nullptr) {
        std::fprintf(stderr, "quillon-inspect: no Quillon window\n");
        return 1;
    }
    // Let the window finish what it is doing.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);

    const int dpi = static_cast<int>(reinterpret_cast<UINT_PTR>(GetPropW(form, L"Quillon.Dpi")));
    const std::wstring face = atomName(form, L"Quillon.Font");
    RECT client{};
    RECT outer{};
    GetClientRect(form, &client);
    GetWindowRect(form, &outer);
    POINT origin{0, 0};
    ClientToScreen(form, &origin);
    // The focus of the window's thread, as the system keeps it for it.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &thread);
    std::string focus = "-";
    for (HWND at = thread.hwndFocus; at != nullptr; at = GetParent(at)) {
        if (at == form) {
            focus = "(window)";
            break;
        }
        if (const quillon::form::ControlDesign* design = designOf(at);
            design != nullptr && GetParent(at) == form) {
            focus = utf8(wide(design->name));
            break;
        }
    }
    std::printf("window\t%d\t%ld\t%ld\t%ld\t%ld\t%s\t%ld\t%ld\t%s\n", dpi, client.right,
                client.bottom, outer.right - outer.left, outer.bottom - outer.top,
                utf8(face).c_str(), origin.x, origin.y, focus.c_str());

    EnumWindows(printMessageBox, 0);
    Found found;
    EnumChildWindows(form, collect, reinterpret_cast<LPARAM>(&found));
    std::string stops = "tabstops";
    for (HWND control : found.controls) {
        if ((GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP) != 0) {
            stops += '\t';
            stops += utf8(wide(designOf(control)->name));
        }
    }
    std::printf("%s\n", stops.c_str());
    for (HWND control : found.controls) {
        const quillon::form::ControlDesign* design = designOf(control);
        const std::wstring name = wide(design->name);
        wchar_t className[64] = {};
        GetClassNameW(control, className, 64);
        RECT at{};
        GetWindowRect(control, &at);
        MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&at), 2);
        const std::wstring text = textOf(control);
        RECT boxAt{};
        const RECT* box = nullptr;
        if (!design->box.empty()) {
            for (HWND other : found.controls) {
                if (designOf(other)->name == design->box) {
                    GetWindowRect(other, &boxAt);
                    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&boxAt), 2);
                    box = &boxAt;
                }
            }
        }
        std::printf("control\t%s\t%s\t%d\t%d\t%ld\t%ld\t%ld\t%ld\t%s\t", utf8(name).c_str(),
                    utf8(className).c_str(), IsWindowVisible(control) ? 1 : 0,
                    IsWindowEnabled(control) ? 1 : 0, at.left, at.top, at.right - at.left,
                    at.bottom - at.top, utf8(text).c_str());
        const std::string kind = utf8(className);
        if (kind == "ComboBox") {
            std::printf("%d\t%s\n", static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)),
                        fits(*design, text, at, dpi, face, box));
        } else if (design->type == quillon::ControlKind::CheckBox) {
            std::printf("%d\t%s\n", static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0)),
                        fits(*design, text, at, dpi, face, box));
        } else if (kind == "SysListView32") {
            printRows(control, form);
            std::printf("list\t%s\t%d\t%d\n", utf8(name).c_str(),
                        static_cast<int>(SendMessageW(control, LVM_GETNEXTITEM,
                                                      static_cast<WPARAM>(-1), LVNI_SELECTED)),
                        static_cast<int>(SendMessageW(control, LVM_GETNEXTITEM,
                                                      static_cast<WPARAM>(-1), LVNI_FOCUSED)));
        } else {
            std::printf("-\t%s\n", fits(*design, text, at, dpi, face, box));
        }
    }
    return 0;
}
