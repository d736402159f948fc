// Putting values into blocks at raw offsets, and naming the first byte where
// two blocks differ so that a failure says which field went wrong.
#include "block_bytes.h"

#include <algorithm>

namespace quillon::test {

// Writes integers low byte first, addresses and text into a block at raw offsets, and finds the
// first byte where two blocks differ. The put functions overwrite in place and do not grow the
// block. The caller must therefore size it beforehand to hold the offset plus the bytes written.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& b, std::size_t at, std::int32_t v) {
    // Shifting the unsigned form keeps the two's complement bits: -2 is stored as FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    for (std::size_t i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
    }
}

void putIp(Bytes& b, std::size_t at, std::array<std::uint8_t, 4> ip) {
    std::copy(ip.begin(), ip.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

void putField(Bytes& b, std::size_t at, std::size_t width, const Bytes& text) {
    // Clears what a longer earlier text left behind; text must fit in width, as the copy goes by
    // its own length.
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), width, 0);
    std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

Bytes ascii(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

QString firstDifference(const Bytes& actual, const Bytes& expected) {
    if (actual.size() != expected.size()) {
        return QStringLiteral("sizes %1 and %2").arg(actual.size()).arg(expected.size());
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            return QStringLiteral("first difference at byte %1: %2, expected %3")
                .arg(i)
                .arg(actual[i], 2, 16, QLatin1Char('0'))
                .arg(expected[i], 2, 16, QLatin1Char('0'));
        }
    }
    return {};
}

} // namespace quillon::test
