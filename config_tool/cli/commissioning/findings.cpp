// check's findings, one function per kind of cause, and their table, JSON
// and exit status.
#include "commissioning/findings.h"

#include "commands.h"
#include "commissioning/block_facts.h"
#include "commissioning/ipv4.h"
#include "commissioning/text_table.h"
#include "plan.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace quillon::cli::commissioning {

namespace {

using Json = nlohmann::ordered_json;

// Turns the checked modules into findings and then into a table, JSON and an exit status.
// checkFindings() first settles one identity per module, then compares modules with one another,
// then looks at each address and block, appending through a Collector and sorting at the end. A
// probe is a second stage: probePlan() picks the ports, the caller supplies outcomes in the plan's
// order, and addProbe() merges their findings into a report from makeCheckReport(). Modules are
// named throughout by their index in the checked list, so identities, findings and probe targets
// must come from the same list in the same order.
constexpr Ipv4 kNoAddress{0, 0, 0, 0};

// Gives both addresses, because either one alone may be shared by several modules in the very
// findings that use this text.
std::string label(const ModuleIdentity& module) {
    return moduleAddressText(module.mac) + " (" + ipv4Text(module.address) + ")";
}

// Joins the labels as a sentence would: two give "A and B", three give "A, B and C". The last
// separator is chosen by i + 1 == which.size(), tested only after i == 0, so a single label gets
// none. The indexes in which must be valid for all.
std::string labels(const std::vector<ModuleIdentity>& all, const std::vector<std::size_t>& which) {
    std::string out;
    for (std::size_t i = 0; i < which.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == which.size() ? " and " : ", ") + label(all[which[i]]);
    }
    return out;
}

// "port1 (tcp-client)".
std::string portLabel(const PortFacts& port) {
    return port.key + " (" + port.modeText() + ")";
}

// Formats a time limit with one decimal, so 1500 ms becomes "1.5 s".
std::string seconds(std::chrono::milliseconds bound) {
    char text[32];
    // The cast comes before the division so that the fraction survives; integer division would
    // turn 1500 into 1.
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(bound.count()) / 1000.0);
    return text;
}

// Appends findings to a vector that the caller owns. It holds only a reference, so the vector must
// outlive it, and several functions can write to the same list in turn.
class Collector {
  public:
    explicit Collector(std::vector<Finding>& out) : out_(out) {}
    // modules must not be empty: byFirstModule() reads front() of every finding without a test.
    // The strings and the index list are taken by value and moved in, so temporaries are not
    // copied again.
    void add(FindingCode code, Severity severity, std::vector<std::size_t> modules,
             std::string port, std::string text) {
        out_.push_back(
            Finding{code, severity, std::move(modules), std::move(port), std::move(text)});
    }
    // Short form for the commonest case, an error about a single module. Warnings and findings
    // about several modules go through add().
    void error(FindingCode code, std::size_t module, std::string port, std::string text) {
        add(code, Severity::Error, {module}, std::move(port), std::move(text));
    }

  private:
    std::vector<Finding>& out_;
};

// Groups of two or more modules that share a key, in the order of their first member.
template <class Key>
std::vector<std::vector<std::size_t>> sharing(const std::vector<std::optional<Key>>& keys) {
    // Key needs an ordering for the map. Members are pushed in ascending index order, so front()
    // of a group is its earliest module.
    std::map<Key, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // An entry without a key joins no group, which is how callers leave a module out while
        // keeping the indexes aligned with the module list.
        if (keys[i]) {
            groups[*keys[i]].push_back(i);
        }
    }
    std::vector<std::vector<std::size_t>> out;
    for (auto& [key, members] : groups) {
        // A key held by one module is no conflict. With keys A, B, A, C, only the group {0, 2}
        // remains.
        if (members.size() > 1) {
            out.push_back(std::move(members));
        }
    }
    // The map yields groups in key order, so they are put back into module order here. An index
    // belongs to one group only, so no two groups have the same front and an unstable sort gives a
    // definite result.
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return out;
}

