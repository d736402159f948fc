// The installer's run: the folder check, the confirmation, the launches of
// the install or the uninstall and the busy display, with any error while
// launching reported and the window given back, never left disabled.
#include "brimwick/installer.h"

#include "brimwick/driver_kit.h"
#include "brimwick/paths.h"
#include "brimwick/texts.h"

#include <exception>

namespace brimwick {

Installer::Installer(InstallerView& view, Services services) : view_(view), services_(services) {}

void Installer::run() {
    try {
        runSteps();
    } catch (const std::exception& error) {
        abandonRun(error.what());
    } catch (...) {
        abandonRun("unknown error");
    }
}

void Installer::runSteps() {
    if (prepareDriverFolder()) {
        return;
    }
    if (!services_.dialogs.confirm(std::string(kConfirmText), std::string(kConfirmTitle))) {
        return;
    }
    busy_.start(services_.clock.now());
    view_.SetControlsEnabled(false);
    setTimerEnabled(true);
    if (view_.CurrentChoices().install) {
        install();
    } else {
        uninstall();
    }
}

void Installer::abandonRun(const std::string& reason) {
    // Launches already made stay made; the window simply becomes usable
    // again. Reporting must not throw out of an event handler either.
    try {
        view_.SetControlsEnabled(true);
        setTimerEnabled(false);
        services_.dialogs.message(std::string(kRunErrorPrefix) + reason);
    } catch (...) {
    }
}

bool Installer::prepareDriverFolder() {
    driverFolder_.clear();
    const std::string programFolder = services_.folders.programFolder();
    // All four must be there whatever the choice: a kit with a folder
    // missing is damaged, and only the first gap is reported.
    for (const std::string_view name : kDriverFolderNames) {
        if (!services_.folders.folderExists(entryPath(programFolder, name))) {
            services_.dialogs.message(std::string(kMissingFolderText));
            return true;
        }
    }
    const Choices choices = view_.CurrentChoices();
    driverFolder_ = subFolder(programFolder, driverFolderName(choices.xp, choices.x64));
    return false;
}

LaunchRequest Installer::request(std::string_view file, std::string_view parameters,
                                 std::string directory) {
    LaunchRequest request;
    request.owner = view_.OwnerWindow();
    request.verb = kOpenVerb;
    request.file = file;
    request.parameters = parameters;
    request.directory = std::move(directory);
    request.show = ShowMode::Hide;
    return request;
}

// Launch results are deliberately not looked at: the busy period runs its
// full length whatever the launched programs do.

void Installer::install() {
    // The registration tool runs in the program's folder, not the kit folder,
    // whichever system the user chose.
    services_.launcher.launch(
        request(kRegistrationTool, kInstallParameters, services_.folders.programFolder()));
}

void Installer::uninstall() {
    services_.launcher.launch(
        request(kRegistrationTool, kUnregisterParameters, services_.folders.programFolder()));
    services_.sleeper.sleep(kUninstallPauseMilliseconds);
    services_.launcher.launch(request(kSetupProgram, kSetupUninstallParameters, driverFolder_));
}

void Installer::setTimerEnabled(bool value) {
    timerEnabled_ = value;
    view_.SetTimerEnabled(value);
}

void Installer::timerTick() {
    if (const auto text = busy_.tick(services_.clock.now())) {
        view_.SetBusyText(*text);
        return;
    }
    setTimerEnabled(false);
    view_.SetControlsEnabled(true);
}

} // namespace brimwick
