// quillon-vcom: a module's serial port as a local serial device on Linux.
#include "adapter_source.h"
#include "ansi_text.h"
#include "mapping.h"
#include "messages.h"
#include "module_library.h"
#include "service.h"
#include "status.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace quillon::vcom;

// Prints to standard error, so that standard output holds only the status text, and hands the
// status back for main to return in the same statement.
int fail(int status, const std::string& message) {
    std::cerr << "quillon-vcom: " << message << "\n";
    return status;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"quillon-vcom: a module's serial port as a local serial device (Linux)"};
    app.set_version_flag("--version", std::string("quillon-vcom ") + QUILLON_VCOM_VERSION);
    std::string device, target, config, statusSocket;
    // Optional rather than empty, so that an adapter given on the command line can be told from
    // none and take precedence over the one in the file.
    std::optional<std::string> adapter;
    bool noSettings = false, hasMappings = false;
    app.add_option("DEVICE", device,
                   "the device to make, e.g. /dev/ttyQ0 (a link to a pseudo-terminal)");
    app.add_option("TARGET", target,
                   "MODULE:PORT (00-0A-35-01-02-0B:1) or HOST:PORT (a TCP server)");
    app.add_option("--config", config, "a file of mappings, one a line (/etc/quillon/vcom.conf)");
    app.add_option("--adapter", adapter,
                   "the adapter to reach the modules through: its address, name or hardware "
                   "address (needed only when several are listed)");
    app.add_flag("--no-settings", noSettings, "leave the module's serial settings alone");
    app.add_option("--status-socket", statusSocket,
                   "the status socket, where the service answers and `status` asks (default: " +
                       defaultStatusSocket() + ")");
    app.add_flag("--has-mappings", hasMappings,
                 "with --config: exit 0 when the file holds a mapping line, 1 when not");
    auto* status = app.add_subcommand("status", "show each mapping of the running quillon-vcom");
    bool json = false;
    status->add_flag("--json", json, "the status as JSON");
    // Bound to the same variable as the main option, so the path may stand before or after the
    // word status.
    status->add_option("--status-socket", statusSocket, "where to ask");
    app.footer("Exit status: 0 stopped by SIGTERM, SIGINT or SIGHUP (status: shown); 1 a failure "
               "after start; "
               "2 bad arguments or configuration lines; 3 a module not found, a cloned one, or a "
               "port that cannot be mapped; 4 no adapter or no module library; 5 a device or the "
               "status socket "
               "cannot be made; 6 status: no quillon-vcom answers.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version also arrive as a ParseError, with code 0. CLI11's own codes for
        // real mistakes are all turned into kExitUsage, so that scripts see the statuses listed in
        // the footer.
        const int rc = app.exit(e);
        return rc == 0 ? 0 : kExitUsage;
    }
    // Filled in after parsing, for both the service and the status command, so that both meet at
    // the same socket when no path is given.
    if (statusSocket.empty()) {
        statusSocket = defaultStatusSocket();
    }

    // True when the subcommand was given. It is handled before any mapping is looked at, so asking
    // for the status needs neither a device nor a configuration file.
    if (*status) {
        auto answer = askStatus(statusSocket);
        if (!answer) {
            return fail(kExitNoService, quillon::cli::messageText(answer.error()));
        }
        // The answer is passed on as it came, without being parsed; only the readable form goes
        // through statusText, which can fail.
        if (json) {
            std::cout << answer.value();
            return kExitOk;
        }
        auto text = statusText(answer.value());
        if (!text) {
            return fail(kExitNoService, quillon::cli::messageText(text.error()));
        }
        std::cout << text.value();
        return kExitOk;
    }

    ServiceOptions options;
    options.statusSocket = statusSocket;
    options.followSettings = !noSettings;
    options.adapter = adapter;
    if (!config.empty()) {
        // The two ways to name mappings exclude each other. DEVICE is the first positional
        // argument, so testing it is enough to notice the other way.
        if (!device.empty()) {
            return fail(kExitUsage, "give either DEVICE TARGET or --config FILE, not both");
        }
        std::ifstream in(config);
        if (!in) {
            // For this question a file that cannot be read counts as one without mappings: status
            // 1 and no message.
            if (hasMappings) {
                return 1;
            }
            return fail(kExitUsage, "the configuration file " + config + " cannot be read");
        }
        std::stringstream text;
        text << in.rdbuf();
        // Answered before parseConfig runs, so mistakes that only the parser reports do not change
        // the answer.
        if (hasMappings) {
            return hasMappingLines(text.str()) ? 0 : 1;
        }
        auto parsed = parseConfig(text.str());
        // All faulty lines are printed before giving up, so they can be corrected in one go. One
        // bad line is enough to start nothing, not even the good mappings.
        if (auto* errors = std::get_if<ConfigErrors>(&parsed)) {
            for (const auto& line : errors->lines) {
                std::cerr << "quillon-vcom: " << config << ": " << line << "\n";
            }
            return fail(kExitUsage, "nothing started");
        }
        auto& file = std::get<ConfigFile>(parsed);
        if (file.mappings.empty()) {
            return fail(kExitUsage, config + " holds no mapping (DEVICE TARGET lines)");
        }
        options.mappings = std::move(file.mappings);
        // The file's adapter counts only when --adapter was not given.
        if (!options.adapter) {
            options.adapter = file.adapter;
        }
    } else {
        // Without a file there is nothing to look through, so the flag is a usage mistake here and
        // not a plain "no", which would be status 1.
        if (hasMappings) {
            return fail(kExitUsage, "--has-mappings goes with --config FILE");
        }
        if (device.empty() || target.empty()) {
            return fail(kExitUsage, "give DEVICE TARGET (quillon-vcom /dev/ttyQ0 "
                                    "00-0A-35-01-02-0B:1) or --config FILE; --help says more");
        }
        // Builds the single mapping from the two arguments; a device or target it rejects ends the
        // program before any service work begins.
        auto mapping = makeMapping(device, target);
        if (!mapping) {
            return fail(kExitUsage, quillon::cli::messageText(mapping.error()));
        }
        options.mappings.push_back(std::move(mapping).value());
    }

    // The service gets its outside world through this struct. The library and the adapter source
    // are passed as functions, so neither is made here; the codec and the log are plain pointers
    // to objects that must outlive runService.
    ServiceEnvironment env;
    env.makeLibrary = [] { return quillon::makeOrbiskLibrary(); };
    env.makeAdapters = [] { return quillon::makeSystemAdapterSource(quillon::kIpHelperLibrary64); };
    env.codec = &quillon::systemAnsiCodec();
    env.log = &std::cerr;
    return runService(options, env);
}
