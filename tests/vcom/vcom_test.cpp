// quillon-vcom's rules without a network: targets and configuration lines,
// what a port's block maps to, the serial settings in termios, the back-off,
// and the status as people read it.
#include "endpoint.h"
#include "mapping.h"
#include "messages.h"
#include "reconnect.h"
#include "refusal.h"
#include "serial_settings.h"
#include "status.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace quillon::vcom {
namespace {

// Four spellings of one hardware address have to give the same port, or one module port could be
// mapped twice unnoticed. In the form with colons the last group is the serial port:
// 00:0a:35:01:02:0b:2 is port 2 of 00-0A-35-01-02-0B.
TEST(Target, ModulePortsAndHostPorts) {
    const HardwareAddress a{0x00, 0x0A, 0x35, 0x01, 0x02, 0x0B};
    for (const char* text :
         {"00-0A-35-01-02-0B:2", "0-A-35-1-2-B:2", "00:0a:35:01:02:0b:2", "000A3501020B:2"}) {
        auto t = parseTarget(text);
        ASSERT_TRUE(t.ok()) << text;
        // `std::get` throws when the variant holds the other kind, so a module target taken for a
        // host fails the test here.
        EXPECT_EQ(std::get<ModulePort>(t.value()), (ModulePort{a, 2})) << text;
    }
    auto host = parseTarget("192.168.77.21:4001");
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(std::get<HostPort>(host.value()), (HostPort{"192.168.77.21", 4001}));
    EXPECT_EQ(targetText(host.value()), "192.168.77.21:4001");
    // The text is built from the parsed value, not from what was typed, so the short form comes
    // out in full.
    EXPECT_EQ(targetText(parseTarget("0-A-35-1-2-B:1").value()), "00-0A-35-01-02-0B:1");
}

// A hardware address before the colon limits the number to 1 or 2, and any other host takes a TCP
// port from 1 to 65535. Both edges are tried: 0 and 3 for the module, 0 and 65536 for the host. An
// empty host or an empty port makes the text no target at all, rather than a bad number.
TEST(Target, RefusedWithWhatToWrite) {
    const struct {
        const char* text;
        const char* says;
    } rows[] = {
        {"00-0A-35-01-02-0B:3", "a module has the serial ports 1 and 2, not '3'"},
        {"00-0A-35-01-02-0B:0", "a module has the serial ports 1 and 2, not '0'"},
        {"host:0", "the TCP port '0' is not a number from 1 to 65535"},
        {"host:65536", "the TCP port '65536' is not a number from 1 to 65535"},
        {"host:12x", "the TCP port '12x'"},
        {"nowhere", "'nowhere' is no target"},
        {":4001", "is no target"},
        {"host:", "is no target"},
    };
    for (const auto& row : rows) {
        auto t = parseTarget(row.text);
        ASSERT_FALSE(t.ok()) << row.text;
        // Only a part of the message is compared, so the words around it may change without
        // breaking these rows.
        EXPECT_NE(cli::messageText(t.error()).find(row.says), std::string::npos)
            << cli::messageText(t.error());
    }
    // The target is a valid one, which leaves the device path as the only thing to refuse.
    auto relative = makeMapping("ttyQ0", "host:1");
    ASSERT_FALSE(relative.ok());
    EXPECT_NE(cli::messageText(relative.error()).find("not an absolute path"), std::string::npos);
}

TEST(ConfigFile, GoodLines) {
    // The text mixes what a hand-edited file may hold: a comment, an empty line, several blanks
    // between words, a CR before the line end, a leading tab, a comment after the options, and a
    // last line without a newline.
    auto parsed = parseConfig("# quillon-vcom\n"
                              "adapter 192.168.77.1\n"
                              "\n"
                              "/dev/ttyQ0   00-0A-35-01-02-0B:1\r\n"
                              "\t/run/quillon/ttyQ1 00-0A-35-01-02-0B:2 no-settings  # x\n"
                              "/dev/ttyQ2 plc.example:502");
    // The parser returns either a whole file or a list of errors, so a configuration with one bad
    // line yields no mappings to start.
    ASSERT_TRUE(std::holds_alternative<ConfigFile>(parsed));
    const auto& file = std::get<ConfigFile>(parsed);
    EXPECT_EQ(file.adapter, "192.168.77.1");
    ASSERT_EQ(file.mappings.size(), 3u);
    EXPECT_EQ(file.mappings[0].device, "/dev/ttyQ0");
    EXPECT_EQ(file.mappings[0].line, 4);
    EXPECT_TRUE(file.mappings[0].followSettings);
    EXPECT_EQ(file.mappings[1].device, "/run/quillon/ttyQ1");
    EXPECT_FALSE(file.mappings[1].followSettings);
    EXPECT_EQ(file.mappings[2].line, 6);
}

TEST(ConfigFile, EveryBadLineWithItsNumber) {
    auto parsed = parseConfig("/dev/ttyQ0 00-0A-35-01-02-0B:1\n"
                              "/dev/ttyQ1\n"
                              "/dev/ttyQ0 host:1\n"
                              "/dev/ttyQ3 0-A-35-1-2-B:1\n"
                              "/dev/ttyQ4 host:2 fast\n"
                              "adapter\n"
                              "adapter a\n"
                              "adapter b\n");
    ASSERT_TRUE(std::holds_alternative<ConfigErrors>(parsed));
    const auto& lines = std::get<ConfigErrors>(parsed).lines;
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "line 2: '/dev/ttyQ1': write DEVICE TARGET [no-settings]");
    EXPECT_EQ(lines[1], "line 3: the device /dev/ttyQ0 comes twice");
    EXPECT_EQ(lines[2], "line 4: 00-0A-35-01-02-0B:1 comes twice");
    EXPECT_EQ(lines[3], "line 5: unknown option 'fast' (the one option is no-settings)");
    EXPECT_EQ(lines[4], "line 6: write 'adapter ADDRESS|NAME|MAC'");
    EXPECT_EQ(lines[5], "line 8: a second adapter line");
}

