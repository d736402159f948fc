// The simulator's pieces without sockets: fixture files, the state folder,
// reply addressing, and what a write or reset does to the stored block.
#include "fixture.h"
#include "simulator.h"
#include "store.h"
#include "vectors.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sstream>

namespace orbisk::test {
namespace {

namespace fs = std::filesystem;
using namespace sim;

// Gives a test a fresh folder and deletes it, with all its contents, when the object goes out of
// scope. Declare it before any Store or SimRig that works in it: locals are destroyed in reverse
// order, so the folder then outlives its users.
class TempDir {
  public:
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "orbisk-sim-XXXXXX").string();
        // mkdtemp overwrites the six X's in the buffer it is given, so templ has to be a writable
        // string of its own; the finished path is then copied into path_.
        path_ = ::mkdtemp(templ.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Names are zero-filled arrays, so a zero in the first byte means an empty name. The module's
// hardware address is printed on failure because the loop gives no other hint which entry is at
// fault.
TEST(Fixture, TheExampleFileLoads) {
    const auto mods = loadFixture(ORBISK_EXAMPLE_FIXTURE);
    ASSERT_GE(mods.size(), 2U);
    for (const auto& m : mods) {
        EXPECT_NE(m.name[0], 0) << formatMac(m.mac);
    }
}

// The first module sets every field except the block, the second leaves out mask and version but
// brings a block, so each default is checked on a module that does not set that key.
TEST(Fixture, KeysAndDefaults) {
    // The block may be split over several lines.
    std::string rest = "block =";
    // 270 bytes here and the 16 on the fixture's own block line make 286, the full block. One byte
    // more or less and the parser would refuse the text instead of joining the lines.
    for (int i = 0; i < 270; ++i) {
        rest += " ff";
    }
    // The second hardware address is written with colons, lower case and no leading zeros, and its
    // name as hex bytes, so the other accepted notations are parsed in the same run.
    const auto mods = parseFixture(R"(# two modules
[module]
mac = 02-4F-52-00-00-01
ip = 10.77.0.10
mask = 255.255.0.0
name = 模块一
version = 3

[module]
mac = 2:4f:52:0:0:2
ip = 192.168.1.20
name-hex = 41 42 43
block = 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f
)" + rest + "\n");
    ASSERT_EQ(mods.size(), 2U);
    EXPECT_EQ(mods[0].mac, (HardwareAddress{0x02, 0x4F, 0x52, 0, 0, 1}));
    EXPECT_EQ(mods[0].ip, (Ipv4{10, 77, 0, 10}));
    EXPECT_EQ(mods[0].mask, (Ipv4{255, 255, 0, 0}));
    // "模块一" in code page 936, zero-filled after the name.
    const Name want{0xC4, 0xA3, 0xBF, 0xE9, 0xD2, 0xBB};
    // Name is a fixed-size array and the initialiser zeroes what it does not list, so this
    // comparison also proves that the bytes behind the name are zero.
    EXPECT_EQ(mods[0].name, want);
    EXPECT_EQ(mods[0].version, 3);
    // Without a block, the factory block holds the module's name and address.
    EXPECT_TRUE(std::equal(want.begin(), want.end(), mods[0].factory.begin() + 35));
    // The address sits at offset 62 of the block, four bytes in the order they are written: 10,
    // 77, 0, 10 at 62 to 65.
    EXPECT_TRUE(std::equal(mods[0].ip.begin(), mods[0].ip.end(), mods[0].factory.begin() + 62));
    EXPECT_EQ(mods[1].mask, (Ipv4{255, 255, 255, 0})); // default mask
    // The hex bytes 41 42 43 spell ABC, so index 2 holds the last letter.
    EXPECT_EQ(mods[1].name[2], 'C');
    EXPECT_EQ(mods[1].version, 1);
    EXPECT_EQ(mods[1].factory[15], 0x0F);
    // Index 15 is the last byte of the first block line and 16 the first of the second, so these
    // checks sit on both sides of the seam; 285 is the last byte of the block.
    EXPECT_EQ(mods[1].factory[16], 0xFF);
    EXPECT_EQ(mods[1].factory[285], 0xFF);
}

// The message a fixture text is refused with ("accepted" if it is not).
std::string fixtureError(const std::string& text) {
    // Only a FixtureError is turned into text. Another exception type escapes and fails the
    // calling test, so a fault cannot be reported by the wrong kind of error unnoticed.
    try {
        parseFixture(text);
        return "accepted";
    } catch (const FixtureError& e) {
        return e.what();
    }
}

// Lines count from 1 over the whole text, the [module] line included. A missing key has no line of
// its own, so those rows look for the key instead. In the name row, eleven characters take two
// bytes each in code page 936: 22 bytes, one more than the 21 that fit.
TEST(Fixture, EachFaultIsReportedWithItsLine) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"mac = 02-00-00-00-00-01\n", "line 1"}, // outside a module
        {"[module]\nip = 10.0.0.1\n", "without mac"},
        {"[module]\nmac = 02-00-00-00-00-01\n", "without ip"},
        {"[module]\nmac = 02-00-00-00-00-0G\n", "line 2"},
        {"[module]\nmac=2-0-0-0-0-1\nip = 10.0.0.300\n", "line 3"},
        {"[module]\nmac=2-0-0-0-0-1\nip=10.0.0.1\nversion = 256\n", "line 4"},
        {"[module]\nmac=2-0-0-0-0-1\nip=10.0.0.1\nversion = 3x\n", "line 4"},
        {"[module]\nmac=2-0-0-0-0-1\nip=10.0.0.1\nname = 一二三四五六七八九十一\n", "at most 21"},
        {"[module]\nmac=2-0-0-0-0-1\nip=10.0.0.1\nname = 😀\n", "code page 936"},
        {"[module]\nmac=2-0-0-0-0-1\nip=10.0.0.1\nname-hex = 4\n", "line 4"},
        {"[module]\nmac=2-0-0-0-0-1\nip=10.0.0.1\nblock = 00 11\n", "not 286"},
        {"[module]\nmac=2-0-0-0-0-1\nip=10.0.0.1\ncolour = red\n", "unknown key"},
        {"[module]\nmac=2-0-0-0-0-1\nip=10.0.0.1\njust words\n", "line 4"},
        {"[module]\nmac=2-0-0-0-0-1\nip=10.0.0.1\n[module]\nmac=2-0-0-0-0-1\nip=10.0.0.2\n",
         "used twice"},
    };
    // Only a fragment has to occur in the message, which leaves the wording free. Accepted text
    // yields "accepted", which contains none of the fragments, so a fault that slips through fails
    // here too.
    for (const auto& [text, want] : rows) {
        const std::string said = fixtureError(text);
        EXPECT_NE(said.find(want), std::string::npos) << said << "\nfor:\n" << text;
    }
}

