// The files quillon-cli reads and writes: paths as UTF-8, inputs of a
// bounded size, and outputs written whole or not at all. Failures are Stop.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace quillon::cli {

// Paths arrive as UTF-8 (see main) and are only paths: opened, never run.
std::filesystem::path utf8Path(const std::string& text);
// A path as UTF-8, for messages.
std::string shown(const std::filesystem::path& path);

// The whole file; Stop (a usage error) when it cannot be read or is far
// larger than any configuration or plan.
std::string readTextFile(const std::filesystem::path& path);

// The input `name` names: "-" is standard input (`in`), any other name a
// file read as readTextFile() reads it.
std::string readInput(const std::string& name, std::istream* in);

// Written beside the target and renamed over it, so that an interrupted
// command never leaves half a file.
void writeTextFile(const std::filesystem::path& path, const std::string& text);

} // namespace quillon::cli
