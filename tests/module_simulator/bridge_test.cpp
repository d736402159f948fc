// The simulator's serial bridges across the two-namespace lab: this process
// is the pc side, the simulator runs on the modules side with one module at
// 192.168.77.40, configured through OrbiskCfgDll as the configuration tool
// configures a module. Waits have generous bounds; nothing here is timed.
#include "OrbiskCfgDll.h"
#include "net_support.h"
#include "orbisk/protocol.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace orbisk::test {
namespace {

using namespace orbisk::protocol;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Name of the lab, set in main before the tests run. The fixture uses it to start the simulator on
// the modules side, and the last test to look into that side's namespace.
std::string gLab;

// An upper bound, not a delay: the helpers return as soon as their condition holds. It also has to
// outlast the TCP client's reconnect waits.
constexpr auto kPatience = 15s; // for anything that should happen at once

// The adapter's address as the library takes it here: 16 bytes, padded with spaces and without a
// terminating null. The text has 12 characters, so four spaces follow.
const std::array<unsigned char, 16> kPcAdapter = [] {
    std::array<unsigned char, 16> a;
    a.fill(' ');
    std::memcpy(a.data(), "192.168.77.1", 12);
    return a;
}();
const HardwareAddress kPcMac{0x02, 0x00, 0x00, 0x77, 0x00, 0x01};
// Must equal the mac line in kFixture. The library calls address the module by it, so they still
// reach it when its IP address changes.
const HardwareAddress kModule{0x02, 0x4F, 0x52, 0x30, 0x00, 0x01};
const char* kModuleIp = "192.168.77.40";
const char* kPcIp = "192.168.77.1";

// The generated factory block: both ports TCP servers (port 1 on 4001,
// port 2 on 4002), 115200 8N1, packs of 1024 bytes or 10 ms.
const char* kFixture = "[module]\n"
                       "mac = 02-4F-52-30-00-01\n"
                       "ip = 192.168.77.40\n"
                       "mask = 255.255.255.0\n"
                       "name = Bridge-1\n";

// Offsets in the block of port 1's record (port 2's is at 104).
constexpr std::size_t kPort1 = 169;
constexpr std::size_t kPort2 = 104;

// Low byte first: 6001 is 0x1771 and is stored as 71 17.
void put16(ConfigBlock& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(ConfigBlock& b, std::size_t at, std::int32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        // The cast to unsigned comes before the shift, so a negative value is split by its bit
        // pattern. 115200 is 0x0001C200 and is stored as 00 C2 01 00.
        b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    }
}
void putIp(ConfigBlock& b, std::size_t at, const char* ip) {
    // The result is used unchecked, so ip must be a valid dotted address; the callers pass
    // literals.
    const auto a = parseIpv4(ip);
    std::copy(a->begin(), a->end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// A port record as the tool writes it; fields are offsets within the record.
struct PortFields {
    // 0 is a TCP server, 1 a TCP client, 2 a UDP server and 3 a UDP client. The defaults of this
    // struct describe a working TCP server on 4001, so a test sets only what it is about.
    std::uint8_t mode = 0;
    std::uint8_t random = 0;
    std::uint16_t localPort = 4001;
    // The destination address and port matter to the client modes; the server tests leave them at
    // zero.
    const char* destIp = "0.0.0.0";
    std::uint16_t destPort = 0;
    std::int32_t baud = 115200;
    // Parity codes: 0 odd, 1 even, 2 mark, 3 space, 4 none.
    std::uint8_t dataBits = 8, stopBits = 1, parity = 4;
    // 1 closes connections when the cable is pulled, 2 keeps them.
    std::uint8_t closeOnCableLoss = 1;
    // The time-out counts in steps of 10 ms, so 1 is 10 ms and 100 is 1 s. A packLength of 0 means
    // no length limit.
    std::int32_t packLength = 1024, packTimeout = 1;
    // 1 drops serial data gathered before a connection is made, 0 delivers it to the new
    // connection.
    std::uint8_t clear = 0;
};

// Writes the fields at fixed offsets from the start of the record; bytes 0 and 28 are not touched.
// So b should come from the module, not from a block of zeros.
void lay(ConfigBlock& b, std::size_t at, const PortFields& f) {
    b[at + 1] = 1;
    b[at + 2] = f.mode;
    b[at + 3] = f.random;
    put16(b, at + 4, f.localPort);
    putIp(b, at + 6, f.destIp);
    put16(b, at + 10, f.destPort);
    put32(b, at + 12, f.baud);
    b[at + 16] = f.dataBits;
    b[at + 17] = f.stopBits;
    b[at + 18] = f.parity;
    b[at + 19] = f.closeOnCableLoss;
    put32(b, at + 20, f.packLength);
    put32(b, at + 24, f.packTimeout);
    b[at + 29] = f.clear;
    b[at + 30] = 0;
}

ConfigBlock readBlock() {
    ConfigBlock b{};
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. After a failure
    // the caller goes on with what is in b.
    EXPECT_NE(Orbisk_GETCFG(kPcAdapter.data(), kModule.data(), b.data()), 0);
    return b;
}

void writeBlock(const ConfigBlock& b) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(Orbisk_SETCFG(kPcAdapter.data(), kPcMac.data(), kModule.data(), b.data()), 0);
}

void configurePort1(const PortFields& f) {
    // Reads, changes and writes back, so port 2, the addresses and the name keep their values. The
    // bridge may reopen a little after the write, which is why callers then use helpers that
    // retry.
    ConfigBlock b = readBlock();
    lay(b, kPort1, f);
    writeBlock(b);
}

// Sole owner of a descriptor, with -1 for none. Declaring the moves removes the copies, so a
// descriptor is not closed twice.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        // Closes the descriptor held so far before taking the other one; tests use this to swap in
        // a reopened serial port.
        reset();
        fd_ = o.fd_;
        o.fd_ = -1;
        return *this;
    }
    int get() const { return fd_; }
    // Can be called repeatedly. Tests call it to end a connection early, as a far end that hangs
    // up would.
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