// Looks for values that must differ between modules, in three passes: hardware address, address in
// use, name. Each pass builds one key per module and lets sharing() find the groups, and each
// group becomes one finding that lists all its members. ids and modules must run in parallel,
// since group indexes are used on both.
void groupFindings(const std::vector<ModuleIdentity>& ids,
                   const std::vector<CheckedModule>& modules, Collector& found) {
    // One hardware address from several places: the library keeps one entry
    // per hardware address and answering address, so two entries are two units.
    std::vector<std::optional<HardwareAddress>> macs;
    for (const auto& id : ids) {
        macs.emplace_back(id.mac);
    }
    // The text lists the addresses the entries answered from, not those in ids, because ids may
    // hold the stored deviceIp. The hardware address is the same for the whole group, so the first
    // member supplies it.
    for (const auto& group : sharing(macs)) {
        std::string from;
        for (std::size_t i = 0; i < group.size(); ++i) {
            // The same joining rule as labels(), but with bare addresses, as the hardware address
            // already stands at the start of the sentence.
            from += (i == 0                  ? ""
                     : i + 1 == group.size() ? " and "
                                             : ", ") +
                    ipv4Text(modules[group[i]].entry.ip());
        }
        found.add(FindingCode::DuplicateHardwareAddress, Severity::Error, group, "",
                  "the hardware address " + moduleAddressText(ids[group.front()].mac) +
                      " answers from " + from +
                      ": two units carry one hardware address (a cloned or mis-programmed "
                      "module), and a write to it reaches both. Write to neither; unplug one and "
                      "have it given a hardware address of its own.");
    }
    // These are the addresses in use as moduleIdentities() settled them, so a module without DHCP
    // is compared by its stored address even when it answered the search from another one.
    std::vector<std::optional<Ipv4>> addresses;
    for (const auto& id : ids) {
        addresses.emplace_back(id.address);
    }
    for (const auto& group : sharing(addresses)) {
        found.add(FindingCode::DuplicateAddress, Severity::Error, group, "",
                  std::to_string(group.size()) + " modules use the address " +
                      ipv4Text(ids[group.front()].address) + " (" + labels(ids, group) +
                      "): only one of them is reached, the others seem to disappear. Give each "
                      "an address of its own (quillon-cli assign, or set MAC deviceIp=...).");
    }
    std::vector<std::optional<std::string>> names;
    for (const auto& id : ids) {
        // Unnamed modules get no key; otherwise all of them would be reported as sharing the name
        // "".
        names.push_back(id.name.empty() ? std::nullopt : std::optional<std::string>(id.name));
    }
    for (const auto& group : sharing(names)) {
        // A warning, unlike the two findings above, so it does not count in modulesWithError() or
        // the exit status.
        found.add(FindingCode::DuplicateName, Severity::Warning, group, "",
                  std::to_string(group.size()) + " modules are named \"" + ids[group.front()].name +
                      "\" (" + labels(ids, group) +
                      "): lists cannot tell them apart. Give each a name of its own "
                      "(deviceName, or assign --name 'Line-{n}').");
    }
}

// Compares the module's address in use with the adapter. The tests form one chain, so a module
// gets at most one of these findings, the most specific first: the adapter's own address, then the
// gateway's, then the subnet. It needs no block, so it also runs for modules whose read failed.
void addressFindings(const AdapterFacts& adapter, const ModuleIdentity& id, std::size_t index,
                     Collector& found) {
    const std::string at = ipv4Text(id.address);
    // Must come before the subnet test: the adapter's own address lies inside its own subnet and
    // would pass there unnoticed.
    if (id.address == adapter.address) {
        found.error(FindingCode::AtAdapterAddress, index, "",
                    "it uses " + at +
                        ", the address of this computer's adapter: neither can be reached "
                        "reliably. Give the module another address.");
    } else if (adapter.gateway && *adapter.gateway != kNoAddress &&
               id.address == *adapter.gateway) {
        found.error(FindingCode::AtGatewayAddress, index, "",
                    "it uses " + at +
                        ", the address of the network's gateway: it takes the gateway's traffic. "
                        "Give the module another address.");
    } else if (!sameSubnet(id.address, adapter.address, adapter.mask)) {
        const std::string subnet = subnetText(adapter.address, adapter.mask);
        found.error(FindingCode::OutsideAdapterSubnet, index, "",
                    at + " is outside this computer's subnet " + subnet +
                        ": the module answers the search by broadcast, but its data ports "
                        "cannot be reached from here without a route. Give it an address in " +
                        subnet + " (quillon-cli assign), or add a route.");
    }
}

