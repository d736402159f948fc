// Socket addresses and descriptors as the bridges handle them: an IPv4
// endpoint from the block's bytes, its "a.b.c.d:port" text for the log, and
// a descriptor closed once.
#pragma once

#include "orbisk/protocol.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <unistd.h>

namespace orbisk::sim {

inline void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

inline std::string endpoint(const sockaddr_in& sa) {
    protocol::Ipv4 ip;
    std::memcpy(ip.data(), &sa.sin_addr.s_addr, 4);
    return protocol::formatIpv4(ip) + ":" + std::to_string(ntohs(sa.sin_port));
}

inline sockaddr_in socketAddress(const protocol::Ipv4& ip, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, ip.data(), 4);
    return sa;
}

inline bool sameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

} // namespace orbisk::sim
