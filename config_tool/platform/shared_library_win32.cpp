// LoadLibrary/GetProcAddress side of SharedLibrary.
#ifdef _WIN32

#include "shared_library.h"

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

namespace quillon::platform {

namespace {

std::string lastErrorText() {
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string result = "error " + std::to_string(code);
    if (n > 0 && text != nullptr) {
        result += ": ";
        result.append(text, n);
        while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) {
            result.pop_back();
        }
    }
    if (text != nullptr) {
        LocalFree(text);
    }
    return result;
}

bool isBareName(const std::string& name) {
    return name.find_first_of("\\/:") == std::string::npos;
}

HMODULE load(const std::string& candidate) {
    if (!isBareName(candidate)) {
        return LoadLibraryA(candidate.c_str());
    }
    // A bare name is searched for in the program's folder and the system
    // folders only: the current folder (which a user may have pointed at a
    // download folder) must not be able to slip in a library of its own.
    HMODULE module = LoadLibraryExA(candidate.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        // Systems without the safe search flags: look in System32 by full path.
        char system[MAX_PATH] = {};
        const UINT n = GetSystemDirectoryA(system, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            const std::string full = std::string(system, n) + "\\" + candidate;
            module = LoadLibraryA(full.c_str());
        }
    }
    return module;
}

} // namespace

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle_));
    }
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) {
            FreeLibrary(static_cast<HMODULE>(handle_));
        }
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SharedLibrary SharedLibrary::open(const std::vector<std::string>& candidates, std::string& error) {
    error.clear();
    for (const auto& candidate : candidates) {
        if (HMODULE module = load(candidate)) {
            return SharedLibrary(static_cast<void*>(module));
        }
        error = candidate + ": " + lastErrorText();
    }
    return SharedLibrary();
}

void* SharedLibrary::symbol(const char* name) const {
    if (handle_ == nullptr) {
        return nullptr;
    }
    // GetProcAddress hands back a FARPROC; the caller casts it to the
    // routine's real type.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string executableFile() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            return std::string(path.data(), n);
        }
        if (path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
}

char pathSeparator() {
    return '\\';
}

} // namespace quillon::platform

#endif
