// quillon-cli's command line: which command, and the options it was given.
// Parsing is kept apart from the commands so that a command reads plain
// values and a new option is added in one place.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace quillon::cli {

enum class Command {
    None,
    Adapters,
    Fields,
    Search,
    Read,
    Write,
    Get,
    Set,
    Backup,
    Restore,
    Apply,
    Reset,
};

struct Options {
    Command command = Command::None;
    std::optional<std::string> adapter; // --adapter
    bool json = false;                  // --json
    bool dryRun = false;                // --dry-run
    bool takeOver = false;              // --take-over
    bool anyValue = false;              // --any-value
    unsigned jobs = 16;                 // -j, --jobs
    std::optional<unsigned> codePage;   // --code-page
    double waitSeconds = 0;             // --wait (0: the library's own timing)
    std::string mac;                    // MAC of the one-module commands
    std::string file;                   // FILE, DIR or PLAN
    std::string output;                 // -o, --output
    std::vector<std::string> list;      // FIELD..., ASSIGNMENT... or restore's MAC...
};

// Parses `args` (argv[0] is the program's name) into `options`. Returns the
// exit status when the command line is already answered: help or the
// version printed on `out`, or a usage error on `err`; nullopt when
// `options.command` is to run.
std::optional<int> parseOptions(const std::vector<std::string>& args, Options& options,
                                std::ostream& out, std::ostream& err);

} // namespace quillon::cli