// Checks one module's stored settings: first its addressing, then a clash between its two ports,
// then each port alone. The parts are independent, so one module can collect several findings
// here. The caller must have a block that was read.
void blockFindings(const BlockFacts& block, const ModuleIdentity& id, std::size_t index,
                   Collector& found) {
    const std::string mask = ipv4Text(block.subnetMask);
    if (block.dhcp) {
        // The stored address, mask and gateway wait unused while a DHCP
        // server gives the module its own.
    } else if (!isContiguousMask(block.subnetMask)) {
        found.error(FindingCode::MaskNotContiguous, index, "",
                    "its mask " + mask +
                        " is not contiguous (its ones must come first): it cannot tell its "
                        "subnet. Set subnetMask to a mask like 255.255.255.0.");
    } else {
        const std::string subnet = subnetText(block.deviceIp, block.subnetMask);
        const auto onSubnet =
            subnetAddressRefusal(toNumber(block.deviceIp), toNumber(block.subnetMask));
        if (onSubnet == Refusal::AddressSubnetNetwork) {
            found.error(FindingCode::NetworkAddress, index, "",
                        "its address " + ipv4Text(block.deviceIp) +
                            " is the network address of its subnet " + subnet +
                            ": no host may use it. Give it another address.");
        } else if (onSubnet == Refusal::AddressSubnetBroadcast) {
            found.error(FindingCode::BroadcastAddress, index, "",
                        "its address " + ipv4Text(block.deviceIp) +
                            " is the broadcast address of its subnet " + subnet +
                            ": no host may use it. Give it another address.");
        }
        if (block.gateway != kNoAddress &&
            !sameSubnet(block.gateway, block.deviceIp, block.subnetMask)) {
            found.error(FindingCode::GatewayOutsideSubnet, index, "",
                        "its gateway " + ipv4Text(block.gateway) + " is outside its own subnet " +
                            subnet +
                            ": it cannot reach the gateway, nor anything behind it. Set a "
                            "gateway inside " +
                            subnet + ", or 0.0.0.0 on a link without one.");
        }
    }
    // Separate from the chain above, so DHCP brings this warning in place of the stored-address
    // findings. With DHCP on, id.address is the address that answered the search, which is why the
    // text says "now".
    if (block.dhcp) {
        found.add(FindingCode::DhcpOn, Severity::Warning, {index}, "",
                  "DHCP is on: its address (now " + ipv4Text(id.address) +
                      ") may change with the next lease, and whatever connects to it would lose "
                      "it. Give it a fixed address (quillon-cli assign, or set MAC dhcp=off "
                      "deviceIp=...).");
    }
    const PortFacts& one = block.ports[0];
    const PortFacts& two = block.ports[1];
    // Disabled ports and ports with a random local port hold no fixed number, so they cannot
    // clash. The finding's port is left empty because it concerns both ports.
    if (one.enabled && two.enabled && !one.randomLocal && !two.randomLocal &&
        one.localPort == two.localPort) {
        found.error(FindingCode::PortsShareLocalPort, index, "",
                    "both ports use local port " + std::to_string(one.localPort) +
                        ": only one of them can have it. Give port2 another local port "
                        "(port2.localPort).");
    }
    // Each enabled port is checked alone. Server checks come first, then the loop goes on for
    // clients only, so a disabled port, whatever its stored values, adds nothing.
    for (const PortFacts& port : block.ports) {
        if (!port.enabled) {
            continue;
        }
        const std::string what = portLabel(port);
        // Local port 0 is accepted when the random box is set, since the number is then not taken
        // from localPort.
        if (port.isServer() && port.localPort == 0 && !port.randomLocal) {
            found.error(FindingCode::ServerPortZero, index, port.key,
                        what +
                            " listens on local port 0 without the random box: no client can "
                            "connect to it. Set " +
                            port.key + ".localPort to the port its clients use.");
        }
        if (!port.isClient()) {
            continue;
        }
        if (port.destIsDomain) {
            if (port.dnsName.empty()) {
                found.error(FindingCode::ClientEmptyDnsName, index, port.key,
                            what + " connects to a domain name, but its DNS name is empty. Set " +
                                port.key + ".dnsName, or " + port.key + ".destIsDomain=ip and " +
                                port.key + ".destIp.");
            }
        } else if (port.destIp == kNoAddress) {
            found.error(FindingCode::ClientNoDestination, index, port.key,
                        what + " has the destination 0.0.0.0: it connects nowhere. Set " +
                            port.key + ".destIp to its server's address.");
        } else if (port.destIp == block.deviceIp || port.destIp == id.address) {
            found.error(FindingCode::ClientToItself, index, port.key,
                        what + " connects to the module's own address " + ipv4Text(port.destIp) +
                            ". Set " + port.key + ".destIp to its server's address.");
        }
        if (port.destPort == 0) {
            found.error(FindingCode::ClientDestPortZero, index, port.key,
                        what + " connects to port 0, which no server listens on. Set " + port.key +
                            ".destPort to its server's port.");
        }
    }
}

