// assign's plan: choosing the modules, giving each an address of the range,
// and the --log rows; pure functions, no I/O.
#include "commissioning/assign_plan.h"

#include "commissioning/block_facts.h"
#include "commissioning/ipv4.h"
#include "messages.h"

#include <algorithm>
#include <map>
#include <set>

namespace quillon::cli::commissioning {

namespace {

Error fail(std::string message) {
    return messageError(std::move(message));
}

constexpr std::string_view kPlaceholder = "{n}";

std::string nameFor(std::string_view pattern, std::uint32_t place) {
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t found = pattern.find(kPlaceholder, at);
        out += pattern.substr(at, found == std::string_view::npos ? found : found - at);
        if (found == std::string_view::npos) {
            return out;
        }
        out += std::to_string(place);
        at = found + kPlaceholder.size();
    }
}

Status nameFits(const std::string& name, const AnsiCodec& codec) {
    const FieldSpec& deviceName = field("deviceName");
    auto ansi = codec.toAnsi(name);
    if (!ansi) {
        return fail("the name \"" + name + "\" has characters that the code page cannot hold");
    }
    if (ansi.value().size() > deviceName.width) {
        return fail("the name \"" + name + "\" is " + std::to_string(ansi.value().size()) +
                    " bytes long; deviceName holds at most " + std::to_string(deviceName.width));
    }
    return {};
}

} // namespace

Result<AddressRange> parseAddressRange(std::string_view text) {
    const std::string usage = "write --range FIRST-LAST, like 192.168.1.10-192.168.1.50 or "
                              "192.168.1.10-50";
    const auto dash = text.find('-');
    if (dash == std::string_view::npos) {
        return fail("\"" + std::string(text) + "\" is not a range: " + usage);
    }
    auto first = parseIpv4(text.substr(0, dash), "the range's first address");
    if (!first) {
        return fail(messageText(first.error()) + "; " + usage);
    }
    std::string lastText(text.substr(dash + 1));
    if (lastText.find('.') == std::string::npos) {
        // The last group only: the first three groups of FIRST.
        const Ipv4& f = first.value();
        lastText = std::to_string(f[0]) + "." + std::to_string(f[1]) + "." + std::to_string(f[2]) +
                   "." + lastText;
    }
    auto last = parseIpv4(lastText, "the range's last address");
    if (!last) {
        return fail(messageText(last.error()) + "; " + usage);
    }
    if (toNumber(first.value()) > toNumber(last.value())) {
        return fail("the range " + std::string(text) + " ends before it starts: " + usage);
    }
    for (const Ipv4& end : {first.value(), last.value()}) {
        if (auto why = unusableReason(end)) {
            return fail("the range " + std::string(text) + " cannot be given to modules: " + *why);
        }
    }
    return AddressRange{first.value(), last.value()};
}

Result<std::vector<Pin>> pinsFromPlan(const std::vector<PlanRow>& plan) {
    std::vector<Pin> pins;
    for (const PlanRow& row : plan) {
        Pin pin{row.module, {}, {}};
        bool pinned = false;
        for (const auto& [fieldRow, value] : row.changes) {
            if (fieldRow->name == "deviceIp") {
                auto address = parseIpv4(trimmedWord(value),
                                         "line " + std::to_string(row.line) + ": deviceIp");
                if (!address) {
                    return address.error();
                }
                pin.address = address.value();
                pinned = true;
            } else if (fieldRow->name == "deviceName") {
                pin.name = value;
            }
        }
        if (pinned) {
            pins.push_back(std::move(pin));
        }
    }
    return pins;
}

Result<Choice> chooseModules(const Selection& selection, const std::vector<DeviceEntry>& found,
                             const std::vector<Ipv4>& computer,
                             const std::set<HardwareAddress>& settled) {
    if (!selection.from && selection.only.empty() && !selection.watch) {
        return fail("assign changes only the modules you choose: give --from ADDRESS (the "
                    "factory address that fresh modules share), --only MAC... (those modules), "
                    "or --watch (each module that appears after it starts)");
    }
    const std::set<HardwareAddress> only(selection.only.begin(), selection.only.end());
    Choice choice;
    choice.taken = computer;
    if (selection.from) {
        choice.reserved.push_back(*selection.from);
    }
    std::map<HardwareAddress, int> answers;
    for (const DeviceEntry& entry : found) {
        ++answers[entry.mac()];
    }
    for (const DeviceEntry& entry : found) {
        const HardwareAddress mac = entry.mac();
        const bool chosen = (!selection.from || entry.ip() == *selection.from) &&
                            (only.empty() || only.count(mac) != 0) &&
                            (!selection.watch || settled.count(mac) == 0);
        if (!chosen) {
            choice.taken.push_back(entry.ip());
            continue;
        }
        if (answers[mac] > 1) {
            return fail("the module " + moduleAddressText(mac) +
                        " answers from two places: two units carry one hardware address and "
                        "cannot be told apart (unplug one; nothing was written)");
        }
        choice.chosen.push_back(ChosenModule{mac, entry.ip()});
    }
    for (const HardwareAddress& mac : selection.only) {
        if (answers.count(mac) == 0) {
            choice.missing.push_back(mac);
        }
    }
    return choice;
}

