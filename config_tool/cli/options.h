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
    Check,
    Assign,
    Inventory,
    Verify,
};

// The options of check, assign, inventory and verify, and the backup that
// apply, restore, assign and reset take before a change.
struct CommissioningOptions {
    std::optional<std::string> backupDir; // --backup-dir
    bool yes = false;                     // reset --yes
    std::string range;                    // assign --range FIRST-LAST
    std::optional<std::string> mask;      // --mask
    std::optional<std::string> gateway;   // --gateway
    std::string namePattern;              // --name 'Line-{n}'
    std::optional<std::string> from;      // --from ADDRESS
    std::vector<std::string> only;        // --only MAC...
    bool watch = false;                   // --watch
    unsigned count = 0;                   // --count N (0: until Ctrl-C)
    std::string planFile;                 // --plan FILE: pinned modules
    std::string logFile;                  // --log FILE
    std::string html;                     // inventory --html FILE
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
    CommissioningOptions commissioning;
};

// Parses `args` (argv[0] is the program's name) into `options`. Returns the
// exit status when the command line is already answered: help or the
// version printed on `out`, or a usage error on `err`; nullopt when
// `options.command` is to run.
std::optional<int> parseOptions(const std::vector<std::string>& args, Options& options,
                                std::ostream& out, std::ostream& err);

} // namespace quillon::cli
