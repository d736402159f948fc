// Joining and splitting paths with the platform's own separator, in the one
// place that chooses it (a slash is accepted as a separator everywhere).
#include "brimwick/paths.h"

namespace brimwick {

bool isPathSeparator(char c) {
    return c == '/' || c == kPathSeparator;
}

std::string entryPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + name.size());
    path.append(folder);
    path.append(name);
    return path;
}

// The closing separator lets the result serve as the folder of a further entryPath call.
std::string subFolder(std::string_view folder, std::string_view name) {
    std::string path = entryPath(folder, name);
    path.push_back(kPathSeparator);
    return path;
}

namespace {
std::size_t lastSeparator(std::string_view path) {
    // Counting from size down to 1 keeps the unsigned index from wrapping below zero; an empty
    // path skips the loop.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (isPathSeparator(path[i - 1])) {
            return i - 1;
        }
    }
    return std::string_view::npos;
}
} // namespace

std::string folderOf(std::string_view path) {
    const std::size_t at = lastSeparator(path);
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string_view fileNameOf(std::string_view path) {
    const std::size_t at = lastSeparator(path);
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

} // namespace brimwick
