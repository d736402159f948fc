// Windows side of the platform layer: the shell starts the kit's programs,
// and the kernel gives the local time, the pause and the program's file.

#ifdef _WIN32

#include "brimwick/date_time.h"
#include "brimwick/system.h"

// <windows.h> must come before the shell's header, which needs its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <stdexcept>
#include <string>

namespace brimwick {

namespace {

const char* orNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

int showCommand(ShowMode mode) {
    switch (mode) {
    case ShowMode::Hide:
        return SW_HIDE;
    }
    return SW_HIDE;
}

} // namespace

struct SystemLauncher::State {};

SystemLauncher::SystemLauncher() : state_(std::make_unique<State>()) {}

SystemLauncher::~SystemLauncher() = default;

std::int64_t SystemLauncher::lastProcessId() const {
    return 0;
}

bool SystemLauncher::launch(const LaunchRequest& request) {
    // The shell reports success with a value above 32 in place of a module
    // handle; anything else is one of its error codes.
    const HINSTANCE result = ::ShellExecuteA(
        reinterpret_cast<HWND>(request.owner), orNull(request.verb), request.file.c_str(),
        orNull(request.parameters), orNull(request.directory), showCommand(request.show));
    return reinterpret_cast<INT_PTR>(result) > 32;
}

double SystemClock::now() {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    return dateTimeFromCivil(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                             local.wSecond, local.wMilliseconds);
}

void SystemSleeper::sleep(unsigned milliseconds) {
    ::Sleep(milliseconds);
}

std::string runningProgramFile() {
    // The path may be longer than MAX_PATH: grow the buffer until it fits.
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throw std::runtime_error("cannot find the program's own file");
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) {
            throw std::runtime_error("the program's own path is too long");
        }
        path.resize(path.size() * 2);
    }
}

bool SystemFolders::folderExists(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace brimwick

#endif // _WIN32
