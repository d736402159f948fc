// Building and comparing configuration blocks at raw byte offsets, for the
// tests against the fake library and those against the real one: both must
// agree on where each field sits, so a wrong offset in the window shows in
// both the same way.
#pragma once

#include "fake_module_library.h"
#include "quillon/block_layout.h"

#include <QString>
#include <QTest>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon::test {

// Offsets: the shared layout's names (quillon/block_layout.h), records as
// offsets in the block and fields as offsets in their record. That layout is
// checked against literal offsets by the core's BlockLayout tests
// (tests/config_tool_core/module_config_test.cpp).
using namespace quillon::layout;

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
