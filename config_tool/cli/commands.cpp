// quillon-cli from its arguments to its exit status: the command line
// parsed (options.cpp), the chosen command run (command_families.h), and
// what stops it turned into a message and a status.
#include "commands.h"

#include "command_families.h"
#include "context.h"
#include "messages.h"
#include "options.h"

#include <ostream>

namespace quillon::cli {

namespace {

// No default label, so a compiler that warns about unhandled enumerators can point at a Command
// added without a case. Command::None leaves the switch and ends as a usage error.
int runCommand(Context& ctx) {
    switch (ctx.options().command) {
    case Command::Adapters:
        return adaptersCommand(ctx);
    case Command::Fields:
        return fieldsCommand(ctx);
    case Command::Search:
        return searchCommand(ctx);
    case Command::Read:
        return readCommand(ctx);
    case Command::Write:
        return writeCommand(ctx);
    case Command::Get:
        return getCommand(ctx);
    case Command::Set:
        return setCommand(ctx);
    case Command::Backup:
        return backupCommand(ctx);
    case Command::Restore:
        return restoreCommand(ctx);
    case Command::Apply:
        return applyCommand(ctx);
    case Command::Reset:
        return resetCommand(ctx);
    case Command::Check:
        return checkCommand(ctx);
    case Command::Assign:
        return assignCommand(ctx);
    case Command::Inventory:
        return inventoryCommand(ctx);
    case Command::Verify:
        return verifyCommand(ctx);
    case Command::None:
        break;
    }
    return kExitUsage;
}

int run(const std::vector<std::string>& args, Environment& env) {
    Options options;
    if (const auto answered = parseOptions(args, options, *env.out, *env.err)) {
        return *answered;
    }
    try {
        // The Context lives inside the try block, so when a command throws, it is already
        // destroyed by the time a handler below prints. The handlers can therefore use env but
        // nothing of the Context.
        Context ctx(env, options);
        return runCommand(ctx);
    } catch (const Stop& stop) {
        *env.err << "quillon-cli: " << stop.message << "\n";
        // The status travels in the Stop, so the place that throws picks it: 101 for a bad plan,
        // 103 when backup finds no module.
        return stop.status;
    } catch (const BindingError& e) {
        *env.err << "quillon-cli: " << bindingText(e) << "\n";
        return kExitSetup;
    }
}

} // namespace

int runCli(const std::vector<std::string>& args, Environment& env) {
    // Catches what run() does not turn into a status itself, including an exception from
    // parseOptions, which is called outside run()'s own try block.
    try {
        return run(args, env);
    } catch (const std::exception& e) {
        *env.err << "quillon-cli: " << e.what() << "\n";
        return kExitSetup;
    } catch (...) {
        *env.err << "quillon-cli: unexpected failure\n";
        return kExitSetup;
    }
}

} // namespace quillon::cli