// Compares complete messages, since a fragment search would not notice a line number given twice
// or the wrong line named beside the right words.
TEST(Fixture, MessagesNameTheLineOnceAndTheFaultItself) {
    // The whole message: the line of the fault itself, said once.
    const std::string head = "[module]\nmac=2-0-0-0-0-1\nip=10.0.0.1\n";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {head + "name = 一二三四五六七八九十一\n", "line 4: name has 22 bytes, at most 21 fit"},
        {head + "name = 😀\n", "line 4: name \"😀\" cannot be written in code page 936"},
        {head + "version = 1\nblock = 00 11\nblock = 22\n", "line 5: block has 3 bytes, not 286"},
        {head + "name = A\nname-hex = 42\n",
         "line 5: a module has one name: \"name-hex\" after \"name\""},
        {head + "name-hex = 42\nname = A\n",
         "line 5: a module has one name: \"name\" after \"name-hex\""},
        {head + "clone = yes\n", "line 1: clone of no earlier module: no module before it has the "
                                 "hardware address 02-00-00-00-00-01"},
        {head + "clone = maybe\n", "line 4: clone wants yes or no"},
        {head + "[module]\nmac=2-0-0-0-0-1\nip=10.0.0.2\nclone = no\n",
         "line 4: hardware address 02-00-00-00-00-01 used twice (\"clone = yes\" allows it)"},
    };
    for (const auto& [text, want] : rows) {
        EXPECT_EQ(fixtureError(text), want) << "for:\n" << text;
    }
}

// The first module's lines end in carriage return and line feed, the second's in line feed alone,
// so both endings are read within one text. Without clone = yes the repeated address would be
// refused.
TEST(Fixture, ByteOrderMarkAndClones) {
    // An editor's byte-order mark before the first line; a second module
    // with the first one's hardware address, allowed as a clone.
    const auto mods = parseFixture("\xEF\xBB\xBF[module]\r\nmac = 02-4F-52-00-00-01\r\n"
                                   "ip = 10.77.0.10\r\n[module]\nmac = 02-4F-52-00-00-01\n"
                                   "ip = 10.77.0.11\nclone = yes\n");
    ASSERT_EQ(mods.size(), 2U);
    EXPECT_EQ(mods[0].mac, mods[1].mac);
    EXPECT_EQ(mods[0].ip, (Ipv4{10, 77, 0, 10}));
    EXPECT_EQ(mods[1].ip, (Ipv4{10, 77, 0, 11}));
}

