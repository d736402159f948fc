#include "brimwick/installer.h"

#include "brimwick/driver_kit.h"
#include "brimwick/paths.h"
#include "brimwick/texts.h"

#include <exception>

namespace brimwick {

Installer::Installer(InstallerView& view, Services services) : view_(view), services_(services) {}

void Installer::Run() {
    try {
        RunSteps();
    } catch (const std::exception& error) {
        AbandonRun(error.what());
    } catch (...) {
        AbandonRun("unknown error");
    }
}

void Installer::RunSteps() {
    if (PrepareDriverFolder()) {
        return;
    }
    if (!services_.dialogs.Confirm(std::string(kConfirmText), std::string(kConfirmTitle))) {
        return;
    }
    busy_.Start(services_.clock.Now());
    view_.SetControlsEnabled(false);
    view_.SetTimerEnabled(true);
    if (view_.CurrentChoices().install) {
        Install();
    } else {
        Uninstall();
    }
}

void Installer::AbandonRun(const std::string& reason) {
    // Launches already made stay made; the window simply becomes usable
    // again. Reporting must not throw out of an event handler either.
    try {
        view_.SetControlsEnabled(true);
        view_.SetTimerEnabled(false);
        services_.dialogs.Message(std::string(kRunErrorPrefix) + reason);
    } catch (...) {
    }
}

bool Installer::PrepareDriverFolder() {
    driverFolder_.clear();
    const std::string programFolder = services_.folders.ProgramFolder();
    // All four must be there whatever the choice: a kit with a folder
    // missing is damaged, and only the first gap is reported.
    for (const std::string_view name : kDriverFolderNames) {
        if (!services_.folders.FolderExists(EntryPath(programFolder, name))) {
            services_.dialogs.Message(std::string(kMissingFolderText));
            return true;
        }
    }
    const Choices choices = view_.CurrentChoices();
    driverFolder_ = SubFolder(programFolder, DriverFolderName(choices.xp, choices.x64));
    return false;
}

LaunchRequest Installer::Request(std::string_view file, std::string_view parameters,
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

void Installer::Install() {
    // The registration tool runs in the program's folder, not the kit folder,
    // whichever system the user chose.
    services_.launcher.Launch(
        Request(kRegistrationTool, kInstallParameters, services_.folders.ProgramFolder()));
}

void Installer::Uninstall() {
    services_.launcher.Launch(
        Request(kRegistrationTool, kUnregisterParameters, services_.folders.ProgramFolder()));
    services_.sleeper.Sleep(kUninstallPauseMilliseconds);
    services_.launcher.Launch(Request(kSetupProgram, kSetupUninstallParameters, driverFolder_));
}

void Installer::TimerTick() {
    if (const auto text = busy_.Tick(services_.clock.Now())) {
        view_.SetBusyText(*text);
        return;
    }
    view_.SetTimerEnabled(false);
    view_.SetControlsEnabled(true);
}

} // namespace brimwick
