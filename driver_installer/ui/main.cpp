// Brimwick: installs or uninstalls the driver kit that lies beside it.

#include "brimwick/system.h"
#include "qt_dialogs.h"
#include "untMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Must exist before any widget and before the title lookup, which asks Qt for the program's
    // path.
    QApplication application(argc, argv);

    brimwick::SystemLauncher launcher;
    brimwick::SystemClock clock;
    brimwick::SystemSleeper sleeper;
    brimwick::SystemFolders folders;
    brimwick::QtDialogs dialogs(brimwick::runningApplicationTitle());

    brimwick::TfrmMain frmMain(brimwick::Services{launcher, clock, sleeper, folders, dialogs});
    // The window needs the dialogs at construction, so their parent can only be set afterwards.
    dialogs.setParent(&frmMain);
    frmMain.show();
    return application.exec();
}
