// Each coding's show and store, byte by byte: what a control shows for each
// stored byte, what it stores back, and that bytes a control cannot show
// survive a write that leaves them alone.
#include "field_codec.h"
#include "refusal_texts_zh.h"
#include "test_util.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace quillon {
namespace {

using test::hex;
using test::toHex;

TEST(FlagCoding, ReadShowsTheByteAsStateAndUnshowableAsGrayed) {
    struct Row {
        std::uint8_t byte;
        FlagShown shown;
    } rows[] = {
        {0, {kUnchecked, false}}, {1, {kChecked, false}},  {2, {kGrayed, false}},
        {3, {kGrayed, true}},     {0xFF, {kGrayed, true}},
    };
    for (const Row& r : rows) {
        // The byte is widened to int because a stream would print it as a character.
        SCOPED_TRACE(int{r.byte});
        EXPECT_EQ(showFlag(r.byte), r.shown);
    }
}

// Grayed is ambiguous: over 0, 1 or 2 it means the value 2, but over a larger byte it means that
// the user left an unshowable value alone.
TEST(FlagCoding, WriteStoresTheStateAndKeepsAnUnshowableByteWhileGrayed) {
    struct Row {
        int state;
        std::uint8_t current;
        std::uint8_t stored;
    } rows[] = {
        {kUnchecked, 1, 0}, {kChecked, 0, 1}, {kGrayed, 0, 2},
        {kGrayed, 2, 2},    {kGrayed, 7, 7}, // untouched since the read: the byte survives
        {kChecked, 7, 1},                    // the user chose: the choice wins
        {kUnchecked, 7, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.state << "/" << int{r.current});
        auto v = storeFlag(r.state, r.current, "DHCP");
        ASSERT_TRUE(v);
        EXPECT_EQ(v.value(), r.stored);
    }
    auto bad = storeFlag(3, 0, "DHCP");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().field, "DHCP");
    // A state outside the three known ones is refused, not stored as a byte.
    EXPECT_FALSE(storeFlag(-1, 0, "DHCP"));
}

TEST(FlagCoding, ReadThenWriteOfEveryByteValueLosesNothing) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b <= 255; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        auto v = storeFlag(showFlag(byte).state, byte, "f");
        ASSERT_TRUE(v);
        EXPECT_EQ(v.value(), byte);
    }
}

// This coding has no grayed state and does not look at the current byte, so values other than 1
// are reduced to 0 by a read and a write.
TEST(SerialNegotiationCoding, CheckedOnlyForOneAndWrittenAsZeroOrOne) {
    EXPECT_EQ(showSerialNegotiation(0), kUnchecked);
    EXPECT_EQ(showSerialNegotiation(1), kChecked);
    EXPECT_EQ(showSerialNegotiation(2), kUnchecked); // then written back as 0
    EXPECT_EQ(showSerialNegotiation(0xFF), kUnchecked);
    EXPECT_EQ(storeSerialNegotiation(kChecked), 1);
    EXPECT_EQ(storeSerialNegotiation(kUnchecked), 0);
    EXPECT_EQ(storeSerialNegotiation(kGrayed), 0);
    EXPECT_EQ(storeSerialNegotiation(showSerialNegotiation(2)), 0);
}

// The byte for unchecked is 2, but a 0 is also shown as unchecked. Reading and writing back is
// therefore not neutral for a module that sent 0.
TEST(CloseOnCableLossCoding, CheckedOnlyForOneAndWrittenAsOneOrTwo) {
    EXPECT_EQ(showCloseOnCableLoss(1), kChecked);
    EXPECT_EQ(showCloseOnCableLoss(0), kUnchecked);
    EXPECT_EQ(showCloseOnCableLoss(2), kUnchecked);
    EXPECT_EQ(storeCloseOnCableLoss(kChecked), 1);
    EXPECT_EQ(storeCloseOnCableLoss(kUnchecked), 2);
    EXPECT_EQ(storeCloseOnCableLoss(kGrayed), 2);
    // A 0 read and left alone goes back as 2.
    EXPECT_EQ(storeCloseOnCableLoss(showCloseOnCableLoss(0)), 2);
}

TEST(NetworkModeCoding, IndexEqualsByteAndUnknownCodesSurvive) {
    for (std::uint8_t b = 0; b < 4; ++b) {
        EXPECT_EQ(showNetworkMode(b), (ListShown{b, false}));
        auto v = storeNetworkMode(b, 0, "网络模式");
        ASSERT_TRUE(v);
        EXPECT_EQ(v.value(), b);
    }
    EXPECT_EQ(showNetworkMode(4), (ListShown{-1, true}));
    EXPECT_EQ(showNetworkMode(200), (ListShown{-1, true}));

    auto kept = storeNetworkMode(-1, 200, "网络模式");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.value(), 200);
    auto chosen = storeNetworkMode(1, 200, "网络模式");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen.value(), 1);

    // Nothing chosen over a showable byte, or an index beyond the list.
    for (int index : {-1, 4, 100, -2}) {
        auto bad = storeNetworkMode(index, 0, "端口2 网络模式");
        ASSERT_FALSE(bad) << index;
        EXPECT_EQ(bad.error().field, "端口2 网络模式");
        EXPECT_EQ(windowReason(bad.error()), "未选择");
    }
}

