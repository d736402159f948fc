// A module's address added to and removed from this host's interface over
// rtnetlink.
#include "host_address.h"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orbisk::sim {

namespace {

// Adds or removes an IPv4 address on an interface by one rtnetlink request, and tells whether an
// address is already this host's. Both changes build the same message here, differing in type and
// flags, on a socket opened for that one request, and wait for the kernel's acknowledgement. An
// empty string means success; otherwise it holds the error text.
std::string changeAddress(int type, unsigned ifindex, const protocol::Ipv4& ip) {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        return std::string("netlink: ") + std::strerror(errno);
    }
    struct {
        nlmsghdr nh;
        ifaddrmsg ifa;
        char attrs[64];
    } req{};
    req.nh.nlmsg_type = static_cast<std::uint16_t>(type);
    req.nh.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    if (type == RTM_NEWADDR) {
        // With NLM_F_EXCL an address the interface already has comes back as an error, not as a
        // silent success.
        req.nh.nlmsg_flags |= NLM_F_CREATE | NLM_F_EXCL;
    }
    req.nh.nlmsg_seq = 1;
    req.ifa.ifa_family = AF_INET;
    req.ifa.ifa_prefixlen = 32;
    req.ifa.ifa_scope = RT_SCOPE_UNIVERSE;
    req.ifa.ifa_index = ifindex;
    std::size_t len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    // Each attribute starts at the aligned end of the message so far: len goes from 24 to 32 to
    // 40.
    for (const unsigned short kind : {IFA_LOCAL, IFA_ADDRESS}) {
        auto* rta = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&req) + NLMSG_ALIGN(len));
        rta->rta_type = kind;
        rta->rta_len = static_cast<unsigned short>(RTA_LENGTH(4));
        std::memcpy(RTA_DATA(rta), ip.data(), 4);
        len = NLMSG_ALIGN(len) + RTA_ALIGN(rta->rta_len);
    }
    req.nh.nlmsg_len = static_cast<std::uint32_t>(len);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::string result;
    if (::sendto(fd, &req, len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        result = std::string("netlink: ") + std::strerror(errno);
    } else {
        alignas(nlmsghdr) char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        const auto* nh = reinterpret_cast<const nlmsghdr*>(buf);
        if (n < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))) ||
            nh->nlmsg_type != NLMSG_ERROR) {
            result = "netlink: no answer";
        } else {
            const auto* err = static_cast<const nlmsgerr*>(NLMSG_DATA(nh));
            // The acknowledgement is itself an NLMSG_ERROR message, with error 0 for success and a
            // negative errno for failure.
            if (err->error != 0) {
                result = std::strerror(-err->error);
            }
        }
    }
    ::close(fd);
    return result;
}

} // namespace

bool isLocalAddress(const protocol::Ipv4& ip) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    std::memcpy(&sa.sin_addr.s_addr, ip.data(), 4);
    // Binding to port 0 lets the system choose a free port, so a port in use cannot make the test
    // fail.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

std::string addHostAddress(unsigned ifindex, const protocol::Ipv4& ip) {
    return changeAddress(RTM_NEWADDR, ifindex, ip);
}

std::string removeHostAddress(unsigned ifindex, const protocol::Ipv4& ip) {
    return changeAddress(RTM_DELADDR, ifindex, ip);
}

} // namespace orbisk::sim
