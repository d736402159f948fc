// orbisk_simulator's command line, read with CLI11: each option's value is
// checked as it is met, so that the first mistake on the line is the one
// reported, with the message the simulator has always given.
#include "options.h"

#include "fixture.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace orbisk::sim {

const char* const kUsage = R"(usage: orbisk_simulator [options]
       orbisk_simulator --dump-state DIR MAC

Modules (one of):
  --fixture FILE         modules described in FILE (see README.md)
  --count N              N generated modules (default 1)
  --subnet ADDR/PREFIX   network of the generated modules (default 10.77.0.0/16)
  --factory              the N modules of --count are fresh units: all hold one
                         factory block and answer at 192.168.1.200/24
  --arrive-every SECONDS the modules are plugged in one after another: none at
                         the start, one more every SECONDS (e.g. 0.5)
Listening:
  --bind ADDR            listen address (default 0.0.0.0)
  --port N               UDP port (default 47730; 0 picks a free one)
Serial ports (bridged to the network as each module's block says):
  --serial-dir DIR       bridge the ports; DIR/<MAC>.port1 and .port2 link to
                         their pseudo-terminals
  --interface IF         add each module's address to IF while running
  --dhcp-pool FIRST-LAST[/PREFIX]
                         addresses for modules with DHCP on (default prefix 24)
  SIGUSR1                pulls every module's network cable (and plugs it back)
State:
  --state DIR            keep each module's block in DIR/<MAC>.hex, reload on start
  --dump-state DIR MAC   print the block stored for MAC in hexadecimal and exit
Faults (all random choices follow --seed):
  --loss PCT             drop PCT % of incoming requests (per module)
  --reply-loss PCT       drop PCT % of replies, after carrying out the request
  --drop-first-replies N drop the first N replies
  --delay MS             send every reply MS milliseconds late
  --duplicate            send every reply twice
  --corrupt PCT          change one byte of PCT % of replies
  --stray                precede each reply by replies with a wrong transaction id
                         and wrong hardware addresses
  --refuse OPS           refuse operations: comma list of search,get,set,reset
  --seed N               seed of the random choices (default 1)
Other:
  --quiet                do not log each request
  --help
)";

// Adds the program's name and the line end itself, so `what` is the bare message: "--bind wants an
// IPv4 address" becomes "orbisk_simulator: --bind wants an IPv4 address", with the usage below it.
std::string usageErrorText(const std::string& what) {
    return "orbisk_simulator: " + what + "\n" + kUsage;
}

