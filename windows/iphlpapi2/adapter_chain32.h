// The adapter records of IPHLPAPI2.DLL: a chain of 640-byte adapter records
// in the layout of the 32-bit system, whatever the bitness of the process.
//
// The 64-bit system lays its adapter records out with 8-byte pointers (704
// bytes each); Quillon64 reads 640-byte records with 4-byte links, the same
// records Quillon32 gets from the 32-bit system. This file writes such a
// chain from a plain description of the adapters; it has no Windows
// dependency, so the layout is checked on every build.
//
// The layout and the rule for links are shared with the reader, in
// quillon/adapter_record32.h. A reader turns a link into an offset from the
// start of its buffer with 32-bit wrap-around arithmetic, which gives the
// right offset however far above 4 GiB the buffer lies. No linked item may
// start at an address that ends the chain (record32::addressEndsChain): the
// writer moves such an item 8 bytes further (which can happen at most once in
// a buffer below 4 GiB), and every chain is sized with those 8 bytes to spare.
#pragma once

#include "quillon/adapter_record32.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillon::iphlpapi2 {

// One address entry: texts as the system gives them (cut to 15 characters
// plus the terminating zero when longer).
struct AddressEntry {
    std::array<char, record32::kEntryTextWidth> ipAddress{};
    std::array<char, record32::kEntryTextWidth> ipMask{};
    std::uint32_t context = 0;
    bool operator==(const AddressEntry&) const = default;
};

// One adapter. Every address list holds its first entry embedded in the
// record; an empty list is written as one entry of zeros. Further entries go
// after all records and are linked from the one before.
struct Adapter {
    std::uint32_t comboIndex = 0;
    std::array<char, record32::kAdapterNameWidth> adapterName{};
    std::array<char, record32::kDescriptionWidth> description{};
    std::uint32_t addressLength = 0;
    std::array<std::uint8_t, record32::kAddressWidth> address{};
    std::uint32_t index = 0;
    std::uint32_t type = 0;
    std::uint32_t dhcpEnabled = 0;
    // Which entry of ipAddressList the current address is; -1: none (link 0).
    int currentIpAddress = -1;
    std::vector<AddressEntry> ipAddressList;
    std::vector<AddressEntry> gatewayList;
    std::vector<AddressEntry> dhcpServer;
    std::uint32_t haveWins = 0;
    std::vector<AddressEntry> primaryWinsServer;
    std::vector<AddressEntry> secondaryWinsServer;
    std::int64_t leaseObtained = 0;
    std::int64_t leaseExpires = 0;
};

// Bytes that the chain of these adapters needs, slack included. 0 for no
// adapter.
std::size_t chainSize(std::span<const Adapter> adapters);

// Writes the chain into `buffer`, which must hold chainSize(adapters) bytes,
// as it would lie at the address `base` (the address of buffer[0] when
// writing for real; tests pass any address). The first record starts at
// buffer[0]. Unused bytes are zero. Returns false, writing nothing, when the
// buffer is too small.
bool writeChain(std::span<const Adapter> adapters, std::span<std::uint8_t> buffer,
                std::uintptr_t base);

// A lease time in the record's signed 32-bit seconds: times outside its
// range are held at its ends rather than wrapped into a wrong date.
std::int32_t leaseSeconds32(std::int64_t seconds);

} // namespace quillon::iphlpapi2
