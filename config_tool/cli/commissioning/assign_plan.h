// `quillon-cli assign`'s plan: which chosen module gets which address of a
// range (and which name), as a pure function of the range, the modules
// chosen, the addresses already taken and a plan's pins; and the CSV row
// that `--log` appends for each assignment, a plan row that `apply` takes.
#pragma once

#include "ansi_text.h"
#include "device_entry.h"
#include "hardware_address.h"
#include "module_config.h"
#include "plan.h"
#include "result.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::cli::commissioning {

struct AddressRange {
    Ipv4 first{};
    Ipv4 last{};
};
// "192.168.1.10-192.168.1.50", or "192.168.1.10-50" (the last group only).
// FIRST must not come after LAST, and neither may be an address no host can
// have. Errors are English and say what is accepted.
Result<AddressRange> parseAddressRange(std::string_view text);

// A module chosen for the assignment, with the address it answers at now.
struct ChosenModule {
    HardwareAddress mac{};
    Ipv4 current{};
};

// A plan's module pinned to an address (and perhaps a name).
struct Pin {
    HardwareAddress mac{};
    Ipv4 address{};
    std::string name; // "" keeps the name pattern's (or the module's) name
};
// The pins of a plan: each row with a deviceIp cell (and its deviceName, if
// any). A row without deviceIp pins nothing.
Result<std::vector<Pin>> pinsFromPlan(const std::vector<PlanRow>& plan);

// Which modules `assign` may touch: those answering at --from's address,
// those --only names, or (--watch) those that appear after it started; with
// --watch, --from and --only narrow the arrivals further.
struct Selection {
    std::optional<Ipv4> from;
    std::vector<HardwareAddress> only;
    bool watch = false;
};

struct Choice {
    std::vector<ChosenModule> chosen;
    std::vector<Ipv4> taken;              // everything else that answers, and this computer
    std::vector<Ipv4> reserved;           // --from's address
    std::vector<HardwareAddress> missing; // named by --only, not found
};

// The modules of one search that a selection chooses. `computer`: this
// computer's adapter addresses. `settled` (--watch): the hardware addresses
// found when it started or already assigned, which are never chosen again.
// Refused: a selection that names nothing ("assign changes only the modules
// you choose: ..."), and a chosen hardware address that answers from two
// places (two units that cannot be told apart).
Result<Choice> chooseModules(const Selection& selection, const std::vector<DeviceEntry>& found,
                             const std::vector<Ipv4>& computer,
                             const std::set<HardwareAddress>& settled = {});

struct AssignRequest {
    AddressRange range;
    std::optional<Ipv4> mask;    // --mask: written to every module
    std::optional<Ipv4> gateway; // --gateway: written to every module
    std::string namePattern;     // --name 'Line-{n}'; "" leaves names alone
    std::vector<ChosenModule> chosen;
    // The addresses that anything not chosen answers at: every module the
    // search found that is not chosen, and this computer's adapters.
    std::vector<Ipv4> taken;
    // Addresses never given and never kept: --from's factory address, where
    // fresh modules keep arriving.
    std::vector<Ipv4> reserved;
    // Pins of modules not chosen are not used, but their addresses are kept
    // free for them.
    std::vector<Pin> pins;
};

struct Assignment {
    HardwareAddress mac{};
    Ipv4 address{};
    std::string name; // "" leaves the module's name
    std::optional<Ipv4> mask;
    std::optional<Ipv4> gateway;
    bool pinned = false; // the plan named its address
    bool kept = false;   // it already held an address of the range that no one else uses
};

// The assignment of every chosen module, in the order of their hardware
// addresses (stable from run to run, whatever order the search found them
// in):
//   - a pinned module gets its pin's address (refused when something not
//     chosen, or another pin, holds it);
//   - a module that already holds an address of the range that nothing
//     else answers at, no pin names and no other module keeps, keeps it,
//     so that a second run changes nothing;
//   - every other module gets the next free address of the range, from
//     FIRST upward: free means not taken, not pinned, not kept, not given
//     in this plan, not reserved nor shared by several chosen modules (a
//     factory address), an address a host can have, and, with --mask, neither
//     the subnet's network nor its broadcast address nor --gateway.
// {n} in the name pattern is the address's place in the range, from 1 (so
// a module's name follows its address: FIRST is Line-1); a pinned address
// outside the range takes the pin's name or keeps the module's. A pattern
// without {n} is refused (every module would get one name), and so is a
// name that does not fit deviceName in the code page. Refused also: a range
// with too few free addresses (saying how many are free and how many are
// needed), a range or gateway outside --mask's subnet, a non-contiguous
// --mask.
Result<std::vector<Assignment>> planAssignment(const AssignRequest& request,
                                               const AnsiCodec& codec);

// The changes an assignment writes, as `set` and plans name them: deviceIp,
// dhcp=off (a module given a fixed address must not take another from a DHCP
// server), and subnetMask, gateway and deviceName when given.
std::vector<Change> assignmentChanges(const Assignment& assignment);

// --log: the header line to write first into an empty file, and one plan
// row per assignment (cells quoted as CSV needs). Parsed with parsePlan(),
// header and rows together form a plan that `apply` takes, and that changes
// nothing on modules that were assigned.
std::string assignLogHeader();
std::string assignLogRow(const Assignment& assignment);

// A CSV cell: quoted when it holds a comma, a quote, a line break, or
// blanks at either end.
std::string csvCell(std::string_view text);

} // namespace quillon::cli::commissioning