namespace {

// A mistake on the command line; parseCommandLine turns it into status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --help: ends the reading at once, with status 0.
struct HelpAsked {};

// A leading "-" is refused; after white space, "-0" still reads as 0, as it
// always has.
unsigned parseUint(const std::string& opt, const std::string& v, unsigned max) {
    // The sign test sees just the first character. A minus after white space gets past it, which
    // is why the next line still tests for a negative number.
    const auto n = v.starts_with('-') ? std::nullopt : parseInteger(v);
    if (!n || *n < 0 || *n > max) {
        throw UsageError(opt + " wants a number from 0 to " + std::to_string(max));
    }
    // The range was checked on the wider number first, so the cast cuts nothing off.
    return static_cast<unsigned>(*n);
}

// Seconds with at most three decimals ("2", "0.25"), from 0.001 to 3600;
// the milliseconds.
std::chrono::milliseconds parseSeconds(const std::string& opt, const std::string& v) {
    const auto dot = v.find('.');
    // Without a dot, `dot` is npos and substr takes the whole text.
    const std::string whole = v.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : v.substr(dot + 1);
    // True for an empty text as well, so the checks below test for emptiness on their own: "2"
    // passes, while "2." and ".5" are refused.
    const auto digits = [](const std::string& t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The digits are checked before parseInteger sees the text, which keeps out signs and white
    // space.
    const auto w = whole.empty() || !digits(whole) ? std::nullopt : parseInteger(whole);
    if (!w || fraction.size() > 3 || !digits(fraction) ||
        (dot != std::string::npos && fraction.empty())) {
        throw UsageError(opt + " wants seconds from 0.001 to 3600 (at most three decimals)");
    }
    // Padding on the right turns the decimals into milliseconds: "0.25" becomes "250" and gives 0
    // * 1000 + 250 = 250, and "2" gets "000" and gives 2000.
    fraction.resize(3, '0');
    const long long ms = *w * 1000 + *parseInteger(fraction);
    // The limits apply to the sum, not to its parts: "3600" is accepted, "3600.001" makes 3600001
    // and is refused. "0" is refused too, since zero in Options::arriveEvery means that the
    // modules are there from the start.
    if (ms < 1 || ms > 3600 * 1000) {
        throw UsageError(opt + " wants seconds from 0.001 to 3600 (at most three decimals)");
    }
    return std::chrono::milliseconds(ms);
}

// ADDR/PREFIX, the prefix at most 30.
void parseSubnet(const std::string& v, Options& o) {
    const auto slash = v.find('/');
    const auto ip = protocol::parseIpv4(std::string_view(v).substr(0, slash));
    // An address without a slash parses well, because substr(0, npos) is the whole text; the
    // missing prefix has to be caught separately.
    if (!ip || slash == std::string::npos) {
        throw UsageError("--subnet wants ADDR/PREFIX");
    }
    o.subnet = *ip;
    o.prefix = parseUint("--subnet", v.substr(slash + 1), 30);
    // Lets checkCombinations tell a --subnet that repeats the default from none at all.
    o.subnetGiven = true;
}

// FIRST-LAST[/PREFIX], at most 256 addresses.
void parsePool(const std::string& v, BridgeOptions& b) {
    const auto dash = v.find('-');
    const auto slash = v.find('/');
    const auto first = protocol::parseIpv4(std::string_view(v).substr(0, dash));
    const auto last =
        dash == std::string::npos
            ? std::nullopt
            : protocol::parseIpv4(std::string_view(v).substr(
                  dash + 1, slash == std::string::npos ? std::string::npos : slash - dash - 1));
    if (!first || !last) {
        throw UsageError("--dhcp-pool wants FIRST-LAST[/PREFIX]");
    }
    // Without a prefix dhcpMask keeps the default it has in BridgeOptions.
    if (slash != std::string::npos) {
        b.dhcpMask = prefixMask(parseUint("--dhcp-pool", v.substr(slash + 1), 32));
    }
    auto number = [](const protocol::Ipv4& ip) {
        return (std::uint32_t{ip[0]} << 24) | (std::uint32_t{ip[1]} << 16) |
               (std::uint32_t{ip[2]} << 8) | ip[3];
    };
    const std::uint32_t from = number(*first), to = number(*last);
    // The order is tested first because the unsigned subtraction would wrap round. The difference
    // is one less than the number of addresses, so 255 is the largest accepted.
    if (to < from || to - from >= 256) {
        throw UsageError("--dhcp-pool: FIRST to LAST must hold 1 to 256 addresses");
    }
    for (std::uint32_t n = from; n <= to; ++n) {
        b.dhcpPool.push_back({static_cast<std::uint8_t>(n >> 24),
                              static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                              static_cast<std::uint8_t>(n)});
    }
}

// A comma list of search, get, set and reset.
void parseRefusals(const std::string& list, Faults& f) {
    std::size_t pos = 0;
    while (true) {
        const auto comma = list.find(',', pos);
        const std::string op =
            list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        if (op == "search") {
            f.refuseSearch = true;
        } else if (op == "get") {
            f.refuseGet = true;
        } else if (op == "set") {
            f.refuseSet = true;
        } else if (op == "reset") {
            f.refuseReset = true;
        } else {
            // An empty name ends up here too, so an empty list or a trailing comma, as in "get,",
            // is an error.
            throw UsageError("--refuse: unknown operation \"" + op + "\"");
        }
        if (comma == std::string::npos) {
            return;
        }
        // After a trailing comma this equals the list's length, where substr still returns an
        // empty text instead of throwing.
        pos = comma + 1;
    }
}

// The options as CLI11 sees them: every one runs its check the moment it is
// read. Anything CLI11 does not know waits among its "remaining" arguments;
// the first of those is reported before any later option is looked at.
class Reader {
  public:
    // The handlers capture `this` and write straight into `o`, so the Reader must stay where it
    // is, and `o` must outlive it.
    explicit Reader(Options& o) : o_(o) {
        // Removes CLI11's built-in help switch, whose name would clash with the --help added
        // below.
        app_.set_help_flag();
        // Makes CLI11 collect unknown arguments instead of throwing its own error, so that
        // refuseUnknown can report them.
        app_.allow_extras();
        flag("--help,-h", [] { throw HelpAsked{}; });
        value("--fixture", [this](const std::string& v) { o_.fixture = v; });
        value("--count", [this](const std::string& v) {
            // 0 is accepted here. countGiven is set even for "--count 1", which the value alone
            // could not show.
            o_.count = parseUint("--count", v, 65000);
            o_.countGiven = true;
        });
        value("--subnet", [this](const std::string& v) { parseSubnet(v, o_); });
        flag("--factory", [this] { o_.factory = true; });
        value("--arrive-every",
              [this](const std::string& v) { o_.arriveEvery = parseSeconds("--arrive-every", v); });
        value("--bind", [this](const std::string& v) {
            const auto ip = protocol::parseIpv4(v);
            if (!ip) {
                throw UsageError("--bind wants an IPv4 address");
            }
            o_.bind = *ip;
        });
        number("--port", 65535, o_.port);
        value("--state", [this](const std::string& v) { o_.state = v; });
        number("--loss", 100, o_.faults.lossPct);
        number("--reply-loss", 100, o_.faults.replyLossPct);
        number("--drop-first-replies", 1000000, o_.faults.dropFirstReplies);
        number("--delay", 600000, o_.faults.delayMs);
        flag("--duplicate", [this] { o_.faults.duplicate = true; });
        number("--corrupt", 100, o_.faults.corruptPct);
        flag("--stray", [this] { o_.faults.stray = true; });
        value("--refuse", [this](const std::string& v) { parseRefusals(v, o_.faults); });
        value("--seed", [this](const std::string& v) {
            o_.faults.seed = parseUint("--seed", v, 0xFFFFFFFFU);
        });
        value("--serial-dir", [this](const std::string& v) { o_.bridges.serialDir = v; });
        value("--interface", [this](const std::string& v) { o_.bridges.interface = v; });
        value("--dhcp-pool", [this](const std::string& v) { parsePool(v, o_.bridges); });
        flag("--quiet", [this] { o_.quiet = true; });
    }

    void read(int argc, const char* const* argv) {
        // CLI11 would take "--quiet=no" as the flag itself, and "--quiet=x"
        // as a value it cannot convert.
        for (int i = 1; i < argc; ++i) {
            const std::string_view a = argv[i];
            const auto eq = a.find('=');
            // Only names in flags_ are refused: "--quiet=x" is cut to "--quiet" and found, while
            // "--port=5" is not in the list and goes on to CLI11.
            if (a.starts_with("--") && eq != std::string_view::npos &&
                std::find(flags_.begin(), flags_.end(), a.substr(0, eq)) != flags_.end()) {
                throw UsageError(std::string(a.substr(0, eq)) + " takes no value");
            }
        }
        try {
            app_.parse(argc, argv);
        } catch (const CLI::ArgumentMismatch&) {
            // Only the last argument can lack its value.
            refuseUnknown();
            // Cutting at "=" makes "--port=" read as "--port needs a value". The call before it
            // lets an unknown argument earlier on the line be reported first.
            const std::string last = argv[argc - 1];
            throw UsageError(last.substr(0, last.find('=')) + " needs a value");
        }
        // Catches unknown arguments behind the last known option, where no further handler runs to
        // notice them.
        refuseUnknown();
    }

  private:
    void refuseUnknown() const {
        const auto rest = app_.remaining();
        if (!rest.empty()) {
            // Stray words without dashes are reported this way as well, as no positional arguments
            // are defined.
            throw UsageError("unknown switch " + rest.front());
        }
    }

    // Registers an option with a value. refuseUnknown runs before `take`, so "--foo --port x"
    // complains about --foo and not about the bad port.
    void value(const std::string& name, std::function<void(const std::string&)> take) {
        app_.add_option_function<std::string>(name,
                                              [this, take = std::move(take)](const std::string& v) {
                                                  refuseUnknown();
                                                  take(v);
                                              })
            ->trigger_on_parse();
    }

    // `into` is kept by reference until the option is read, so it must be a field of the Options
    // being filled. A refused value leaves it unchanged, since parseUint throws before the
    // assignment.
    void number(const std::string& name, unsigned max, unsigned& into) {
        value(name, [name, max, &into](const std::string& v) { into = parseUint(name, v, max); });
    }

    void flag(const std::string& names, std::function<void()> take) {
        CLI::Option* option = app_.add_flag_callback(names, [this, take = std::move(take)] {
            refuseUnknown();
            take();
        });
        option->trigger_on_parse();
        // CLI11 returns long names without their dashes, so they are put back for the comparison
        // in read(). Short names such as -h are left out, as that check looks at "--" arguments
        // only.
        for (const std::string& name : option->get_lnames()) {
            flags_.push_back("--" + name);
        }
    }

    Options& o_;
    CLI::App app_{"", "orbisk_simulator"};
    std::vector<std::string> flags_; // long names of the switches without a value
};

// Runs once the whole line is read, because the switches may come in any order. The first clash
// found, in the order below, is the one reported.
void checkCombinations(const Options& o) {
    if (!o.fixture.empty() && o.countGiven) {
        throw UsageError("--fixture and --count exclude each other");
    }
    if (o.factory && !o.fixture.empty()) {
        throw UsageError("--factory and --fixture exclude each other");
    }
    if (o.factory && o.subnetGiven) {
        throw UsageError("--factory modules answer at 192.168.1.200/24: no --subnet");
    }
    // Looks at the values, so an empty --serial-dir counts as none.
    if (o.bridges.serialDir.empty() &&
        (!o.bridges.interface.empty() || !o.bridges.dhcpPool.empty())) {
        throw UsageError("--interface and --dhcp-pool need --serial-dir");
    }
}

} // namespace

// Prints nothing and does not exit: the caller gets texts and a status. `options` is set only when
// both reading and the combination check succeed; otherwise the half-filled `o` is dropped.
CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    Options o;
    try {
        // The temporary Reader is gone at the end of this statement, before `o` is moved from, so
        // its references into `o` are not used afterwards.
        Reader(o).read(argc, argv);
        checkCombinations(o);
        result.options = std::move(o);
    } catch (const HelpAsked&) {
        // exitStatus stays 0, and mistakes later on the line are not reached by the handlers.
        result.out = kUsage;
    } catch (const UsageError& e) {
        result.exitStatus = 2;
        result.err = usageErrorText(e.what());
    } catch (const CLI::Error& e) {
        // Nothing else is expected of CLI11 here; say what it found all the
        // same, in words of ours.
        result.exitStatus = 2;
        result.err = usageErrorText(std::string("cannot read the command line (") + e.get_name() +
                                    "): " + e.what());
    }
    return result;
}

} // namespace orbisk::sim