// Comments, blank lines and an adapter line do not count, so a file holding only these has nothing
// to map.
TEST(ConfigFile, HasMappingLines) {
    EXPECT_FALSE(hasMappingLines(""));
    EXPECT_FALSE(hasMappingLines("# only a comment\n\n  \nadapter 10.0.0.1\n"));
    EXPECT_TRUE(hasMappingLines("# x\n/dev/ttyQ0 00-0A-35-01-02-0B:1\n"));
    // A bad line counts: the program then says what is wrong with it.
    EXPECT_TRUE(hasMappingLines("nonsense\n"));
}

// A block with the module at 192.168.77.21 and port 1's record as given
// (offsets of the configuration block: port 1 at 169).
ModuleConfig blockWith(std::uint8_t enabled, std::uint8_t mode, std::uint16_t local,
                       std::uint8_t destKind = 0, std::uint8_t randomPort = 0) {
    // Bytes not set here stay zero, which is why port 2's record reads as off and the upper half
    // of the 32-bit baud rate at 183 and 184 is 0. Numbers go in low byte first: the local port
    // 4001 is 0x0FA1, stored as A1 0F, and 8A 13 is 0x138A, or 5002.
    ModuleConfig b;
    b.bytes[62] = 192, b.bytes[63] = 168, b.bytes[64] = 77, b.bytes[65] = 21;
    b.bytes[170] = enabled;
    b.bytes[171] = mode;
    b.bytes[172] = randomPort;
    b.bytes[173] = static_cast<std::uint8_t>(local & 0xFF);
    b.bytes[174] = static_cast<std::uint8_t>(local >> 8);
    b.bytes[175] = 192, b.bytes[176] = 168, b.bytes[177] = 77, b.bytes[178] = 1; // destIp
    b.bytes[179] = 0x8A, b.bytes[180] = 0x13;                                    // destPort 5002
    b.bytes[181] = 0x80, b.bytes[182] = 0x25;                                    // 9600
    b.bytes[185] = 7, b.bytes[186] = 2, b.bytes[187] = 1;                        // 7E2
    b.bytes[199] = destKind;
    return b;
}