// New modules differ only in their hardware address, which counts up from 1 at its end; address,
// mask and factory block are the same in all of them.
TEST(Fixture, FreshModulesShareOneFactoryBlockAndAddress) {
    const auto mods = generateFactoryModules(3);
    ASSERT_EQ(mods.size(), 3U);
    EXPECT_EQ(mods[0].mac, (HardwareAddress{0x02, 0x4F, 0x52, 0xF0, 0x00, 0x01}));
    EXPECT_EQ(mods[2].mac, (HardwareAddress{0x02, 0x4F, 0x52, 0xF0, 0x00, 0x03}));
    for (const auto& m : mods) {
        EXPECT_EQ(m.ip, (Ipv4{192, 168, 1, 200}));
        EXPECT_EQ(m.mask, (Ipv4{255, 255, 255, 0}));
        EXPECT_EQ(m.factory, mods[0].factory);
        // Address at 62, gateway at 66 and mask at 70 of the block.
        EXPECT_EQ(m.factory[62], 192);
        // Each field is four bytes, so 65 is the last byte of the address (200), 69 the last of
        // the gateway (1), and 72 and 73 the third and fourth of the mask 255.255.255.0.
        EXPECT_EQ(m.factory[65], 200);
        EXPECT_EQ(m.factory[69], 1);
        EXPECT_EQ(m.factory[72], 255);
        EXPECT_EQ(m.factory[73], 0);
    }
    // Numbers start at 1 and two bytes hold at most 65535, so this count is one past what the last
    // two bytes of the hardware address can number.
    EXPECT_THROW(generateFactoryModules(65536), FixtureError);
}

// parseInteger gives no value for text that is not wholly a number. The rows pin the edges: the
// largest 64-bit value is read, one more is refused rather than clamped, and a space is allowed in
// front but not behind.
TEST(Fixture, NumbersAreReadAsStrtolReadsThem) {
    // The fixture's version and the command line's numbers: white space
    // before, one sign, digits, nothing after.
    const std::vector<std::pair<std::string, std::optional<long long>>> rows = {
        {"0", 0},
        {"255", 255},
        {"007", 7},
        {"+7", 7},
        {"-7", -7},
        {"-0", 0},
        {" \t\v\f\r\n42", 42},
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"+ 5", std::nullopt},
        {"5 ", std::nullopt},
        {"3x", std::nullopt},
        {"0x5", std::nullopt},
        {"1.0", std::nullopt},
    };
    // The expected value is an optional too, so one comparison covers both a wrong number and a
    // number read where none should be.
    for (const auto& [text, want] : rows) {
        EXPECT_EQ(parseInteger(text), want) << '"' << text << '"';
    }
    const std::string head = "[module]\nmac=2-0-0-0-0-1\nip=10.0.0.1\nversion = ";
    EXPECT_EQ(parseFixture(head + "+7\n").at(0).version, 7);
    EXPECT_EQ(parseFixture(head + "-0\n").at(0).version, 0);
    // The number itself is readable, as -7 is in the table above, so this refusal comes from the
    // version's own range. 256 is refused in the line-number test, which leaves 0 to 255.
    EXPECT_THROW(parseFixture(head + "-1\n"), FixtureError);
}

// The sets drop repeats, so a size of 1000 means no two modules share an address. 1000 is more
// than the 256 values of one byte, so the generator has to carry into the third byte of the IP
// address.
TEST(Fixture, GeneratedModulesAreDistinctAndFitTheirNetwork) {
    const auto mods = generateModules(1000, {10, 77, 0, 0}, 16);
    ASSERT_EQ(mods.size(), 1000U);
    std::set<HardwareAddress> macs;
    std::set<Ipv4> ips;
    for (const auto& m : mods) {
        macs.insert(m.mac);
        ips.insert(m.ip);
        EXPECT_EQ(m.ip[0], 10);
        EXPECT_EQ(m.ip[1], 77);
        EXPECT_EQ(m.mask, (Ipv4{255, 255, 0, 0}));
    }
    EXPECT_EQ(macs.size(), 1000U);
    EXPECT_EQ(ips.size(), 1000U);
    // A network with a 24-bit prefix has 254 host addresses, so 300 modules cannot fit. The
    // generator must throw rather than wrap around and hand out addresses twice.
    EXPECT_THROW(generateModules(300, {10, 0, 0, 0}, 24), FixtureError);
}

