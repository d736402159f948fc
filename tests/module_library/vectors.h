// The example datagrams of module_library/PROTOCOL.md, as values. The codec
// tests encode each row and compare it with the hex in the document, and
// decode the document's hex back into the row.
#pragma once

#include "orbisk/protocol.h"

#include <string>
#include <variant>
#include <vector>

namespace orbisk::test {

using namespace orbisk::protocol;

// One row: a header and the message that goes with it. Requests and replies are separate types, so
// the variant also records the direction.
struct Vector {
    std::string name;
    Header header;
    std::variant<Request, Reply> message;
};

inline constexpr HardwareAddress kAdapterMac{0x00, 0x0C, 0x29, 0x3A, 0x5B, 0x7C};
inline constexpr HardwareAddress kModuleMac{0x02, 0x4F, 0x52, 0x00, 0x00, 0x01};
inline constexpr HardwareAddress kModuleMac2{0x02, 0x4F, 0x52, 0x00, 0x00, 0x02};

// Byte i is (i * mul + add) modulo 256. With (3, 7) the block starts 7, 10, 13 and wraps to 0 at
// index 83, since 83 * 3 + 7 = 256. Different arguments give blocks that a test can tell apart.
inline ConfigBlock patternBlock(unsigned mul, unsigned add) {
    ConfigBlock b{};
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = static_cast<std::uint8_t>((i * mul + add) & 0xFF);
    }
    return b;
}

inline std::vector<Vector> protocolVectors() {
    // "模块0001" in code page 936.
    Name name{0xC4, 0xA3, 0xBF, 0xE9, '0', '0', '0', '1'};
    // A request and its replies share one id, as they would on the wire. The four bytes of an id
    // differ, so a swapped byte order shows in the hex.
    const std::uint32_t searchTx = 0x12345678;
    const std::uint32_t getTx = 0x0BADCAFE;
    const std::uint32_t setTx = 0xC0FFEE01;
    const std::uint32_t resetTx = 0x00000102;
    // Headers read id, target, sender: requests go from the adapter to a module or to broadcast,
    // and replies carry the two addresses the other way round.
    return {
        {"search-request",
         {searchTx, kBroadcastMac, kAdapterMac},
         Request{SearchRequest{0, 30, {}}}},
        {"search-request-known",
         {searchTx, kBroadcastMac, kAdapterMac},
         Request{SearchRequest{2, 15, {kModuleMac, kModuleMac2}}}},
        {"search-reply",
         {searchTx, kAdapterMac, kModuleMac},
         Reply{SearchReply{{10, 77, 0, 10}, kModuleMac, name, 1, {255, 255, 0, 0}}}},
        {"get-config-request", {getTx, kModuleMac, kAdapterMac}, Request{GetConfigRequest{0}}},
        {"get-config-reply",
         {getTx, kAdapterMac, kModuleMac},
         Reply{GetConfigReply{kStatusOk, patternBlock(1, 0)}}},
        {"get-config-refused",
         {getTx, kAdapterMac, kModuleMac},
         Reply{GetConfigReply{kStatusRefused, {}}}},
        {"set-config-request",
         {setTx, kModuleMac, kAdapterMac},
         Request{SetConfigRequest{1, kAdapterMac, patternBlock(3, 7)}}},
        {"set-config-ack", {setTx, kAdapterMac, kModuleMac}, Reply{SetConfigReply{kStatusOk}}},
        {"set-config-refused",
         {setTx, kAdapterMac, kModuleMac},
         Reply{SetConfigReply{kStatusRefused}}},
        {"reset-request", {resetTx, kModuleMac, kAdapterMac}, Request{ResetRequest{0}}},
        {"reset-ack", {resetTx, kAdapterMac, kModuleMac}, Reply{ResetReply{kStatusOk}}},
        {"reset-refused",
         {resetTx, kAdapterMac, kModuleMac},
         Reply{ResetReply{kStatusStorageFailed}}},
    };
}

inline std::vector<std::uint8_t> encodeVector(const Vector& v) {
    // The visit picks the encode overload for a request or a reply, so callers need not know which
    // one a row holds.
    return std::visit([&](const auto& m) { return encode(v.header, m); }, v.message);
}

// 16 bytes per line, as the document shows them.
inline std::string docHex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        // The last line may be short: 315 bytes give 19 full lines and one of 11. Without the
        // minimum, subspan would reach past the end.
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - i);
        out += toHex(std::span(bytes).subspan(i, n), true) + "\n";
    }
    return out;
}

} // namespace orbisk::test
