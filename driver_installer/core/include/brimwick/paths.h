#pragma once

// Every path the installer builds goes through these helpers, so that the
// separator is chosen in exactly one place: a backslash on Windows (where the
// driver kit really lives), a slash elsewhere.

#include <string>
#include <string_view>

namespace brimwick {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// True for the characters that end a folder name on this platform. Windows
// accepts both slashes; POSIX only the slash (a backslash is a legal name byte).
bool isPathSeparator(char c);

// `folder` (which ends in a separator) followed by `name`: the path of an
// entry inside that folder, without a trailing separator.
std::string entryPath(std::string_view folder, std::string_view name);

// `folder` followed by `name` and a separator: the folder `name` inside
// `folder`, in the same form as `folder` itself.
std::string subFolder(std::string_view folder, std::string_view name);

// `path` up to and including its last separator; empty when it has none.
std::string folderOf(std::string_view path);

// The last component of `path`: everything after its last separator.
std::string_view fileNameOf(std::string_view path);

} // namespace brimwick
