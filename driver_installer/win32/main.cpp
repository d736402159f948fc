// Brimwick.exe: installs or uninstalls the driver kit that lies beside it.

#include "brimwick/system.h"
#include "untMain.h"
#include "win32_dialogs.h"

#include <exception>

#include <windows.h>
#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Common controls 6 (the manifest asks for them) draw the buttons in the
    // system's current style.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    std::wstring title = L"Brimwick";
    try {
        title = brimwick::runningApplicationTitle();
    } catch (const std::exception&) {
        // The file name is only the boxes' title; keep the usual one.
    }

    brimwick::SystemLauncher launcher;
    brimwick::SystemClock clock;
    brimwick::SystemSleeper sleeper;
    brimwick::SystemFolders folders;
    brimwick::Win32Dialogs dialogs(title);

    brimwick::TfrmMain form(brimwick::Services{launcher, clock, sleeper, folders, dialogs},
                            instance);
    try {
        form.create();
    } catch (const std::exception& error) {
        dialogs.message(error.what());
        return 1;
    }
    dialogs.setOwner(form.frmMain);
    form.show();

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, the arrow keys among the choices and Alt+X as on a dialog.
        if (form.frmMain != nullptr && ::IsDialogMessageW(form.frmMain, &message)) {
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