// The program takes the opposite end of what the module does. Where the module is a server, the
// program goes to the module's address and local port; where it is a client, the program waits at
// the destination address and port stored in the block.
TEST(Endpoint, EachModeTakesItsRole) {
    auto server = endpointFromBlock(blockWith(1, 0, 4001), 1);
    ASSERT_TRUE(server.ok());
    // Mode 0 is a TCP server in the module, so this side connects.
    EXPECT_EQ(server.value().role, Role::TcpConnect);
    EXPECT_EQ(addressText(server.value().module), "192.168.77.21:4001");
    ASSERT_TRUE(server.value().settings.has_value());
    EXPECT_EQ(*server.value().settings, (SerialSettings{9600, 7, 2, Parity::Even}));

    auto client = endpointFromBlock(blockWith(1, 1, 4001), 1);
    ASSERT_TRUE(client.ok());
    EXPECT_EQ(client.value().role, Role::TcpListen);
    EXPECT_EQ(addressText(client.value().local), "192.168.77.1:5002");

    auto udpServer = endpointFromBlock(blockWith(1, 2, 4101), 1);
    ASSERT_TRUE(udpServer.ok());
    EXPECT_EQ(udpServer.value().role, Role::UdpToServer);
    EXPECT_EQ(addressText(udpServer.value().module), "192.168.77.21:4101");

    auto udpClient = endpointFromBlock(blockWith(1, 3, 4102, 0, 1), 1);
    ASSERT_TRUE(udpClient.ok());
    EXPECT_EQ(udpClient.value().role, Role::UdpAtClient);
    EXPECT_EQ(addressText(udpClient.value().local), "192.168.77.1:5002");
    // The block still stores 4102, but with the random-port byte set that number says nothing
    // about where the datagrams come from. Port 0 stands for not known beforehand.
    EXPECT_EQ(addressText(udpClient.value().module), "192.168.77.21:0"); // a random port
}

// The enabled byte has to be exactly 1: both 0 and 2 count as off, and the message gives the value
// found. A domain name as destination is refused for a client mode, because the address to listen
// at comes from the block's four address bytes.
TEST(Endpoint, PortsThatCannotBeMapped) {
    const struct {
        ModuleConfig block;
        const char* says;
    } rows[] = {
        {blockWith(0, 0, 4001), "port 1 is off in the module's block (portEnabled 0)"},
        {blockWith(2, 0, 4001), "(portEnabled 2)"},
        {blockWith(1, 7, 4001), "network mode 7, none of tcp-server"},
        {blockWith(1, 0, 0), "a tcp-server on port 0"},
        {blockWith(1, 1, 4001, 1), "destination is a domain name"},
    };
    for (const auto& row : rows) {
        auto e = endpointFromBlock(row.block, 1);
        ASSERT_FALSE(e.ok()) << row.says;
        EXPECT_NE(cli::messageText(e.error()).find(row.says), std::string::npos)
            << cli::messageText(e.error());
    }
    ModuleConfig nowhere = blockWith(1, 0, 4001);
    nowhere.bytes[62] = 0;
    EXPECT_FALSE(endpointFromBlock(nowhere, 1).ok());
    // Port 2's record (offset 104) is all zero here: off.
    EXPECT_FALSE(endpointFromBlock(blockWith(1, 0, 4001), 2).ok());
}

// A value the block refuses is logged with quillon-cli's English text of the
// refusal's code, naming the field and its caption.
TEST(Refusal, LoggedWithTheCodesEnglishText) {
    // The field table, the store and the log line are run together, since the line is built from
    // the code and the limits that the refused store hands back.
    const auto codec = makeCp936Codec();
    const struct {
        const char* field;
        const char* value;
        const char* line;
    } rows[] = {
        {"port1.dataBits", "300",
         "port1.dataBits: 300 is out of range 0..255 (端口1 数据位): the module's block cannot "
         "take it; the device keeps working at it, the module keeps its own value"},
        {"port2.baudRate", "4294967296",
         "port2.baudRate: 4294967296 is out of range -2147483648..2147483647 (端口2 波特率): the "
         "module's block cannot take it; the device keeps working at it, the module keeps its "
         "own value"},
    };
    // The limits are those of the field's storage, not of sensible settings: one byte for the data
    // bits, and a signed 32-bit number for the baud rate. 4294967296 is 2 to the 32nd power, which
    // a careless conversion would cut to 0.
    for (const auto& row : rows) {
        const FieldSpec* field = findField(row.field);
        ASSERT_NE(field, nullptr) << row.field;
        ModuleConfig block;
        const auto stored = storeField(*field, row.value, block, *codec);
        ASSERT_FALSE(stored.ok()) << row.field;
        EXPECT_EQ(stored.error().code, Refusal::OutOfRange);
        EXPECT_EQ(refusalLine(*field, row.value, stored.error()), row.line);
        EXPECT_EQ(block, ModuleConfig{}) << "a refusal leaves the block as it was";
    }
}

