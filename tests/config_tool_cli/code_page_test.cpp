// Files and plans made on a computer with another code page: a configuration
// file keeps the texts of its block whatever code page reads it, and a plan
// saved by a spreadsheet reads in any of the encodings and separators it
// saves. Run on Linux and under Wine with a Chinese and a Western locale.
#include "config_file.h"
#include "messages.h"
#include "plan.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quillon;
using namespace quillon::cli;

namespace {

// The plans in the first SpreadsheetPlan test write these same bytes as dash-separated hex,
// 00-0A-35-01-02-0B and 00-1C-D5-00-10-01, so a change here has to be made in those texts too.
const HardwareAddress kA{0x00, 0x0A, 0x35, 0x01, 0x02, 0x0B};
const HardwareAddress kB{0x00, 0x1C, 0xD5, 0x00, 0x10, 0x01};

// deviceName starts at byte 35 of the block (21 bytes), port1.dnsName at 200
// (20 bytes; port 1 is the block's second port record).
constexpr std::size_t kNameAt = 35;
// The port records are 65 bytes apart (104 and 169 in plantBlock), so the second one's dnsName
// lies 31 bytes into its record: 169 + 31 = 200.
constexpr std::size_t kDnsAt = 200;

// A block whose name is "模块0001" in code page 936: it reads right only in
// that page.
ModuleConfig plantBlock() {
    // The bytes not set below are expected to be zero: the tests compare the DNS name at 200 with
    // 20 zero bytes.
    ModuleConfig block;
    const std::uint8_t name[] = {0xC4, 0xA3, 0xBF, 0xE9, '0', '0', '0', '1'};
    std::copy(std::begin(name), std::end(name), block.bytes.begin() + kNameAt);
    block.bytes[95] = 1; // serial negotiation on, so that every field reads
    // The same offset, 19, in both port records.
    block.bytes[104 + 19] = 2;
    block.bytes[169 + 19] = 2;
    return block;
}

// Copies the bytes from at up to but not including at + width. The range is not checked, so the
// caller has to keep it inside the block. The casts are there because iterator arithmetic takes a
// signed distance.
std::vector<std::uint8_t> fieldAt(const ModuleConfig& block, std::size_t at, std::size_t width) {
    return {block.bytes.begin() + static_cast<long>(at),
            block.bytes.begin() + static_cast<long>(at + width)};
}

// Fills a text with zeros to the full width of its field, so that a comparison also covers the
// bytes after the text. Writing the 6 bytes of "Pump-7" over the 8-byte old name must leave no
// "01" behind. A text longer than width would be cut.
std::vector<std::uint8_t> padded(std::vector<std::uint8_t> bytes, std::size_t width) {
    bytes.resize(width, 0);
    return bytes;
}

// Owns one codec for each of the two code pages. The tests hand out references and raw pointers to
// them, which stay valid because the fixture object outlives the test body.
class CodePageFile : public testing::Test {
  protected:
    std::unique_ptr<AnsiCodec> chinese = makeCodePageCodec(936);
    std::unique_ptr<AnsiCodec> western = makeCodePageCodec(1252);
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // both codecs without checking them again.
        ASSERT_NE(chinese, nullptr);
        ASSERT_NE(western, nullptr);
    }
};

TEST_F(CodePageFile, TheFileNamesTheCodePageItsTextsAreIn) {
    const Json file = Json::parse(formatConfigFile(plantBlock(), "00-0A-35-01-02-0B", *chinese));
    EXPECT_EQ(file["codePage"], 936);
    EXPECT_EQ(file["fields"]["deviceName"], "模块0001");
    const Json there = Json::parse(formatConfigFile(plantBlock(), "00-0A-35-01-02-0B", *western));
    EXPECT_EQ(there["codePage"], 1252);
    // Code page 1252 reads each byte as one character, so the four bytes of the two Chinese
    // characters become four letters and signs, two UTF-8 bytes each: 0xC4 turns into C3 84. The
    // literal is split because the digits of 0001 would otherwise be taken into the \xA9 escape.
    EXPECT_EQ(there["fields"]["deviceName"], "\xC3\x84\xC2\xA3\xC2\xBF\xC3\xA9"
                                             "0001"); // Ä£¿é0001
}