Result<std::vector<Assignment>> planAssignment(const AssignRequest& request,
                                               const AnsiCodec& codec) {
    const std::uint32_t first = toNumber(request.range.first);
    const std::uint32_t last = toNumber(request.range.last);
    const std::string rangeText =
        ipv4Text(request.range.first) + "-" + ipv4Text(request.range.last);
    if (first > last) {
        return fail("the range " + rangeText + " ends before it starts");
    }
    if (request.mask) {
        const Ipv4& mask = *request.mask;
        if (!isContiguousMask(mask)) {
            return fail("the mask " + ipv4Text(mask) +
                        " is not contiguous (its ones must come first, as in 255.255.255.0)");
        }
        if (!sameSubnet(request.range.first, request.range.last, mask)) {
            return fail("the range " + rangeText + " spans more than one subnet of the mask " +
                        ipv4Text(mask) + ": give a range inside one subnet, or a wider mask");
        }
        if (request.gateway && !sameSubnet(*request.gateway, request.range.first, mask)) {
            return fail("the gateway " + ipv4Text(*request.gateway) + " is outside the subnet " +
                        subnetText(request.range.first, mask) + " of the range");
        }
    }
    if (!request.namePattern.empty()) {
        if (request.namePattern.find(kPlaceholder) == std::string::npos) {
            return fail("the name pattern \"" + request.namePattern +
                        "\" has no {n}: every module would get the same name (write, e.g., "
                        "--name 'Line-{n}')");
        }
    }

    std::vector<ChosenModule> chosen = request.chosen;
    std::sort(chosen.begin(), chosen.end(),
              [](const ChosenModule& a, const ChosenModule& b) { return a.mac < b.mac; });
    for (std::size_t i = 1; i < chosen.size(); ++i) {
        if (chosen[i].mac == chosen[i - 1].mac) {
            return fail("the module " + moduleAddressText(chosen[i].mac) +
                        " is chosen twice (two units with one hardware address cannot be told "
                        "apart: unplug one)");
        }
    }
    const std::set<std::uint32_t> taken = [&] {
        std::set<std::uint32_t> out;
        for (const Ipv4& a : request.taken) {
            out.insert(toNumber(a));
        }
        return out;
    }();
    std::set<std::uint32_t> blocked(taken);
    for (const Ipv4& a : request.reserved) {
        blocked.insert(toNumber(a));
    }
    if (request.gateway) {
        blocked.insert(toNumber(*request.gateway));
    }

    // Pins first: their addresses are nobody else's, chosen or not.
    std::map<HardwareAddress, const Pin*> pinOf;
    std::map<std::uint32_t, const Pin*> pinAt;
    for (const Pin& pin : request.pins) {
        const std::uint32_t at = toNumber(pin.address);
        if (auto other = pinAt.find(at); other != pinAt.end()) {
            return fail("the plan pins both " + moduleAddressText(other->second->mac) + " and " +
                        moduleAddressText(pin.mac) + " to " + ipv4Text(pin.address));
        }
        pinAt[at] = &pin;
        pinOf[pin.mac] = &pin;
    }
    std::set<std::uint32_t> given;
    std::vector<Assignment> out(chosen.size());
    std::vector<bool> placed(chosen.size(), false);
    auto nameAt = [&](std::uint32_t at) -> std::string {
        if (request.namePattern.empty() || at < first || at > last) {
            return {};
        }
        return nameFor(request.namePattern, at - first + 1);
    };
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const auto pin = pinOf.find(chosen[i].mac);
        if (pin == pinOf.end()) {
            continue;
        }
        const Pin& p = *pin->second;
        const std::uint32_t at = toNumber(p.address);
        if (auto why = unusableReason(p.address)) {
            return fail("the plan pins " + moduleAddressText(p.mac) + " to an address no module " +
                        "can have: " + *why);
        }
        if (blocked.count(at) != 0) {
            return fail("the plan pins " + moduleAddressText(p.mac) + " to " + ipv4Text(p.address) +
                        ", but something that is not chosen answers there (another module, or "
                        "this computer), or it is the factory address or the gateway");
        }
        out[i] = Assignment{
            chosen[i].mac,   p.address, p.name.empty() ? nameAt(at) : p.name, request.mask,
            request.gateway, true,      chosen[i].current == p.address};
        placed[i] = true;
        given.insert(at);
    }

    auto usable = [&](std::uint32_t at) {
        if (blocked.count(at) != 0 || pinAt.count(at) != 0 || given.count(at) != 0 ||
            unusableReason(fromNumber(at))) {
            return false;
        }
        return !(request.mask && subnetAddressRefusal(at, toNumber(*request.mask)));
    };
    // Modules that already hold a free address of the range keep it; one
    // that shares its address with another chosen module does not.
    std::map<std::uint32_t, int> holders;
    for (const ChosenModule& c : chosen) {
        ++holders[toNumber(c.current)];
    }
    // An address that several chosen modules share is a factory address,
    // reserved or not: more fresh modules may arrive at it.
    for (const auto& [at, count] : holders) {
        if (count > 1) {
            blocked.insert(at);
        }
    }
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const std::uint32_t at = toNumber(chosen[i].current);
        if (placed[i] || at < first || at > last || holders[at] != 1 || !usable(at)) {
            continue;
        }
        out[i] = Assignment{chosen[i].mac, chosen[i].current, nameAt(at),
                            request.mask,  request.gateway,   false,
                            true};
        placed[i] = true;
        given.insert(at);
    }
    std::uint32_t next = first;
    bool rangeLeft = true;
    const auto needed = std::count(placed.begin(), placed.end(), false);
    long filled = 0;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (placed[i]) {
            continue;
        }
        while (rangeLeft && !usable(next)) {
            rangeLeft = next != last;
            ++next;
        }
        if (!rangeLeft) {
            return fail("the range " + rangeText + " has " + std::to_string(filled) +
                        " free address" + (filled == 1 ? "" : "es") + " for " +
                        std::to_string(needed) + " module" + (needed == 1 ? "" : "s") +
                        " (an address is free when no module found and not this computer "
                        "answers at it): give a wider range");
        }
        out[i] = Assignment{chosen[i].mac, fromNumber(next), nameAt(next),
                            request.mask,  request.gateway,  false,
                            false};
        placed[i] = true;
        ++filled;
        given.insert(next);
        rangeLeft = next != last;
        ++next;
    }
    for (const Assignment& a : out) {
        if (!a.name.empty()) {
            if (auto fits = nameFits(a.name, codec); !fits) {
                return fits.error();
            }
        }
    }
    return out;
}

