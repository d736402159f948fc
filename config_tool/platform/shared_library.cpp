// LazyLibrary, and the BindingError it throws for a library or routine that
// is missing. Apart from the module library binding because the Windows
// adapter source loads iphlpapi.dll through it too.
#include "shared_library.h"

#include <utility>

namespace quillon {

namespace platform {

LazyLibrary::LazyLibrary(std::vector<std::string> candidates, std::string displayName)
    : candidates_(std::move(candidates)), displayName_(std::move(displayName)) {}

void* LazyLibrary::optionalRoutine(const char* name) {
    if (!library_.loaded()) {
        std::string why;
        library_ = SharedLibrary::open(candidates_, why);
        if (!library_.loaded()) {
            throw BindingError(BindingError::Missing::Library, displayName_, {}, why);
        }
    }
    return library_.symbol(name);
}

void* LazyLibrary::routine(const char* name) {
    void* address = optionalRoutine(name);
    if (address == nullptr) {
        throw BindingError(BindingError::Missing::Routine, displayName_, name, {});
    }
    return address;
}

std::string executableFolder() {
#ifdef _WIN32
    constexpr const char* separators = "\\/";
#else
    constexpr const char* separators = "/";
#endif
    const std::string self = executableFile();
    const auto sep = self.find_last_of(separators);
    // An empty path from executableFile() also ends here, since nothing is found in it.
    if (sep == std::string::npos) {
        return {};
    }
    // "/opt/tool/app" has its last separator at 9 and gives "/opt/tool"; "/app" has it at 0, where
    // one character is kept to give "/" instead of an empty text.
    return self.substr(0, sep == 0 ? 1 : sep);
}

} // namespace platform

BindingError::BindingError(Missing missing, std::string library, std::string routine,
                           std::string detail)
    : std::runtime_error(missing == Missing::Library
                             ? "cannot load " + library +
                                   (detail.empty() ? "" : " (" + detail + ")")
                             : "no routine " + routine + " in " + library),
      missing_(missing), library_(std::move(library)), routine_(std::move(routine)),
      detail_(std::move(detail)) {}

std::string BindingError::userMessage() const {
    if (missing_ == Missing::Library) {
        return "找不到动态链接库 " + library_ + "，程序将退出。";
    }
    return "在 " + library_ + " 中找不到函数 " + routine_ + "，程序将退出。";
}

} // namespace quillon
