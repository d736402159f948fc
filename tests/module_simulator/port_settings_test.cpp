// What the simulator makes of a port record: literal block offsets (port 1
// at 169, port 2 at 104), values written out by hand.
#include "port_settings.h"

#include <gtest/gtest.h>

namespace orbisk::sim {
namespace {

using protocol::ConfigBlock;

// Low byte first, as the block stores its numbers: 6000 is 0x1770, so 0x70 goes to `at` and 0x17
// to `at + 1`.
void put16(ConfigBlock& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// The same order over four bytes: 115200 is 0x0001C200 and is stored as 00 C2 01 00. A negative
// number has to be cast to unsigned by the caller; its two's complement bits are then stored as
// they are.
void put32(ConfigBlock& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Port 1 as a UDP client to 192.168.77.1:7000 from 6000, 9600 7E2.
ConfigBlock udpClientBlock() {
    // The braces zero the whole block, and the tests rely on that: the random-port byte 172, the
    // domain byte 199 and all of port 2's record stay zero unless a test sets them.
    ConfigBlock b{};
    b[170] = 1;
    b[171] = 3;
    put16(b, 173, 6000);
    b[175] = 192, b[176] = 168, b[177] = 77, b[178] = 1;
    put16(b, 179, 7000);
    put32(b, 181, 9600);
    b[185] = 7;
    b[186] = 2;
    b[187] = 1;
    b[188] = 1;
    put32(b, 189, 16);
    put32(b, 193, 5);
    b[198] = 1;
    return b;
}

TEST(PortSettings, ReadsEveryFieldOfPortOne) {
    const PortSettings s = parsePort(udpClientBlock(), 1);
    EXPECT_EQ(s.error, "");
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.mode, NetworkMode::UdpClient);
    EXPECT_FALSE(s.randomLocalPort);
    EXPECT_EQ(s.localPort, 6000);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into further macro arguments.
    EXPECT_EQ(s.destIp, (protocol::Ipv4{192, 168, 77, 1}));
    EXPECT_EQ(s.destPort, 7000);
    EXPECT_EQ(s.baudRate, 9600);
    EXPECT_EQ(s.dataBits, 7);
    EXPECT_EQ(s.stopBits, 2);
    EXPECT_EQ(s.parity, 1);
    EXPECT_TRUE(s.closeOnCableLoss);
    EXPECT_EQ(s.packLength, 16);
    EXPECT_EQ(s.packTimeout, 5);
    EXPECT_TRUE(s.clearOnConnect);
    EXPECT_FALSE(s.destIsDomain);
    EXPECT_EQ(serialSummary(s), "9600 7E2");
    // Port 2's record (offset 104) is all zero: off.
    EXPECT_FALSE(parsePort(udpClientBlock(), 2).enabled);
}

// Both records have the same layout, 65 bytes apart: the enabled byte is 170 for port 1 and 105
// for port 2, the local port 173 and 108, the baud rate 181 and 116.
TEST(PortSettings, PortTwoLiesBeforePortOne) {
    ConfigBlock b{};
    b[105] = 1;
    b[106] = 0;
    put16(b, 108, 4002);
    put32(b, 116, 115200);
    b[120] = 8, b[121] = 1, b[122] = 4;
    const PortSettings s = parsePort(b, 2);
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.mode, NetworkMode::TcpServer);
    EXPECT_EQ(s.localPort, 4002);
}

TEST(PortSettings, MalformedValuesSayWhyThePortIsNotBridged) {
    struct Case {
        std::size_t at;
        std::uint8_t value;
        const char* reason;
    };
    // Each row changes one byte of a block that is otherwise accepted, so the reason found can
    // only come from that byte. For the baud rate only the low byte changes: 9600 is 0x2580, and
    // 0x39 in place of 0x80 makes 9529.
    const Case cases[] = {
        {170, 2, "portEnabled is 2"},   {171, 4, "network mode 4"},
        {171, 255, "network mode 255"}, {181, 0x39, "baud rate 9529"}, // 0x2539: no terminal speed
        {185, 9, "9 data bits"},        {185, 4, "4 data bits"},
        {186, 3, "3 stop bits"},        {187, 5, "parity code 5"},
        {179, 0, "destination port 0"}, {199, 1, "destination name"}, // a domain, but no name
    };
    for (const auto& c : cases) {
        ConfigBlock b = udpClientBlock();
        // Port 7000 is 0x1B58. Clearing the low byte alone would leave 0x1B00, the valid port
        // 6912, so the high byte has to go too.
        if (c.at == 179) {
            b[180] = 0;
        }
        b[c.at] = c.value;
        const PortSettings s = parsePort(b, 1);
        EXPECT_NE(s.error.find(c.reason), std::string::npos) << c.at << ": " << s.error;
    }
    // Mode byte 171 stays 0, a TCP server, which needs a local port but no destination: the
    // destination port is 0 here as well and is not what gets reported.
    ConfigBlock server{};
    server[170] = 1;
    put32(server, 181, 115200);
    server[185] = 8, server[186] = 1, server[187] = 4;
    EXPECT_EQ(parsePort(server, 1).error, "local port 0");
    put32(server, 181, static_cast<std::uint32_t>(-9600));
    EXPECT_NE(parsePort(server, 1).error.find("baud rate -9600"), std::string::npos);
    ConfigBlock named = udpClientBlock();
    named[199] = 1;
    const char evil[] = "a;rm -rf";
    // The `- 1` leaves out the literal's closing zero; the zeros already in the block end the name
    // after eight bytes.
    std::copy(std::begin(evil), std::end(evil) - 1, named.begin() + 200);
    EXPECT_NE(parsePort(named, 1).error.find("not a host name"), std::string::npos);
    // Twenty bytes without a zero: the name ends with the field.
    std::fill(named.begin() + 200, named.begin() + 220, 'x');
    const PortSettings full = parsePort(named, 1);
    EXPECT_EQ(full.error, "");
    EXPECT_EQ(full.dnsName, std::string(20, 'x'));
}

TEST(PortSettings, PackLimitAndAddress) {
    PortSettings s;
    // Zero and negative lengths both mean no limit of the port's own, which leaves the largest UDP
    // payload over IPv4: 65535 - 20 - 8 = 65507. Longer lengths are cut to the same value.
    s.packLength = 0;
    EXPECT_EQ(packLimit(s), 65507u);
    s.packLength = -5;
    EXPECT_EQ(packLimit(s), 65507u);
    s.packLength = 1;
    EXPECT_EQ(packLimit(s), 1u);
    s.packLength = 1000000;
    EXPECT_EQ(packLimit(s), 65507u);

    ConfigBlock b{};
    b[62] = 10, b[63] = 1, b[64] = 2, b[65] = 3;
    b[70] = 255, b[71] = 255, b[72] = 0, b[73] = 0;
    b[74] = 1;
    const ModuleAddress a = parseAddress(b);
    EXPECT_EQ(a.ip, (protocol::Ipv4{10, 1, 2, 3}));
    EXPECT_EQ(a.mask, (protocol::Ipv4{255, 255, 0, 0}));
    EXPECT_TRUE(a.dhcp);
    b[74] = 2; // grayed is not on
    EXPECT_FALSE(parseAddress(b).dhcp);
}

} // namespace
} // namespace orbisk::sim
