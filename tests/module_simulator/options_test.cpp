// orbisk_simulator's command line: defaults, values, and the exact message a
// user sees for a mistake (the usage follows every one).
#include "options.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orbisk::sim {
namespace {

// Runs the parser the way main would: the tests pass only the user's arguments, and the program
// name goes in front here. The vector is taken by value so that this insert never touches the
// caller's list, such as a row of the table of mistakes.
CommandLine parse(std::vector<std::string> args) {
    args.insert(args.begin(), "orbisk_simulator");
    // The pointers borrow the strings' own buffers, so they are collected only after the insert,
    // which may move every string. They die with args on return, so a result that kept one of them
    // would dangle.
    std::vector<const char*> argv;
    for (const auto& a : args) {
        argv.push_back(a.c_str());
    }
    // The count includes the program name. No null pointer follows the last argument here, unlike
    // in main's argv, so the parser has to stop at the count.
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(SimulatorOptions, DefaultsWithoutArguments) {
    const auto c = parse({});
    // ASSERT rather than EXPECT, since the next line dereferences the options and the test must
    // end here if there are none.
    ASSERT_TRUE(c.options);
    const Options& o = *c.options;
    EXPECT_EQ(o.count, 1U);
    // A count of 1 looks the same whether it is the default or came from "--count 1"; only this
    // flag tells the two apart.
    EXPECT_FALSE(o.countGiven);
    EXPECT_EQ(o.subnet, (protocol::Ipv4{10, 77, 0, 0}));
    EXPECT_EQ(o.prefix, 16U);
    EXPECT_EQ(o.bind, (protocol::Ipv4{0, 0, 0, 0}));
    EXPECT_EQ(o.port, 47730U);
    EXPECT_TRUE(o.fixture.empty());
    EXPECT_TRUE(o.state.empty());
    EXPECT_FALSE(o.quiet);
    EXPECT_EQ(o.faults.seed, 1U);
    EXPECT_EQ(o.faults.lossPct, 0U);
    EXPECT_TRUE(o.bridges.serialDir.empty());
    EXPECT_EQ(c.exitStatus, 0);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "");
}

TEST(SimulatorOptions, EveryOptionTakesItsValue) {
    // One long command line with a different number for nearly every option, so a value stored in
    // the wrong field shows up. The switches without a value stand directly before another option
    // or at the end: if --duplicate swallowed the next word, --corrupt would be lost.
    const auto c = parse({"--count",
                          "12",
                          "--subnet",
                          "10.99.0.0/22",
                          "--bind",
                          "127.0.0.1",
                          "--port",
                          "0",
                          "--state",
                          "/tmp/s",
                          "--loss",
                          "30",
                          "--reply-loss",
                          "5",
                          "--drop-first-replies",
                          "2",
                          "--delay",
                          "7",
                          "--duplicate",
                          "--corrupt",
                          "4",
                          "--stray",
                          "--refuse",
                          "get,reset",
                          "--seed",
                          "4294967295",
                          "--serial-dir",
                          "/tmp/d",
                          "--interface",
                          "lab0",
                          "--dhcp-pool",
                          "10.1.0.5-10.1.0.7/16",
                          "--quiet"});
    ASSERT_TRUE(c.options) << c.err;
    const Options& o = *c.options;
    EXPECT_EQ(o.count, 12U);
    EXPECT_TRUE(o.countGiven);
    EXPECT_EQ(o.subnet, (protocol::Ipv4{10, 99, 0, 0}));
    EXPECT_EQ(o.prefix, 22U);
    EXPECT_EQ(o.bind, (protocol::Ipv4{127, 0, 0, 1}));
    // Zero is a valid port here, and it differs from the default, so this also shows that the
    // value was really taken.
    EXPECT_EQ(o.port, 0U);
    EXPECT_EQ(o.state, "/tmp/s");
    EXPECT_EQ(o.faults.lossPct, 30U);
    EXPECT_EQ(o.faults.replyLossPct, 5U);
    EXPECT_EQ(o.faults.dropFirstReplies, 2U);
    EXPECT_EQ(o.faults.delayMs, 7U);
    EXPECT_TRUE(o.faults.duplicate);
    EXPECT_EQ(o.faults.corruptPct, 4U);
    EXPECT_TRUE(o.faults.stray);
    // Of the four operations only the two in "get,reset" may be set; the ones not named stay
    // false.
    EXPECT_FALSE(o.faults.refuseSearch);
    EXPECT_TRUE(o.faults.refuseGet);
    EXPECT_FALSE(o.faults.refuseSet);
    EXPECT_TRUE(o.faults.refuseReset);
    // The largest value 32 bits can hold, 2^32 - 1; one more is refused in the table of mistakes
    // below.
    EXPECT_EQ(o.faults.seed, 4294967295U);
    EXPECT_EQ(o.bridges.serialDir, "/tmp/d");
    EXPECT_EQ(o.bridges.interface, "lab0");
    // The range is written out address by address with both ends included, so .5 to .7 gives three
    // entries in ascending order.
    EXPECT_EQ(o.bridges.dhcpPool,
              (std::vector<protocol::Ipv4>{{10, 1, 0, 5}, {10, 1, 0, 6}, {10, 1, 0, 7}}));
    // The prefix becomes a mask: 16 leading one bits are two bytes of 255.
    EXPECT_EQ(o.bridges.dhcpMask, (protocol::Ipv4{255, 255, 0, 0}));
    EXPECT_TRUE(o.quiet);
}

TEST(SimulatorOptions, NumbersAsTheyHaveAlwaysBeenRead) {
    // White space before the number and a plus sign pass; the last of a
    // repeated option counts.
    for (const auto& [text, want] : std::vector<std::pair<std::string, unsigned>>{
             {" 5", 5}, {"+5", 5}, {"007", 7}, {"65000", 65000}}) {
        const auto c = parse({"--count", text});
        // The text is part of the message because all rows share this line. A failure ends the
        // whole test, so later rows are not tried.
        ASSERT_TRUE(c.options) << text << ": " << c.err;
        EXPECT_EQ(c.options->count, want) << text;
    }
    const auto c = parse({"--count", "2", "--count", "3"});
    ASSERT_TRUE(c.options);
    EXPECT_EQ(c.options->count, 3U);
}

TEST(SimulatorOptions, FreshModulesArrivingOneAfterAnother) {
    const auto c = parse({"--count", "20", "--factory", "--arrive-every", "0.25"});
    ASSERT_TRUE(c.options) << c.err;
    EXPECT_TRUE(c.options->factory);
    EXPECT_EQ(c.options->count, 20U);
    EXPECT_EQ(c.options->arriveEvery, std::chrono::milliseconds(250));
    // Seconds become whole milliseconds, and the digits after the point count by their place:
    // "1.5" is 1000 + 500, and "007.10" is 7000 + 100, not 7010. "0.001" and "3600" are the two
    // ends of the accepted range.
    const std::vector<std::pair<std::string, long long>> seconds = {
        {"2", 2000}, {"0.001", 1}, {"1.5", 1500}, {"3600", 3600000}, {"007.10", 7100}};
    for (const auto& [text, ms] : seconds) {
        const auto r = parse({"--arrive-every", text});
        ASSERT_TRUE(r.options) << text << ": " << r.err;
        EXPECT_EQ(r.options->arriveEvery.count(), ms) << text;
    }
    const auto plain = parse({});
    ASSERT_TRUE(plain.options);
    EXPECT_FALSE(plain.options->factory);
    // Zero stands for "not given": the option itself refuses "0", so no command line can ask for
    // it.
    EXPECT_EQ(plain.options->arriveEvery.count(), 0);
}

TEST(SimulatorOptions, HelpPrintsTheUsageAndEnds) {
    for (const char* flag : {"--help", "-h"}) {
        const auto c = parse({flag});
        // Help leaves the options empty just as a mistake does, so a caller has to take the
        // outcome from the exit status: 0 here, 2 for a mistake.
        EXPECT_FALSE(c.options);
        EXPECT_EQ(c.exitStatus, 0);
        EXPECT_EQ(c.out, kUsage);
        EXPECT_EQ(c.err, "");
    }
    // Help before a mistake still helps; a mistake before help is reported.
    EXPECT_EQ(parse({"--help", "--bogus"}).exitStatus, 0);
    EXPECT_EQ(parse({"--bogus", "--help"}).err, usageErrorText("unknown switch --bogus"));
    // Only the first two lines of the usage are fixed here; the text after them may change without
    // breaking this test.
    EXPECT_TRUE(std::string(kUsage).starts_with(
        "usage: orbisk_simulator [options]\n       orbisk_simulator --dump-state DIR MAC\n"));
}

// Arguments are judged from left to right and the first mistake is the one reported, as the two
// rows pairing --bogus with a bad --count show. A value that is absent ("--count" last, or
// "--port=") gets "needs a value", while an empty argument of its own counts as a malformed
// number. A minus sign is refused even in "-0".
TEST(SimulatorOptions, MistakesGiveTheirMessageAndStatus2) {
    std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"--bogus"}, "unknown switch --bogus"},
        {{"-x"}, "unknown switch -x"},
        {{"positional"}, "unknown switch positional"},
        {{"--quiet", "extra"}, "unknown switch extra"},
        {{"--bogus", "--count", "abc"}, "unknown switch --bogus"},
        {{"--count", "abc", "--bogus"}, "--count wants a number from 0 to 65000"},
        {{"--count"}, "--count needs a value"},
        {{"--port="}, "--port needs a value"},
        {{"--quiet", "--state"}, "--state needs a value"},
        {{"--count", "abc"}, "--count wants a number from 0 to 65000"},
        {{"--count", "-1"}, "--count wants a number from 0 to 65000"},
        {{"--count", "65001"}, "--count wants a number from 0 to 65000"},
        {{"--count", "5x"}, "--count wants a number from 0 to 65000"},
        {{"--count", "0x5"}, "--count wants a number from 0 to 65000"},
        {{"--count", ""}, "--count wants a number from 0 to 65000"},
        {{"--port", "-0"}, "--port wants a number from 0 to 65535"},
        {{"--port", "65536"}, "--port wants a number from 0 to 65535"},
        {{"--loss", "101"}, "--loss wants a number from 0 to 100"},
        {{"--reply-loss", "x"}, "--reply-loss wants a number from 0 to 100"},
        {{"--drop-first-replies", "1000001"},
         "--drop-first-replies wants a number from 0 to 1000000"},
        {{"--delay", "600001"}, "--delay wants a number from 0 to 600000"},
        {{"--corrupt", "200"}, "--corrupt wants a number from 0 to 100"},
        {{"--seed", "4294967296"}, "--seed wants a number from 0 to 4294967295"},
        {{"--subnet", "10.0.0.0"}, "--subnet wants ADDR/PREFIX"},
        {{"--subnet", "10.0.0/8"}, "--subnet wants ADDR/PREFIX"},
        {{"--subnet", "10.0.0.0/31"}, "--subnet wants a number from 0 to 30"},
        {{"--bind", "1.2.3"}, "--bind wants an IPv4 address"},
        {{"--refuse", "foo"}, "--refuse: unknown operation \"foo\""},
        {{"--refuse", "get,"}, "--refuse: unknown operation \"\""},
        {{"--refuse", "get,bad"}, "--refuse: unknown operation \"bad\""},
        {{"--count", "3", "--fixture", "f"}, "--fixture and --count exclude each other"},
        {{"--interface", "eth0"}, "--interface and --dhcp-pool need --serial-dir"},
        {{"--dhcp-pool", "10.0.0.1-10.0.0.5"}, "--interface and --dhcp-pool need --serial-dir"},
        {{"--serial-dir", "d", "--dhcp-pool", "10.0.0.1"}, "--dhcp-pool wants FIRST-LAST[/PREFIX]"},
        {{"--serial-dir", "d", "--dhcp-pool", "10.0.0.5-10.0.0.1"},
         "--dhcp-pool: FIRST to LAST must hold 1 to 256 addresses"},
        {{"--serial-dir", "d", "--dhcp-pool", "10.0.0.1-10.0.1.1"},
         "--dhcp-pool: FIRST to LAST must hold 1 to 256 addresses"},
        {{"--serial-dir", "d", "--dhcp-pool", "10.0.0.1-10.0.0.5/33"},
         "--dhcp-pool wants a number from 0 to 32"},
        {{"--count", "1", "--dump-state", "/tmp", "02-4F-52-00-00-01"},
         "unknown switch --dump-state"},
        // Switches without a value, given one: CLI11 would take "=no" as
        // the switch and refuse "=x" in words of its own.
        {{"--quiet=x"}, "--quiet takes no value"},
        {{"--duplicate=no"}, "--duplicate takes no value"},
        {{"--help=1"}, "--help takes no value"},
        {{"--factory", "--fixture", "f"}, "--factory and --fixture exclude each other"},
        {{"--factory", "--subnet", "10.0.0.0/8"},
         "--factory modules answer at 192.168.1.200/24: no --subnet"},
    };
    // Both sides of the point need a digit, so "1." and ".5" fail; "0.0001" has a fourth decimal,
    // and "3600.001" is one millisecond past the end.
    for (const std::string bad : {"0", "0.0001", "3600.001", "1.", ".5", "-1", "1,5", "2s", ""}) {
        rows.push_back(
            {{"--arrive-every", bad},
             "--arrive-every wants seconds from 0.001 to 3600 (at most three decimals)"});
    }
    for (const auto& [args, message] : rows) {
        const auto c = parse(args);
        // A mistake yields no options at all, not even the values read before it, so nothing can
        // start on half a command line.
        EXPECT_FALSE(c.options) << message;
        EXPECT_EQ(c.exitStatus, 2) << message;
        EXPECT_EQ(c.out, "") << message;
        // The whole text is compared, so a second message or a missing usage would fail too.
        EXPECT_EQ(c.err, "orbisk_simulator: " + message + "\n" + kUsage) << message;
    }
}

} // namespace
} // namespace orbisk::sim
