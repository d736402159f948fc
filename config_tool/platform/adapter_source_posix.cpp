// Adapter records on POSIX systems, laid out as GetAdaptersInfo lays them out
// on Windows, so that the window reads them the same way everywhere.
#ifndef _WIN32

#include "adapter_source.h"
#include "ansi_text.h"
#include "posix_adapters.h"
#include "whole_number.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#if defined(__linux__)
#include <linux/if_packet.h>
#endif

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <span>
#include <sstream>

namespace quillon::posix_adapters {

namespace {

// Route flags as the kernel writes them in /proc/net/route.
constexpr unsigned kRouteUp = 0x0001;
constexpr unsigned kRouteGateway = 0x0002;

// A route field in hexadecimal: at most eight digits, as the kernel writes
// them.
std::optional<std::uint32_t> routeHex(std::string_view text) {
    // Eight hexadecimal digits fill 32 bits exactly, so a longer field is refused before it is
    // parsed.
    if (text.size() > 8) {
        return std::nullopt;
    }
    return parseWholeNumber<std::uint32_t>(text, 16);
}

// Splits at runs of blanks and tabs. The parts are views into the given line, so they are valid
// only as long as the text behind it lives.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        // Trailing blanks leave nothing between start and i; without this test they would add an
        // empty last part and raise the count that the caller checks.
        if (i > start) {
            parts.push_back(line.substr(start, i - start));
        }
    }
    return parts;
}

// The kernel prints the address as the 32-bit integer that holds it in
// network order, so the integer's bytes in memory are the octets in order.
std::string dottedFromRouteHex(std::uint32_t value) {
    in_addr address{};
    address.s_addr = value;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) {
        return {};
    }
    return text;
}

} // namespace

// Maps an interface name to the gateway of its default route, taking the lowest metric where an
// interface has several. A line that is short or does not parse is passed over, and the rest of
// the table still counts. Empty text gives an empty map.
std::map<std::string, std::string> defaultGateways(std::string_view procNetRoute) {
    struct Best {
        std::uint32_t metric;
        std::string gateway;
    };
    std::map<std::string, Best> best;
    bool header = true;
    while (!procNetRoute.empty()) {
        const auto newline = procNetRoute.find('\n');
        const std::string_view line = procNetRoute.substr(0, newline);
        procNetRoute = newline == std::string_view::npos ? std::string_view()
                                                         : procNetRoute.substr(newline + 1);
        if (header) { // "Iface Destination Gateway Flags RefCnt Use Metric Mask ..."
            header = false;
            continue;
        }
        const auto parts = fields(line);
        // The mask, parts[7], is the last field used, so eight parts make every index below valid.
        if (parts.size() < 8) {
            continue;
        }
        const auto destination = routeHex(parts[1]);
        const auto gateway = routeHex(parts[2]);
        const auto flags = routeHex(parts[3]);
        // The kernel prints the metric in decimal, unlike the other numeric fields read here.
        const auto metric = parseWholeNumber<std::uint32_t>(parts[6]);
        const auto mask = routeHex(parts[7]);
        if (!destination || !gateway || !flags || !metric || !mask) {
            continue;
        }
        // Destination and mask both zero mark a default route. It must also be up and lead through
        // a gateway: flags 0003 pass, while 0001, a route straight onto the link, has no gateway
        // to report.
        if (*destination != 0 || *mask != 0 || (*flags & kRouteUp) == 0 ||
            (*flags & kRouteGateway) == 0) {
            continue;
        }
        const std::string text = dottedFromRouteHex(*gateway);
        if (text.empty()) {
            continue;
        }
        const std::string name(parts[0]);
        const auto found = best.find(name);
        // With metrics 600, 100 and 100 in that order, the second line replaces the first and the
        // third changes nothing, because an equal metric does not win.
        if (found == best.end() || *metric < found->second.metric) {
            best[name] = Best{*metric, text};
        }
    }
    std::map<std::string, std::string> result;
    for (const auto& [name, entry] : best) {
        result.emplace(name, entry.gateway);
    }
    return result;
}

