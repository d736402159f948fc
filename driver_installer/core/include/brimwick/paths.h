#pragma once

// Every path the installer builds goes through these helpers, so that the
// separator is chosen in exactly one place: the platform's own, as
// std::filesystem names it (a backslash on Windows, where the driver kit
// really lives; a slash elsewhere).
//
// The paths stay byte strings in the system's ANSI code page, cut and joined
// byte by byte: std::filesystem::path would convert them to its own encoding
// on Windows (refusing or changing non-ASCII folder names) and would read
// "C:name" as a drive and a name, so it is used for the separator rule only.

#include <filesystem>
#include <string>
#include <string_view>

namespace brimwick {

inline constexpr char kPathSeparator =
    static_cast<char>(std::filesystem::path::preferred_separator);

// True for the characters that end a folder name on this platform, as
// std::filesystem reads paths: the slash everywhere, and the platform's own
// separator (so Windows accepts both slashes; on POSIX a backslash is a legal
// name byte).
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
