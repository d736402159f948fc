// Loading a shared library and looking up its routines by name: dlopen/dlsym
// on POSIX (shared_library_posix.cpp), LoadLibrary/GetProcAddress on Windows
// (shared_library_win32.cpp), and LazyLibrary on top of them. Used by the
// library binding and, on Windows, by the adapter source.
#pragma once

#include <string>
#include <vector>

namespace quillon::platform {

class SharedLibrary {
  public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;

    // Tries each candidate in order (a full path, or a bare file name for the
    // system's search) and keeps the first that loads. On failure returns an
    // unloaded library and puts the loader's last complaint into `error`.
    static SharedLibrary open(const std::vector<std::string>& candidates, std::string& error);

    bool loaded() const { return handle_ != nullptr; }
    // The routine's address, or nullptr if the library has no such routine.
    void* symbol(const char* name) const;

  private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

// A library loaded at the first lookup of one of its routines. Both bindings
// (the module library, and GetAdaptersInfo on Windows) take their routines
// from one, so a missing library or routine fails the same way: at the first
// call that needs it, with a BindingError naming `displayName`.
class LazyLibrary {
  public:
    LazyLibrary(std::vector<std::string> candidates, std::string displayName);

    // The routine's address, loading the library first when it is not yet
    // loaded. Throws BindingError when the library or the routine is missing.
    void* routine(const char* name);

  private:
    std::vector<std::string> candidates_;
    std::string displayName_;
    SharedLibrary library_;
};

// The folder of the running program, without a trailing separator; empty if
// it cannot be found.
std::string executableFolder();

// The separator between a folder and a file name on this system.
char pathSeparator();

} // namespace quillon::platform