std::vector<AdapterRecordFields> adapterFields(const std::vector<Interface>& interfaces,
                                               const std::map<std::string, std::string>& gateways) {
    std::vector<AdapterRecordFields> result;
    result.reserve(interfaces.size());
    for (const auto& interface : interfaces) {
        if (interface.ipv4.empty()) {
            continue;
        }
        AdapterRecordFields record;
        record.description = interface.name;
        const std::size_t length =
            std::min(interface.hardwareAddress.size(), AdapterRecord::kAddressWidth);
        record.addressLength = static_cast<std::uint32_t>(length);
        std::copy_n(interface.hardwareAddress.begin(), length, record.address.begin());
        record.ipAddress = interface.ipv4;
        record.ipMask = interface.ipv4Mask;
        if (const auto gateway = gateways.find(interface.name); gateway != gateways.end()) {
            record.gateway = gateway->second;
        }
        result.push_back(std::move(record));
    }
    return result;
}

std::vector<Interface> systemInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return {};
    }
    std::vector<Interface> interfaces;
    auto entryFor = [&interfaces](const char* name) -> Interface& {
        for (auto& interface : interfaces) {
            if (interface.name == name) {
                return interface;
            }
        }
        interfaces.push_back(Interface{name, {}, {}, {}});
        return interfaces.back();
    };
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr || entry->ifa_addr == nullptr) {
            continue;
        }
        const int family = entry->ifa_addr->sa_family;
        if (family == AF_INET) {
            Interface& interface = entryFor(entry->ifa_name);
            if (interface.ipv4.empty()) { // the first address is the adapter's address
                const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
                char text[INET_ADDRSTRLEN] = {};
                if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) {
                    interface.ipv4 = text;
                }
                if (entry->ifa_netmask != nullptr && entry->ifa_netmask->sa_family == AF_INET) {
                    const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
                    char maskText[INET_ADDRSTRLEN] = {};
                    if (inet_ntop(AF_INET, &mask->sin_addr, maskText, sizeof maskText) != nullptr) {
                        interface.ipv4Mask = maskText;
                    }
                }
            }
        }
#if defined(__linux__)
        else if (family == AF_PACKET) {
            Interface& interface = entryFor(entry->ifa_name);
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            const std::size_t length =
                std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
            interface.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
        }
#endif
    }
    freeifaddrs(list);
    std::erase_if(interfaces, [](const Interface& interface) { return interface.ipv4.empty(); });
    return interfaces;
}

// An unreadable table gives empty text; the adapters are then still listed, only without gateways.
std::string readRouteTable() {
    std::ifstream file("/proc/net/route");
    if (!file) {
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace quillon::posix_adapters

namespace quillon {

namespace {

class PosixAdapterSource final : public AdapterSource {
  public:
    std::uint32_t getAdaptersInfo(std::uint8_t* buffer, std::uint32_t* size) override {
        if (size == nullptr) {
            return kAdaptersInvalidParameter;
        }
        const auto records = currentRecords();
        // Tested before the buffer, so a size query with a null buffer also reports that there is
        // no adapter. The same result follows when no record could be encoded.
        if (records.empty()) {
            *size = 0;
            return kAdaptersNoData;
        }
        const std::size_t needed = adapterChainSize(records.size());
        // The size goes back through a 32-bit integer, so a larger chain could not be reported
        // without truncation.
        if (needed > std::numeric_limits<std::uint32_t>::max()) {
            return kAdaptersNoData;
        }
        if (buffer == nullptr || *size < needed) {
            *size = static_cast<std::uint32_t>(needed);
            return kAdaptersBufferOverflow;
        }
        // A false result here means only that a record could not be linked
        // behind a 4 GiB boundary; the records before it form a valid chain.
        (void)layOutAdapterChain(records, std::span<std::uint8_t>(buffer, *size));
        return kAdaptersOk;
    }

  private:
    static std::vector<AdapterRecord> currentRecords() {
        const auto fields = posix_adapters::adapterFields(
            posix_adapters::systemInterfaces(),
            posix_adapters::defaultGateways(posix_adapters::readRouteTable()));
        std::vector<AdapterRecord> records;
        records.reserve(fields.size());
        for (const auto& field : fields) {
            // An interface whose name does not fit the description field
            // cannot be described; it is left out rather than cut.
            auto record = encodeAdapterRecord(field, systemAnsiCodec());
            if (record.ok()) {
                records.push_back(record.value());
            }
        }
        return records;
    }
};

} // namespace

std::unique_ptr<AdapterSource> makeSystemAdapterSource(std::string /*windowsLibraryName*/) {
    return std::make_unique<PosixAdapterSource>();
}

} // namespace quillon

#endif