  private:
    int fd_;
};

sockaddr_in addr(const char* ip, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, ip, &sa.sin_addr);
    return sa;
}

bool waitReadable(int fd, std::chrono::milliseconds limit) {
    pollfd p{fd, POLLIN, 0};
    // Also true when the far end has closed or an error is pending, so the read that follows
    // returns at once. A time-out gives 0 and a failed poll -1, both false.
    return ::poll(&p, 1, static_cast<int>(limit.count())) == 1;
}

// Exactly `n` bytes, or what came before the bound ran out.
std::string readN(int fd, std::size_t n, std::chrono::milliseconds limit = kPatience) {
    std::string out;
    // One deadline for the whole text, not per read, so data that trickles in cannot stretch the
    // wait.
    const auto deadline = Clock::now() + limit;
    while (out.size() < n) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !waitReadable(fd, left)) {
            break;
        }
        char buf[4096];
        // Asks for no more than is still wanted; later bytes stay queued for the next call.
        const ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - out.size()));
        // End of stream or an error ends the wait early. This lets tests ask for one byte and
        // expect "" when a connection should be closed.
        if (r <= 0) {
            break;
        }
        out.append(buf, static_cast<std::size_t>(r));
    }
    return out;
}

void writeAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t r = ::write(fd, s.data() + done, s.size() - done);
        // Serial descriptors are opened non-blocking, so a full buffer gives EAGAIN. Wait up to a
        // second for room, then try the same rest again.
        if (r < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 1000);
            continue;
        }
        ASSERT_GT(r, 0) << std::strerror(errno);
        done += static_cast<std::size_t>(r);
    }
}

// A TCP connection to the module, retried while the bridge (re)opens.
Fd connectTcp(std::uint16_t port, const char* ip = kModuleIp) {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
        // A new socket for every attempt, since one whose connect failed should not be used again;
        // the Fd closes it at the end of the round.
        Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_in sa = addr(ip, port);
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) {
            return fd;
        }
        std::this_thread::sleep_for(50ms);
    }
    // Holds -1, which callers check with ASSERT_GE before using it.
    return Fd();
}

// 0 when a connection is accepted, else the errno of the attempt.
int tryConnect(std::uint16_t port) {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in sa = addr(kModuleIp, port);
    // The return value is computed before fd is destroyed, so the close cannot disturb errno.
    // There is one attempt only: a caller expecting a refusal must first know that the change has
    // taken effect.
    return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 ? 0 : errno;
}