// Each module's findings together, in the modules' order; a finding about
// several modules comes with its first.
void byFirstModule(std::vector<Finding>& findings) {
    // The sort must be stable. Findings with the same first module keep the order in which they
    // were added, so those about several modules stay ahead of the module's own, and configuration
    // findings stay ahead of probe findings.
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.modules.front() < b.modules.front();
    });
}

} // namespace

// Returns one identity for each checked module at the same index, including those without a block.
// Callers rely on that to use a finding's module index on either list.
std::vector<ModuleIdentity> moduleIdentities(const std::vector<CheckedModule>& modules,
                                             const AnsiCodec& codec) {
    std::vector<ModuleIdentity> out;
    for (const auto& module : modules) {
        // Starts from the search's answer, which exists for every entry. The block then replaces
        // the address only when DHCP is off.
        ModuleIdentity id{module.entry.mac(), module.entry.ip(), {}};
        if (module.block) {
            const BlockFacts facts = blockFacts(*module.block, codec);
            if (!facts.dhcp) {
                id.address = facts.deviceIp;
            }
            id.name = facts.deviceName;
        } else {
            // Without a block, the name comes from the search entry, decoded with the same codec,
            // so unread modules still take part in the duplicate-name check.
            id.name = deviceRow(module.entry, codec).name;
        }
        out.push_back(std::move(id));
    }
    return out;
}

const char* severityText(Severity severity) {
    return severity == Severity::Error ? "error" : "warning";
}

// These strings go into the JSON as the "code" of a finding, so scripts may compare them: changing
// one changes the output format.
const char* findingCodeText(FindingCode code) {
    // There is no default label, so a compiler can warn when a new code lacks a case. A value
    // outside the enum falls through to "unknown".
    switch (code) {
    case FindingCode::DuplicateAddress:
        return "duplicate-address";
    case FindingCode::AtAdapterAddress:
        return "at-adapter-address";
    case FindingCode::AtGatewayAddress:
        return "at-gateway-address";
    case FindingCode::DuplicateHardwareAddress:
        return "duplicate-hardware-address";
    case FindingCode::OutsideAdapterSubnet:
        return "outside-adapter-subnet";
    case FindingCode::GatewayOutsideSubnet:
        return "gateway-outside-subnet";
    case FindingCode::MaskNotContiguous:
        return "mask-not-contiguous";
    case FindingCode::NetworkAddress:
        return "network-address";
    case FindingCode::BroadcastAddress:
        return "broadcast-address";
    case FindingCode::DhcpOn:
        return "dhcp-on";
    case FindingCode::PortsShareLocalPort:
        return "ports-share-local-port";
    case FindingCode::ServerPortZero:
        return "server-port-zero";
    case FindingCode::ClientNoDestination:
        return "client-no-destination";
    case FindingCode::ClientDestPortZero:
        return "client-destination-port-zero";
    case FindingCode::ClientToItself:
        return "client-to-itself";
    case FindingCode::ClientEmptyDnsName:
        return "client-empty-dns-name";
    case FindingCode::DuplicateName:
        return "duplicate-name";
    case FindingCode::ReadFailed:
        return "read-failed";
    case FindingCode::PortRefused:
        return "port-refused";
    case FindingCode::PortNoAnswer:
        return "port-no-answer";
    case FindingCode::PortUnreachable:
        return "port-unreachable";
    }
    return "unknown";
}

