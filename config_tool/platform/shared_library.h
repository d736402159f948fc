// Loading a shared library and looking up its routines by name: dlopen/dlsym
// on POSIX (shared_library_posix.cpp), LoadLibrary/GetProcAddress on Windows
// (shared_library_win32.cpp), and LazyLibrary on top of them with BindingError
// for what is missing (shared_library.cpp). Used by the module library binding
// and, on Windows, by the adapter source.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace quillon {

// A library or one of its routines that cannot be found. Thrown by the
// bindings at the first call that needs it; the window shows userMessage()
// and ends the program, because nothing useful works without it.
class BindingError : public std::runtime_error {
  public:
    enum class Missing { Library, Routine };

    BindingError(Missing missing, std::string library, std::string routine, std::string detail);

    Missing missing() const { return missing_; }
    // The library's file name as it was asked for ("libOrbiskCfgDll.so").
    const std::string& library() const { return library_; }
    // The routine's name; empty when the library itself is missing.
    const std::string& routine() const { return routine_; }
    // What the loader said, for the curious; not shown in the message box.
    const std::string& detail() const { return detail_; }

    // The text of the message box, in UTF-8: Chinese, naming what is missing.
    std::string userMessage() const;

  private:
    Missing missing_;
    std::string library_;
    std::string routine_;
    std::string detail_;
};

} // namespace quillon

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
    // The same for a routine that some versions of the library lack:
    // nullptr when this one has none (a missing library still throws).
    void* optionalRoutine(const char* name);

  private:
    std::vector<std::string> candidates_;
    std::string displayName_;
    SharedLibrary library_;
};

// The running program's own file, a full path: /proc/self/exe read with
// std::filesystem on POSIX, GetModuleFileNameA on Windows (in the ANSI code
// page, as LoadLibraryA takes it). Empty if it cannot be found.
std::string executableFile();

// The folder of executableFile(), without a trailing separator (but "/"
// for a program in the root folder); empty if it cannot be found.
std::string executableFolder();

// The separator between a folder and a file name on this system.
char pathSeparator();

} // namespace quillon::platform
