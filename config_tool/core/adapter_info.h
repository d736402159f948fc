// Adapter records: the 640-byte records that the adapter-information call
// (GetAdaptersInfo, or our POSIX adapter source) lays into a caller's buffer
// as a chain, in the 32-bit layout in every build.
//
//   offset   0  Next            4 bytes: low 32 bits of the next record's
//                                address, 0 after the last
//   offset 268  Description     132 bytes of ANSI text, zero-terminated
//   offset 400  AddressLength   u32, valid bytes of Address (at most 8)
//   offset 404  Address         8 bytes, first byte first
//   offset 432  IpAddress       16 bytes, the first IPv4 address as dotted text
//   offset 448  IpMask          16 bytes, its mask as dotted text
//   offset 472  Gateway         16 bytes, the first gateway as dotted text
//
// Everything else in the record is left zero by the encoder and never read.
// The offsets and the rule for links are quillon/adapter_record32.h's.
#pragma once

#include "ansi_text.h"
#include "quillon/adapter_record32.h"
#include "result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class AdapterRecord {
  public:
    // The layout the writer of IPHLPAPI2.DLL shares (quillon/adapter_record32.h).
    static constexpr std::size_t kSize = record32::kSize;
    static constexpr std::size_t kNextOffset = record32::kNext;
    static constexpr std::size_t kDescriptionOffset = record32::kDescription;
    static constexpr std::size_t kDescriptionWidth = record32::kDescriptionWidth;
    static constexpr std::size_t kAddressLengthOffset = record32::kAddressLength;
    static constexpr std::size_t kAddressOffset = record32::kAddress;
    static constexpr std::size_t kAddressWidth = record32::kAddressWidth;
    static constexpr std::size_t kIpAddressOffset = record32::kIpAddressText;
    static constexpr std::size_t kGatewayOffset = record32::kGatewayText;
    static constexpr std::size_t kIpMaskOffset = record32::kIpMaskText;
    static constexpr std::size_t kIpTextWidth = record32::kEntryTextWidth;

    std::array<std::uint8_t, kSize> bytes{};

    std::uint32_t next() const;
    void setNext(std::uint32_t next);
    std::span<const std::uint8_t, kDescriptionWidth> description() const {
        return std::span<const std::uint8_t, kSize>(bytes)
            .subspan<kDescriptionOffset, kDescriptionWidth>();
    }
    std::uint32_t addressLength() const;
    std::span<const std::uint8_t, kAddressWidth> address() const {
        return std::span<const std::uint8_t, kSize>(bytes).subspan<kAddressOffset, kAddressWidth>();
    }
    std::span<const std::uint8_t, kIpTextWidth> ipAddress() const {
        return std::span<const std::uint8_t, kSize>(bytes)
            .subspan<kIpAddressOffset, kIpTextWidth>();
    }
    std::span<const std::uint8_t, kIpTextWidth> ipMask() const {
        return std::span<const std::uint8_t, kSize>(bytes).subspan<kIpMaskOffset, kIpTextWidth>();
    }
    std::span<const std::uint8_t, kIpTextWidth> gateway() const {
        return std::span<const std::uint8_t, kSize>(bytes).subspan<kGatewayOffset, kIpTextWidth>();
    }

    bool operator==(const AdapterRecord&) const = default;
};
static_assert(sizeof(AdapterRecord) == AdapterRecord::kSize);

// What a record says, as text.
struct AdapterRecordText {
    std::string description;     // up to the first zero byte
    std::string ipAddress;       // up to the first zero byte, e.g. "192.168.1.100"
    std::string gateway;         // up to the first zero byte
    std::string hardwareAddress; // adapter form, "00-1A-2B-3C-4D-5E"
    bool listed = false;         // gatewayQualifies()
    std::string ipMask;          // the address's mask, "" when the record has none
    bool operator==(const AdapterRecordText&) const = default;
};

