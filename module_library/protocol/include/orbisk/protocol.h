// The datagrams spoken between OrbiskCfgDll and the modules (and the module
// simulator). Pure encoding and decoding: no sockets, no clocks, no files.
//
// Layout of every datagram (integers little-endian):
//   0  magic "ORBK"          4
//   4  protocol version      1
//   5  opcode                1
//   6  transaction id        4
//  10  target hardware addr  6
//  16  sender hardware addr  6
//  22  payload length        2
//  24  payload               n
//  24+n CRC-32 of bytes 0..24+n-1   4
// module_library/PROTOCOL.md describes each message with examples.
#pragma once

#include "quillon/hardware_address.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orbisk::protocol {

inline constexpr std::uint16_t kModulePort = 47730;
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::array<std::uint8_t, 4> kMagic{'O', 'R', 'B', 'K'};
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kCrcSize = 4;
using quillon::kHardwareAddressSize;
inline constexpr std::size_t kNameSize = 21;
inline constexpr std::size_t kConfigSize = 286;
// Where the header's fields lie: magic, version, opcode, transaction id
// (u32), target and sender addresses, payload length (u16). Integers are
// little-endian, read and written with quillon/le_bytes.h.
inline constexpr std::size_t kVersionOffset = 4;
inline constexpr std::size_t kOpcodeOffset = 5;
inline constexpr std::size_t kTxidOffset = 6;
inline constexpr std::size_t kTargetOffset = 10;
inline constexpr std::size_t kSenderOffset = 16;
inline constexpr std::size_t kLengthOffset = 22;
static_assert(kVersionOffset == kMagic.size() && kTargetOffset == kTxidOffset + 4 &&
              kSenderOffset == kTargetOffset + kHardwareAddressSize &&
              kLengthOffset == kSenderOffset + kHardwareAddressSize &&
              kLengthOffset + 2 == kHeaderSize);
// A search request lists at most this many modules that should stay quiet:
// the caller's table never holds more.
inline constexpr std::size_t kMaxKnown = 100;
inline constexpr std::size_t kSearchRequestFixed = 4;
inline constexpr std::size_t kSearchReplySize = 36;
inline constexpr std::size_t kSetConfigRequestSize = 1 + kHardwareAddressSize + kConfigSize;
inline constexpr std::size_t kGetConfigReplyOkSize = 1 + kConfigSize;
// The largest datagram either side ever sends (a search request naming 100
// known modules); anything longer is not ours.
inline constexpr std::size_t kMaxDatagram =
    kHeaderSize + kSearchRequestFixed + kMaxKnown * kHardwareAddressSize + kCrcSize;

using quillon::HardwareAddress;           // six bytes, first byte first
using Ipv4 = std::array<std::uint8_t, 4>; // first octet first
using Name = std::array<std::uint8_t, kNameSize>;
using ConfigBlock = std::array<std::uint8_t, kConfigSize>;

inline constexpr HardwareAddress kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

enum class Opcode : std::uint8_t {
    SearchRequest = 0x01,
    GetConfigRequest = 0x02,
    SetConfigRequest = 0x03,
    ResetRequest = 0x04,
    SearchReply = 0x81,
    GetConfigReply = 0x82,
    SetConfigReply = 0x83,
    ResetReply = 0x84,
};

// Status byte of the get, set and reset replies. Any value other than Ok is a
// refusal; the codec carries unknown values through unchanged.
enum ReplyStatus : std::uint8_t {
    kStatusOk = 0,
    kStatusRefused = 1,
    kStatusStorageFailed = 2,
};

