// Brimwick's message and confirmation boxes on Win32, with the ANSI texts of
// the core turned into wide text for MessageBoxW.
#include "win32_dialogs.h"

#include "brimwick/application.h"
#include "brimwick/system.h"
#include "untMain.h"

namespace brimwick {

// Until setOwner is called owner_ is null and the box has no owner window.
void Win32Dialogs::message(const std::string& text) {
    ::MessageBoxW(owner_, wideFromAnsi(text).c_str(), title_.c_str(), MB_OK);
}

bool Win32Dialogs::confirm(const std::string& text, const std::string& title) {
    // Escape and the box's close button both answer Cancel.
    return ::MessageBoxW(owner_, wideFromAnsi(text).c_str(), wideFromAnsi(title).c_str(),
                         MB_OKCANCEL | MB_DEFBUTTON1) == IDOK;
}

std::wstring runningApplicationTitle() {
    return wideFromAnsi(applicationTitle(runningProgramFile()));
}

} // namespace brimwick