TEST(Store, SavesAtomicallyAndLoadsBack) {
    TempDir dir;
    const Store store(dir.path());
    // A module without a file is a normal state and gives an empty optional. StoreError is kept
    // for files that exist but cannot be used, as the next test shows.
    EXPECT_FALSE(store.load(kModuleMac).has_value());
    const auto block = patternBlock(7, 1);
    ASSERT_TRUE(store.save(kModuleMac, block));
    // An optional equals a plain block only if it holds a value, so this also fails when nothing
    // was loaded.
    EXPECT_EQ(store.load(kModuleMac), block);
    // One plain hex file, named after the module, and no temporary left over.
    std::vector<std::string> names;
    // The whole folder is listed and compared, not just probed for the expected name, so any extra
    // file left by the save makes the test fail.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"02-4F-52-00-00-01.hex"});
    // Read directly rather than through load, so that an error made alike in writing and reading
    // cannot hide.
    std::ifstream f(store.pathFor(kModuleMac));
    std::string line;
    std::getline(f, line);
    EXPECT_EQ(line, toHex(block));
}

// The three contents are too short (2 bytes), not hexadecimal, and too long: 572 digits are
// exactly 286 bytes, and the two extra zeros make it 287.
TEST(Store, DamagedFilesAreReportedNotGuessed) {
    TempDir dir;
    const Store store(dir.path());
    for (const std::string& content :
         std::vector<std::string>{"00 11", "zz", std::string(572, 'a') + "00"}) {
        // The stream is a temporary and closes at the end of this statement, so the text is in the
        // file before load opens it.
        std::ofstream(store.pathFor(kModuleMac)) << content;
        EXPECT_THROW(store.load(kModuleMac), StoreError) << content;
    }
}

// A plain file takes the place of the folder, once as the folder itself and once as its parent.
// The constructor has to throw, so a Store that exists has had its folder.
TEST(Store, FolderThatCannotBeCreated) {
    TempDir dir;
    std::ofstream(dir.path() + "/file") << "x";
    EXPECT_THROW(Store(dir.path() + "/file"), StoreError);
    EXPECT_THROW(Store(dir.path() + "/file/sub"), StoreError);
}

// Drives the simulator core with encoded requests.
struct SimRig {
    // Members are built in the order they are declared, so profiles and log exist before sim,
    // which is declared last and takes both. The argument m is empty after the move; sim must be
    // given profiles, not m.
    explicit SimRig(std::vector<ModuleProfile> m, Faults f = {}, const Store* store = nullptr)
        : profiles(std::move(m)), sim(profiles, f, store, log) {}
    // Encodes the request and hands the bytes to the simulator, so each call passes through the
    // decoder as a real datagram would. Nothing is transmitted and no time passes: the replies,
    // with destination and delay, are returned as data.
    std::vector<Outgoing> send(const Header& h, const Request& r, Peer from = kPeer) {
        return sim.handle(encode(h, r), from);
    }
    // The requester's address, port and interface index. The address lies in the /24 of module 0
    // from twoModules, which the unicast tests depend on.
    static constexpr Peer kPeer{{192, 168, 77, 1}, 40000, 3};
    std::vector<ModuleProfile> profiles;
    std::ostringstream log;
    Simulator sim;
};

std::vector<ModuleProfile> twoModules() {
    auto m = generateModules(2, {192, 168, 77, 0}, 24);
    m[1].ip = {10, 77, 0, 20};
    m[1].mask = {255, 255, 255, 0};
    return m;
}

// A module whose subnet contains the requester answers it directly. One outside it could not reach
// that address, so it broadcasts.
TEST(SimulatorReplies, UnicastInsideTheSubnetBroadcastOutsideIt) {
    SimRig rig(twoModules());
    const Header h{1, rig.profiles[0].mac, kAdapterMac};
    auto out = rig.send(h, GetConfigRequest{0});
    ASSERT_EQ(out.size(), 1U);
    EXPECT_FALSE(out[0].broadcast);
    EXPECT_EQ(out[0].to, SimRig::kPeer);

    out = rig.send(Header{2, rig.profiles[1].mac, kAdapterMac}, GetConfigRequest{0});
    ASSERT_EQ(out.size(), 1U);
    EXPECT_TRUE(out[0].broadcast);
    // A broadcast still goes to the port the request came from and out of the same interface; only
    // the destination address is given up.
    EXPECT_EQ(out[0].to.port, SimRig::kPeer.port);
    EXPECT_EQ(out[0].to.ifindex, SimRig::kPeer.ifindex);
    const auto reply = decodeReply(out[0].bytes);
    ASSERT_TRUE(reply.ok());
    // The reply repeats the request's transaction id and turns the addresses round: the module
    // asked becomes the sender and the requester the target.
    EXPECT_EQ(reply->header.txid, 2U);
    EXPECT_EQ(reply->header.sender, rig.profiles[1].mac);
    EXPECT_EQ(reply->header.target, kAdapterMac);
}