// A TCP listener on the pc side, for the module's client mode.
Fd listenTcp(std::uint16_t port) {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Allows binding the port while earlier connections on it are still in TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in sa = addr(kPcIp, port);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_EQ(::listen(fd.get(), 4), 0);
    return fd;
}

// Port 1 as a TCP client of the pc side.
void configureTcpClient(std::uint16_t localPort, std::uint16_t destPort, std::uint8_t random = 0) {
    PortFields f;
    f.mode = 1;
    f.random = random;
    f.localPort = localPort;
    f.destIp = kPcIp;
    f.destPort = destPort;
    configurePort1(f);
}

Fd udpSocket(const char* ip, std::uint16_t port) {
    // Bound before the bridge sends, so a datagram that comes early waits in the queue.
    Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_in sa = addr(ip, port);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
    return fd;
}

void sendTo(int fd, const std::string& s, const char* ip, std::uint16_t port) {
    const sockaddr_in sa = addr(ip, port);
    ASSERT_EQ(
        ::sendto(fd, s.data(), s.size(), 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa),
        static_cast<ssize_t>(s.size()));
}

// One datagram and who sent it ("" on time-out).
std::string receive(int fd, sockaddr_in* from = nullptr) {
    if (!waitReadable(fd, kPatience)) {
        return "";
    }
    // Larger than the longest UDP datagram (65507 bytes over IPv4), so a pack is not cut and its
    // full length can be compared.
    char buf[70000];
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    if (from != nullptr) {
        *from = sa;
    }
    // An error gives "" just as a time-out does, so a test expecting text fails in both cases.
    return n < 0 ? "" : std::string(buf, static_cast<std::size_t>(n));
}

std::string textOf(const sockaddr_in& sa) {
    char ip[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &sa.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(sa.sin_port));
}

// A simulator with one module for each test, started from the factory block. Tests write a new
// configuration, then compare what passes between a network socket and the serial link; the
// simulator's log shows steps that neither end can see.
class Bridge : public ::testing::Test {
  protected:
    void SetUp() override { start({}); }

