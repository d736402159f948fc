// The commands of quillon-cli, separated from main() so that tests can run
// them with a library and adapter source of their own.
#pragma once

#include "adapter_source.h"
#include "ansi_text.h"
#include "module_library.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::cli {

// Exit statuses. A command about modules returns how many failed (1 to 100,
// 100 meaning 100 or more), and only that; the others are fixed.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailedCap = 100;
inline constexpr int kExitUsage = 101;       // bad arguments, or an input file or folder that
                                             // cannot be used: nothing sent
inline constexpr int kExitSetup = 102;       // no adapter, or the library is missing
inline constexpr int kExitNoModule = 103;    // the search found no module (search, backup)
inline constexpr int kExitMayHaveMore = 104; // all else done, but the library's 100-entry search
                                             // table filled: more modules may exist

struct Environment {
    // Made on first use, so that --help and bad arguments load nothing.
    std::function<std::unique_ptr<ModuleLibrary>()> makeLibrary;
    std::function<std::unique_ptr<AdapterSource>()> makeAdapters;
    const AnsiCodec* codec = nullptr;
    std::istream* in = nullptr; // "-" as an input file
    bool inIsTerminal = false;  // reset asks before it initializes
    // An environment variable (the backups' default folder); the process's
    // own when empty.
    std::function<std::optional<std::filesystem::path>(const char*)> variable;
    std::ostream* out = nullptr;  // data
    std::ostream* err = nullptr;  // messages, progress
    bool errIsTerminal = false;   // draw a progress bar
    unsigned pauseAfterReset = 2; // seconds, as the window waits
};

// argv[0] is the program's name.
int runCli(const std::vector<std::string>& args, Environment& env);

} // namespace quillon::cli
