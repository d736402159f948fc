// The data-path probe against ports of this computer's loopback only: a
// listening port answers, a closed one refuses, a listener whose queue is
// full does not answer within the bound (Linux); all at once, in the
// endpoints' order.
#include "commissioning/port_probe.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#ifdef _WIN32
#include "winsock_start.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quillon::test {
namespace {

using namespace cli::commissioning;

#ifdef _WIN32
using Socket = SOCKET;
void closeSocket(Socket s) {
    closesocket(s);
}
#else
using Socket = int;
void closeSocket(Socket s) {
    ::close(s);
}
#endif

constexpr Ipv4 kLoopback{127, 0, 0, 1};

// A TCP socket bound to an ephemeral loopback port, listening with `backlog`.
struct Listener {
    Socket fd;
    std::uint16_t port = 0;
    explicit Listener(int backlog) {
#ifdef _WIN32
        startWinsock();
#endif
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        socklen_t length = sizeof at;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
        port = ntohs(at.sin_port);
        if (backlog >= 0) {
            EXPECT_EQ(::listen(fd, backlog), 0);
        }
    }
    ~Listener() {
        closeSocket(fd);
    }
};

TEST(PortProbe, AnswersAndRefusedInTheEndpointsOrder) {
    Listener open1(16), open2(16);
    // Nothing listens on it: bound and never listening, so that no other
    // program takes the port while the test runs.
    Listener held(-1);
    const auto outcomes = probeTcp({{kLoopback, open1.port},
                                    {kLoopback, held.port},
                                    {kLoopback, open2.port},
                                    {kLoopback, held.port}},
                                   std::chrono::milliseconds(5000));
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0].result, ProbeResult::Answers);
    EXPECT_EQ(outcomes[1].result, ProbeResult::Refused);
    EXPECT_EQ(outcomes[2].result, ProbeResult::Answers);
    EXPECT_EQ(outcomes[3].result, ProbeResult::Refused);
}

#ifndef _WIN32
TEST(PortProbe, AFullListenerDoesNotAnswerWithinTheBound) {
    // Backlog 0: one connection fills the accept queue (never accepted), and
    // the kernel then drops further connection requests unanswered.
    Listener full(0);
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(full.port);
        ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
        fillers.push_back(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Listener open(16);
    const auto started = std::chrono::steady_clock::now();
    const auto outcomes =
        probeTcp({{kLoopback, full.port}, {kLoopback, open.port}}, std::chrono::milliseconds(300));
    const auto took = std::chrono::steady_clock::now() - started;
    for (const int s : fillers) {
        ::close(s);
    }
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].result, ProbeResult::NoAnswer);
    EXPECT_EQ(outcomes[1].result, ProbeResult::Answers);
    // The wait ends at the bound, not at the system's own connect timeout
    // (minutes); the generous upper limit only catches a probe that waits
    // for the system.
    EXPECT_LT(took, std::chrono::seconds(20));
}
#endif

TEST(PortProbe, MoreEndpointsThanOneRoundHolds) {
    Listener open(512);
    Listener held(-1);
    std::vector<Endpoint> endpoints;
    for (std::size_t i = 0; i < kProbeBatch + 10; ++i) {
        endpoints.push_back({kLoopback, i % 2 == 0 ? open.port : held.port});
    }
    const auto outcomes = probeTcp(endpoints, std::chrono::milliseconds(5000));
    ASSERT_EQ(outcomes.size(), endpoints.size());
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_EQ(outcomes[i].result, i % 2 == 0 ? ProbeResult::Answers : ProbeResult::Refused)
            << i;
    }
}

TEST(PortProbe, NoEndpointsNoWait) {
    EXPECT_TRUE(probeTcp({}, std::chrono::milliseconds(5000)).empty());
}

} // namespace
} // namespace quillon::test
