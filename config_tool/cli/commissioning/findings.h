// What `quillon-cli check` finds wrong with a plant: a pure function from the
// chosen adapter, the search's entries and each module's block (or why it
// could not be read) to findings, each with a severity, the modules it
// concerns and a short English text of what is wrong and what to do; and
// the table, JSON and exit status made from them. The data-path probe's
// outcomes (port_probe.h) become findings here too.
#pragma once

#include "ansi_text.h"
#include "device_entry.h"
#include "hardware_address.h"
#include "module_config.h"

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::cli::commissioning {

// The adapter the search went through.
struct AdapterFacts {
    Ipv4 address{};
    Ipv4 mask{};
    std::optional<Ipv4> gateway; // none on a commissioning switch without one
};

// One entry of the search, with the block read from it.
struct CheckedModule {
    DeviceEntry entry;                 // hardware address, answering address, name
    std::optional<ModuleConfig> block; // nullopt: the read failed
    std::string readError;             // why, when it failed
};

// A module as findings name it. `address` is the one it uses: its block's
// deviceIp while DHCP is off, otherwise (DHCP on, or no block) the address it
// answered the search from. `name` is decoded as the cli decodes names.
struct ModuleIdentity {
    HardwareAddress mac{};
    Ipv4 address{};
    std::string name;
};
std::vector<ModuleIdentity> moduleIdentities(const std::vector<CheckedModule>& modules,
                                             const AnsiCodec& codec);

enum class Severity { Error, Warning };
const char* severityText(Severity severity); // "error", "warning"

// Every kind of finding; the JSON carries findingCodeText() ("duplicate-address").
enum class FindingCode {
    DuplicateAddress,
    AtAdapterAddress,
    AtGatewayAddress,
    DuplicateHardwareAddress,
    OutsideAdapterSubnet,
    GatewayOutsideSubnet,
    MaskNotContiguous,
    NetworkAddress,
    BroadcastAddress,
    DhcpOn,
    PortsShareLocalPort,
    ServerPortZero,
    ClientNoDestination,
    ClientDestPortZero,
    ClientToItself,
    ClientEmptyDnsName,
    DuplicateName,
    ReadFailed,
    PortRefused,
    PortNoAnswer,
    PortUnreachable,
};
const char* findingCodeText(FindingCode code);

struct Finding {
    FindingCode code;
    Severity severity;
    std::vector<std::size_t> modules; // indexes into the checked modules, in their order
    std::string port;                 // "port1", "port2", or "" when about the module
    std::string text;                 // what is wrong, then what to do
};

// Every finding of the configuration (not of the probe), one per cause, in
// the order of the first module each names (for one module: those about
// several modules, then its address, then its block). A module whose block could not be read has
// only ReadFailed and the findings of its search entry (its address and hardware address); one with
// DHCP on has no findings about its stored address, mask and gateway, which
// it does not use.
std::vector<Finding> checkFindings(const AdapterFacts& adapter,
                                   const std::vector<CheckedModule>& modules,
                                   const AnsiCodec& codec);

// --- The data-path probe ---

// One enabled TCP-server port to connect to.
struct ProbeTarget {
    std::size_t module = 0; // index into the checked modules
    std::string port;       // "port1", "port2"
    Ipv4 address{};
    std::uint16_t tcpPort = 0;
};
struct ProbePlan {
    std::vector<ProbeTarget> targets;
    std::size_t udpPorts = 0;    // enabled UDP ports: nothing to connect to
    std::size_t randomPorts = 0; // TCP servers with the random box: the port is not known
};
// The enabled TCP-server ports of every module whose block was read, at the
// module's address (ModuleIdentity).
ProbePlan probePlan(const std::vector<CheckedModule>& modules, const AnsiCodec& codec);

enum class ProbeResult { Answers, Refused, NoAnswer, Unreachable };
struct ProbeOutcome {
    ProbeResult result = ProbeResult::NoAnswer;
    std::string reason; // the system's words for Unreachable
};
const char* probeResultText(ProbeResult result); // "answers", "refused", ...

// The findings of a probe: one per target that did not answer.
std::vector<Finding> probeFindings(const ProbePlan& plan, const std::vector<ProbeOutcome>& outcomes,
                                   std::chrono::milliseconds bound);

// --- The whole report and what it becomes ---

struct CheckReport {
    std::vector<ModuleIdentity> modules;
    std::vector<Finding> findings; // of the configuration and the probe, by first module
    bool probed = false;
    ProbePlan probe;
    std::vector<ProbeOutcome> outcomes; // one per probe target
    std::chrono::milliseconds bound{0};
};
// Configuration findings only; addProbe() adds the probe's.
CheckReport makeCheckReport(const AdapterFacts& adapter, const std::vector<CheckedModule>& modules,
                            const AnsiCodec& codec);
void addProbe(CheckReport& report, const ProbePlan& plan, std::vector<ProbeOutcome> outcomes,
              std::chrono::milliseconds bound);

// "3 UDP ports cannot be probed ...", or "" when there are none.
std::string probeNote(const ProbePlan& plan);

// The findings of one module (those that name it), in the report's order.
std::vector<const Finding*> findingsOf(const CheckReport& report, std::size_t module);

// A table for people: one line per finding (more when it names several
// modules), then the probe's lines and a summary.
std::string checkTable(const CheckReport& report);
nlohmann::ordered_json checkJson(const CheckReport& report);

// The modules that an error names (warnings do not count).
std::size_t modulesWithError(const CheckReport& report);
// 0 when no finding is an error, else modulesWithError(), at most
// kExitFailedCap (100).
int checkExitStatus(const CheckReport& report);

} // namespace quillon::cli::commissioning