std::vector<Change> assignmentChanges(const Assignment& assignment) {
    std::vector<Change> changes;
    if (!assignment.name.empty()) {
        changes.emplace_back(&field("deviceName"), assignment.name);
    }
    changes.emplace_back(&field("dhcp"), "off");
    changes.emplace_back(&field("deviceIp"), ipv4Text(assignment.address));
    if (assignment.mask) {
        changes.emplace_back(&field("subnetMask"), ipv4Text(*assignment.mask));
    }
    if (assignment.gateway) {
        changes.emplace_back(&field("gateway"), ipv4Text(*assignment.gateway));
    }
    return changes;
}

namespace {
constexpr std::string_view kLogColumns[] = {"deviceName", "dhcp", "deviceIp", "subnetMask",
                                            "gateway"};
}

std::string assignLogHeader() {
    std::string out = "mac";
    for (std::string_view column : kLogColumns) {
        out += ",";
        out += column;
    }
    return out + "\n";
}

std::string assignLogRow(const Assignment& assignment) {
    const auto changes = assignmentChanges(assignment);
    std::string out = moduleAddressText(assignment.mac);
    for (std::string_view column : kLogColumns) {
        out += ",";
        for (const auto& [fieldRow, value] : changes) {
            if (fieldRow->name == column) {
                out += csvCell(value);
            }
        }
    }
    return out + "\n";
}

std::string csvCell(std::string_view text) {
    const bool blankEnd = !text.empty() && (text.front() == ' ' || text.back() == ' ' ||
                                            text.front() == '\t' || text.back() == '\t');
    if (text.find_first_of(",\"\r\n") == std::string_view::npos && !blankEnd) {
        return std::string(text);
    }
    std::string out = "\"";
    for (const char c : text) {
        out += c == '"' ? "\"\"" : std::string(1, c);
    }
    return out + "\"";
}

} // namespace quillon::cli::commissioning
