// Writing a chain of 640-byte adapter records in the 32-bit layout from a
// plain description of the adapters, each record linked to the next by the
// low 32 bits of its address, and refusing a buffer that is too small.
#include "adapter_chain32.h"

#include "quillon/le_bytes.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace quillon::iphlpapi2 {
namespace {

using namespace record32;

// The slack that lets one linked item move off an address that ends the
// chain (see the header).
constexpr std::size_t kSlack = 8;

// Copies a text field, always leaving a terminating zero inside the field.
template <std::size_t N>
void putText(std::span<std::uint8_t> b, std::size_t at, const std::array<char, N>& text) {
    const auto* end = std::find(text.begin(), text.end(), '\0');
    const auto length = std::min<std::size_t>(static_cast<std::size_t>(end - text.begin()), N - 1);
    std::memcpy(b.data() + at, text.data(), length);
    std::memset(b.data() + at + length, 0, N - length);
}

void putEntry(std::span<std::uint8_t> b, std::size_t at, const AddressEntry& entry,
              std::uint32_t next) {
    le::storeU32(b, at + kEntryNext, next);
    putText(b, at + kEntryIpAddress, entry.ipAddress);
    putText(b, at + kEntryIpMask, entry.ipMask);
    le::storeU32(b, at + kEntryContext, entry.context);
}

std::size_t furtherEntries(const Adapter& a) {
    auto extra = [](const std::vector<AddressEntry>& list) {
        return list.empty() ? std::size_t{0} : list.size() - 1;
    };
    return extra(a.ipAddressList) + extra(a.gatewayList) + extra(a.dhcpServer) +
           extra(a.primaryWinsServer) + extra(a.secondaryWinsServer);
}

// Hands out the places of items one after the other, stepping over the
// single address that ends the chain wherever a link would point at it.
class Placer {
  public:
    explicit Placer(std::uintptr_t base) : base_(base) {}
    // `linkedAt`: offsets inside the item that some link points to.
    std::size_t place(std::size_t size, std::initializer_list<std::size_t> linkedAt) {
        for (const auto offset : linkedAt) {
            if (addressEndsChain(base_ + next_ + offset)) {
                next_ += kSlack;
                break;
            }
        }
        const auto at = next_;
        next_ += size;
        return at;
    }
    std::size_t end() const { return next_; }

  private:
    std::uintptr_t base_;
    std::size_t next_ = 0;
};

} // namespace

std::int32_t leaseSeconds32(std::int64_t seconds) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, lo, hi));
}

std::size_t chainSize(std::span<const Adapter> adapters) {
    if (adapters.empty()) {
        return 0;
    }
    std::size_t entries = 0;
    for (const auto& a : adapters) {
        entries += furtherEntries(a);
    }
    return adapters.size() * kSize + entries * kEntrySize + kSlack;
}

bool writeChain(std::span<const Adapter> adapters, std::span<std::uint8_t> buffer,
                std::uintptr_t base) {
    const auto needed = chainSize(adapters);
    if (buffer.size() < needed) {
        return false;
    }
    std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(needed),
              std::uint8_t{0});
    if (adapters.empty()) {
        return true;
    }

    // Records first, in order and back to back (but for the one possible
    // step), then the further address entries, list by list.
    Placer placer(base);
    std::vector<std::size_t> recordAt;
    recordAt.reserve(adapters.size());
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        // The first record is found by its place (buffer[0]), not by a link,
        // and cannot move; the current-address link of every other record
        // points at its first address entry. (Should the first record's
        // entry sit on the one address, its current-address link reads 0,
        // "none", which a reader survives.)
        recordAt.push_back(i == 0 ? placer.place(kSize, {})
                                  : placer.place(kSize, {0, kIpAddressList}));
    }

    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const Adapter& a = adapters[i];
        const std::size_t r = recordAt[i];
        const std::uint32_t next = i + 1 < adapters.size() ? linkTo(base + recordAt[i + 1]) : 0;

        le::storeU32(buffer, r + kNext, next);
        le::storeU32(buffer, r + kComboIndex, a.comboIndex);
        putText(buffer, r + kAdapterName, a.adapterName);
        putText(buffer, r + kDescription, a.description);
        le::storeU32(buffer, r + kAddressLength, a.addressLength);
        std::memcpy(buffer.data() + r + kAddress, a.address.data(), kAddressWidth);
        le::storeU32(buffer, r + kIndex, a.index);
        le::storeU32(buffer, r + kType, a.type);
        le::storeU32(buffer, r + kDhcpEnabled, a.dhcpEnabled);
        le::storeU32(buffer, r + kHaveWins, a.haveWins);
        le::storeU32(buffer, r + kLeaseObtained,
                     static_cast<std::uint32_t>(leaseSeconds32(a.leaseObtained)));
        le::storeU32(buffer, r + kLeaseExpires,
                     static_cast<std::uint32_t>(leaseSeconds32(a.leaseExpires)));

        // Each list: the first entry in the record, the rest placed after the
        // records, each linked from the one before. Returns where each entry
        // of the list went, for the current-address link.
        auto putList = [&](std::size_t embeddedAt, const std::vector<AddressEntry>& list) {
            std::vector<std::size_t> at;
            at.push_back(r + embeddedAt);
            for (std::size_t k = 1; k < list.size(); ++k) {
                at.push_back(placer.place(kEntrySize, {0}));
            }
            for (std::size_t k = 0; k < list.size(); ++k) {
                const std::uint32_t link = k + 1 < list.size() ? linkTo(base + at[k + 1]) : 0;
                putEntry(buffer, at[k], list[k], link);
            }
            return at;
        };
        const auto ipAt = putList(kIpAddressList, a.ipAddressList);
        putList(kGatewayList, a.gatewayList);
        putList(kDhcpServer, a.dhcpServer);
        putList(kPrimaryWinsServer, a.primaryWinsServer);
        putList(kSecondaryWinsServer, a.secondaryWinsServer);

        std::uint32_t current = 0;
        if (a.currentIpAddress >= 0 &&
            static_cast<std::size_t>(a.currentIpAddress) < a.ipAddressList.size()) {
            current = linkTo(base + ipAt[static_cast<std::size_t>(a.currentIpAddress)]);
        }
        le::storeU32(buffer, r + kCurrentIpAddress, current);
    }
    return placer.end() <= needed;
}

} // namespace quillon::iphlpapi2
