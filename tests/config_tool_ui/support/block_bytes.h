// Building and comparing configuration blocks at raw byte offsets, for the
// tests against the fake library and those against the real one: both must
// agree on where each field sits, so a wrong offset in the window shows in
// both the same way.
#pragma once

#include "fake_module_library.h"

#include <QString>
#include <QTest>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon::test {

// --- Block offsets ---
inline constexpr std::size_t kName = 35; // 21 bytes
inline constexpr std::size_t kDeviceIp = 62;
inline constexpr std::size_t kGateway = 66;
inline constexpr std::size_t kMask = 70;
inline constexpr std::size_t kDhcp = 74;
inline constexpr std::size_t kSerialNeg = 95;
inline constexpr std::size_t kPort2 = 104;
inline constexpr std::size_t kPort1 = 169;
// Inside a port record.
inline constexpr std::size_t kEnabled = 1;
inline constexpr std::size_t kMode = 2;
inline constexpr std::size_t kRandom = 3;
inline constexpr std::size_t kLocalPort = 4;
inline constexpr std::size_t kDestIp = 6;
inline constexpr std::size_t kDestPort = 10;
inline constexpr std::size_t kBaud = 12;
inline constexpr std::size_t kDataBits = 16;
inline constexpr std::size_t kStopBits = 17;
inline constexpr std::size_t kParity = 18;
inline constexpr std::size_t kClose = 19;
inline constexpr std::size_t kRxLength = 20;
inline constexpr std::size_t kRxTimeout = 24;
inline constexpr std::size_t kClear = 29;
inline constexpr std::size_t kKind = 30;
inline constexpr std::size_t kDns = 31; // 20 bytes

// Little-endian, as the module stores them.
void put16(Bytes& b, std::size_t at, std::uint16_t v);
void put32(Bytes& b, std::size_t at, std::int32_t v);
void putIp(Bytes& b, std::size_t at, std::array<std::uint8_t, 4> ip);
// The whole field: the text and zeros after it.
void putField(Bytes& b, std::size_t at, std::size_t width, const Bytes& text);
Bytes ascii(const std::string& s);

// Empty when the blocks are equal; otherwise where they first differ, so a
// failure names the byte instead of dumping two 286-byte blocks.
QString firstDifference(const Bytes& actual, const Bytes& expected);

} // namespace quillon::test

#define COMPARE_BLOCK(actual, expected)                                                            \
    do {                                                                                           \
        const QString diff_ = ::quillon::test::firstDifference((actual), (expected));              \
        QVERIFY2(diff_.isEmpty(), qPrintable(diff_));                                              \
    } while (false)