std::vector<Finding> checkFindings(const AdapterFacts& adapter,
                                   const std::vector<CheckedModule>& modules,
                                   const AnsiCodec& codec) {
    const auto ids = moduleIdentities(modules, codec);
    std::vector<Finding> findings;
    Collector found(findings);
    // Runs before the loop so that, after the stable sort, findings about several modules come
    // first among those with the same first module.
    groupFindings(ids, modules, found);
    for (std::size_t i = 0; i < modules.size(); ++i) {
        // Placed before the block test, because an unread module still has the address it answered
        // from.
        addressFindings(adapter, ids[i], i, found);
        if (!modules[i].block) {
            found.error(FindingCode::ReadFailed, i, "",
                        "its configuration could not be read (" +
                            (modules[i].readError.empty() ? std::string("no answer")
                                                          : modules[i].readError) +
                            "), so nothing in it was checked. See that it is powered and on this "
                            "network, then check again.");
            // The block is an empty optional here, so blockFindings() must be skipped.
            continue;
        }
        blockFindings(blockFacts(*modules[i].block, codec), ids[i], i, found);
    }
    byFirstModule(findings);
    return findings;
}

// Sorts the enabled ports into targets to connect to, UDP ports and random-port servers; the last
// two are only counted, for probeNote(). TCP clients go nowhere, since they do not listen. The
// order of targets matters: the outcomes are matched to them by position.
ProbePlan probePlan(const std::vector<CheckedModule>& modules, const AnsiCodec& codec) {
    const auto ids = moduleIdentities(modules, codec);
    ProbePlan plan;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (!modules[i].block) {
            continue;
        }
        for (const PortFacts& port : blockFacts(*modules[i].block, codec).ports) {
            // Mode numbers above UdpClient are skipped, so a block with an unknown mode adds
            // neither a target nor a count.
            if (!port.enabled || port.mode > static_cast<std::uint8_t>(PortMode::UdpClient)) {
                continue;
            }
            if (!port.isTcp()) {
                ++plan.udpPorts;
            } else if (port.isServer()) {
                if (port.randomLocal) {
                    ++plan.randomPorts;
                } else if (port.localPort != 0) {
                    plan.targets.push_back(
                        ProbeTarget{i, port.key, ids[i].address, port.localPort});
                }
            }
        }
    }
    return plan;
}

const char* probeResultText(ProbeResult result) {
    switch (result) {
    case ProbeResult::Answers:
        return "answers";
    case ProbeResult::Refused:
        return "refused";
    case ProbeResult::NoAnswer:
        return "no answer";
    case ProbeResult::Unreachable:
        return "unreachable";
    }
    return "unknown";
}

// Pairs target i with outcome i and makes an error for each pair that did not answer. If the lists
// differ in length, the extra entries are ignored. The result is not sorted with other findings
// here; addProbe() does that.
std::vector<Finding> probeFindings(const ProbePlan& plan, const std::vector<ProbeOutcome>& outcomes,
                                   std::chrono::milliseconds bound) {
    std::vector<Finding> findings;
    Collector found(findings);
    for (std::size_t i = 0; i < plan.targets.size() && i < outcomes.size(); ++i) {
        const ProbeTarget& target = plan.targets[i];
        const std::string what = target.port + " (tcp-server at " + ipv4Text(target.address) + ":" +
                                 std::to_string(target.tcpPort) + ")";
        switch (outcomes[i].result) {
        case ProbeResult::Answers:
            break;
        case ProbeResult::Refused:
            found.error(FindingCode::PortRefused, target.module, target.port,
                        what + " refused the connection: nothing listens there. See that the "
                               "module runs this configuration (reset it after a change), and that "
                               "the port is the one configured.");
            break;
        case ProbeResult::NoAnswer:
            found.error(FindingCode::PortNoAnswer, target.module, target.port,
                        what + " did not answer within " + seconds(bound) +
                            ": a missing route, a firewall, or a module that does not run this "
                            "configuration. Check the route from this computer to it.");
            break;
        case ProbeResult::Unreachable:
            found.error(FindingCode::PortUnreachable, target.module, target.port,
                        what + " cannot be reached from this computer (" + outcomes[i].reason +
                            "). Check the route from this computer to it.");
            break;
        }
    }
    return findings;
}