// A search entry: the address at bytes 0..3, the hardware address at 4..9,
// the name from 10.
DeviceEntry entryAt(std::uint8_t lastOctet, std::uint8_t lastMacByte) {
    // Entries differ only in the last octet of the IP address and the last byte of the hardware
    // address. Two entries with the same `lastMacByte` are therefore clones of each other, at
    // different addresses.
    DeviceEntry e;
    e.bytes[0] = 192, e.bytes[1] = 168, e.bytes[2] = 77, e.bytes[3] = lastOctet;
    e.bytes[4] = 0x02, e.bytes[5] = 0x51, e.bytes[6] = 0x56, e.bytes[7] = 0x00, e.bytes[8] = 0x00;
    e.bytes[9] = lastMacByte;
    e.bytes[10] = 'P', e.bytes[11] = 'u', e.bytes[12] = 'm', e.bytes[13] = 'p';
    return e;
}

// A module is found by its hardware address, so when two share one, nothing tells which of them a
// read or a write reaches. The check counts the entries with the wanted address: none or one
// passes, two or more are refused.
TEST(Endpoint, ACloneIsRefusedNamingEveryAddress) {
    const auto codec = makeCp936Codec();
    const HardwareAddress cloned{0x02, 0x51, 0x56, 0x00, 0x00, 0x05};
    // Wraps plain entries as a search result; the list is taken by value and moved in, so each
    // call builds its own.
    const auto searched = [](std::vector<DeviceEntry> entries) {
        cli::SearchResult r;
        r.entries = std::move(entries);
        return r;
    };
    // Found once, or not at all (the read then says whether it answers).
    EXPECT_TRUE(
        uniqueModule(cloned, searched({entryAt(21, 0x01), entryAt(25, 0x05)}), *codec).ok());
    EXPECT_TRUE(uniqueModule(cloned, searched({}), *codec).ok());

    // The answers arrive as 26, 21, 25, and the message lists 25 before 26: sorted, so the text
    // does not depend on which module answered first. The module at 21 has another hardware
    // address and is left out.
    auto two = uniqueModule(
        cloned, searched({entryAt(26, 0x05), entryAt(21, 0x01), entryAt(25, 0x05)}), *codec);
    ASSERT_FALSE(two.ok());
    EXPECT_EQ(cli::messageText(two.error()),
              "two modules answer with hardware address 02-51-56-00-00-05 (192.168.77.25 "
              "\"Pump\", 192.168.77.26 \"Pump\"): a cloned hardware address cannot be mapped "
              "safely (a read, a write or a connection may reach either module); give each "
              "module a hardware address of its own, or map one by its HOST:PORT");
    // The count is written as a word, and the ending changes with it: "either module" for two,
    // "any of them" for more.
    auto three = uniqueModule(
        cloned, searched({entryAt(27, 0x05), entryAt(25, 0x05), entryAt(26, 0x05)}), *codec);
    ASSERT_FALSE(three.ok());
    EXPECT_NE(cli::messageText(three.error())
                  .find("three modules answer with hardware address 02-51-56-00-00-05 "
                        "(192.168.77.25 \"Pump\", 192.168.77.26 \"Pump\", 192.168.77.27 "
                        "\"Pump\")"),
              std::string::npos)
        << cli::messageText(three.error());
    EXPECT_NE(cli::messageText(three.error()).find("may reach any of them"), std::string::npos);
}

