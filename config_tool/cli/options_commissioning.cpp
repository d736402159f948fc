// The arguments and options of check, assign, inventory and verify, with
// CLI11 as the rest of quillon-cli's command line; each option belongs to
// its command only, so another command given one refuses it.
#include "options_commissioning.h"

#include <CLI/CLI.hpp>

namespace quillon::cli {

// Registers command-line options that write directly into the caller's Options, which must
// therefore outlive the parse. The four commands are made through the callable passed in, which
// supplies the shared options and reports the command as chosen; what is added here are the
// arguments of their own. Most land in the commissioning part, while a dry run, an output file and
// a plan's path reuse the general members that other commands fill too.
void addBackupDir(CLI::App& sub, Options& all) {
    sub.add_option("--backup-dir", all.commissioning.backupDir,
                   "where the blocks are saved before the change (default: the user's data "
                   "folder, quillon/backups)");
}

void addCommissioningCommands(Options& all, const MakeCommand& command) {
    CommissioningOptions& options = all.commissioning;
    // This command has no arguments of its own, so the returned pointer is dropped; the parent app
    // owns the subcommand.
    command("check",
            "find what is wrong on this network: addresses, masks, ports, and whether each TCP "
            "server port answers",
            true, Command::Check);
    {
        CLI::App* sub = command("assign",
                                "give the chosen modules the next free addresses of a range, "
                                "each written and checked",
                                false, Command::Assign);
        // The only option assign insists on; its text is stored as given and not checked here.
        sub->add_option("--range", options.range,
                        "FIRST-LAST, e.g. 192.168.77.100-192.168.77.199 or 192.168.77.100-199")
            ->required();
        // Mask, gateway and --from are optional values, so "not given" stays distinct from an
        // empty text.
        sub->add_option("--mask", options.mask, "the subnet mask to write to each module");
        sub->add_option("--gateway", options.gateway, "the gateway to write to each module");
        sub->add_option("--name", options.namePattern,
                        "each module's name, {n} its address's place in the range: 'Line-{n}'");
        sub->add_option("--from", options.from,
                        "the modules answering at this address (the factory address fresh "
                        "modules share)");
        // At least one address must follow; -1 lifts the upper limit, so one --only can take
        // several.
        sub->add_option("--only", options.only, "only these modules (hardware addresses)")
            ->expected(1, -1);
        sub->add_flag("--watch", options.watch,
                      "keep searching (about once a second) and assign each module that "
                      "appears, until Ctrl-C or --count");
        // 0 is refused here, so a count of 0 can only mean that no limit was given.
        sub->add_option("--count", options.count, "with --watch: stop after N modules")
            ->check(CLI::Range(1u, 100000u));
        sub->add_option("--plan", options.planFile,
                        "a CSV plan whose rows with deviceIp pin those modules to their "
                        "addresses (and deviceName)");
        sub->add_option("--log", options.logFile,
                        "append each assignment as a plan row (a CSV that apply takes)");
        // Writes to the general Options, the same member that write, set, restore and apply use.
        sub->add_flag("--dry-run", all.dryRun, "print the assignment; write nothing");
        addBackupDir(*sub, all);
    }
    {
        CLI::App* sub = command("inventory",
                                "one row per module as a CSV plan (apply takes it back), and "
                                "with --html the handover page",
                                false, Command::Inventory);
        // Left empty when absent, which stands for standard output.
        sub->add_option("-o,--output", all.output,
                        "the CSV file to write (default: standard output)");
        sub->add_option("--html", options.html,
                        "also write one self-contained HTML page with the findings of check");
    }
    {
        CLI::App* sub =
            command("verify", "compare the modules with a plan, field by field; write nothing",
                    true, Command::Verify);
        sub->add_option("PLAN", all.file, "CSV: mac, then field columns (- is standard input)")
            ->required();
    }
}

} // namespace quillon::cli
