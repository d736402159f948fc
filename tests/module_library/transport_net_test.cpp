// The POSIX socket transport on a real socket, in a network namespace of this
// test's own: a datagram longer than the receive buffer is recognised by its
// real length and dropped whole, never cut down into the buffer, and the
// reply that comes after it is still taken. The scripted network of the
// client tests cannot show this: there the length check is the fake's own.
#include "net_support.h"
#include "trace.h"
#include "transport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <numeric>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace orbisk::test {
namespace {

using namespace std::chrono_literals;

// The receive buffer the tests hand to the transport.
constexpr std::size_t kBuffer = 300;

// The module side: a UDP socket on the wildcard address that hears the
// transport's broadcast and answers to where it came from.
class ModuleSide {
  public:
    ModuleSide() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        any.sin_port = 0;
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
        socklen_t len = sizeof any;
        ok_ = ok_ && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&any), &len) == 0;
        port_ = ntohs(any.sin_port);
    }
    ~ModuleSide() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ModuleSide(const ModuleSide&) = delete;
    ModuleSide& operator=(const ModuleSide&) = delete;

    bool ok() const { return ok_; }
    std::uint16_t port() const { return port_; }

    // Waits (at most `waitMs`) for one datagram and remembers its sender.
    bool hear(int waitMs = 5000) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, waitMs) != 1) {
            return false;
        }
        std::array<std::uint8_t, 2048> scrap{};
        socklen_t len = sizeof peer_;
        return ::recvfrom(fd_, scrap.data(), scrap.size(), 0, reinterpret_cast<sockaddr*>(&peer_),
                          &len) >= 0;
    }

    bool answer(const std::vector<std::uint8_t>& datagram) {
        return ::sendto(fd_, datagram.data(), datagram.size(), 0,
                        reinterpret_cast<const sockaddr*>(&peer_),
                        sizeof peer_) == static_cast<ssize_t>(datagram.size());
    }

  private:
    int fd_ = -1;
    bool ok_ = false;
    std::uint16_t port_ = 0;
    sockaddr_in peer_{};
};

// A transport on loopback whose socket the module side has heard from, so
// that the module side can answer it.
class RealTransport : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(module.ok());
        const auto lo = findAdapter({127, 0, 0, 1});
        ASSERT_TRUE(lo.has_value());
        transport = openTransport(*lo, module.port());
        ASSERT_NE(transport, nullptr);
        transport->useTrace(trace);
        const std::array<std::uint8_t, 4> probe{0x51, 0x55, 0x49, 0x4C};
        ASSERT_TRUE(transport->broadcast(probe));
        ASSERT_TRUE(module.hear());
        // A broadcast leaves in more than one copy: start from an empty queue.
        while (module.hear(200)) {
        }
        lines.clear();
    }

    ModuleSide module;
    std::vector<std::string> lines;
    Trace trace{[this](std::string_view line) { lines.emplace_back(line); }, 1};
    std::unique_ptr<Transport> transport;
};

std::vector<std::uint8_t> reply(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

class Oversized : public RealTransport, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(Oversized, DroppedWholeAndTheReplyAfterItIsTaken) {
    const std::size_t size = GetParam();
    ASSERT_TRUE(module.answer(std::vector<std::uint8_t>(size, 0x4F)));
    const auto valid = reply(40);
    ASSERT_TRUE(module.answer(valid));

    std::vector<std::uint8_t> buffer(kBuffer, 0);
    const auto got = transport->receive(buffer, 2s);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->size, valid.size());
    EXPECT_TRUE(std::equal(valid.begin(), valid.end(), buffer.begin()));
    // Nothing of the long datagram is left to be taken later.
    EXPECT_FALSE(transport->receive(buffer, 200ms).has_value());
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("drop size=" + std::to_string(size) + ":"), std::string::npos)
        << lines[0];
}

// One byte too long, twice the buffer, and the longest datagram UDP carries.
INSTANTIATE_TEST_SUITE_P(Sizes, Oversized, ::testing::Values(kBuffer + 1, 2 * kBuffer, 65507));

TEST_F(RealTransport, DatagramThatJustFitsIsTaken) {
    const auto valid = reply(kBuffer);
    ASSERT_TRUE(module.answer(valid));
    std::vector<std::uint8_t> buffer(kBuffer, 0);
    const auto got = transport->receive(buffer, 2s);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->size, kBuffer);
    EXPECT_EQ(buffer, valid);
    EXPECT_TRUE(lines.empty());
}

} // namespace
} // namespace orbisk::test