// With the hardware address shared, a request to it reaches both modules. The blocks are therefore
// read by index, as the address no longer tells them apart, and the single write counts as two
// applied.
TEST(SimulatorReplies, ClonesBothAnswerAndBothApplyAWrite) {
    auto profiles = twoModules();
    profiles[1].mac = profiles[0].mac;
    SimRig rig(profiles);
    const HardwareAddress mac = profiles[0].mac;
    EXPECT_EQ(rig.send(Header{1, kBroadcastMac, kAdapterMac}, SearchRequest{0, 0, {}}).size(), 2U);
    EXPECT_EQ(rig.send(Header{2, mac, kAdapterMac}, GetConfigRequest{0}).size(), 2U);
    const auto block = patternBlock(7, 1);
    const auto acks =
        rig.send(Header{3, mac, kAdapterMac}, SetConfigRequest{0, kAdapterMac, block});
    EXPECT_EQ(acks.size(), 2U);
    EXPECT_EQ(rig.sim.block(0), block);
    EXPECT_EQ(rig.sim.block(1), block);
    EXPECT_EQ(rig.sim.counters().applied, 2U);
}

TEST(SimulatorReplies, ModuleGivenTheRequestersAddressAnswersByBroadcast) {
    // Module 0 shares the requester's subnet, so it answers by unicast, until
    // it is given the requester's own address.
    SimRig rig(twoModules());
    const HardwareAddress mac = rig.profiles[0].mac;
    auto block = rig.profiles[0].factory;
    block[62] = 192, block[63] = 168, block[64] = 77, block[65] = 1;
    ASSERT_EQ(rig.send(Header{1, mac, kAdapterMac}, SetConfigRequest{0, kAdapterMac, block}).size(),
              1U);
    for (const auto& r :
         {rig.send(Header{2, mac, kAdapterMac}, GetConfigRequest{0}),
          rig.send(Header{3, kBroadcastMac, kAdapterMac}, SearchRequest{0, 0, {}})}) {
        // The search is answered by module 1 as well, so the two results differ in length and only
        // emptiness is ruled out before the first reply is looked at.
        ASSERT_FALSE(r.empty());
        EXPECT_TRUE(r[0].broadcast);
    }
    // Three requests came from the same address, and the set keeps it once.
    EXPECT_EQ(rig.sim.requesters(), (std::set<Ipv4>{{192, 168, 77, 1}}));
    EXPECT_NE(rig.log.str().find("02-4F-52-00-00-01: its address 192.168.77.1 is a requester's"),
              std::string::npos)
        << rig.log.str();
}

// Every request has its own transaction id, so a missing answer here comes from the module being
// absent and not from the suppression of second copies.
TEST(SimulatorReplies, ModuleNotPluggedInHearsNothing) {
    SimRig rig(twoModules());
    rig.sim.setPresent(0, false);
    EXPECT_TRUE(rig.send(Header{1, rig.profiles[0].mac, kAdapterMac}, GetConfigRequest{0}).empty());
    // The one answer is module 1's: absence concerns a single module and not the simulator as a
    // whole.
    EXPECT_EQ(rig.send(Header{2, kBroadcastMac, kAdapterMac}, SearchRequest{0, 0, {}}).size(), 1U);
    rig.sim.setPresent(0, true);
    EXPECT_EQ(rig.send(Header{3, rig.profiles[0].mac, kAdapterMac}, GetConfigRequest{0}).size(),
              1U);
}

TEST(SimulatorReplies, SearchAnswersEachRoundOnceWithinTheSpread) {
    SimRig rig(generateModules(20, {10, 77, 0, 0}, 16));
    // The same header serves both rounds on purpose. A round is told apart by the number in the
    // request and not by a new transaction id.
    const Header h{7, kBroadcastMac, kAdapterMac};
    auto out = rig.send(h, SearchRequest{0, 40, {}});
    EXPECT_EQ(out.size(), 20U);
    for (const auto& o : out) {
        EXPECT_LE(o.delay.count(), 40);
    }
    EXPECT_TRUE(rig.send(h, SearchRequest{0, 40, {}}).empty()) << "second copy of a round";
    // The next round: the listed modules stay quiet.
    SearchRequest next{1, 10, {rig.profiles[0].mac, rig.profiles[5].mac}};
    EXPECT_EQ(rig.send(h, next).size(), 18U);
    // A search aimed at one module.
    EXPECT_EQ(rig.send(Header{8, rig.profiles[3].mac, kAdapterMac}, SearchRequest{0, 0, {}}).size(),
              1U);
    // A spread beyond a second is capped.
    for (const auto& o :
         rig.send(Header{9, kBroadcastMac, kAdapterMac}, SearchRequest{0, 60000, {}})) {
        // The request asks for up to 60000 ms, and no answer may be put off longer than 1000.
        EXPECT_LE(o.delay.count(), 1000);
    }
}