// Pins the exact texts, including the trailing blank of the third item, so that a tidy-up here
// cannot silently change what users see.
TEST(NetworkModeCoding, TheListReadsAsTheWindowShowsIt) {
    EXPECT_EQ(kNetworkModeItems[0], "TCP SERVER");
    EXPECT_EQ(kNetworkModeItems[1], "TCP CLENT");
    EXPECT_EQ(kNetworkModeItems[2], "UDP SERVER ");
    EXPECT_EQ(kNetworkModeItems[3], "UDP CLIENT");
}

#ifdef QUILLON_TOUR_BLOCK_PY
// The tour's block reader keeps its own copy of the list (it is Python): it
// has to be this one, item for item, trailing blank included.
TEST(NetworkModeCoding, TheToursBlockReaderHasTheSameList) {
    // The path is supplied by the build through a macro; without it this test is not compiled.
    std::ifstream file(QUILLON_TOUR_BLOCK_PY);
    ASSERT_TRUE(file) << QUILLON_TOUR_BLOCK_PY;
    std::stringstream text;
    text << file.rdbuf();
    // Builds the list as one Python line with a newline on either side, so the search matches a
    // whole line and not part of a longer one.
    std::string line = "\nMODES = [";
    for (std::size_t i = 0; i < kNetworkModeItems.size(); ++i) {
        line += (i == 0 ? "\"" : ", \"") + std::string(kNetworkModeItems[i]) + "\"";
    }
    line += "]\n";
    EXPECT_NE(text.str().find(line), std::string::npos) << "block.py lacks the line" << line;
}
#endif

TEST(DestIsDomainCoding, DomainOnlyForOneAndStoresTheIndex) {
    EXPECT_EQ(showDestIsDomain(0), 0);
    EXPECT_EQ(showDestIsDomain(1), 1);
    // An unknown value falls back to index 0 without any mark, so the original byte is lost on the
    // next write.
    EXPECT_EQ(showDestIsDomain(2), 0); // shows "IP", then written back as 0
    ASSERT_TRUE(storeDestIsDomain(1, "f"));
    EXPECT_EQ(storeDestIsDomain(1, "f").value(), 1);
    EXPECT_EQ(storeDestIsDomain(showDestIsDomain(2), "f").value(), 0);
    // Index -1 is refused here whatever the field holds, because this store is not given the
    // current byte.
    EXPECT_FALSE(storeDestIsDomain(-1, "f"));
    EXPECT_FALSE(storeDestIsDomain(2, "f"));
}

class TextCoding : public testing::Test {
  protected:
    std::unique_ptr<AnsiCodec> codec = makeCp936Codec();
};