// Each row goes into termios and back, so the two conversions must stay exact inverses. Mark and
// space parity need CMSPAR, a Linux flag: together with PARENB it makes the parity bit constant, 1
// with PARODD and 0 without.
TEST(SerialSettings, TermiosBothWays) {
    const struct {
        SerialSettings s;
        speed_t speed;
        tcflag_t bits;
    } rows[] = {
        {{9600, 7, 1, Parity::Even}, B9600, CS7 | PARENB},
        {{115200, 8, 1, Parity::None}, B115200, CS8},
        {{19200, 8, 2, Parity::Odd}, B19200, CS8 | CSTOPB | PARENB | PARODD},
        {{300, 5, 1, Parity::Mark}, B300, CS5 | PARENB | PARODD | CMSPAR},
        {{4000000, 6, 2, Parity::Space}, B4000000, CS6 | CSTOPB | PARENB | CMSPAR},
    };
    for (const auto& row : rows) {
        termios t{};
        ASSERT_TRUE(toTermios(row.s, t));
        EXPECT_EQ(cfgetospeed(&t), row.speed);
        // The mask picks out the framing bits. On Linux `c_cflag` also carries the speed, and
        // other flags may be set there, so comparing the whole field would fail.
        EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | PARENB | PARODD | CMSPAR), row.bits);
        EXPECT_EQ(fromTermios(t), row.s);
    }
    termios t{};
    // There is no termios constant for 12345 baud, so the conversion reports failure instead of
    // choosing a speed nearby.
    EXPECT_FALSE(toTermios({12345, 8, 1, Parity::None}, t));
    // B0 is the termios request to hang up, not a speed, so there are no serial settings to read
    // from it.
    cfsetospeed(&t, B0);
    EXPECT_FALSE(fromTermios(t).has_value());
    EXPECT_EQ(settingsText({9600, 7, 1, Parity::Even}), "9600 7E1");
}

// All four settings differ, yet with the flags left at their defaults only the baud rate and the
// stop bits are reported. Data bits and parity appear when both flags are set. The names follow a
// fixed order, and equal settings give an empty list.
TEST(SerialSettings, ChangedFieldsOnlyWhatTheTerminalCarries) {
    const SerialSettings before{115200, 8, 1, Parity::None};
    const SerialSettings after{9600, 7, 2, Parity::Even};
    EXPECT_EQ(changedFields(before, after, {}), (std::vector<std::string>{"baudRate", "stopBits"}));
    EXPECT_EQ(changedFields(before, after, {true, true}),
              (std::vector<std::string>{"baudRate", "dataBits", "stopBits", "parity"}));
    EXPECT_TRUE(changedFields(before, before, {true, true}).empty());
}

// `next` returns the present wait and doubles it for the call after: 500, 1000, 2000, 4000, 8000,
// then 8000 for good. `reset` goes back to the first wait, so one long outage does not slow the
// first retry of a later one.
TEST(Backoff, HalfASecondDoublingToEight) {
    Backoff b;
    std::vector<long> waits;
    for (int i = 0; i < 7; ++i) {
        waits.push_back(static_cast<long>(b.next().count()));
    }
    EXPECT_EQ(waits, (std::vector<long>{500, 1000, 2000, 4000, 8000, 8000, 8000}));
    b.reset();
    EXPECT_EQ(b.next().count(), 500);
}

TEST(Status, JsonAndText) {
    LinkStatus s;
    s.device = "/dev/ttyQ0";
    s.terminal = "/dev/pts/3";
    s.target = "00-0A-35-01-02-0B:1";
    s.mode = "tcp-server";
    s.peer = "192.168.77.21:4001";
    s.state = "connected";
    s.connected = true;
    s.since = 0;
    s.bytesToModule = 10;
    s.bytesFromModule = 20;
    s.reconnects = 3;
    s.lastError = "the module closed the connection";
    s.settings = "9600 8N1";
    // The readable text is made from the JSON, not from the `LinkStatus`, so both sides have to
    // agree on the key names. A renamed key shows up below, when the text is built.
    const std::string json = statusJson({s}, 42);
    EXPECT_NE(json.find("\"reconnects\": 3"), std::string::npos) << json;
    EXPECT_NE(json.find("\"pid\": 42"), std::string::npos);
    auto text = statusText(json);
    ASSERT_TRUE(text.ok());
    // The search stops right after "since": the time that follows is left unchecked, so the test
    // does not depend on how or in which time zone it is printed.
    EXPECT_NE(text.value().find("/dev/ttyQ0 -> 00-0A-35-01-02-0B:1 (tcp-server, "
                                "192.168.77.21:4001)\n  connected since "),
              std::string::npos)
        << text.value();
    EXPECT_NE(text.value().find("  bytes: 10 to the module, 20 from it\n  reconnects: 3\n"
                                "  settings: 9600 8N1 (followed into the module)\n"
                                "  last error: the module closed the connection\n"),
              std::string::npos)
        << text.value();
    // Valid JSON is not enough: a mapping without its fields is an error, not a status with blanks
    // in it. Text that is no JSON also comes back as an error.
    EXPECT_FALSE(statusText("{\"mappings\": [{}]}").ok());
    EXPECT_FALSE(statusText("not json").ok());
}

} // namespace
} // namespace quillon::vcom
