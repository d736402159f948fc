// quillon-cli's commands, one family to a file: listing (adapters, fields,
// search), one module (read, write, get, set, reset), backup and restore,
// and apply. Each takes the shared Context and returns the exit status; a
// failure that ends it is thrown as Stop.
#pragma once

#include "config_file.h"
#include "context.h"
#include "plan.h"

#include <memory>
#include <string>

namespace quillon::cli {

// commands_listing.cpp
int adaptersCommand(Context& ctx);
int fieldsCommand(Context& ctx);
int searchCommand(Context& ctx);

// commands_module.cpp
int readCommand(Context& ctx);
int writeCommand(Context& ctx);
int getCommand(Context& ctx);
int setCommand(Context& ctx);
int resetCommand(Context& ctx);

// commands_backup.cpp
int backupCommand(Context& ctx);
int restoreCommand(Context& ctx);

// commands_apply.cpp
int applyCommand(Context& ctx);
// The plan ctx.options().file names (- is standard input), every value
// coded: Stop (101, nothing sent) listing each cell the coding refuses.
std::vector<PlanRow> loadPlan(Context& ctx, bool anyValue);

// commands_commissioning.cpp
int checkCommand(Context& ctx);
int assignCommand(Context& ctx);
int inventoryCommand(Context& ctx);
int verifyCommand(Context& ctx);

// The backup before a change (apply, restore, assign, reset): each module's
// block is saved, just before a write changes it, into a dated folder of
// --backup-dir (or the user's data folder) named after `command`; a module
// whose block cannot be saved is not changed. say() tells where, on err.
class ChangeBackup {
  public:
    ChangeBackup(Context& ctx, const char* command);
    ~ChangeBackup();
    ChangeBackup(const ChangeBackup&) = delete;
    ChangeBackup& operator=(const ChangeBackup&) = delete;
    // Saves `before` now (reset, which changes a module without update()).
    Status save(const HardwareAddress& module, const ModuleConfig& before);
    void say();

  private:
    struct Folder;
    Context& ctx_;
    std::unique_ptr<Folder> folder_;
};

// A file that names another module than the one it is written to: its name
// and address would make two modules answer alike. Empty when the file names
// the target or names none.
std::string otherModule(const ConfigFile& file, const HardwareAddress& target);

// Refuses a file read from another module than `target`, unless the target
// takes that module's place (--take-over); says so then.
void checkTarget(Context& ctx, const std::string& source, const ConfigFile& file,
                 const HardwareAddress& target);

} // namespace quillon::cli