TEST_F(TextCoding, ReadStopsAtTheFirstZeroByteOrTakesTheWholeField) {
    // The letters after the zero byte are leftovers that must not appear in the text.
    const auto named = hex("4D 6F 64 31 00 41 42 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(showText(named, *codec), "Mod1");
    const auto full = hex("41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55");
    EXPECT_EQ(showText(full, *codec), "ABCDEFGHIJKLMNOPQRSTU");
    const auto chinese = hex("D6 D0 CE C4 00 00");
    EXPECT_EQ(showText(chinese, *codec), test::kZhongWen);
    const std::array<std::uint8_t, 4> empty{};
    EXPECT_EQ(showText(empty, *codec), "");
}

// An empty text means no change, so a name cannot be erased by clearing its box.
TEST_F(TextCoding, WriteClearsTheRestOfTheFieldAndEmptyLeavesItAlone) {
    auto field = hex("4C 6F 6E 67 4E 61 6D 65 00 00"); // "LongName"
    ASSERT_TRUE(storeText("Ab", field, *codec, "设备名"));
    EXPECT_EQ(toHex(field), "41 62 00 00 00 00 00 00 00 00");

    auto kept = hex("4C 6F 6E 67 4E 61 6D 65 00 00");
    ASSERT_TRUE(storeText("", kept, *codec, "设备名"));
    EXPECT_EQ(toHex(kept), "4C 6F 6E 67 4E 61 6D 65 00 00");

    std::array<std::uint8_t, 6> zh{};
    // The filler makes the clearing visible: the text takes four of the six bytes, and the last
    // two must turn from EE to 00.
    zh.fill(0xEE);
    ASSERT_TRUE(storeText(test::kZhongWen, zh, *codec, "设备名"));
    EXPECT_EQ(toHex(zh), "D6 D0 CE C4 00 00");
}

TEST_F(TextCoding, WritingBackTheShownTextKeepsTheFieldByteForByte) {
    // Bytes after the zero byte and a character cut off at the field's end
    // both survive a write of the unchanged text.
    auto tail = hex("41 62 00 47 61 72 62");
    // Encoding "Ab" afresh would wipe the four bytes after the zero, so the store has to recognise
    // that the text is the one already shown.
    ASSERT_TRUE(storeText(showText(tail, *codec), tail, *codec, "设备名"));
    EXPECT_EQ(toHex(tail), "41 62 00 47 61 72 62");

    auto cut = hex("41 42 D6");
    EXPECT_EQ(showText(cut, *codec), "AB\xEF\xBF\xBD");
    // The lone lead byte D6 is shown as the replacement character U+FFFD, which code page 936
    // cannot encode. The write succeeds because the text equals what the field already shows.
    ASSERT_TRUE(storeText(showText(cut, *codec), cut, *codec, "设备名"));
    EXPECT_EQ(toHex(cut), "41 42 D6");

    // An edited text is written and the rest cleared.
    ASSERT_TRUE(storeText("Ac", tail, *codec, "设备名"));
    EXPECT_EQ(toHex(tail), "41 63 00 00 00 00 00");
}

TEST_F(TextCoding, WriteFillsTheFieldExactlyOrRefusesWithoutTouchingIt) {
    std::array<std::uint8_t, 21> name{};
    const std::string exact(21, 'x');
    ASSERT_TRUE(storeText(exact, name, *codec, "设备名"));
    EXPECT_EQ(showText(name, *codec), exact);

    const auto before = name;
    auto tooLong = storeText(std::string(22, 'y'), name, *codec, "设备名");
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().field, "设备名");
    EXPECT_NE(windowReason(tooLong.error()).find("21"), std::string::npos);
    EXPECT_EQ(name, before);

    // Eleven Chinese characters are 22 ANSI bytes although only 11 characters.
    std::string eleven;
    for (int i = 0; i < 11; ++i) {
        eleven += "\xE4\xB8\xAD";
    }
    EXPECT_FALSE(storeText(eleven, name, *codec, "设备名"));
    EXPECT_EQ(name, before);

    // A character code page 936 lacks (Thai U+0E01 is not in it) is refused, not replaced.
    auto unrepresentable = storeText("caf\xE0\xB8\x81", name, *codec, "DNS名");
    ASSERT_FALSE(unrepresentable);
    EXPECT_EQ(unrepresentable.error().field, "DNS名");
    EXPECT_EQ(windowReason(unrepresentable.error()), "含有当前代码页无法表示的字符");
    EXPECT_EQ(name, before);

    EXPECT_FALSE(storeText(std::string("a\0b", 3), name, *codec, "设备名"));
    EXPECT_EQ(name, before);
}

TEST(Ipv4Coding, ReadShowsThreeDigitGroups) {
    EXPECT_EQ(showIpv4({192, 168, 1, 5}), "192.168.001.005");
    EXPECT_EQ(showIpv4({0, 0, 0, 0}), "000.000.000.000");
    EXPECT_EQ(showIpv4({255, 10, 100, 9}), "255.010.100.009");
}

// Groups are judged by value and not by length, so the padded form that showIpv4 produces and a
// long run of zeros both parse.
TEST(Ipv4Coding, WriteParsesFourGroupsFirstGroupFirst) {
    struct Row {
        const char* text;
        Ipv4 address;
    } rows[] = {
        {"192.168.001.005", {192, 168, 1, 5}},
        {"192.168.1.5", {192, 168, 1, 5}}, // QLineEdit::text() drops the prompts
        {"10.0.0.1", {10, 0, 0, 1}},
        {"255.255.255.000", {255, 255, 255, 0}},
        {"000.000.000.000", {0, 0, 0, 0}},
        {"0001.02.3.00000000000000000000000009", {1, 2, 3, 9}}, // leading zeros do not count
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        auto v = parseIpv4Box(r.text, "设备IP");
        ASSERT_TRUE(v);
        // Success has two forms: a result without an error may still hold no address, so both
        // layers are checked before the value is used.
        ASSERT_TRUE(v.value().has_value());
        EXPECT_EQ(*v.value(), r.address);
    }
}

