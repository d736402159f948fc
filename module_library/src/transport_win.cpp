// Windows transport: Winsock 2 socket bound to the adapter's own address.
// Windows sends a limited broadcast out of the interface that the socket is
// bound to, and a socket bound to an address hears that interface's
// broadcasts, so binding is what keeps the traffic on the chosen adapter.
#ifdef _WIN32

#include "socket_transport.h"

// Winsock 2 before anything that might pull in the old winsock.h, and the
// IP helper after the socket headers it builds on.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>
// clang-format on

#include <cstring>
#include <vector>

namespace orbisk {
namespace {

bool winsockStarted() {
    // Started once for the life of the process; the library never knows
    // whether its caller still needs Winsock, so it never cleans up.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

protocol::Ipv4 maskFromPrefix(unsigned prefix) {
    const std::uint32_t bits =
        prefix == 0 ? 0U : (prefix >= 32 ? 0xFFFFFFFFU : ~((1U << (32U - prefix)) - 1U));
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

class WinTransport final : public SocketTransport {
  public:
    WinTransport(SOCKET s, const LocalAdapter& a, std::uint16_t port)
        : SocketTransport(a, port), s_(s) {}
    ~WinTransport() override { closesocket(s_); }
    WinTransport(const WinTransport&) = delete;
    WinTransport& operator=(const WinTransport&) = delete;

  private:
    Wait waitReadable(Clock::duration left) override {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        timeval tv{};
        tv.tv_sec = static_cast<long>(us / 1000000);
        tv.tv_usec = static_cast<long>(us % 1000000);
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s_, &set);
        return select(0, &set, nullptr, nullptr, &tv) > 0 ? Wait::Ready : Wait::TimedOut;
    }

    std::optional<std::size_t> take(std::span<std::uint8_t> buffer) override {
        const int n =
            recv(s_, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
        // WSAEMSGSIZE: longer than any datagram of ours, dropped whole.
        // WSAECONNRESET: an ICMP error for an earlier send, not a reply.
        if (n == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error == WSAEMSGSIZE) {
                // The size is unknown here: the datagram filled the buffer.
                traceOversized(buffer.size() + 1);
            } else if (error != WSAEWOULDBLOCK) {
                traceReceiveError(error);
            }
            return std::nullopt;
        }
        return static_cast<std::size_t>(n);
    }

    bool sendTo(const protocol::Ipv4& dst, std::span<const std::uint8_t> datagram) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        std::memcpy(&to.sin_addr.s_addr, dst.data(), 4);
        const int n = sendto(s_, reinterpret_cast<const char*>(datagram.data()),
                             static_cast<int>(datagram.size()), 0,
                             reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n == static_cast<int>(datagram.size())) {
            return true;
        }
        traceSendError(dst, datagram, n == SOCKET_ERROR ? WSAGetLastError() : 0);
        return false;
    }

    SOCKET s_;
};

} // namespace

std::optional<LocalAdapter> findAdapter(const protocol::Ipv4& ip) {
    if (!winsockStarted()) {
        return std::nullopt;
    }
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                        GAA_FLAG_SKIP_FRIENDLY_NAME;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    for (int tries = 0; tries < 4 && rc == ERROR_BUFFER_OVERFLOW; ++tries) {
        buffer.assign(size, 0);
        rc = GetAdaptersAddresses(AF_INET, flags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (rc != NO_ERROR) {
        return std::nullopt;
    }
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr;
         a = a->Next) {
        if (a->OperStatus != IfOperStatusUp) {
            continue;
        }
        for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
            const sockaddr* sa = u->Address.lpSockaddr;
            if (sa == nullptr || sa->sa_family != AF_INET) {
                continue;
            }
            const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
            if (std::memcmp(&in->sin_addr.s_addr, ip.data(), 4) != 0) {
                continue;
            }
            LocalAdapter info;
            info.ip = ip;
            info.mask = maskFromPrefix(u->OnLinkPrefixLength);
            info.ifindex = static_cast<unsigned>(a->IfIndex);
            info.loopback = a->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
            if (a->PhysicalAddressLength == info.mac.size()) {
                std::memcpy(info.mac.data(), a->PhysicalAddress, info.mac.size());
            }
            return info;
        }
    }
    return std::nullopt;
}

std::unique_ptr<Transport> openTransport(const LocalAdapter& adapter, std::uint16_t port,
                                         const Trace& trace) {
    if (!winsockStarted()) {
        trace.line("socket: Winsock did not start");
        return nullptr;
    }
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        if (trace.on()) {
            trace.line("socket: cannot open a UDP socket: %s",
                       systemErrorText(WSAGetLastError()).c_str());
        }
        return nullptr;
    }
    auto fail = [&](const char* step) {
        if (trace.on()) {
            trace.line("socket: %s failed: %s", step, systemErrorText(WSAGetLastError()).c_str());
        }
        closesocket(s);
        return nullptr;
    };
    const BOOL on = TRUE;
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) !=
        0) {
        return fail("SO_BROADCAST");
    }
    const int size = kReceiveBuffer;
    (void)setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    int granted = 0;
    int len = sizeof granted;
    if (getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&granted), &len) != 0) {
        granted = 0;
    }
    traceReceiveBuffer(trace, size, granted, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    std::memcpy(&local.sin_addr.s_addr, adapter.ip.data(), 4);
    local.sin_port = 0;
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return fail("bind to the adapter's address");
    }
    return std::make_unique<WinTransport>(s, adapter, port);
}

} // namespace orbisk

#endif // _WIN32
