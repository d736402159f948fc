// Looks at Brimwick's window from outside, as a test needs to: where a
// control is on the screen, what the window shows, which boxes are open.
// It never clicks or types; the tests do that with real input.
//
//   brimwick_probe wait TITLE SECONDS     until a window with that title shows
//   brimwick_probe gone TITLE SECONDS     until no window with that title shows
//   brimwick_probe centre CONTROL         screen point "x y" of a control's centre
//   brimwick_probe state                  busy text, its visibility, enabled states
//   brimwick_probe texts TITLE            the texts of that window's controls
//   brimwick_probe client                 the window's client area on the screen
//   brimwick_probe focus                  the control with the keyboard focus
//                                         (frmMain: the window itself; -: none)
//
// Exit status 0 on success, 1 when the window or control is not there.
#include "brimwick/form_layout.h"
#include "untMain.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

namespace {

using brimwick::TfrmMain;

std::wstring wide(const char* text) {
    return brimwick::wideFromAnsi(text);
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring textOf(HWND window) {
    wchar_t buffer[512] = L"";
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                        5000, nullptr);
    return buffer;
}

HWND visibleWindow(const std::wstring& title) {
    const HWND window = FindWindowW(nullptr, title.c_str());
    return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

HWND form() {
    return FindWindowW(TfrmMain::kWindowClass, nullptr);
}

struct Search {
    int id;
    HWND found;
};

// Window enumeration callbacks are __stdcall on 32-bit Windows, which a
// lambda cannot be: plain functions.
BOOL CALLBACK findById(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (GetDlgCtrlID(child) == search->id) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK printText(HWND child, LPARAM) {
    std::printf("%s\n", utf8(textOf(child)).c_str());
    return TRUE;
}

HWND controlOf(HWND frm, const char* name) {
    const int id = TfrmMain::kFirstControlId + static_cast<int>(brimwick::formControlIndex(name));
    // The controls sit inside panels and group boxes: search the whole tree.
    Search search{id, nullptr};
    EnumChildWindows(frm, &findById, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int waitFor(const std::wstring& title, double seconds, bool present) {
    const DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000);
    for (;;) {
        if ((visibleWindow(title) != nullptr) == present) {
            return 0;
        }
        if (static_cast<LONG>(GetTickCount() - until) > 0) {
            return 1;
        }
        Sleep(50);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: brimwick_probe wait|gone|centre|state|texts|client ...\n");
        return 2;
    }
    const std::string command = argv[1];
    if ((command == "wait" || command == "gone") && argc == 4) {
        return waitFor(wide(argv[2]), std::atof(argv[3]), command == "wait");
    }
    if (command == "texts" && argc == 3) {
        const HWND window = visibleWindow(wide(argv[2]));
        if (window == nullptr) {
            return 1;
        }
        EnumChildWindows(window, &printText, 0);
        return 0;
    }
    const HWND frm = form();
    if (frm == nullptr) {
        return 1;
    }
    if (command == "centre" && argc == 3) {
        const HWND control = controlOf(frm, argv[2]);
        if (control == nullptr) {
            return 1;
        }
        RECT r;
        GetWindowRect(control, &r);
        std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return 0;
    }
    if (command == "client") {
        RECT r;
        GetClientRect(frm, &r);
        POINT origin{0, 0};
        ClientToScreen(frm, &origin);
        std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, r.right, r.bottom);
        return 0;
    }
    if (command == "focus") {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        GetGUIThreadInfo(GetWindowThreadProcessId(frm, nullptr), &thread);
        std::string name = "-";
        if (thread.hwndFocus == frm) {
            name = "frmMain";
        }
        for (const brimwick::ControlEntry& entry : brimwick::kFormControls) {
            if (thread.hwndFocus != nullptr &&
                thread.hwndFocus == controlOf(frm, entry.name.data())) {
                name = std::string(entry.name);
            }
        }
        std::printf("%s\n", name.c_str());
        return 0;
    }
    if (command == "state") {
        const HWND label = controlOf(frm, "Label1");
        std::printf(
            "label=%s\nlabelVisible=%d\nrunEnabled=%d\ncloseEnabled=%d\nchoicesEnabled=%d\n",
            utf8(textOf(label)).c_str(), IsWindowVisible(label) ? 1 : 0,
            IsWindowEnabled(controlOf(frm, "btnRun")) ? 1 : 0,
            IsWindowEnabled(controlOf(frm, "btnClose")) ? 1 : 0,
            IsWindowEnabled(controlOf(frm, "rb64Bit")) ? 1 : 0);
        return 0;
    }
    std::fprintf(stderr, "brimwick_probe: unknown command %s\n", command.c_str());
    return 2;
}