// Works out the identities once more for the report itself, from the same modules and codec, so
// that the indexes in the findings fit report.modules. probed stays false until addProbe() runs.
CheckReport makeCheckReport(const AdapterFacts& adapter, const std::vector<CheckedModule>& modules,
                            const AnsiCodec& codec) {
    CheckReport report;
    report.modules = moduleIdentities(modules, codec);
    report.findings = checkFindings(adapter, modules, codec);
    return report;
}

// plan must come from the same module list as the report, since its targets hold module indexes.
// Findings are appended, not replaced, so a second call on the same report would keep those of the
// first.
void addProbe(CheckReport& report, const ProbePlan& plan, std::vector<ProbeOutcome> outcomes,
              std::chrono::milliseconds bound) {
    // Must run before outcomes is moved into the report below, because it still reads them.
    auto more = probeFindings(plan, outcomes, bound);
    report.findings.insert(report.findings.end(), more.begin(), more.end());
    // Sorting the merged list again puts each probe finding among its module's others, after the
    // configuration findings with the same first module.
    byFirstModule(report.findings);
    report.probed = true;
    report.probe = plan;
    report.outcomes = std::move(outcomes);
    report.bound = bound;
}

// Up to two sentences, one for UDP and one for random ports, with a space between them only when
// both are present. An empty result tells callers to leave the note out.
std::string probeNote(const ProbePlan& plan) {
    std::string note;
    if (plan.udpPorts > 0) {
        note += std::to_string(plan.udpPorts) + " UDP port" + (plan.udpPorts == 1 ? "" : "s") +
                " cannot be probed (UDP has no connection to open; a datagram left unanswered "
                "says nothing), so their data path is not checked.";
    }
    if (plan.randomPorts > 0) {
        note += std::string(note.empty() ? "" : " ") + std::to_string(plan.randomPorts) +
                " TCP server port" + (plan.randomPorts == 1 ? "" : "s") +
                " with the random box cannot be probed: the port is not known.";
    }
    return note;
}

// The pointers lead into report.findings, so the report must outlive them, and addProbe() must not
// run while they are in use: growing or sorting the vector would invalidate them or change what
// they point at. A finding about several modules is returned for each of them.
std::vector<const Finding*> findingsOf(const CheckReport& report, std::size_t module) {
    std::vector<const Finding*> out;
    for (const Finding& f : report.findings) {
        if (std::find(f.modules.begin(), f.modules.end(), module) != f.modules.end()) {
            out.push_back(&f);
        }
    }
    return out;
}

// Builds the findings table, the probe's lines if there was a probe, and a closing summary that is
// written even when nothing was found.
std::string checkTable(const CheckReport& report) {
    TextTable table({"SEVERITY", "MODULE", "ADDRESS", "FINDING"});
    std::size_t errors = 0;
    std::size_t warnings = 0;
    for (const Finding& f : report.findings) {
        (f.severity == Severity::Error ? errors : warnings) += 1;
        // One row per module named, with severity and text on the first row only. A duplicate
        // address on three modules takes three rows but counts as one error.
        for (std::size_t i = 0; i < f.modules.size(); ++i) {
            const ModuleIdentity& id = report.modules[f.modules[i]];
            table.add({i == 0 ? severityText(f.severity) : "", moduleAddressText(id.mac),
                       ipv4Text(id.address), i == 0 ? f.text : ""});
        }
    }
    std::string out = report.findings.empty() ? std::string() : table.text();
    if (report.probed) {
        // Indexed by the numeric value of ProbeResult: 0 answers, 1 refused, 2 no answer, 3
        // unreachable. Reordering or extending the enum means changing this array and the text
        // below.
        std::size_t counts[4] = {};
        for (const auto& o : report.outcomes) {
            ++counts[static_cast<int>(o.result)];
        }
        out += "data path: " + std::to_string(report.probe.targets.size()) + " TCP server port" +
               (report.probe.targets.size() == 1 ? "" : "s") + " probed, " +
               std::to_string(counts[0]) + " answer, " + std::to_string(counts[1]) + " refused, " +
               std::to_string(counts[2]) + " no answer within " + seconds(report.bound);
        if (counts[3] > 0) {
            out += ", " + std::to_string(counts[3]) + " unreachable";
        }
        out += "\n";
        if (const std::string note = probeNote(report.probe); !note.empty()) {
            out += "note: " + note + "\n";
        }
    }
    // Differs from the count of errors: one module with two errors gives 2 errors and 1 module,
    // while one address shared by two modules gives 1 error and 2 modules.
    const std::size_t failing = modulesWithError(report);
    out += std::to_string(report.modules.size()) + " module" +
           (report.modules.size() == 1 ? "" : "s") + " checked: " + std::to_string(errors) +
           " error" + (errors == 1 ? "" : "s") + ", " + std::to_string(warnings) + " warning" +
           (warnings == 1 ? "" : "s") + ", " + std::to_string(failing) + " module" +
           (failing == 1 ? "" : "s") + " with an error\n";
    return out;
}

