// The command line of the commissioning commands (check, assign, inventory,
// verify), kept apart from options.cpp so that the other commands' options
// stay in one place and these in another.
#pragma once

#include "options.h"

#include <functional>
#include <string>

namespace CLI {
class App;
}

namespace quillon::cli {

// Makes a command with the shared options of a command that reads modules
// (and --json when `json`), as options.cpp makes each of its own.
using MakeCommand =
    std::function<CLI::App*(const char* name, const char* help, bool json, Command which)>;

// Adds check, assign, inventory and verify, bound to `all` (their own
// options in all.commissioning).
void addCommissioningCommands(Options& all, const MakeCommand& command);

// --backup-dir, of every command that saves the blocks before a change
// (apply, restore, reset and assign).
void addBackupDir(CLI::App& sub, Options& all);

} // namespace quillon::cli