// `attempt` numbers the sends of one transaction (0 for the first). The
// request goes out twice per attempt (limited and directed broadcast), so a
// module answers each attempt once and replays its stored answer to a later
// attempt of a transaction it has already carried out.
struct SearchRequest {
    std::uint8_t attempt = 0;
    std::uint16_t spreadMs = 0;         // answer after a random delay in [0, spreadMs]
    std::vector<HardwareAddress> known; // modules already found: they stay quiet
    bool operator==(const SearchRequest&) const = default;
};
struct SearchReply {
    Ipv4 ip{};
    HardwareAddress mac{}; // equals the header's sender address
    Name name{};
    std::uint8_t version = 0;
    Ipv4 mask{};
    bool operator==(const SearchReply&) const = default;
};
struct GetConfigRequest {
    std::uint8_t attempt = 0;
    bool operator==(const GetConfigRequest&) const = default;
};
struct GetConfigReply {
    std::uint8_t status = kStatusOk;
    ConfigBlock config{}; // on the wire only when status is Ok
    bool operator==(const GetConfigReply&) const = default;
};
struct SetConfigRequest {
    std::uint8_t attempt = 0;
    HardwareAddress adapterMac{};
    ConfigBlock config{};
    bool operator==(const SetConfigRequest&) const = default;
};
struct SetConfigReply {
    std::uint8_t status = kStatusOk;
    bool operator==(const SetConfigReply&) const = default;
};
struct ResetRequest {
    std::uint8_t attempt = 0;
    bool operator==(const ResetRequest&) const = default;
};
struct ResetReply {
    std::uint8_t status = kStatusOk;
    bool operator==(const ResetReply&) const = default;
};

using Request = std::variant<SearchRequest, GetConfigRequest, SetConfigRequest, ResetRequest>;
using Reply = std::variant<SearchReply, GetConfigReply, SetConfigReply, ResetReply>;

struct Header {
    std::uint32_t txid = 0;
    HardwareAddress target{};
    HardwareAddress sender{};
    bool operator==(const Header&) const = default;
};

struct DecodedRequest {
    Header header;
    Request message;
};
struct DecodedReply {
    Header header;
    Reply message;
};

enum class DecodeError {
    TooShort, // shorter than header and CRC
    TooLong,  // longer than any datagram of ours
    BadMagic,
    BadVersion,
    BadLength, // payload length field disagrees with the datagram size
    BadCrc,
    UnknownOpcode,
    WrongDirection, // a reply where a request was expected, or the reverse
    BadPayload,     // payload size or content not valid for the opcode
};
const char* to_string(DecodeError e);

// A value or the reason there is none.
template <class T> class DecodeResult {
  public:
    DecodeResult(T value) : value_(std::move(value)) {}
    DecodeResult(DecodeError error) : error_(error) {}
    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    const T* operator->() const { return &*value_; }
    DecodeError error() const { return error_; }

  private:
    std::optional<T> value_;
    DecodeError error_ = DecodeError::TooShort;
};

Opcode opcodeOf(const Request& m);
Opcode opcodeOf(const Reply& m);
// The reply opcode that answers a request opcode.
Opcode replyOpcodeFor(Opcode request);
const char* opcodeName(Opcode op);
// True for a byte that names one of the opcodes above.
bool isKnownOpcode(std::uint8_t value);

// The header's fields as they stand, before any check: what can be said of a
// datagram that may be malformed (the trace uses it). nullopt when the
// datagram is shorter than a header.
struct RawHeader {
    std::uint8_t opcode = 0;
    Header header;
};
std::optional<RawHeader> peekHeader(std::span<const std::uint8_t> d);

std::vector<std::uint8_t> encode(const Header& h, const Request& m);
std::vector<std::uint8_t> encode(const Header& h, const Reply& m);

// The payload size an opcode requires (the opcode table of PROTOCOL.md), the
// one place the decoder takes sizes from. Two sizes depend on a byte of the
// payload itself: a search request's count of known modules (offset 3) and a
// get-config reply's status (offset 0); `payload` is read there only, within
// its bounds. No size for a payload too short to hold that byte or naming
// more than kMaxKnown modules.
std::optional<std::size_t> expectedPayloadSize(Opcode op, std::span<const std::uint8_t> payload);

// What a module accepts: request datagrams only.
DecodeResult<DecodedRequest> decodeRequest(std::span<const std::uint8_t> datagram);
// What the library accepts: reply datagrams only.
DecodeResult<DecodedReply> decodeReply(std::span<const std::uint8_t> datagram);

// CRC-32 (IEEE 802.3, reflected, as zlib computes it).
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

} // namespace orbisk::protocol

// The texts of the addresses and bytes above come with the codec: most users
// of one use the other.
#include "orbisk/protocol_text.h"