// The ordered JSON type keeps keys in the order they are added, so the order of the statements
// here is the order in the output.
Json checkJson(const CheckReport& report) {
    Json findings = Json::array();
    for (const Finding& f : report.findings) {
        Json modules = Json::array();
        for (std::size_t m : f.modules) {
            const ModuleIdentity& id = report.modules[m];
            modules.push_back(Json{{"module", moduleAddressText(id.mac)},
                                   {"address", ipv4Text(id.address)},
                                   {"name", id.name}});
        }
        Json line{{"severity", severityText(f.severity)},
                  {"code", findingCodeText(f.code)},
                  {"modules", std::move(modules)}};
        // Findings about a whole module have no "port" key at all, rather than an empty one. It is
        // added before "text" so that the text stays last.
        if (!f.port.empty()) {
            line["port"] = f.port;
        }
        line["text"] = f.text;
        findings.push_back(std::move(line));
    }
    Json out{{"modules", report.modules.size()}, {"findings", std::move(findings)}};
    // The "probe" object exists only after a probe, so a reader can tell "not probed" from "probed
    // with no ports".
    if (report.probed) {
        Json ports = Json::array();
        // Stops at the shorter list, as probeFindings() does, so a target without an outcome is
        // left out.
        for (std::size_t i = 0; i < report.probe.targets.size() && i < report.outcomes.size();
             ++i) {
            const ProbeTarget& t = report.probe.targets[i];
            Json line{{"module", moduleAddressText(report.modules[t.module].mac)},
                      {"port", t.port},
                      {"address", ipv4Text(t.address)},
                      {"tcpPort", t.tcpPort},
                      {"result", probeResultText(report.outcomes[i].result)}};
            if (!report.outcomes[i].reason.empty()) {
                line["reason"] = report.outcomes[i].reason;
            }
            ports.push_back(std::move(line));
        }
        out["probe"] = Json{{"boundMs", report.bound.count()},
                            {"ports", std::move(ports)},
                            {"udpPortsNotProbed", report.probe.udpPorts},
                            {"randomPortsNotProbed", report.probe.randomPorts}};
    }
    out["modulesWithError"] = modulesWithError(report);
    return out;
}

std::size_t modulesWithError(const CheckReport& report) {
    // A set, so a module named by several errors counts once. Findings on modules {0, 2} and {2}
    // give 2.
    std::set<std::size_t> failing;
    for (const Finding& f : report.findings) {
        if (f.severity == Severity::Error) {
            failing.insert(f.modules.begin(), f.modules.end());
        }
    }
    return failing.size();
}

int checkExitStatus(const CheckReport& report) {
    // Capped because an exit status commonly keeps only eight bits: 256 failing modules would
    // otherwise look like 0, success. Three failing modules give 3; 250 give the cap.
    return static_cast<int>(std::min<std::size_t>(modulesWithError(report), kExitFailedCap));
}

} // namespace quillon::cli::commissioning
