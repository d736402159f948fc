// Non-blocking TCP connects to many endpoints at once, POSIX and Winsock.
#include "commissioning/port_probe.h"

#include <algorithm>
#include <cstring>
#include <string>

#ifdef _WIN32
// Room for one round of sockets in select()'s sets (Windows' default is 64;
// its fd_set is an array, so a larger size is safe).
#define FD_SETSIZE 512
#include "winsock_start.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quillon::cli::commissioning {

namespace {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void closeSocket(Socket s) {
    closesocket(s);
}
int lastError() {
    return WSAGetLastError();
}
bool inProgress(int error) {
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}
constexpr int kRefused = WSAECONNREFUSED;
std::string errorText(int error) {
    char* text = nullptr;
    FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string out = text != nullptr ? text : "error " + std::to_string(error);
    LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) {
        out.pop_back();
    }
    return out;
}
bool setNonBlocking(Socket s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void closeSocket(Socket s) {
    ::close(s);
}
int lastError() {
    return errno;
}
bool inProgress(int error) {
    return error == EINPROGRESS;
}
constexpr int kRefused = ECONNREFUSED;
std::string errorText(int error) {
    return std::strerror(error);
}
bool setNonBlocking(Socket s) {
    const int flags = fcntl(s, F_GETFL, 0);
    return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}
#endif

ProbeOutcome fromError(int error) {
    if (error == 0) {
        return {ProbeResult::Answers, {}};
    }
    if (error == kRefused) {
        return {ProbeResult::Refused, {}};
    }
    return {ProbeResult::Unreachable, errorText(error)};
}

int pendingError(Socket s) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
        return lastError();
    }
    return error;
}

// One round: every endpoint's connect started, then waited for together.
void probeRound(const Endpoint* endpoints, std::size_t count, std::chrono::milliseconds bound,
                ProbeOutcome* out) {
    std::vector<Socket> sockets(count, kNoSocket);
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = {ProbeResult::NoAnswer, {}};
        const Socket s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == kNoSocket) {
            out[i] = {ProbeResult::Unreachable, "no socket: " + errorText(lastError())};
            continue;
        }
        sockets[i] = s;
        if (!setNonBlocking(s)) {
            out[i] = {ProbeResult::Unreachable, "no socket: " + errorText(lastError())};
            continue;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(endpoints[i].port);
        std::memcpy(&to.sin_addr, endpoints[i].address.data(), 4); // network order
        if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
            out[i] = {ProbeResult::Answers, {}};
        } else if (const int error = lastError(); inProgress(error)) {
            waiting.push_back(i);
        } else {
            out[i] = fromError(error);
        }
    }
    const auto deadline = Clock::now() + bound;
    while (!waiting.empty()) {
        // Rounded up, so that the wait never ends short of the bound.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        std::vector<std::size_t> still;
#ifdef _WIN32
        // WSAPoll does not report a refused connect on older Windows; select
        // reports a failed connect in the exception set.
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        for (std::size_t i : waiting) {
            FD_SET(sockets[i], &writable);
            FD_SET(sockets[i], &failed);
        }
        timeval wait{static_cast<long>(left.count() / 1000),
                     static_cast<long>((left.count() % 1000) * 1000)};
        if (select(0, nullptr, &writable, &failed, &wait) == SOCKET_ERROR) {
            break;
        }
        for (std::size_t i : waiting) {
            if (FD_ISSET(sockets[i], &writable) || FD_ISSET(sockets[i], &failed)) {
                out[i] = fromError(pendingError(sockets[i]));
            } else {
                still.push_back(i);
            }
        }
#else
        std::vector<pollfd> polled;
        for (std::size_t i : waiting) {
            polled.push_back(pollfd{sockets[i], POLLOUT, 0});
        }
        const int ready = ::poll(polled.data(), polled.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t k = 0; k < waiting.size(); ++k) {
            if (ready > 0 && polled[k].revents != 0) {
                out[waiting[k]] = fromError(pendingError(sockets[waiting[k]]));
            } else {
                still.push_back(waiting[k]);
            }
        }
#endif
        waiting = std::move(still);
    }
    for (const Socket s : sockets) {
        if (s != kNoSocket) {
            closeSocket(s);
        }
    }
}

} // namespace

std::vector<ProbeOutcome> probeTcp(const std::vector<Endpoint>& endpoints,
                                   std::chrono::milliseconds bound) {
#ifdef _WIN32
    // Winsock counts its users: one more start is harmless where the
    // program has started it already.
    static const bool started = (startWinsock(), true);
    (void)started;
#endif
    std::vector<ProbeOutcome> out(endpoints.size());
    for (std::size_t first = 0; first < endpoints.size(); first += kProbeBatch) {
        const std::size_t count = std::min(kProbeBatch, endpoints.size() - first);
        probeRound(endpoints.data() + first, count, bound, out.data() + first);
    }
    return out;
}

std::vector<ProbeOutcome> probeTargets(const ProbePlan& plan, std::chrono::milliseconds bound) {
    std::vector<Endpoint> endpoints;
    for (const ProbeTarget& target : plan.targets) {
        endpoints.push_back(Endpoint{target.address, target.tcpPort});
    }
    return probeTcp(endpoints, bound);
}

} // namespace quillon::cli::commissioning