TEST(SimulatorReplies, MalformedAndForeignRequestsAreIgnored) {
    SimRig rig(twoModules());
    auto bytes = encode(Header{1, rig.profiles[0].mac, kAdapterMac}, Request{GetConfigRequest{0}});
    // One flipped bit with nothing else adjusted, so the datagram no longer decodes.
    bytes[8] ^= 1;
    EXPECT_TRUE(rig.sim.handle(bytes, SimRig::kPeer).empty());
    EXPECT_TRUE(rig.sim.handle({}, SimRig::kPeer).empty());
    EXPECT_TRUE(rig.send(Header{1, {2, 9, 9, 9, 9, 9}, kAdapterMac}, GetConfigRequest{0}).empty());
    // A reply sent to the module's port is not a request.
    const auto reply = encode(Header{1, rig.profiles[0].mac, kAdapterMac}, Reply{ResetReply{0}});
    EXPECT_TRUE(rig.sim.handle(reply, SimRig::kPeer).empty());
    // The damaged datagram, the empty one, the request for an unknown module and the reply each
    // raise the same counter once.
    EXPECT_EQ(rig.sim.counters().ignored, 4U);
}

TEST(SimulatorState, WriteIsOnDiskWhenAcknowledgedAndSurvivesARestart) {
    TempDir dir;
    const Store store(dir.path());
    auto profiles = twoModules();
    const auto block = patternBlock(11, 5);
    {
        // The inner scope ends the first simulator before the second starts. Both get the same
        // unchanged profiles, so the written block can reach the second one only through the
        // store's file.
        SimRig rig(profiles, {}, &store);
        const auto out = rig.send(Header{1, profiles[0].mac, kAdapterMac},
                                  SetConfigRequest{0, kAdapterMac, block});
        ASSERT_EQ(out.size(), 1U);
        const auto ack = decodeReply(out[0].bytes);
        ASSERT_TRUE(ack.ok());
        EXPECT_EQ(std::get<SetConfigReply>(ack->message).status, kStatusOk);
        // Acknowledged means stored: the file holds it already.
        EXPECT_EQ(store.load(profiles[0].mac), block);
    }
    SimRig again(profiles, {}, &store);
    EXPECT_EQ(*again.sim.currentBlock(profiles[0].mac), block);
    // Module 1 was never written and has no file, so it starts from its factory block.
    EXPECT_EQ(*again.sim.currentBlock(profiles[1].mac), profiles[1].factory);
    // A reset brings back the factory block, on disk too.
    const auto out = again.send(Header{2, profiles[0].mac, kAdapterMac}, ResetRequest{0});
    ASSERT_EQ(out.size(), 1U);
    EXPECT_EQ(*again.sim.currentBlock(profiles[0].mac), profiles[0].factory);
    // A reset stores the factory block and does not delete the file: load would otherwise return
    // an empty optional, which equals no block.
    EXPECT_EQ(store.load(profiles[0].mac), profiles[0].factory);
}

TEST(SimulatorReplies, SearchReportsWhatTheBlockNowHolds) {
    SimRig rig(generateModules(1, {192, 168, 77, 0}, 24));
    const HardwareAddress mac = rig.profiles[0].mac;
    // Each call needs a transaction id not used before, since a repeated one in the same round
    // counts as a second copy and gets no answer. The checks are EXPECT because ASSERT returns
    // without a value, which this lambda cannot do; at(0) throws if there was no reply.
    auto searched = [&](std::uint32_t txid) {
        const auto out =
            rig.send(Header{txid, kBroadcastMac, kAdapterMac}, SearchRequest{0, 0, {}});
        EXPECT_EQ(out.size(), 1U);
        const auto reply = decodeReply(out.at(0).bytes);
        EXPECT_TRUE(reply.ok());
        return std::get<SearchReply>(reply->message);
    };
    // "模块0001" in code page 936, as the fixture generated it.
    const Name generated{0xC4, 0xA3, 0xBF, 0xE9, '0', '0', '0', '1'};
    EXPECT_EQ(searched(1).name, generated);
    EXPECT_EQ(searched(2).ip, (Ipv4{192, 168, 77, 10}));

    // A new name, address and mask at their offsets (35, 62, 70).
    ConfigBlock block = rig.profiles[0].factory;
    const Name written{'L', 'i', 'n', 'e', '-', '7'};
    // All of the name field is copied, zeros included. The old name is 8 bytes and the new one 6,
    // so copying the letters alone would leave "01" behind them.
    std::copy(written.begin(), written.end(), block.begin() + 35);
    const Ipv4 ip{10, 9, 8, 7}, mask{255, 255, 0, 0};
    std::copy(ip.begin(), ip.end(), block.begin() + 62);
    std::copy(mask.begin(), mask.end(), block.begin() + 70);
    ASSERT_EQ(rig.send(Header{3, mac, kAdapterMac}, SetConfigRequest{0, kAdapterMac, block}).size(),
              1U);
    const SearchReply after = searched(4);
    EXPECT_EQ(after.name, written);
    EXPECT_EQ(after.ip, ip);
    EXPECT_EQ(after.mask, mask);
    // The version is not taken from the block but from the module's profile, so a write leaves it
    // alone.
    EXPECT_EQ(after.version, rig.profiles[0].version);

    // With a DHCP lease the lease's address and mask, still the block's name.
    rig.sim.setLeasedAddress(0, Simulator::Address{{192, 168, 77, 200}, {255, 255, 255, 0}});
    const SearchReply leased = searched(5);
    EXPECT_EQ(leased.ip, (Ipv4{192, 168, 77, 200}));
    EXPECT_EQ(leased.mask, (Ipv4{255, 255, 255, 0}));
    EXPECT_EQ(leased.name, written);

    // A reset brings the factory identity back.
    rig.sim.setLeasedAddress(0, std::nullopt);
    ASSERT_EQ(rig.send(Header{6, mac, kAdapterMac}, ResetRequest{0}).size(), 1U);
    EXPECT_EQ(searched(7).name, generated);
    EXPECT_EQ(searched(8).ip, (Ipv4{192, 168, 77, 10}));
}