TEST(Ipv4Coding, EmptyBoxHoldsNoAddressAndPartlyFilledIsAnError) {
    for (const char* empty : {"", "...", "___.___.___.___", " . . . "}) {
        SCOPED_TRACE(empty);
        auto v = parseIpv4Box(empty, "目的IP");
        ASSERT_TRUE(v);
        EXPECT_FALSE(v.value().has_value());
    }
    for (const char* bad : {"192.168.1.", "192.168..5", "192.168.1", "1.2.3.4.5", "256.1.1.1",
                            "1.2.3.999", "19_.168.001.005", "192.168.001.__5", "a.b.c.d",
                            "1.2.3.-4", "1.2.3.4 ", "0001.2.3.4x", "1,2,3,4", "1.2.3.1000"}) {
        SCOPED_TRACE(bad);
        auto v = parseIpv4Box(bad, "目的IP");
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error().field, "目的IP");
        EXPECT_NE(windowReason(v.error()).find("IP地址格式错误"), std::string::npos);
    }
    // Which group is wrong, and how.
    const std::pair<const char*, const char*> faults[] = {
        {"1.2.3.0256", "第4段大于255"},
        {"1.99999999999999999999999.3.4", "第2段大于255"}, // beyond any integer type
        {"+1.2.3.4", "第1段不是数字"},
        {"1. 2.3.4", "第2段不是数字"},
        {"1.2..4", "第3段为空"},
    };
    for (const auto& [bad, reason] : faults) {
        SCOPED_TRACE(bad);
        auto v = parseIpv4Box(bad, "目的IP");
        ASSERT_FALSE(v);
        EXPECT_NE(windowReason(v.error()).find(reason), std::string::npos)
            << windowReason(v.error());
    }
}

TEST(PortCoding, UnsignedSixteenBitsBothWays) {
    // 50000 is 0xC350; read as a signed 16-bit number it would show as -15536.
    EXPECT_EQ(showPort(50000), "50000"); // the bytes 50 C3
    EXPECT_EQ(showPort(0), "0");
    EXPECT_EQ(storePort("50000", "本地端口").value(), 50000);
    EXPECT_EQ(storePort("12.5", "本地端口").value(), 12);
    EXPECT_EQ(storePort("13.5", "本地端口").value(), 14);
    EXPECT_EQ(storePort(" 80 ", "本地端口").value(), 80);
    // An empty box is refused here, unlike in the serial boxes, where it reads as 0. The last text
    // ends in the letter O, not a zero.
    for (const char* bad : {"65536", "-1", "", "abc", "8O"}) {
        auto v = storePort(bad, "目的端口号");
        ASSERT_FALSE(v) << bad;
        EXPECT_EQ(v.error().field, "目的端口号");
    }
}

TEST(PackValueCoding, SignedThirtyTwoBitsBothWays) {
    EXPECT_EQ(showPackValue(-3), "-3");
    EXPECT_EQ(showPackValue(INT32_MIN), "-2147483648");
    EXPECT_EQ(storePackValue("-3", "RX打包超时").value(), -3);
    EXPECT_EQ(storePackValue("1024", "RX打包长度").value(), 1024);
    EXPECT_EQ(storePackValue("5000", "RX打包长度").value(), 5000); // "<=1024" is not enforced
    EXPECT_EQ(storePackValue("2147483647", "f").value(), INT32_MAX);
    EXPECT_FALSE(storePackValue("2147483648", "f"));
    EXPECT_FALSE(storePackValue("", "f"));
    // Every value shown reads back to itself.
    for (std::int32_t v : {INT32_MIN, -1, 0, 1, 1024, INT32_MAX}) {
        EXPECT_EQ(storePackValue(showPackValue(v), "f").value(), v);
    }
}

TEST(SerialCoding, LeadingNumberWithinItsRange) {
    EXPECT_EQ(storeBaudRate("115200", "波特率").value(), 115200);
    EXPECT_EQ(storeBaudRate(" 9600 baud", "波特率").value(), 9600);
    // Text without a leading number gives 0 and no error, so a mistyped baud rate is stored as 0.
    EXPECT_EQ(storeBaudRate("fast", "波特率").value(), 0);
    // The baud rate is limited just by the signed 32-bit range, so a negative number passes.
    EXPECT_EQ(storeBaudRate("-5", "波特率").value(), -5);
    auto huge = storeBaudRate("2147483648", "波特率");
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().field, "波特率");

    EXPECT_EQ(storeSerialByte("8", "数据位").value(), 8);
    // The number may be followed by an explanation, which is ignored.
    EXPECT_EQ(storeSerialByte("4 (none)", "校验位").value(), 4);
    EXPECT_EQ(storeSerialByte("1.5", "停止位").value(), 2);
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2.
    EXPECT_EQ(storeSerialByte("2.5", "停止位").value(), 2);
    EXPECT_EQ(storeSerialByte("", "停止位").value(), 0);
    // Data bits, stop bits and parity each occupy one byte, so values outside 0..255 are refused
    // and not wrapped.
    EXPECT_FALSE(storeSerialByte("256", "数据位"));
    EXPECT_FALSE(storeSerialByte("-1", "数据位"));
}

} // namespace
} // namespace quillon