    void start(std::vector<std::string> extra) {
        // Stops a running simulator before another starts on the same fixture, serial directory
        // and interface; the DHCP test calls start a second time.
        sim_.reset();
        { std::ofstream(fixture()) << kFixture; }
        std::vector<std::string> args{"--fixture",          fixture(),     "--serial-dir",
                                      dir_.path() + "/run", "--interface", "lab0"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The second list is put in front of the simulator's command line and runs it on the
        // modules side of the lab, while this process stays on the pc side.
        sim_ = std::make_unique<SimulatorProcess>(
            args, std::vector<std::string>{ORBISK_LAB_SCRIPT, "modules", gLab, "--"});
    }

    std::string fixture() const { return dir_.path() + "/modules.conf"; }
    std::string link(int port) const {
        return dir_.path() + "/run/02-4F-52-30-00-01.port" + std::to_string(port);
    }

    // The serial side of a port, as a program opens a serial device.
    Fd openSerial(int port) {
        // The link may appear only some time after a configuration write, so the open is retried
        // until the deadline.
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            // O_NOCTTY keeps the terminal from becoming this process's controlling one; O_NONBLOCK
            // lets readN and writeAll keep their own time through poll.
            const int fd = ::open(link(port).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                return Fd(fd);
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "no serial link " << link(port);
        return Fd();
    }

    // Waits for a line of the simulator's log that contains `text`.
    bool logged(const std::string& text) {
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            // Searches the whole log from the start, so a line from an earlier step matches too.
            // Tests that wait repeatedly therefore use texts that differ, such as a new port
            // number.
            if (sim_->log().find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // Bytes both ways across a connected TCP port.
    void exchange(int net, int serial, const std::string& tag) {
        writeAll(net, "to serial " + tag);
        // "to serial " has 10 characters and "to net " has 7. Reading exactly that many leaves
        // nothing of the message behind for the next exchange.
        EXPECT_EQ(readN(serial, 10 + tag.size()), "to serial " + tag);
        writeAll(serial, "to net " + tag);
        EXPECT_EQ(readN(net, 7 + tag.size()), "to net " + tag);
    }

    // Declared before sim_, so it is destroyed after it: the simulator stops before its directory
    // goes.
    TempDir dir_;
    std::unique_ptr<SimulatorProcess> sim_;
};

TEST_F(Bridge, TcpServerCarriesBytesBothWaysOneClientAtATime) {
    PortFields f;
    f.localPort = 6001;
    configurePort1(f);
    // Opening the link already shows that the port is bridged; connectTcp then waits for the new
    // listening port.
    Fd serial = openSerial(1);
    Fd a = connectTcp(6001);
    ASSERT_GE(a.get(), 0);
    exchange(a.get(), serial.get(), "a");

    // A second client replaces the first, which sees its connection end.
    Fd b = connectTcp(6001);
    ASSERT_GE(b.get(), 0);
    // No data was sent to the first client, so "" here stands for its connection having ended.
    EXPECT_EQ(readN(a.get(), 1), "");
    exchange(b.get(), serial.get(), "b");

    // Binary data, larger than any buffer on the way, arrives whole.
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        // 131 is odd, so 256 successive bytes take every value once, control characters included;
        // a terminal that is not raw would change some of them.
        big[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    }
    // Written from a thread while this one reads: 300000 bytes do not fit in the buffers on the
    // way, and a single thread would block in the write with nobody reading.
    std::thread writer([&] { writeAll(b.get(), big); });
    EXPECT_EQ(readN(serial.get(), big.size()), big);
    writer.join();
    std::thread back([&] { writeAll(serial.get(), big); });
    EXPECT_EQ(readN(b.get(), big.size()), big);
    back.join();

    // Port 2 is bridged on its own.
    Fd serial2 = openSerial(2);
    // Port 2 was not configured in this test and still listens on its factory port.
    Fd c = connectTcp(4002);
    ASSERT_GE(c.get(), 0);
    exchange(c.get(), serial2.get(), "port 2");
}

TEST_F(Bridge, TcpClientConnectsFromItsLocalPortAndReconnects) {
    // Listening before the module is configured, so its first attempt can succeed without a
    // reconnect wait.
    Fd listener = listenTcp(7001);
    configureTcpClient(6100, 7001);
    Fd serial = openSerial(1);

    auto acceptOne = [&](sockaddr_in& peer) {
        if (!waitReadable(listener.get(), kPatience)) {
            return Fd();
        }
        socklen_t len = sizeof peer;
        return Fd(
            ::accept4(listener.get(), reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC));
    };
    sockaddr_in peer{};
    Fd conn = acceptOne(peer);
    ASSERT_GE(conn.get(), 0);
    EXPECT_EQ(textOf(peer), "192.168.77.40:6100");
    exchange(conn.get(), serial.get(), "first");

    // Dropped by the far end: the module connects again.
    conn.reset();
    Fd again = acceptOne(peer);
    ASSERT_GE(again.get(), 0);
    // Checks only the address: the local port of the second connection is left open here.
    EXPECT_EQ(textOf(peer).rfind("192.168.77.40:", 0), 0u);
    exchange(again.get(), serial.get(), "second");
}

TEST_F(Bridge, TcpClientRetriesARefusedConnection) {
    // No listener exists yet. It is opened only after the refusal was logged, so the connection
    // that follows must come from a retry.
    configureTcpClient(4001, 7002, 1);
    // Nobody listens yet: refused, and tried again later.
    ASSERT_TRUE(logged("failed: Connection refused"));
    Fd listener = listenTcp(7002);
    ASSERT_TRUE(waitReadable(listener.get(), kPatience));
    Fd conn(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    Fd serial = openSerial(1);
    exchange(conn.get(), serial.get(), "late");
}

TEST_F(Bridge, UdpServerAnswersTheLastSender) {
    PortFields f;
    f.mode = 2;
    f.localPort = 6200;
    f.packTimeout = 0;
    configurePort1(f);
    Fd serial = openSerial(1);
    Fd a = udpSocket(kPcIp, 7200);
    Fd b = udpSocket(kPcIp, 7201);
    // The bridge may still be opening: send until the serial side hears it.
    std::string got;
    // UDP to a port not yet open is simply lost, so the datagram is repeated, up to 100 times with
    // 200 ms to hear it.
    for (int i = 0; i < 100 && got.empty(); ++i) {
        sendTo(a.get(), "from a", kModuleIp, 6200);
        got = readN(serial.get(), 6, 200ms);
    }
    EXPECT_EQ(got, "from a");
    // Several copies may have got through; they are read away until 200 ms bring nothing, or they
    // would be taken for the next message.
    while (!readN(serial.get(), 6, 200ms).empty()) {
    }
    writeAll(serial.get(), "reply 1");
    sockaddr_in from{};
    EXPECT_EQ(receive(a.get(), &from), "reply 1");
    EXPECT_EQ(textOf(from), "192.168.77.40:6200");

    // A datagram from b makes it the last sender, so the next serial data must go to 7201 and no
    // longer to 7200.
    sendTo(b.get(), "from b", kModuleIp, 6200);
    EXPECT_EQ(readN(serial.get(), 6), "from b");
    writeAll(serial.get(), "reply 2");
    EXPECT_EQ(receive(b.get()), "reply 2");
}

TEST_F(Bridge, UdpClientTalksWithItsDestinationOnly) {
    Fd dest = udpSocket(kPcIp, 7300);
    Fd stranger = udpSocket(kPcIp, 7301);
    PortFields f;
    f.mode = 3;
    f.localPort = 6300;
    f.destIp = kPcIp;
    f.destPort = 7300;
    f.packTimeout = 0;
    configurePort1(f);
    Fd serial = openSerial(1);
    writeAll(serial.get(), "hello");
    sockaddr_in from{};
    EXPECT_EQ(receive(dest.get(), &from), "hello");
    EXPECT_EQ(textOf(from), "192.168.77.40:6300");

    // Sent before the wanted datagram on purpose: if it were let through, the seven bytes read
    // below would be "intrude".
    sendTo(stranger.get(), "intruder", kModuleIp, 6300);
    sendTo(dest.get(), "welcome", kModuleIp, 6300);
    // In order, and without the stranger's datagram.
    EXPECT_EQ(readN(serial.get(), 7), "welcome");
    EXPECT_TRUE(logged("datagram from 192.168.77.1:7301 dropped"));
}

TEST_F(Bridge, SerialDataIsPackedByLengthAndByTime) {
    Fd dest = udpSocket(kPcIp, 7400);
    PortFields f;
    f.mode = 3;
    f.localPort = 6400;
    f.destIp = kPcIp;
    f.destPort = 7400;
    f.packLength = 8;
    f.packTimeout = 100; // 1 s: the rest waits for it
    configurePort1(f);
    Fd serial = openSerial(1);
    // 20 bytes in packs of 8 give 8, 8 and 4. The two full packs go by length, and the last four
    // go when the time-out ends.
    writeAll(serial.get(), "0123456789abcdefghij");
    EXPECT_EQ(receive(dest.get()), "01234567");
    EXPECT_EQ(receive(dest.get()), "89abcdef");
    EXPECT_EQ(receive(dest.get()), "ghij");

    // No length limit: what comes within the time-out goes as one pack.
    f.packLength = 0;
    // 500 ms, long enough for the two writes below to fall into one pack.
    f.packTimeout = 50;
    configurePort1(f);
    // The write reopened the port, so the link is opened again; the old descriptor is closed once
    // the new one is there.
    serial = openSerial(1);
    writeAll(serial.get(), "abc");
    writeAll(serial.get(), "def");
    EXPECT_EQ(receive(dest.get()), "abcdef");
}

TEST_F(Bridge, ClearOnConnectDropsWhatCameBefore) {
    for (const int clear : {1, 0}) {
        SCOPED_TRACE(clear);
        PortFields f;
        // 6501 and then 6500: different ports give different log lines, so the wait below cannot
        // be satisfied by the first round.
        f.localPort = static_cast<std::uint16_t>(6500 + clear);
        f.clear = static_cast<std::uint8_t>(clear);
        configurePort1(f);
        // The bridge must be running with the new settings before "old|" is written, or the bytes
        // would not count as gathered by it.
        ASSERT_TRUE(logged("TCP server on 192.168.77.40:" + std::to_string(f.localPort)));
        Fd serial = openSerial(1);
        writeAll(serial.get(), "old|");
        Fd net = connectTcp(f.localPort);
        ASSERT_GE(net.get(), 0);
        if (clear == 1) {
            // Waits until the old bytes are gone; otherwise "new" could be written too early and
            // be dropped with them.
            ASSERT_TRUE(logged("gathered before the connection dropped"));
        }
        writeAll(serial.get(), "new");
        // 3 bytes for "new" alone, 7 for "old|new". With the flag set, a surviving old byte would
        // come first and show.
        EXPECT_EQ(readN(net.get(), clear == 1 ? 3 : 7), clear == 1 ? "new" : "old|new");
    }
}

TEST_F(Bridge, CablePullClosesOrKeepsConnectionsByTheFlag) {
    for (const int flag : {1, 2}) {
        SCOPED_TRACE(flag);
        PortFields f;
        f.localPort = static_cast<std::uint16_t>(6600 + flag);
        f.closeOnCableLoss = static_cast<std::uint8_t>(flag);
        configurePort1(f);
        Fd serial = openSerial(1);
        Fd net = connectTcp(f.localPort);
        ASSERT_GE(net.get(), 0);
        exchange(net.get(), serial.get(), "before");
        const auto before = sim_->log().size();
        // SIGUSR1 is the simulator's signal for a pulled cable.
        ASSERT_EQ(::kill(sim_->pid(), SIGUSR1), 0);
        if (flag == 1) {
            EXPECT_EQ(readN(net.get(), 1), ""); // closed by the module
        } else {
            ASSERT_TRUE(logged("cable pulled: connection kept"));
            EXPECT_GT(sim_->log().size(), before);
            exchange(net.get(), serial.get(), "after");
        }
    }
}

TEST_F(Bridge, TcpClientComesBackFromItsPortAfterACablePull) {
    Fd listener = listenTcp(7003);
    configureTcpClient(6110, 7003);
    Fd serial = openSerial(1);
    // Both rounds end with a cable pull, so the second connection is one made after a pull, and
    // the last pull shows that it can be repeated.
    for (const char* round : {"before", "after"}) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(waitReadable(listener.get(), kPatience));
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        Fd conn(::accept4(listener.get(), reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC));
        // The same local port again: the pulled connection left nothing behind.
        EXPECT_EQ(textOf(peer), "192.168.77.40:6110");
        exchange(conn.get(), serial.get(), round);
        ASSERT_EQ(::kill(sim_->pid(), SIGUSR1), 0);
        EXPECT_EQ(readN(conn.get(), 1), "");
    }
}

TEST_F(Bridge, WriteMovesTheServerAndKeepsUnchangedPorts) {
    PortFields f;
    f.localPort = 6001;
    configurePort1(f);
    // Port 2 is connected before port 1 is rewritten, so this connection lives through the write
    // if unchanged ports are left alone.
    Fd serial2 = openSerial(2);
    Fd onPort2 = connectTcp(4002);
    ASSERT_GE(onPort2.get(), 0);
    Fd old = connectTcp(6001);
    ASSERT_GE(old.get(), 0);

    f.localPort = 6002;
    configurePort1(f);
    Fd serial = openSerial(1);
    Fd moved = connectTcp(6002);
    ASSERT_GE(moved.get(), 0);
    exchange(moved.get(), serial.get(), "moved");
    // Checked after the new port has carried data, so the move is complete and a refusal means the
    // old listener is gone.
    EXPECT_EQ(tryConnect(6001), ECONNREFUSED);
    EXPECT_EQ(readN(old.get(), 1), ""); // its connection went with it
    // Port 2 did not change: its connection is still there.
    exchange(onPort2.get(), serial2.get(), "kept");
}

TEST_F(Bridge, ResetGoesBackToTheFactoryPorts) {
    PortFields f;
    f.localPort = 6001;
    configurePort1(f);
    // The connection is closed again at once. It only proves that 6001 was in force, without which
    // the reset would show nothing.
    ASSERT_GE(connectTcp(6001).get(), 0);
    ASSERT_NE(Orbisk_RESET(kPcAdapter.data(), kModule.data()), 0);
    Fd serial = openSerial(1);
    Fd net = connectTcp(4001);
    ASSERT_GE(net.get(), 0);
    exchange(net.get(), serial.get(), "factory");
    EXPECT_EQ(tryConnect(6001), ECONNREFUSED);
}

TEST_F(Bridge, MalformedOrDisabledPortsAreNotBridged) {
    // change spoils one field of an otherwise valid record, so the log line must name that field
    // as the reason.
    struct Case {
        const char* what;
        std::function<void(ConfigBlock&)> change;
        const char* logLine;
    };
    const Case cases[] = {
        {"port 0", [](ConfigBlock& b) { put16(b, kPort1 + 4, 0); },
         "port 1: not bridged: local port 0"},
        {"mode 7", [](ConfigBlock& b) { b[kPort1 + 2] = 7; },
         "port 1: not bridged: network mode 7"},
        {"baud", [](ConfigBlock& b) { put32(b, kPort1 + 12, 12345); },
         "port 1: not bridged: baud rate 12345"},
        {"off", [](ConfigBlock& b) { b[kPort1 + 1] = 0; }, "port 1: port off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigBlock b = readBlock();
        PortFields f;
        lay(b, kPort1, f);
        c.change(b);
        writeBlock(b);
        // Comes before the checks below: until this line is logged, the old link and listener
        // might still be there.
        ASSERT_TRUE(logged(c.logLine));
        EXPECT_NE(::access(link(1).c_str(), F_OK), 0);
        EXPECT_EQ(tryConnect(4001), ECONNREFUSED);
        // The simulator lives on, and port 2 still carries data.
        Fd serial2 = openSerial(2);
        Fd net = connectTcp(4002);
        ASSERT_GE(net.get(), 0);
        exchange(net.get(), serial2.get(), c.what);
        // Fixed again, port 1 comes back.
        b = readBlock();
        // Lays the full set of valid fields again, so the next case starts from a working port and
        // its refusal is not left over from this one.
        lay(b, kPort1, f);
        writeBlock(b);
        ASSERT_GE(connectTcp(4001).get(), 0);
    }
}

TEST_F(Bridge, SerialSettingsAreSetOnTheTerminal) {
    // Linux's pseudo-terminals keep the speed and the stop bits but always
    // report 8 data bits without parity, whatever is set: those two show in
    // the log line instead.
    struct Case {
        std::int32_t baud;
        std::uint8_t dataBits, stopBits, parity;
        speed_t speed;
        bool twoStopBits;
        const char* logged;
    };
    // The log text reads speed, data bits, parity letter, stop bits: 9600 with 7, odd and 2 is
    // "9600 7O2".
    const Case cases[] = {
        {9600, 7, 2, 0, B9600, true, "at 9600 7O2"},
        {19200, 8, 1, 1, B19200, false, "at 19200 8E1"},
        {57600, 5, 1, 2, B57600, false, "at 57600 5M1"},
        {230400, 6, 2, 3, B230400, true, "at 230400 6S2"},
        {115200, 8, 1, 4, B115200, false, "at 115200 8N1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        PortFields f;
        f.baud = c.baud;
        f.dataBits = c.dataBits;
        f.stopBits = c.stopBits;
        f.parity = c.parity;
        configurePort1(f);
        // Also makes sure that the new settings were applied before the terminal is opened and
        // asked for them.
        EXPECT_TRUE(logged(c.logged));
        Fd serial = openSerial(1);
        termios t{};
        ASSERT_EQ(::tcgetattr(serial.get(), &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ(::cfgetispeed(&t), c.speed);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u); // raw: bytes pass unchanged
    }
}

TEST_F(Bridge, AWriteReappliesAPortWhateverItsParity) {
    // The later writes change only the local port: the port is opened again
    // on a terminal that already holds these serial settings. Whatever the
    // terminal makes of the parity, the port is bridged on its new port.
    struct Case {
        std::uint8_t parity, dataBits, stopBits;
    };
    const Case cases[] = {{0, 8, 1}, {1, 7, 1}, {2, 8, 2}, {3, 5, 1}, {4, 8, 1}};
    // Counts up through all cases, four ports for each (6200 to 6203 for the first), so no port is
    // used twice and a connection cannot reach an earlier listener.
    std::uint16_t port = 6200;
    for (const auto& c : cases) {
        SCOPED_TRACE(unsigned(c.parity));
        PortFields f;
        f.baud = 9600;
        f.parity = c.parity;
        f.dataBits = c.dataBits;
        f.stopBits = c.stopBits;
        f.localPort = port++;
        configurePort1(f);
        ASSERT_GE(connectTcp(f.localPort).get(), 0);
        for (int move = 0; move < 3; ++move) {
            f.localPort = port++;
            configurePort1(f);
            Fd serial = openSerial(1);
            Fd net = connectTcp(f.localPort);
            ASSERT_GE(net.get(), 0);
            exchange(net.get(), serial.get(), "parity " + std::to_string(c.parity));
            // The port before this one was in use until the last write, so a refusal shows that it
            // was given up.
            EXPECT_EQ(tryConnect(static_cast<std::uint16_t>(f.localPort - 1)), ECONNREFUSED);
        }
    }
    EXPECT_EQ(sim_->log().find("not bridged"), std::string::npos) << sim_->log();
    // What the terminal would not take is said at most once per setting.
    const std::string log = sim_->log();
    // The four settings above that have a parity; 8N1 has none to report.
    for (const char* parity : {"9600 8O1", "9600 7E1", "9600 8M2", "9600 5S1"}) {
        const std::string note = std::string("does not take the parity of ") + parity;
        const auto first = log.find(note);
        // Passes if the note is missing or appears once; a second find, starting behind the first
        // hit, must come up empty.
        EXPECT_TRUE(first == std::string::npos || log.find(note, first + 1) == std::string::npos)
            << log;
    }
}

TEST_F(Bridge, DhcpModuleTakesAnAddressFromThePool) {
    // Replaces the simulator that SetUp started, because the pool is a command-line option.
    start({"--dhcp-pool", "192.168.77.200-192.168.77.201"});
    ConfigBlock b = readBlock();
    b[74] = 1; // DHCP on
    writeBlock(b);
    std::vector<unsigned char> table(ORBISK_TABLE_ENTRIES * ORBISK_ENTRY_SIZE, 0);
    // The return value is the number of modules found. The first four bytes of an entry are its IP
    // address, in the order it is written.
    ASSERT_EQ(Orbisk_SEARCH(kPcAdapter.data(), table.data()), 1);
    EXPECT_EQ(formatIpv4({table[0], table[1], table[2], table[3]}), "192.168.77.200");
    Fd serial = openSerial(1);
    Fd net = connectTcp(4001, "192.168.77.200");
    ASSERT_GE(net.get(), 0);
    exchange(net.get(), serial.get(), "leased");

    // b still holds the block as first read, so clearing this byte writes the original
    // configuration back.
    b[74] = 0; // back to its own address
    writeBlock(b);
    ASSERT_EQ(Orbisk_SEARCH(kPcAdapter.data(), table.data()), 1);
    EXPECT_EQ(formatIpv4({table[0], table[1], table[2], table[3]}), "192.168.77.40");
    ASSERT_GE(connectTcp(4001).get(), 0);
}

TEST_F(Bridge, LinksAndAddressesGoAtExit) {
    // Held open while the simulator stops, so its exit is tested with a program still using the
    // port.
    Fd serial = openSerial(1);
    EXPECT_EQ(sim_->stop(), 0);
    EXPECT_NE(::access(link(1).c_str(), F_OK), 0);
    EXPECT_NE(::access(link(2).c_str(), F_OK), 0);
    std::string addrs;
    // Asks the modules side's namespace by name, which still works after the simulator has gone.
    runProgram({"ip", "-n", gLab + "-mod", "-4", "addr", "show", "dev", "lab0"}, &addrs);
    EXPECT_EQ(addrs.find("192.168.77.40"), std::string::npos) << addrs;
}

} // namespace
} // namespace orbisk::test

int main(int argc, char** argv) {
    // Listing the tests runs none of them, so no lab is set up for it.
    if (orbisk::test::onlyListingTests(argc, argv)) {
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    using namespace orbisk::test;
    // Writing to a connection that the module has closed then fails with EPIPE, which writeAll
    // reports, instead of ending the whole test program.
    std::signal(SIGPIPE, SIG_IGN);
    // The process id keeps the labs of test programs running at the same time apart.
    gLab = "obt" + std::to_string(::getpid());
    ::testing::InitGoogleTest(&argc, argv);
    // The tests run inside the callback, on the pc side of the lab; gLab must be set before this,
    // as the fixture reads it.
    return runInOwnLab(gLab, [] { return RUN_ALL_TESTS(); });
}