TEST(SimulatorState, WriteThatCannotBeStoredIsRefusedAndNotApplied) {
    TempDir dir;
    const Store store(dir.path() + "/state");
    auto profiles = twoModules();
    SimRig rig(profiles, {}, &store);
    // The simulator is already running on a good folder when a plain file takes its place. Taking
    // away permissions would not do, as root ignores them, while nobody can create a file beneath
    // a plain file.
    fs::remove_all(dir.path() + "/state");
    std::ofstream(dir.path() + "/state") << "not a folder";
    const auto out = rig.send(Header{1, profiles[0].mac, kAdapterMac},
                              SetConfigRequest{0, kAdapterMac, patternBlock(1, 1)});
    ASSERT_EQ(out.size(), 1U);
    const auto ack = decodeReply(out[0].bytes);
    ASSERT_TRUE(ack.ok());
    // The module still answers, with a status saying why. The block in memory and the counter stay
    // as they were, so memory and disk do not drift apart.
    EXPECT_EQ(std::get<SetConfigReply>(ack->message).status, kStatusStorageFailed);
    EXPECT_EQ(*rig.sim.currentBlock(profiles[0].mac), profiles[0].factory);
    EXPECT_EQ(rig.sim.counters().applied, 0U);
}

// The first field of the request is the attempt number. The same attempt again is a duplicate and
// stays unanswered; a higher attempt means the reply may have been lost, so the first reply is
// sent again.
TEST(SimulatorState, RetriesAreReplayedAndSecondCopiesIgnored) {
    SimRig rig(twoModules());
    const HardwareAddress mac = rig.profiles[0].mac;
    const Header h{5, mac, kAdapterMac};
    const auto first = rig.send(h, SetConfigRequest{0, kAdapterMac, patternBlock(1, 2)});
    ASSERT_EQ(first.size(), 1U);
    EXPECT_TRUE(rig.send(h, SetConfigRequest{0, kAdapterMac, patternBlock(1, 2)}).empty());
    // The retry carries the same transaction; even with another block in it
    // (which a real requester never sends) nothing is applied again.
    const auto retry = rig.send(h, SetConfigRequest{1, kAdapterMac, patternBlock(1, 9)});
    ASSERT_EQ(retry.size(), 1U);
    // Equal down to the byte: the reply is the one given before, not a new one built from the
    // retry.
    EXPECT_EQ(retry[0].bytes, first[0].bytes);
    EXPECT_EQ(*rig.sim.currentBlock(mac), patternBlock(1, 2));
    EXPECT_EQ(rig.sim.counters().applied, 1U);
    // The same transaction id from another requester is another transaction.
    Peer other = SimRig::kPeer;
    // Another port is enough to make another requester, so the block that was passed over in the
    // retry is now applied.
    other.port = 40001;
    rig.send(h, SetConfigRequest{0, kAdapterMac, patternBlock(1, 9)}, other);
    EXPECT_EQ(*rig.sim.currentBlock(mac), patternBlock(1, 9));
}

