// The command line of quillon-cli, with CLI11: the commands, their arguments
// and the options shared by several of them, and the usage errors worded for
// a user who misspelt a command.
#include "options.h"

#include "commands.h"
#include "options_commissioning.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>

#ifndef QUILLON_CLI_VERSION
// Turns the argument list into a filled Options, or into an exit status when the command line is
// already answered. The commands are registered on a CLI11 app whose options write straight into
// the caller's Options, and the chosen command's callback reports which command it is and which
// shared options it takes. Shared options are registered on the root and again on the commands
// that take them, so one given to a command without it is counted on the root, where a check after
// the parse refuses it. CLI11's own errors pass through a rewording step before they are printed.
#define QUILLON_CLI_VERSION "0.0.0"
#endif

namespace quillon::cli {

namespace {

// The options several commands share. Each may come before the command's
// name or after it; a command that does not take one refuses it.
enum Shared : unsigned {
    // Each value is one bit, so a command's set is an OR of them and & finds each again: kAdapter
    // | kWait is 17, and 17 & kJson is 0.
    kAdapter = 1,
    kJson = 2,
    kJobs = 4,
    kCodePage = 8,
    kWait = 16,
    kAnyValue = 32,
};
// The root app registers this whole set. A new shared option needs its bit here, a branch in
// addCommands and a row in kSharedNames, because optionNotTaken looks each row up on the root and
// CLI11's get_option throws for a name that was not added.
constexpr unsigned kAllShared = kAdapter | kJson | kJobs | kCodePage | kWait | kAnyValue;

struct SharedName {
    Shared which;
    const char* name;
};
// An option without a row here would still parse, but a command that does not take it would ignore
// it silently.
constexpr SharedName kSharedNames[] = {
    {kAdapter, "--adapter"},    {kJson, "--json"}, {kJobs, "--jobs"},
    {kCodePage, "--code-page"}, {kWait, "--wait"}, {kAnyValue, "--any-value"},
};

// "-j=4" and "-o=FILE" as "-j 4" and "-o FILE": CLI11 takes "=" only after
// a long option's name.
std::vector<std::string> splitShortValues(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const auto& arg : args) {
        // More than three characters means that something follows the "=": "-j=4" becomes "-j" and
        // "4", while "-j=" stays one argument and is left to CLI11.
        if (arg.size() > 3 && arg[0] == '-' && (arg[1] == 'j' || arg[1] == 'o') && arg[2] == '=') {
            out.push_back(arg.substr(0, 2));
            out.push_back(arg.substr(3));
        } else {
            out.push_back(arg);
        }
    }
    return out;
}

// Every command with its arguments and the options that work with it, bound
// to `options`; the chosen command's callback sets `chosen` and `takes`, the
// shared options it takes.
void addCommands(CLI::App& app, Options& options, Command& chosen, unsigned& takes) {
    // Each command's --help shows those that work with it.
    auto shared = [&](CLI::App* on, unsigned which) {
        // Root and command bind the same variable, so a value lands in the same place whether the
        // option stands before or after the command's name.
        if (which & kAdapter) {
            on->add_option("--adapter", options.adapter,
                           "the adapter to use: its address, name or hardware address (needed "
                           "when the window would list several, or none); any IPv4 adapter of "
                           "quillon-cli adapters");
        }
        if (which & kJson) {
            on->add_flag("--json", options.json, "print data as JSON");
        }
        // The range makes 0 a usage error; without the option the default of 16 from options.h
        // stays.
        if (which & kJobs) {
            on->add_option("-j,--jobs", options.jobs,
                           "modules handled at once by backup, restore and apply")
                ->check(CLI::Range(1u, 64u));
        }
        if (which & kCodePage) {
            on->add_option("--code-page", options.codePage,
                           "the Windows code page of module names (936, 1252, 65001, ...): "
                           "shown, and written where a name changes; default: this computer's")
                ->check(CLI::Range(1u, 65535u));
        }
        // Since 0 is below the accepted range, a waitSeconds of 0 can only mean that the option
        // was not given.
        if (which & kWait) {
            on->add_option("--wait", options.waitSeconds,
                           "seconds a search listens for slow modules (a slow radio link, a "
                           "busy switch); needs a library with Orbisk_SEARCH_EX")
                ->check(CLI::Range(0.001, 60.0));
        }
        if (which & kAnyValue) {
            on->add_flag("--any-value", options.anyValue,
                         "write values no module can use (a baud rate of 0, a server on port 0, "
                         "the adapter's own address, ...), for a module that needs one");
        }
    };
    // Needed for options placed before the command's name, and for those a command passes up
    // because it lacks them.
    shared(&app, kAllShared);
    // Unlike the shared options, --dry-run and --take-over are never put on the root, so they are
    // recognised only after the name of a command that adds them.
    auto dryRun = [&](CLI::App* sub) {
        sub->add_flag("--dry-run", options.dryRun,
                      "read the modules and print, field by field, what would change; write "
                      "nothing");
    };
    auto takeOver = [&](CLI::App* sub, const char* help) {
        sub->add_flag("--take-over", options.takeOver, help);
    };

    auto backupDir = [&](CLI::App* sub) { addBackupDir(*sub, options); };

    auto mac = [&](CLI::App* sub) {
        sub->add_option("MAC", options.mac, "the module's hardware address, e.g. 00-0A-35-01-02-0B")
            ->required();
    };
    auto command = [&](const char* name, const char* help, unsigned shown, Command which) {
        CLI::App* sub = app.add_subcommand(name, help);
        // The callback runs inside app.parse, after this function has returned. So `which` and
        // `shown` are captured by value, while `chosen` and `takes` are references to variables of
        // parseOptions that outlive the parse.
        sub->callback([&chosen, &takes, which, shown] {
            chosen = which;
            takes = shown;
        });
        // The same mask goes to the callback and to the registration; if the two differed, an
        // option shown in the command's help could be refused, or an ignored one accepted.
        shared(sub, shown);
        return sub;
    };
    // What talks to modules shows their names (--code-page) and searches
    // (--wait); what writes may write any value (--any-value).
    constexpr unsigned kReads = kAdapter | kCodePage | kWait;
    constexpr unsigned kWrites = kReads | kAnyValue;

    // With kJson alone, "adapters --adapter eth1" passes --adapter up to the root, and
    // optionNotTaken refuses it because the kAdapter bit is not set.
    command("adapters", "list every IPv4 adapter, marking those the window would list", kJson,
            Command::Adapters);
    command("fields", "list the field names of files, plans, get and set", kJson, Command::Fields);
    command("search", "search for modules", kReads | kJson, Command::Search);
    {
        // kJson is left out, so "read --json" is refused.
        auto* sub = command("read",
                            "read a module's configuration (to a file with -o; - is "
                            "standard output)",
                            kReads, Command::Read);
        mac(sub);
        sub->add_option("-o,--output", options.output, "the configuration file to write");
    }
    {
        auto* sub = command("write", "write a configuration file to a module and check it",
                            kWrites | kJson, Command::Write);
        mac(sub);
        sub->add_option("FILE", options.file, "configuration file (from read; - is standard input)")
            ->required();
        dryRun(sub);
        takeOver(sub, "write a file read from another module: MAC replaces that module and "
                      "takes its configuration, name and address included");
    }
    {
        auto* sub = command("get", "print fields of a module's configuration", kReads | kJson,
                            Command::Get);
        mac(sub);
        sub->add_option("FIELD", options.list, "field names (all when none)");
    }
    {
        auto* sub = command("set", "change fields of a module, write and check", kWrites | kJson,
                            Command::Set);
        mac(sub);
        sub->add_option("ASSIGNMENT", options.list, "field=value ...")->required();
        dryRun(sub);
    }
    {
        auto* sub = command("backup", "save every module found, one file each",
                            kReads | kJson | kJobs, Command::Backup);
        sub->add_option("DIR", options.file, "folder for the files (made when missing)")
            ->required();
    }
    {
        auto* sub = command("restore", "write saved files back and check them",
                            kWrites | kJson | kJobs, Command::Restore);
        sub->add_option("DIR", options.file, "folder written by backup")->required();
        backupDir(sub);
        // DIR is added before this list, so the first plain word is the folder and the words after
        // it are hardware addresses.
        sub->add_option("MAC", options.list, "only these modules");
        dryRun(sub);
        takeOver(sub, "restore files that hold another module's configuration than the one "
                      "they are named after: each named module replaces the one its file was "
                      "read from");
    }
    {
        auto* sub = command("apply", "apply a CSV plan to many modules, checking each",
                            kWrites | kJson | kJobs, Command::Apply);
        sub->add_option("PLAN", options.file, "CSV: mac, then field columns (- is standard input)")
            ->required();
        backupDir(sub);
        dryRun(sub);
    }
    {
        // Takes neither kCodePage nor kAnyValue nor kJson, although it changes a module: it is
        // given no field values to write.
        auto* sub = command("reset", "initialize a module", kAdapter | kWait, Command::Reset);
        mac(sub);
        backupDir(sub);
        sub->add_flag("--yes", options.commissioning.yes,
                      "initialize without asking (the question comes only on a terminal)");
    }
    // Passes the local `command` on, so these commands get the same callback and the same refusal
    // of shared options. They never get --jobs or --any-value, and get --json only when the flag
    // asks for it.
    addCommissioningCommands(options,
                             [&](const char* name, const char* help, bool json, Command which) {
                                 return command(name, help, kReads | (json ? kJson : 0u), which);
                             });
}

// A usage error as the user reads it: "A subcommand is required" also comes
// for a misspelt command, which is named then.
std::string usageMessage(const CLI::App& app, const std::vector<std::string>& args,
                         const CLI::ParseError& e) {
    std::string message = e.what();
    // Starts at 1 to skip the program's name. Once a command was recognised, get_subcommands is
    // not empty, the loop does not run and CLI11's own message stands.
    for (std::size_t i = 1; i < args.size() && app.get_subcommands().empty(); ++i) {
        // A shared option's value ("--adapter eth1") is no command's name.
        if (const CLI::Option* option = app.get_option_no_throw(args[i]);
            option != nullptr && option->get_items_expected_min() > 0) {
            // Steps over the value too. In "--adapter eth1 serch" this skips "eth1", and "serch"
            // is named as the unknown command; a flag such as --json expects no value and skips
            // nothing.
            ++i;
        } else if (!args[i].empty() && args[i][0] != '-') {
            message = "unknown command '" + args[i] + "'";
            break;
        }
    }
    return message;
}

// A shared option given to a command that does not take it (before its
// name, or after it and passed up) would be ignored: its name, to refuse it.
std::optional<std::string> optionNotTaken(const CLI::App& app, unsigned takes) {
    for (const SharedName& s : kSharedNames) {
        // Only the root's count is looked at: an option that the command has itself and that
        // follows its name is counted on the command, and one that came before the name passes
        // because its bit is in `takes`.
        if ((takes & s.which) == 0 && app.get_option(s.name)->count() > 0) {
            return std::string(s.name);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<int> parseOptions(const std::vector<std::string>& givenArgs, Options& options,
                                std::ostream& out, std::ostream& err) {
    // Used for both the parse and the error message, so the words named in an error are those that
    // were parsed.
    const std::vector<std::string> args = splitShortValues(givenArgs);
    CLI::App app{"quillon-cli: configure serial-to-Ethernet modules through OrbiskCfgDll",
                 "quillon-cli"};
    app.set_version_flag("--version", std::string("quillon-cli ") + QUILLON_CLI_VERSION);
    // Exactly one command: none at all is a parse error, and a later word that happens to be a
    // command's name is taken as an argument. The code after the parse relies on there being one.
    app.require_subcommand(1);
    // Lets a command hand an option it does not know to the root. Subcommands copy this setting
    // and the two below when they are created, so all three must come before addCommands.
    app.fallthrough();
    // Paths like /tmp/plan.csv are arguments, not Windows-style options.
    app.allow_windows_style_options(false);
    // Makes --help show the defaults that the bound variables hold at registration, such as 16 for
    // --jobs.
    app.option_defaults()->always_capture_default();
    Command chosen = Command::None;
    unsigned takes = 0;
    addCommands(app, options, chosen, takes);

    // CLI11's vector overload expects the arguments last first, without the program's name.
    // {"quillon-cli", "get", "MAC"} becomes {"MAC", "get"}; an empty list has no name to drop,
    // hence the 0.
    std::vector<std::string> reversed(args.rbegin(), args.rend() - (args.empty() ? 0 : 1));
    try {
        // The help and version exceptions derive from CLI::ParseError, so their handlers must
        // stand before that one, or a request for help would end as a usage error.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CLI11 passes this on to the command already parsed, so "get --help" prints the help of
        // get rather than the list of commands.
        out << app.help();
        return kExitOk;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::CallForVersion&) {
        out << app.version() << "\n";
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        err << "quillon-cli: " << usageMessage(app, args, e)
            << "\n(quillon-cli --help lists the commands)\n";
        return kExitUsage;
    }
    // Can only be asked after the parse, when the callback has set `takes`.
    if (const auto notTaken = optionNotTaken(app, takes)) {
        // front() has an element here, since a parse without a command would have thrown.
        const std::string name = app.get_subcommands().front()->get_name();
        err << "quillon-cli: " << name << " does not take " << *notTaken << "\n(quillon-cli "
            << name << " --help lists the options it takes)\n";
        return kExitUsage;
    }
    // Set only on success. After a usage error `command` keeps its earlier value, though other
    // members may already have been written by the parse.
    options.command = chosen;
    return std::nullopt;
}

} // namespace quillon::cli