AdapterRecordText decodeAdapterRecord(const AdapterRecord& record, const AnsiCodec& codec);

// Whether an adapter is listed: the gateway text's first zero byte lies at
// position 7 or later counting from 1, i.e. at least six characters precede
// it ("" is not listed, "0.0.0.0" is). A field without any zero byte holds
// 16 characters and is listed; nothing past the 16 bytes is read.
bool gatewayQualifies(std::span<const std::uint8_t, AdapterRecord::kIpTextWidth> gateway);

// The list item: description "," IPv4 text "," hardware-address text.
std::string adapterItemText(const AdapterRecordText& info);

// An item read back: split at every ","; the second part is the IPv4 text
// and the third the hardware-address text. A description that holds a comma
// shifts the parts (then these are not the adapter's); parts that do not
// exist come back empty.
struct AdapterChoice {
    std::string ipText;
    std::string macText;
    bool operator==(const AdapterChoice&) const = default;
};
AdapterChoice splitAdapterItem(std::string_view item);

// Walks the chain in `buffer`, whose first byte lives at `bufferAddress`
// (only its low 32 bits matter). The first record is at offset 0; each Next
// becomes an offset with 32-bit wrap-around arithmetic,
//     offset = uint32(next - uint32(bufferAddress)),
// and is followed only when the whole record lies inside the buffer and
// starts at or after the end of the current one. So the walk never reads
// outside the buffer, never loops and visits at most size / 640 records. A
// Next that fails the check ends the walk; the records before it are kept.
// A buffer shorter than one record holds none.
std::vector<AdapterRecord> walkAdapterChain(std::span<const std::uint8_t> buffer,
                                            std::uint64_t bufferAddress);

// The walk for a buffer that lives in this process (its own address).
std::vector<AdapterRecord> walkAdapterChain(std::span<const std::uint8_t> buffer);

// The decoded records of the chain that the gateway rule lists, in chain order.
std::vector<AdapterRecordText> listedAdapters(std::span<const std::uint8_t> buffer,
                                              std::uint64_t bufferAddress, const AnsiCodec& codec);

// --- Building records (for adapter sources and tests) ---

struct AdapterRecordFields {
    std::string description;         // UTF-8
    std::uint32_t addressLength = 0; // stored as given (a source may report > 8)
    std::array<std::uint8_t, AdapterRecord::kAddressWidth> address{};
    std::string ipAddress; // dotted text, UTF-8
    std::string gateway;   // dotted text, UTF-8; "" for none
    std::string ipMask;    // dotted text, UTF-8; "" for none
};

// Fills a record with Next 0. Texts are converted to ANSI and must fit their
// field with a terminating zero (description at most 131 bytes, the address
// texts at most 15); a longer or unrepresentable text is an Error naming the
// field. Nothing is cut silently.
Result<AdapterRecord> encodeAdapterRecord(const AdapterRecordFields& fields,
                                          const AnsiCodec& codec);

// Bytes needed to lay out `count` records.
inline constexpr std::size_t adapterChainSize(std::size_t count) {
    return count * AdapterRecord::kSize;
}

// Lays the records one after another into `buffer` (whose first byte lives at
// `bufferAddress`) and sets each Next to the low 32 bits of the following
// record's address, the last to 0. Returns false, writing nothing, when the
// buffer is smaller than adapterChainSize(records.size()).
//
// One limit of a 32-bit Next: a following record at an address that ends the
// chain (record32::addressEndsChain) cannot be linked. The chain then
// ends before it, the records from there on are still written but not
// reachable, and the function returns false. It takes a 4 GiB boundary
// falling exactly on a record start.
bool layOutAdapterChain(std::span<const AdapterRecord> records, std::span<std::uint8_t> buffer,
                        std::uint64_t bufferAddress);

// The same for a buffer in this process.
bool layOutAdapterChain(std::span<const AdapterRecord> records, std::span<std::uint8_t> buffer);

} // namespace quillon