// Each block builds its own Faults and SimRig, so counters, remembered transactions and random
// state do not carry over. Percentages are 100, which keeps the outcome independent of chance.
TEST(SimulatorFaults, EachSwitchChangesWhatIsSent) {
    auto profiles = twoModules();
    const Header h{3, profiles[0].mac, kAdapterMac};
    {
        Faults f;
        f.duplicate = true;
        SimRig rig(profiles, f);
        const auto out = rig.send(h, GetConfigRequest{0});
        ASSERT_EQ(out.size(), 2U);
        EXPECT_EQ(out[0].bytes, out[1].bytes);
    }
    {
        Faults f;
        f.corruptPct = 100;
        SimRig rig(profiles, f);
        const auto out = rig.send(h, GetConfigRequest{0});
        ASSERT_EQ(out.size(), 1U);
        EXPECT_FALSE(decodeReply(out[0].bytes).ok());
    }
    {
        Faults f;
        f.stray = true;
        SimRig rig(profiles, f);
        const auto out = rig.send(h, GetConfigRequest{0});
        ASSERT_EQ(out.size(), 4U); // three look-alikes, then the answer
        for (std::size_t i = 0; i < 3; ++i) {
            const auto r = decodeReply(out[i].bytes);
            ASSERT_TRUE(r.ok());
            // The look-alikes decode without error and differ from the true answer in at least one
            // of the three header fields, so a requester can sort them out only by comparing all
            // three.
            EXPECT_TRUE(r->header.txid != 3U || r->header.sender != profiles[0].mac ||
                        r->header.target != kAdapterMac);
        }
        EXPECT_TRUE(decodeReply(out[3].bytes).ok());
    }
    {
        Faults f;
        f.delayMs = 250;
        SimRig rig(profiles, f);
        const auto out = rig.send(h, GetConfigRequest{0});
        ASSERT_EQ(out.size(), 1U);
        // A configuration read has no random spread, so the delay is exactly the one configured.
        EXPECT_EQ(out[0].delay.count(), 250);
    }
    {
        Faults f;
        // Loss on the way in: the request never takes effect. Compare replyLossPct below, where
        // the write is carried out and only the answer disappears.
        f.lossPct = 100;
        SimRig rig(profiles, f);
        EXPECT_TRUE(rig.send(h, GetConfigRequest{0}).empty());
        EXPECT_TRUE(
            rig.send(Header{4, kBroadcastMac, kAdapterMac}, SearchRequest{0, 0, {}}).empty());
    }
    {
        Faults f;
        f.replyLossPct = 100;
        SimRig rig(profiles, f);
        EXPECT_TRUE(rig.send(h, SetConfigRequest{0, kAdapterMac, patternBlock(3, 3)}).empty());
        EXPECT_EQ(*rig.sim.currentBlock(profiles[0].mac), patternBlock(3, 3)) << "carried out";
    }
    {
        Faults f;
        f.dropFirstReplies = 1;
        SimRig rig(profiles, f);
        EXPECT_TRUE(rig.send(h, GetConfigRequest{0}).empty());
        // The reply to attempt 0 used up the one drop, so the retry of the same transaction is
        // answered.
        EXPECT_EQ(rig.send(h, GetConfigRequest{1}).size(), 1U);
    }
    {
        Faults f;
        f.refuseSearch = true;
        f.refuseSet = true;
        SimRig rig(profiles, f);
        EXPECT_TRUE(
            rig.send(Header{4, kBroadcastMac, kAdapterMac}, SearchRequest{0, 0, {}}).empty());
        // A refused search is met with silence, but a refused write gets an answer with a status,
        // so the requester learns of it at once instead of retrying.
        const auto out = rig.send(h, SetConfigRequest{0, kAdapterMac, {}});
        ASSERT_EQ(out.size(), 1U);
        EXPECT_EQ(std::get<SetConfigReply>(decodeReply(out[0].bytes)->message).status,
                  kStatusRefused);
        EXPECT_EQ(rig.send(Header{9, profiles[0].mac, kAdapterMac}, GetConfigRequest{0}).size(), 1U)
            << "only the refused operations are refused";
    }
}

TEST(SimulatorFaults, LossFollowsTheSeed) {
    // Returns the modules that answered one search, in the order of their replies. Everything
    // except the seed is the same in each run.
    auto run = [](std::uint64_t seed) {
        Faults f;
        f.lossPct = 50;
        f.seed = seed;
        SimRig rig(generateModules(50, {10, 77, 0, 0}, 16), f);
        std::vector<HardwareAddress> answered;
        for (const auto& o :
             rig.send(Header{1, kBroadcastMac, kAdapterMac}, SearchRequest{0, 0, {}})) {
            answered.push_back(decodeReply(o.bytes)->header.sender);
        }
        return answered;
    };
    const auto a = run(42);
    EXPECT_EQ(a, run(42));
    EXPECT_NE(a, run(43));
    // Half of 50 answers are expected, about 25. The wide bounds only rule out a loss that strikes
    // all modules together or hardly at all.
    EXPECT_GT(a.size(), 5U);
    EXPECT_LT(a.size(), 45U);
}

} // namespace
} // namespace orbisk::test