// A backup taken where names are GBK restores where the code page is another,
// byte for byte; only what the user changed is coded, with the reader's code
// page, and what that page cannot hold is refused by the field's name.
TEST_F(CodePageFile, UnchangedTextsKeepTheirBytesChangedOnesTakeTheReadersCodePage) {
    const ModuleConfig block = plantBlock();
    const Json taken = Json::parse(formatConfigFile(block, "00-0A-35-01-02-0B", *chinese));
    // Returns the text of the backup with one field replaced, or unchanged when field is null. It
    // works on a copy of taken, so one case's edit does not reach the next.
    auto edited = [&](const char* field, const char* value) {
        Json j = taken;
        if (field != nullptr) {
            j["fields"][field] = value;
        }
        return j.dump();
    };
    struct Case {
        const char* what;
        std::string text;
        const AnsiCodec* reader;
        std::vector<std::uint8_t> name; // 21 bytes expected at 35, or empty: refused
        std::vector<std::uint8_t> dns;  // 20 bytes expected at 200
        const char* refusal = "";
    };
    // Eight bytes of text and 13 zeros.
    const std::vector<std::uint8_t> gbkName =
        padded({0xC4, 0xA3, 0xBF, 0xE9, '0', '0', '0', '1'}, 21);
    const std::vector<std::uint8_t> noDns(20, 0);
    // The values in the file are UTF-8 and the expected bytes are in the reader's code page: the
    // two bytes C3 BC of "Müller" become the single byte FC. A change to the DNS name must leave
    // the GBK name alone even though the reader's page is 1252.
    const Case cases[] = {
        {"unchanged, read on a Western system", edited(nullptr, nullptr), western.get(), gbkName,
         noDns},
        {"unchanged, read on a Chinese system", edited(nullptr, nullptr), chinese.get(), gbkName,
         noDns},
        {"another field changed on a Western system", edited("port1.dnsName", "log.plant"),
         western.get(), gbkName, padded({'l', 'o', 'g', '.', 'p', 'l', 'a', 'n', 't'}, 20)},
        {"the name changed to Western text on a Western system",
         edited("deviceName", "M\xC3\xBCller"), western.get(),
         padded({'M', 0xFC, 'l', 'l', 'e', 'r'}, 21), noDns},
        {"the name changed to Latin text on a Western system", edited("deviceName", "Pump-7"),
         western.get(), padded({'P', 'u', 'm', 'p', '-', '7'}, 21), noDns},
        {"the name changed to Chinese on a Chinese system", edited("deviceName", "模块0002"),
         chinese.get(), padded({0xC4, 0xA3, 0xBF, 0xE9, '0', '0', '0', '2'}, 21), noDns},
        {"the name changed to Chinese on a Western system",
         edited("deviceName", "模块0002"),
         western.get(),
         {},
         {},
         "deviceName: \"模块0002\" has characters that the code page cannot hold (设备名)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parsed = parseConfigFile(c.text, *c.reader);
        // An empty expected name marks a case that must be refused; there is no block to look at
        // then, so the loop goes on to the next case.
        if (c.name.empty()) {
            ASSERT_FALSE(parsed.ok());
            EXPECT_EQ(messageText(parsed.error()), c.refusal);
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << messageText(parsed.error());
        // This is the number recorded in the file, not the reader's: it stays 936 in the cases
        // read with the 1252 codec.
        EXPECT_EQ(parsed.value().codePage, 936u);
        EXPECT_EQ(fieldAt(parsed.value().block, kNameAt, 21), c.name);
        EXPECT_EQ(fieldAt(parsed.value().block, kDnsAt, 20), c.dns);
        // Everything else is the block's own.
        ModuleConfig rest = parsed.value().block;
        // Puts the original name and DNS name back into the copy. Both were checked above and may
        // rightly differ, so any difference left in the comparison is a byte that parsing should
        // not have touched.
        std::copy(block.bytes.begin() + kNameAt, block.bytes.begin() + kNameAt + 21,
                  rest.bytes.begin() + kNameAt);
        std::copy(block.bytes.begin() + kDnsAt, block.bytes.begin() + kDnsAt + 20,
                  rest.bytes.begin() + kDnsAt);
        EXPECT_EQ(rest, block);
    }
}

TEST_F(CodePageFile, TheSystemsCodePageReadsAChineseBackup) {
    // Whatever this computer's code page (936 on Linux and a Chinese Windows,
    // 1252 on a Western one), the backup comes back as it was taken.
    const ModuleConfig block = plantBlock();
    auto parsed =
        parseConfigFile(formatConfigFile(block, "00-0A-35-01-02-0B", *chinese), systemAnsiCodec());
    ASSERT_TRUE(parsed.ok()) << messageText(parsed.error());
    EXPECT_EQ(parsed.value().block, block);
}

TEST_F(CodePageFile, ACodePageThatCannotBeUsedIsRefused) {
    // The second argument need not be a real hardware address here: the last part of this test
    // expects a file made with "x" to parse.
    const Json good = Json::parse(formatConfigFile(plantBlock(), "x", *chinese));
    struct Case {
        Json codePage;
        const char* says;
    };
    // The first case is a number written as a JSON string. 0, -936 and 70000 are numbers, but lie
    // outside 1 to 65535. 12345 is a plausible number that has no converter, which gets a message
    // of its own.
    const Case cases[] = {
        {"936", "codePage: expected the number of a Windows code page"},
        {0, "codePage: expected the number"},
        {-936, "codePage: expected the number"},
        {70000, "codePage: expected the number"},
        {12345, "codePage: this computer cannot convert code page 12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Json j = good;
        j["codePage"] = c.codePage;
        auto parsed = parseConfigFile(j.dump(), *western);
        ASSERT_FALSE(parsed.ok());
        // Looks for a part of the message, since some of the expected texts give just its
        // beginning.
        EXPECT_NE(messageText(parsed.error()).find(c.says), std::string::npos)
            << messageText(parsed.error());
    }
    // A file from before code pages were recorded is read in the reader's.
    Json old = good;
    // The reader has to be the Chinese codec here: with no page recorded the name is coded in the
    // reader's, and 1252 cannot hold it. The result reports 0 for "not recorded", which cannot be
    // mistaken for a recorded page because a written 0 is refused above.
    old.erase("codePage");
    auto parsed = parseConfigFile(old.dump(), *chinese);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value().codePage, 0u);
    EXPECT_EQ(parsed.value().block, plantBlock());
}

// --- Plans as spreadsheets save them ----------------------------------------

std::string utf16(std::u16string_view text, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        // The braces make a string of exactly these two characters, so zero bytes are kept; with
        // parentheses it would mean a count and a fill character.
        out += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

TEST(SpreadsheetPlan, EveryEncodingAndSeparatorASpreadsheetSavesReadsAlike) {
    const auto gbk = makeCodePageCodec(936);
    ASSERT_NE(gbk, nullptr);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Every case spells the same two rows. The second name holds a comma, a semicolon and doubled
    // quotes, so it survives only if quoting is honoured whichever separator is in use, and its
    // port cell is left empty.
    const Case cases[] = {
        {"UTF-8 with a byte-order mark, commas, CRLF",
         "\xEF\xBB\xBFmac,deviceName,port1.localPort\r\n"
         "00-0A-35-01-02-0B,模块0001,4001\r\n"
         "00-1C-D5-00-10-01,\"Pump \"\"A\"\"; 2, east\",\r\n"},
        {"semicolons (a German or French spreadsheet)",
         "mac;deviceName;port1.localPort\r\n"
         "00-0A-35-01-02-0B;模块0001;4001\r\n"
         "00-1C-D5-00-10-01;\"Pump \"\"A\"\"; 2, east\";\r\n"},
        {"a sep= line first", "sep=;\r\n"
                              "mac;deviceName;port1.localPort\r\n"
                              "00-0A-35-01-02-0B;模块0001;4001\r\n"
                              "00-1C-D5-00-10-01;\"Pump \"\"A\"\"; 2, east\";\r\n"},
        {"GBK with commas (a Chinese system's spreadsheet)",
         "mac,deviceName,port1.localPort\r\n"
         "00-0A-35-01-02-0B,\xC4\xA3\xBF\xE9"
         "0001,4001\r\n"
         "00-1C-D5-00-10-01,\"Pump \"\"A\"\"; 2, east\",\r\n"},
        {"UTF-16 LE with tabs (\"Unicode text\")",
         utf16(u"mac\tdeviceName\tport1.localPort\r\n"
               u"00-0A-35-01-02-0B\t模块0001\t4001\r\n"
               u"00-1C-D5-00-10-01\t\"Pump \"\"A\"\"; 2, east\"\t\r\n",
               true)},
        {"UTF-16 BE with commas", utf16(u"mac,deviceName,port1.localPort\r\n"
                                        u"00-0A-35-01-02-0B,模块0001,4001\r\n"
                                        u"00-1C-D5-00-10-01,\"Pump \"\"A\"\"; 2, east\",\r\n",
                                        false)},
        {"empty header cells at the end, and under them",
         "mac,deviceName,port1.localPort,,\r\n"
         "00-0A-35-01-02-0B,模块0001,4001,,\r\n"
         "00-1C-D5-00-10-01,\"Pump \"\"A\"\"; 2, east\",,,\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto plan = parsePlan(c.bytes, *gbk);
        ASSERT_TRUE(plan.ok()) << messageText(plan.error());
        ASSERT_EQ(plan.value().size(), 2u);
        const PlanRow& first = plan.value()[0];
        EXPECT_EQ(first.module, kA);
        ASSERT_EQ(first.changes.size(), 2u);
        EXPECT_EQ(first.changes[0].first->name, "deviceName");
        EXPECT_EQ(first.changes[0].second, "模块0001");
        EXPECT_EQ(first.changes[1].first->name, "port1.localPort");
        EXPECT_EQ(first.changes[1].second, "4001");
        const PlanRow& second = plan.value()[1];
        EXPECT_EQ(second.module, kB);
        // Compared relative to the first row because the sep= line moves both rows down by one.
        EXPECT_EQ(second.line, first.line + 1);
        // The empty port cell is not a change: the row carries its name and nothing for
        // port1.localPort.
        ASSERT_EQ(second.changes.size(), 1u);
        EXPECT_EQ(second.changes[0].second, "Pump \"A\"; 2, east");
        EXPECT_TRUE(refusedCells(plan.value(), *gbk).empty());
    }
}

TEST(SpreadsheetPlan, WhatCannotBeReadIsRefusedWithItsLine) {
    const auto gbk = makeCodePageCodec(936);
    ASSERT_NE(gbk, nullptr);
    struct Case {
        std::string bytes;
        const char* says;
    };
    // GBK bytes after a UTF-8 mark are refused although the codec passed in could read them: the
    // mark settles the encoding. The NUL case gives its length, 6, because a string built from the
    // bare literal would stop at the first NUL. In the last two cases the header has four cells,
    // two of them empty; text under an empty one is refused, and so is a fifth cell even when it
    // is empty.
    const Case cases[] = {
        {"mac,deviceName\r\n00-0A-35-01-02-0B,ok\r\n00-1C-D5-00-10-01,\xFF\xFF\r\n",
         "line 3: the plan is neither UTF-8 text nor text of code page 936"},
        {"\xEF\xBB\xBFmac,deviceName\r\n00-0A-35-01-02-0B,\xC4\xA3\xBF\xE9\r\n",
         "line 2: the plan begins with a UTF-8 byte-order mark but is not UTF-8 text"},
        {utf16(u"mac,deviceName\r\n", true) + "x", "ends inside a character"},
        {utf16(u"mac,deviceName\r\n00-0A-35-01-02-0B,\xD800x\r\n", true),
         "line 2: the plan is UTF-16 (by its byte-order mark) but holds a broken character"},
        {std::string("m\0a\0c\0", 6), "line 1: the plan holds a NUL character"},
        {"mac,deviceName,,\r\n00-0A-35-01-02-0B,Pump,,x\r\n", "line 2: more cells than columns"},
        {"mac,deviceName,,\r\n00-0A-35-01-02-0B,Pump,,,\r\n", "line 2: more cells than columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        auto plan = parsePlan(c.bytes, *gbk);
        ASSERT_FALSE(plan.ok());
        EXPECT_NE(messageText(plan.error()).find(c.says), std::string::npos)
            << messageText(plan.error());
    }
}

TEST(SpreadsheetPlan, ANameWithALineBreakIsRefusedWithEveryOtherBadCell) {
    // Alt+Enter in a spreadsheet cell: saved quoted, over two lines.
    auto plan = parsePlan("mac,deviceName,port1.dnsName,port1.localPort\r\n"
                          "00-0A-35-01-02-0B,\"Pump\r\nNorth\",log,70000\r\n"
                          "00-1C-D5-00-10-01,ok,\"a\nb\",1\r\n");
    // Parsing succeeds: the break and the port 70000 are faults of single cells, which
    // refusedCells then gathers in row and column order instead of stopping at the first.
    ASSERT_TRUE(plan.ok()) << messageText(plan.error());
    const auto refused = refusedCells(plan.value(), systemAnsiCodec());
    const std::vector<std::string> expected = {
        "line 2, column 2: deviceName: the text holds a line break; a name is one line (设备名)",
        "line 2, column 4: port1.localPort: 70000 is out of range 0..65535 (端口1 本地端口)",
        "line 4, column 3: port1.dnsName: the text holds a line break; a name is one line "
        "(端口1 DNS名)",
    };
    EXPECT_EQ(refused, expected);
}

TEST(SpreadsheetPlan, TheSeparatorComesFromTheSepLineOrTheHeader) {
    struct Case {
        const char* text;
        char separator;
    };
    // A comment line and a blank line before the header are passed over, so the semicolon in "#
    // a;b" does not count. A header with a single column shows no separator and gives a comma. The
    // sep= line is also recognised after a byte-order mark.
    const Case cases[] = {
        {"mac,deviceName\n", ','},          {"mac;deviceName\n", ';'},
        {"mac\tdeviceName\n", '\t'},        {"sep=|\nmac|deviceName\n", '|'},
        {"# a;b\n\nmac\tdeviceName", '\t'}, {"mac\n", ','},
        {"\xEF\xBB\xBFsep=;\r\n", ';'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(planSeparator(c.text), c.separator) << c.text;
    }
}

} // namespace
