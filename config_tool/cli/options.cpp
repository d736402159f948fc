// The command line of quillon-cli, with CLI11: the commands, their arguments
// and the options shared by several of them, and the usage errors worded for
// a user who misspelt a command.
#include "options.h"

#include "commands.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>

#ifndef QUILLON_CLI_VERSION
#define QUILLON_CLI_VERSION "0.0.0"
#endif

namespace quillon::cli {

namespace {

// Every command with its arguments and the options that work with it, bound
// to `options`; the chosen command's callback sets `chosen`.
void addCommands(CLI::App& app, Options& options, Command& chosen) {
    // The options shared by several commands, given before or after the
    // command's name; each command's --help shows those that work with it.
    enum Shared : unsigned { kAdapter = 1, kJson = 2, kJobs = 4 };
    auto shared = [&](CLI::App* on, unsigned which) {
        if (which & kAdapter) {
            on->add_option("--adapter", options.adapter,
                           "the adapter to use: its address, name or hardware address "
                           "(needed when several are listed)");
        }
        if (which & kJson) {
            on->add_flag("--json", options.json, "print data as JSON");
        }
        if (which & kJobs) {
            on->add_option("-j,--jobs", options.jobs,
                           "modules handled at once by backup, restore and apply")
                ->check(CLI::Range(1u, 64u));
        }
    };
    shared(&app, kAdapter | kJson | kJobs);
    auto dryRun = [&](CLI::App* sub) {
        sub->add_flag("--dry-run", options.dryRun,
                      "read the modules and print, field by field, what would change; write "
                      "nothing");
    };
    auto takeOver = [&](CLI::App* sub, const char* help) {
        sub->add_flag("--take-over", options.takeOver, help);
    };

    auto mac = [&](CLI::App* sub) {
        sub->add_option("MAC", options.mac, "the module's hardware address, e.g. 00-0A-35-01-02-0B")
            ->required();
    };
    auto command = [&](const char* name, const char* help, unsigned shown, Command which) {
        CLI::App* sub = app.add_subcommand(name, help);
        sub->callback([&chosen, which] { chosen = which; });
        shared(sub, shown);
        return sub;
    };

    command("adapters", "list the network adapters the window would list", kJson,
            Command::Adapters);
    command("fields", "list the field names of files, plans, get and set", kJson, Command::Fields);
    command("search", "search for modules", kAdapter | kJson, Command::Search);
    {
        auto* sub = command("read", "read a module's configuration (to a file with -o)", kAdapter,
                            Command::Read);
        mac(sub);
        sub->add_option("-o,--output", options.output, "the configuration file to write");
    }
    {
        auto* sub = command("write", "write a configuration file to a module and check it",
                            kAdapter | kJson, Command::Write);
        mac(sub);
        sub->add_option("FILE", options.file, "configuration file (from read)")->required();
        dryRun(sub);
        takeOver(sub, "write a file read from another module: MAC replaces that module and "
                      "takes its configuration, name and address included");
    }
    {
        auto* sub = command("get", "print fields of a module's configuration", kAdapter | kJson,
                            Command::Get);
        mac(sub);
        sub->add_option("FIELD", options.list, "field names (all when none)");
    }
    {
        auto* sub = command("set", "change fields of a module, write and check", kAdapter | kJson,
                            Command::Set);
        mac(sub);
        sub->add_option("ASSIGNMENT", options.list, "field=value ...")->required();
        dryRun(sub);
    }
    {
        auto* sub = command("backup", "save every module found, one file each",
                            kAdapter | kJson | kJobs, Command::Backup);
        sub->add_option("DIR", options.file, "folder for the files (made when missing)")
            ->required();
    }
    {
        auto* sub = command("restore", "write saved files back and check them",
                            kAdapter | kJson | kJobs, Command::Restore);
        sub->add_option("DIR", options.file, "folder written by backup")->required();
        sub->add_option("MAC", options.list, "only these modules");
        dryRun(sub);
        takeOver(sub, "restore files that hold another module's configuration than the one "
                      "they are named after: each named module replaces the one its file was "
                      "read from");
    }
    {
        auto* sub = command("apply", "apply a CSV plan to many modules, checking each",
                            kAdapter | kJson | kJobs, Command::Apply);
        sub->add_option("PLAN", options.file, "CSV: mac, then field columns")->required();
        dryRun(sub);
    }
    {
        auto* sub = command("reset", "initialize a module", kAdapter, Command::Reset);
        mac(sub);
    }
}

// A usage error as the user reads it: "A subcommand is required" also comes
// for a misspelt command, which is named then.
std::string usageMessage(const CLI::App& app, const std::vector<std::string>& args,
                         const CLI::ParseError& e) {
    std::string message = e.what();
    for (std::size_t i = 1; i < args.size() && app.get_subcommands().empty(); ++i) {
        if (args[i] == "--adapter" || args[i] == "-j" || args[i] == "--jobs") {
            ++i;
        } else if (!args[i].empty() && args[i][0] != '-') {
            message = "unknown command '" + args[i] + "'";
            break;
        }
    }
    return message;
}

} // namespace

std::optional<int> parseOptions(const std::vector<std::string>& args, Options& options,
                                std::ostream& out, std::ostream& err) {
    CLI::App app{"quillon-cli: configure serial-to-Ethernet modules through OrbiskCfgDll",
                 "quillon-cli"};
    app.set_version_flag("--version", std::string("quillon-cli ") + QUILLON_CLI_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    // Paths like /tmp/plan.csv are arguments, not Windows-style options.
    app.allow_windows_style_options(false);
    app.option_defaults()->always_capture_default();
    Command chosen = Command::None;
    addCommands(app, options, chosen);

    std::vector<std::string> reversed(args.rbegin(), args.rend() - (args.empty() ? 0 : 1));
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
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
    options.command = chosen;
    return std::nullopt;
}

} // namespace quillon::cli
