// The 640-byte adapter records: the encoder and the decoder against
// literal offsets, the gateway rule, the adapter item's text and the bounded
// walk along a chain that links records by 32-bit addresses.
#include "adapter_info.h"
#include "module_config.h"
#include "test_util.h"

#include <cstring>
#include <gtest/gtest.h>

namespace quillon {
namespace {

using test::toHex;

// Shared fixture for the record tests, and the base of the chain tests further down. The codec is
// fixed to code page 936, so the expected bytes do not depend on the system's own code page.
class AdapterRecords : public testing::Test {
  protected:
    std::unique_ptr<AnsiCodec> codec = makeCp936Codec();

    // Builds a record through the encoder under test, so a wrong offset there would show in the
    // decode and chain tests too. `lastByte` is the sixth address byte; the two bytes after it are
    // padding that the length of 6 leaves out. Pass only texts that fit: a refusal is reported by
    // EXPECT_TRUE, which does not stop the function before `r.value()`.
    AdapterRecord record(const std::string& description, const std::string& ip,
                         const std::string& gateway, std::uint8_t lastByte = 0x5E) {
        AdapterRecordFields f;
        f.description = description;
        f.addressLength = 6;
        f.address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, lastByte, 0, 0};
        f.ipAddress = ip;
        f.gateway = gateway;
        auto r = encodeAdapterRecord(f, *codec);
        EXPECT_TRUE(r);
        return r.value();
    }
};

// The offsets are written as literals, so a change in the record layout fails here even if encoder
// and decoder change together. The layout is description at 268 (132 bytes), address length at
// 400, address at 404 (8 bytes), IP at 432 and gateway at 472 (16 bytes each).
TEST_F(AdapterRecords, EncoderPutsEachFieldAtItsOffset) {
    const AdapterRecord r = record("Eth", "192.168.1.100", "192.168.1.1");
    const auto bytes = std::span<const std::uint8_t>(r.bytes);
    EXPECT_EQ(toHex(bytes.subspan(0, 4)), "00 00 00 00");
    // "Eth" is 45 74 68, followed by its zero byte.
    EXPECT_EQ(toHex(bytes.subspan(268, 4)), "45 74 68 00");
    EXPECT_EQ(toHex(bytes.subspan(400, 4)), "06 00 00 00");
    EXPECT_EQ(toHex(bytes.subspan(404, 8)), "00 1A 2B 3C 4D 5E 00 00");
    EXPECT_EQ(toHex(bytes.subspan(432, 16)), "31 39 32 2E 31 36 38 2E 31 2E 31 30 30 00 00 00");
    EXPECT_EQ(toHex(bytes.subspan(472, 12)), "31 39 32 2E 31 36 38 2E 31 2E 31 00");
    // Nothing else is written.
    std::size_t nonZero = 0;
    // Only the four bytes of "Eth" and its zero count as known in the description, so the rest of
    // that field up to 400 must be zero as well. The same goes for 401 to 403, the high bytes of
    // the little-endian length.
    for (std::size_t i = 0; i < 640; ++i) {
        const bool known = (i >= 268 && i < 272) || i == 400 || (i >= 404 && i < 412) ||
                           (i >= 432 && i < 448) || (i >= 472 && i < 488);
        if (!known && r.bytes[i] != 0) {
            ++nonZero;
        }
    }
    EXPECT_EQ(nonZero, 0u);
}

TEST_F(AdapterRecords, EncoderRefusesTextsThatDoNotFit) {
    AdapterRecordFields f;
    // The field has 132 bytes and one is kept for the closing zero: 131 characters fit, 132 are
    // refused.
    f.description = std::string(131, 'd');
    f.ipAddress = "255.255.255.255"; // 15 characters fit with the zero byte
    EXPECT_TRUE(encodeAdapterRecord(f, *codec));
    f.description = std::string(132, 'd');
    auto longDescription = encodeAdapterRecord(f, *codec);
    ASSERT_FALSE(longDescription);
    EXPECT_EQ(longDescription.error().field, "网卡描述");
    f.description = "ok";
    // Sixteen characters would fill the gateway field and leave no room for the zero byte.
    f.gateway = "1234567890123456";
    EXPECT_FALSE(encodeAdapterRecord(f, *codec));
    f.gateway = "";
    // The last three bytes are one valid UTF-8 character, a Thai letter, which code page 936 does
    // not have. The text is short enough, so only the conversion can refuse it.
    f.description = "caf\xE0\xB8\x81";
    EXPECT_FALSE(encodeAdapterRecord(f, *codec));
}

// The length field limits the hardware address to six of the eight stored bytes. The item text
// joins description, IP address and hardware address with commas and leaves the gateway out.
TEST_F(AdapterRecords, DecodeReadsTheTextsAndTheHardwareAddress) {
    const AdapterRecord r = record(test::kZhongWen + " Ethernet", "192.168.1.100", "192.168.1.1");
    const AdapterRecordText info = decodeAdapterRecord(r, *codec);
    EXPECT_EQ(info.description, test::kZhongWen + " Ethernet");
    EXPECT_EQ(info.ipAddress, "192.168.1.100");
    EXPECT_EQ(info.gateway, "192.168.1.1");
    EXPECT_EQ(info.hardwareAddress, "00-1A-2B-3C-4D-5E");
    EXPECT_TRUE(info.listed);
    EXPECT_EQ(adapterItemText(info), test::kZhongWen + " Ethernet,192.168.1.100,00-1A-2B-3C-4D-5E");
}

TEST_F(AdapterRecords, DecodeOfFieldsWithoutZeroBytesStaysInsideThem) {
    AdapterRecord r;
    // With 0x41 everywhere no text has a closing zero and the length is far above 8. Each text
    // must then end at its field's width, 132 or 16 characters, and not run on into the next
    // field.
    std::fill(r.bytes.begin(), r.bytes.end(), std::uint8_t{0x41});
    // AddressLength 0x41414141: treated as the field's 8 bytes.
    const AdapterRecordText info = decodeAdapterRecord(r, *codec);
    EXPECT_EQ(info.description, std::string(132, 'A'));
    EXPECT_EQ(info.ipAddress, std::string(16, 'A'));
    EXPECT_EQ(info.gateway, std::string(16, 'A'));
    EXPECT_EQ(info.hardwareAddress, "41-41-41-41-41-41-41-41");
    EXPECT_TRUE(info.listed);
}

TEST(GatewayRule, ListedWhenAtLeastSixCharactersPrecedeTheFirstZero) {
    struct Row {
        const char* text;
        bool listed;
    } rows[] = {
        {"", false},       {"1.2.3", false},      {"1.2.34", true},
        {"0.0.0.0", true}, {"192.168.1.1", true}, {"255.255.255.255", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::array<std::uint8_t, 16> field{};
        // The longest text has 15 characters, so the zero-filled 16-byte field keeps at least one
        // zero after it.
        std::copy_n(row.text, std::strlen(row.text), field.begin());
        EXPECT_EQ(gatewayQualifies(field), row.listed);
    }
    // Without a zero, the whole field counts as 16 characters.
    std::array<std::uint8_t, 16> noZero{};
    noZero.fill('9');
    EXPECT_TRUE(gatewayQualifies(noZero));
    // Only the first zero counts: junk after it does not list the adapter.
    std::array<std::uint8_t, 16> junk{};
    junk.fill('9');
    junk[3] = 0;
    EXPECT_FALSE(gatewayQualifies(junk));
}

// The split counts commas from the left and trims nothing, hence the leading space in " 2nd".
// Parts that are absent come back as empty strings, and parts after the third are ignored.
TEST(AdapterItem, SplitTakesTheSecondAndThirdCommaParts) {
    EXPECT_EQ(splitAdapterItem("Intel(R) Ethernet,192.168.1.100,00-1A-2B-3C-4D-5E"),
              (AdapterChoice{"192.168.1.100", "00-1A-2B-3C-4D-5E"}));
    // A comma in the description shifts the parts; the result is then not a
    // usable hardware address, which the write refuses later.
    EXPECT_EQ(splitAdapterItem("Eth, 2nd,10.0.0.1,00-11-22-33-44-55"),
              (AdapterChoice{" 2nd", "10.0.0.1"}));
    EXPECT_EQ(splitAdapterItem(""), (AdapterChoice{"", ""}));
    EXPECT_EQ(splitAdapterItem("only"), (AdapterChoice{"", ""}));
    EXPECT_EQ(splitAdapterItem("a,b"), (AdapterChoice{"b", ""}));
    EXPECT_EQ(splitAdapterItem(",,"), (AdapterChoice{"", ""}));
    EXPECT_EQ(splitAdapterItem("a,b,c,d"), (AdapterChoice{"b", "c"}));
}

// --- The chain walk ---------------------------------------------------------

class AdapterChain : public AdapterRecords {
  protected:
    // A buffer of n records laid out as at `base`.
    std::vector<std::uint8_t> chain(std::size_t n, std::uint64_t base) {
        // Each record gets its own description, IP address and last address byte, so a test can
        // tell which ones a walk visited. `base` is only the address the links are computed from;
        // the buffer need not really lie there, which lets tests choose awkward addresses.
        std::vector<AdapterRecord> records;
        for (std::size_t i = 0; i < n; ++i) {
            records.push_back(record("A" + std::to_string(i), "10.0.0." + std::to_string(i + 1),
                                     "10.0.0.254", static_cast<std::uint8_t>(i)));
        }
        std::vector<std::uint8_t> buffer(adapterChainSize(n));
        EXPECT_TRUE(layOutAdapterChain(records, buffer, base));
        return buffer;
    }
    // Overwrites the link in a record's first four bytes, low byte first. `next` is an absolute
    // 32-bit address, not an offset into the buffer.
    static void setNext(std::vector<std::uint8_t>& buffer, std::size_t recordOffset,
                        std::uint32_t next) {
        for (std::size_t i = 0; i < 4; ++i) {
            buffer[recordOffset + i] = static_cast<std::uint8_t>(next >> (8 * i));
        }
    }
    static std::vector<std::string> descriptions(const std::vector<AdapterRecord>& records,
                                                 const AnsiCodec& codec) {
        std::vector<std::string> out;
        for (const auto& r : records) {
            out.push_back(decodeAdapterRecord(r, codec).description);
        }
        return out;
    }
};

TEST_F(AdapterChain, LayOutLinksRecordsByTheLowBitsOfTheirAddresses) {
    // The high half, 0x7FF6, does not fit into a link. The walk has to recover each position from
    // the low 32 bits and the base it is given.
    const std::uint64_t base = 0x00007FF6'12345000ull;
    const auto buffer = chain(3, base);
    const auto next = [&](std::size_t at) { return le::loadU32(buffer, at); };
    EXPECT_EQ(next(0), 0x12345000u + 640);
    EXPECT_EQ(next(640), 0x12345000u + 1280);
    EXPECT_EQ(next(1280), 0u);

    const auto records = walkAdapterChain(buffer, base);
    EXPECT_EQ(descriptions(records, *codec), (std::vector<std::string>{"A0", "A1", "A2"}));
}

// Without a base, both calls take the buffer's own address. The listing has no such default here
// and is given that address explicitly.
TEST_F(AdapterChain, WalkInThisProcessUsesTheBufferItself) {
    std::vector<AdapterRecord> records{record("x", "1.1.1.1", ""),
                                       record("y", "2.2.2.2", "2.2.2.254")};
    std::vector<std::uint8_t> buffer(adapterChainSize(2));
    ASSERT_TRUE(layOutAdapterChain(records, buffer));
    EXPECT_EQ(walkAdapterChain(buffer).size(), 2u);
    // The listing keeps only adapters with a gateway.
    const auto listed =
        listedAdapters(buffer, reinterpret_cast<std::uintptr_t>(buffer.data()), *codec);
    // Record "x" has an empty gateway, so the walk finds it but the listing drops it.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].description, "y");

    // One byte too few for two records: the layout must refuse before it writes anything, which
    // the 0xCC filling shows.
    std::vector<std::uint8_t> small(adapterChainSize(2) - 1, 0xCC);
    EXPECT_FALSE(layOutAdapterChain(records, small));
    EXPECT_EQ(small, std::vector<std::uint8_t>(adapterChainSize(2) - 1, 0xCC));
}

TEST_F(AdapterChain, NextValuesWrapAroundThirtyTwoBits) {
    // The buffer straddles a 4 GiB boundary: the second record's low 32 bits
    // are smaller than the buffer's.
    const std::uint64_t base = 0x1'FFFFFE00ull;
    // The second record lies at 0x1FFFFFE00 + 0x280 = 0x200000080, so its link is 0x80. Taken
    // modulo 2^32, 0x80 - 0xFFFFFE00 is 0x280 again, the 640 bytes to the second record.
    const auto buffer = chain(3, base);
    EXPECT_EQ(le::loadU32(buffer, 0), 0x00000080u);
    EXPECT_EQ(walkAdapterChain(buffer, base).size(), 3u);
}

TEST_F(AdapterChain, RecordsMayBeApartButNotBackwardsOverlappingOrOutside) {
    const std::uint64_t base = 0x40000000;
    struct Row {
        const char* name;
        std::uint32_t firstNext; // Next of record 0 (record 1 lies at 640)
        std::size_t expected;    // records visited
    } rows[] = {
        {"regular", 0x40000000 + 640, 3},
        {"to itself", 0x40000000, 1},
        {"overlapping the current record", 0x40000000 + 639, 1},
        // A record may start anywhere after the current one; the one at 641
        // is read as it lies and its Next (record 1's bytes, shifted) leads
        // outside the buffer.
        {"one byte past the current record", 0x40000000 + 641, 2},
        {"backwards (below the buffer)", 0x3FFFFFFF, 1},
        {"far outside", 0xFFFFFFFF, 1},
        {"just past the end", 0x40000000 + 3 * 640, 1},
        {"last record would overhang", 0x40000000 + 2 * 640 + 1, 1},
        {"last whole record", 0x40000000 + 2 * 640, 2},
    };
    // The buffer holds 1920 bytes, so a record can start at 1280 at the latest. In the 641 row,
    // the shifted link reads 05 00 40 00, which is 0x00400005 and lies outside. The last row skips
    // record 1 and so visits two.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto buffer = chain(3, base);
        setNext(buffer, 0, row.firstNext);
        EXPECT_EQ(walkAdapterChain(buffer, base).size(), row.expected);
    }
}

TEST_F(AdapterChain, LoopsEndAfterEachRecordIsVisitedOnce) {
    const std::uint64_t base = 0x10000;
    auto buffer = chain(3, base);
    // A link must lead forward, and that alone ends any loop: from 1280 back to 640 is refused
    // after all three records were visited.
    setNext(buffer, 1280, 0x10000 + 640); // the last record points back to the second
    EXPECT_EQ(walkAdapterChain(buffer, base).size(), 3u);
    setNext(buffer, 640, 0x10000 + 640); // the second points to itself
    EXPECT_EQ(walkAdapterChain(buffer, base).size(), 2u);
}

// The first record needs no link but must fit whole, so 639 bytes hold none. In the 740-byte
// buffer the zero link ends the chain after one record whatever the base, and the remaining 100
// bytes are not read as another.
TEST_F(AdapterChain, SmallBuffersHoldNoRecordAndZeroEndsTheChain) {
    EXPECT_TRUE(walkAdapterChain({}, 0).empty());
    std::vector<std::uint8_t> almost(639, 0);
    EXPECT_TRUE(walkAdapterChain(almost, 0).empty());
    std::vector<std::uint8_t> single(640 + 100, 0);
    EXPECT_EQ(walkAdapterChain(single, 12345).size(), 1u);
}

// The base is 0xFFFFFD80, and adding 640 gives 0x100000000, whose low 32 bits are zero. Zero also
// marks the end of a chain, so such a link cannot be told from no link and the layout reports
// failure.
TEST_F(AdapterChain, RecordAtFourGibBoundaryCannotBeLinked) {
    // The second record would start at low bits 0: the chain ends before it.
    const std::uint64_t base = 0x1'00000000ull - 640;
    std::vector<AdapterRecord> records{record("a", "1.1.1.1", "1.1.1.254"),
                                       record("b", "2.2.2.2", "2.2.2.254")};
    std::vector<std::uint8_t> buffer(adapterChainSize(2));
    EXPECT_FALSE(layOutAdapterChain(records, buffer, base));
    EXPECT_EQ(le::loadU32(buffer, 0), 0u);
    EXPECT_EQ(walkAdapterChain(buffer, base).size(), 1u);
}

} // namespace
} // namespace quillon
