// dlopen/dlsym side of SharedLibrary.
#ifndef _WIN32

#include "shared_library.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <utility>

namespace quillon::platform {

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

// The source is left with a null handle, so its destructor does not close the library a second
// time.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    // Without this check a self-move would close the library and then keep the closed handle.
    if (this != &other) {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SharedLibrary SharedLibrary::open(const std::vector<std::string>& candidates, std::string& error) {
    // A candidate that fails before another loads leaves its complaint in `error`, so callers must
    // judge success by loaded(). With no candidates, `error` stays empty.
    error.clear();
    for (const auto& candidate : candidates) {
        // RTLD_NOW: a library with unresolved symbols of its own fails here,
        // at load, rather than in the middle of a call.
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            return SharedLibrary(handle);
        }
        if (const char* why = dlerror()) {
            error = why;
        }
    }
    return SharedLibrary();
}

void* SharedLibrary::symbol(const char* name) const {
    if (handle_ == nullptr) {
        return nullptr;
    }
    // Clears any older loader message, so that it cannot be mistaken for one about this lookup.
    dlerror();
    return dlsym(handle_, name);
}

std::string executableFile() {
    std::error_code error;
    // The error_code form does not throw when the link cannot be read; it gives an empty path.
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

char pathSeparator() {
    return '/';
}

} // namespace quillon::platform

#endif
