#include "bridge.h"

#include "host_address.h"
#include "termios_speed.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace orbisk::sim {

using namespace std::chrono_literals;
using protocol::Ipv4;

namespace {

using Clock = Bridges::Clock;

// Each direction of a port holds at most this much; past it the bridge
// stops reading the side that sends (TCP and the terminal then push back
// on their writers) or, for UDP, drops the datagram that does not fit.
constexpr std::size_t kQueueCap = 64 * 1024;
constexpr std::chrono::milliseconds kFirstRetry = 500ms;
constexpr std::chrono::milliseconds kMaxRetry = 8s;
constexpr std::chrono::milliseconds kResolvePoll = 50ms;

enum Role { kMaster, kListen, kConn, kUdp };

// A byte queue that consumes from the front without moving the rest each time.
class ByteQueue {
  public:
    std::size_t size() const { return buf_.size() - head_; }
    bool empty() const { return size() == 0; }
    const std::uint8_t* data() const { return buf_.data() + head_; }
    void append(const std::uint8_t* p, std::size_t n) { buf_.insert(buf_.end(), p, p + n); }
    void consume(std::size_t n) {
        head_ += std::min(n, size());
        if (head_ == buf_.size()) {
            clear();
        } else if (head_ >= kQueueCap / 2) {
            buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }
    void clear() {
        buf_.clear();
        head_ = 0;
    }

  private:
    std::vector<std::uint8_t> buf_;
    std::size_t head_ = 0;
};

// An asynchronous name lookup (glibc's getaddrinfo_a), so that a slow
// resolver never stalls the other modules.
struct Lookup {
    std::string name;
    addrinfo hints{};
    gaicb cb{};
    ~Lookup() {
        if (cb.ar_result != nullptr) {
            ::freeaddrinfo(cb.ar_result);
        }
    }
};
// Lookups cancelled while the resolver still held them: freed once done.
std::vector<std::unique_ptr<Lookup>> gAbandoned;

void reapAbandoned() {
    std::erase_if(gAbandoned, [](auto& l) { return ::gai_error(&l->cb) != EAI_INPROGRESS; });
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

std::string endpoint(const sockaddr_in& sa) {
    Ipv4 ip;
    std::memcpy(ip.data(), &sa.sin_addr.s_addr, 4);
    return protocol::formatIpv4(ip) + ":" + std::to_string(ntohs(sa.sin_port));
}

sockaddr_in socketAddress(const Ipv4& ip, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, ip.data(), 4);
    return sa;
}

bool sameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

} // namespace

struct Bridges::Port {
    std::ostream* log = nullptr;
    std::string label; // "02-4F-52-00-00-01 port 1"
    std::string link;
    std::string ptyName;
    int master = -1;
    int slave = -1; // held open, so the master never sees a hang-up
    std::array<std::uint8_t, kPortRecordSize> record{};
    PortSettings s;
    std::string notedSerial; // the settings whose refusal by the terminal was logged
    Ipv4 addr{};
    int listenFd = -1;
    int connFd = -1;
    int udpFd = -1;
    bool connecting = false;
    sockaddr_in peer{};
    bool havePeer = false;
    sockaddr_in dest{};
    bool haveDest = false;
    std::unique_ptr<Lookup> lookup;
    ByteQueue toSerial; // from the network, waiting for the terminal
    ByteQueue pack;     // from the terminal, gathering into a pack
    ByteQueue toNet;    // packs waiting for the TCP connection
    Clock::time_point lastSerial{};
    std::optional<Clock::time_point> retryAt;
    std::chrono::milliseconds backoff = kFirstRetry;
    unsigned dropped = 0;

    std::ostream& out() const { return *log << label << ": "; }
    bool tcp() const {
        return s.mode == NetworkMode::TcpServer || s.mode == NetworkMode::TcpClient;
    }

    bool connected() const {
        switch (s.mode) {
        case NetworkMode::TcpServer:
        case NetworkMode::TcpClient:
            return connFd >= 0 && !connecting;
        case NetworkMode::UdpServer:
            return havePeer;
        case NetworkMode::UdpClient:
            return haveDest && udpFd >= 0;
        }
        return false;
    }

    // --- serial side ---------------------------------------------------------

    bool openPty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            out() << "no pseudo-terminal: " << std::strerror(errno) << "\n";
            closeFd(master);
            return false;
        }
        char name[128];
        if (::ptsname_r(master, name, sizeof name) != 0) {
            closeFd(master);
            return false;
        }
        ptyName = name;
        slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slave < 0) {
            out() << "cannot open " << ptyName << ": " << std::strerror(errno) << "\n";
            closeFd(master);
            return false;
        }
        // The link appears whole or not at all: made under a temporary name,
        // then renamed over whatever was there.
        const std::string tmp = link + ".tmp" + std::to_string(::getpid());
        ::unlink(tmp.c_str());
        if (::symlink(ptyName.c_str(), tmp.c_str()) != 0 ||
            ::rename(tmp.c_str(), link.c_str()) != 0) {
            out() << "cannot make the link " << link << ": " << std::strerror(errno) << "\n";
            ::unlink(tmp.c_str());
            closeFd(slave);
            closeFd(master);
            return false;
        }
        return true;
    }

    // Sets the terminal as the port's serial settings say. A pseudo-terminal
    // takes some settings once and refuses them the next time (Linux keeps
    // the parity's odd bit but drops its enable bit, and then refuses the
    // same request as invalid), so what it will not take is left out and
    // named in the returned note: the bridge carries bytes either way, only
    // the raw mode is needed for that. Empty when everything was taken; an
    // error only when not even the raw mode could be set.
    struct SerialOutcome {
        std::string note;
        std::string error;
    };
    SerialOutcome setSerial() {
        termios t{};
        if (::tcgetattr(slave, &t) != 0) {
            return {{}, std::string("tcgetattr: ") + std::strerror(errno)};
        }
        ::cfmakeraw(&t);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
        t.c_cflag |= CS8 | CREAD | CLOCAL;
        const termios raw = t;
        static const tcflag_t kSize[] = {CS5, CS6, CS7, CS8};
        tcflag_t frame = kSize[s.dataBits - 5];
        if (s.stopBits == 2) {
            frame |= CSTOPB;
        }
        tcflag_t parity = 0;
        switch (s.parity) {
        case 0:
            parity = PARENB | PARODD;
            break;
        case 1:
            parity = PARENB;
            break;
        case 2:
            parity = PARENB | PARODD | CMSPAR;
            break;
        case 3:
            parity = PARENB | CMSPAR;
            break;
        default:
            break;
        }
        const speed_t speed = *termiosSpeed(s.baudRate);
        auto attempt = [&](tcflag_t flags, bool withSpeed) {
            termios wanted = raw;
            wanted.c_cflag = (wanted.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | flags;
            if (withSpeed &&
                (::cfsetispeed(&wanted, speed) != 0 || ::cfsetospeed(&wanted, speed) != 0)) {
                return false;
            }
            return ::tcsetattr(slave, TCSANOW, &wanted) == 0;
        };
        if (attempt(frame | parity, true)) {
            return {};
        }
        const std::string why = std::strerror(errno);
        const std::string full = serialSummary(s);
        if (parity != 0 && attempt(frame, true)) {
            return {"the terminal does not take the parity of " + full + " (" + why +
                        "): bridged without it",
                    {}};
        }
        if (attempt(CS8, true)) {
            return {"the terminal does not take " + full + " (" + why + "): bridged at " +
                        std::to_string(s.baudRate) + " 8N1",
                    {}};
        }
        if (attempt(CS8, false)) {
            return {"the terminal does not take " + full + " (" + why +
                        "): bridged at its own speed, 8N1",
                    {}};
        }
        return {{}, std::string("the terminal refuses the settings: ") + std::strerror(errno)};
    }

    // Serial data gathered so far, and what the terminal still holds, gone.
    void drainSerial() {
        std::uint8_t buf[4096];
        std::size_t discarded = pack.size();
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0) {
            discarded += static_cast<std::size_t>(n);
        }
        pack.clear();
        if (discarded != 0) {
            out() << discarded << " bytes of serial data gathered before the connection dropped\n";
        }
    }

    void closeSerial() {
        if (!link.empty()) {
            // Only our own link: another simulator may have taken the name since.
            char target[256];
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == ptyName) {
                ::unlink(link.c_str());
            }
        }
        closeFd(slave);
        closeFd(master);
    }

    // --- packing -------------------------------------------------------------

    void emit(const std::uint8_t* p, std::size_t n) {
        if (n == 0) {
            return;
        }
        if (tcp()) {
            toNet.append(p, n);
            return;
        }
        const sockaddr_in& to = s.mode == NetworkMode::UdpServer ? peer : dest;
        if (::sendto(udpFd, p, n, MSG_DONTWAIT | MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
            out() << "pack of " << n << " bytes to " << endpoint(to)
                  << " not sent: " << std::strerror(errno) << "\n";
        }
    }

    // Packs out: every full one, and with `all` the rest too.
    void flush(bool all) {
        if (!connected()) {
            return;
        }
        const std::size_t limit = packLimit(s);
        if (tcp()) {
            // A stream keeps no pack borders: the full packs (and with `all`
            // the rest) go to the connection in one piece.
            const std::size_t n = all ? pack.size() : pack.size() / limit * limit;
            emit(pack.data(), n);
            pack.consume(n);
            return;
        }
        while (pack.size() >= limit || (all && !pack.empty())) {
            const std::size_t n = std::min(limit, pack.size());
            emit(pack.data(), n);
            pack.consume(n);
        }
    }

    std::optional<Clock::time_point> packDeadline() const {
        if (pack.empty() || !connected() || s.packTimeout <= 0) {
            return std::nullopt;
        }
        return lastSerial + std::chrono::milliseconds(std::int64_t{s.packTimeout} * 10);
    }

    void onConnected() {
        backoff = kFirstRetry;
        if (s.clearOnConnect) {
            drainSerial();
        }
        const auto due = packDeadline();
        flush(s.packTimeout <= 0 || (due && *due <= Clock::now()));
    }

    // --- network side --------------------------------------------------------

    int openSocket(int type, std::uint16_t port) {
        const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return -1;
        }
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        const sockaddr_in sa = socketAddress(addr, port);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
            const int e = errno;
            ::close(fd);
            errno = e;
            return -1;
        }
        return fd;
    }

    std::uint16_t clientPort() const { return s.randomLocalPort ? 0 : s.localPort; }

    void openNetwork() {
        const std::string where = protocol::formatIpv4(addr) + ":";
        switch (s.mode) {
        case NetworkMode::TcpServer:
            listenFd = openSocket(SOCK_STREAM, s.localPort);
            if (listenFd < 0 || ::listen(listenFd, 4) != 0) {
                out() << "cannot listen on " << where << s.localPort << ": " << std::strerror(errno)
                      << "\n";
                closeFd(listenFd);
                return;
            }
            out() << "TCP server on " << where << s.localPort << "\n";
            return;
        case NetworkMode::UdpServer:
            udpFd = openSocket(SOCK_DGRAM, s.localPort);
            if (udpFd < 0) {
                out() << "cannot receive on " << where << s.localPort << ": "
                      << std::strerror(errno) << "\n";
                return;
            }
            out() << "UDP server on " << where << s.localPort << "\n";
            return;
        case NetworkMode::UdpClient:
            udpFd = openSocket(SOCK_DGRAM, clientPort());
            if (udpFd < 0) {
                out() << "cannot open UDP on " << where << clientPort() << ": "
                      << std::strerror(errno) << "\n";
                return;
            }
            out() << "UDP client on " << where << clientPort() << " to " << destination() << "\n";
            if (!setDestination()) {
                onConnected();
            }
            return;
        case NetworkMode::TcpClient:
            out() << "TCP client to " << destination() << "\n";
            connectNow();
            return;
        }
    }

    std::string destination() const {
        return (s.destIsDomain ? s.dnsName : protocol::formatIpv4(s.destIp)) + ":" +
               std::to_string(s.destPort);
    }

    // The destination from the block; true while a name lookup is pending.
    bool setDestination() {
        if (!s.destIsDomain) {
            dest = socketAddress(s.destIp, s.destPort);
            haveDest = true;
            return false;
        }
        if (lookup) {
            return true;
        }
        lookup = std::make_unique<Lookup>();
        lookup->name = s.dnsName;
        lookup->hints.ai_family = AF_INET;
        lookup->hints.ai_socktype = tcp() ? SOCK_STREAM : SOCK_DGRAM;
        lookup->cb.ar_name = lookup->name.c_str();
        lookup->cb.ar_request = &lookup->hints;
        gaicb* list[] = {&lookup->cb};
        if (::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
            out() << "cannot look up " << s.dnsName << "\n";
            lookup.reset();
            retryLater();
        }
        return true;
    }

    void cancelLookup() {
        if (lookup && ::gai_cancel(&lookup->cb) == EAI_NOTCANCELED) {
            gAbandoned.push_back(std::move(lookup));
        }
        lookup.reset();
    }

    void checkLookup() {
        if (!lookup) {
            return;
        }
        const int e = ::gai_error(&lookup->cb);
        if (e == EAI_INPROGRESS) {
            return;
        }
        const addrinfo* ai = lookup->cb.ar_result;
        if (e == 0 && ai != nullptr && ai->ai_family == AF_INET) {
            dest = *reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
            dest.sin_port = htons(s.destPort);
            haveDest = true;
            out() << s.dnsName << " is " << endpoint(dest) << "\n";
        } else {
            out() << "cannot look up " << s.dnsName << ": " << ::gai_strerror(e) << "\n";
        }
        lookup.reset();
        if (!haveDest) {
            retryLater();
        } else if (s.mode == NetworkMode::TcpClient) {
            connectNow();
        } else {
            onConnected();
        }
    }

    void retryLater() {
        retryAt = Clock::now() + backoff;
        backoff = std::min(backoff * 2, kMaxRetry);
    }

    void connectNow() {
        retryAt.reset();
        if (!haveDest) {
            setDestination();
            if (!haveDest) {
                return;
            }
        }
        connFd = openSocket(SOCK_STREAM, clientPort());
        if (connFd < 0) {
            out() << "cannot bind " << protocol::formatIpv4(addr) << ":" << clientPort() << ": "
                  << std::strerror(errno) << "\n";
            retryLater();
            return;
        }
        if (::connect(connFd, reinterpret_cast<const sockaddr*>(&dest), sizeof dest) == 0) {
            connectionOpen();
        } else if (errno == EINPROGRESS) {
            connecting = true;
        } else {
            connectFailed(errno);
        }
    }

    void connectFailed(int error) {
        out() << "connection to " << endpoint(dest) << " failed: " << std::strerror(error)
              << "; next try in " << backoff.count() << " ms\n";
        closeFd(connFd);
        connecting = false;
        if (s.destIsDomain) {
            haveDest = false; // look the name up again
        }
        retryLater();
    }

    void connectionOpen() {
        connecting = false;
        const int one = 1;
        ::setsockopt(connFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        ::getpeername(connFd, reinterpret_cast<sockaddr*>(&sa), &len);
        out() << "connected with " << endpoint(sa) << "\n";
        onConnected();
    }

    void closeConnection(const char* why) {
        if (connFd < 0) {
            return;
        }
        out() << "connection closed (" << why << ")\n";
        closeFd(connFd);
        connecting = false;
        toNet.clear();
        if (s.mode == NetworkMode::TcpClient) {
            retryLater();
        }
    }

    void closeNetwork() {
        cancelLookup();
        closeFd(listenFd);
        closeFd(connFd);
        closeFd(udpFd);
        connecting = false;
        havePeer = false;
        haveDest = false;
        retryAt.reset();
        backoff = kFirstRetry;
        toNet.clear();
        toSerial.clear();
    }

    void cablePull() {
        const bool open = connFd >= 0 || havePeer;
        if (!open) {
            return;
        }
        if (!s.closeOnCableLoss) {
            out() << "cable pulled: connection kept\n";
            return;
        }
        if (s.mode == NetworkMode::UdpServer) {
            out() << "cable pulled: sender " << endpoint(peer) << " forgotten\n";
            havePeer = false;
            return;
        }
        if (s.mode == NetworkMode::TcpClient) {
            backoff = kFirstRetry;
        }
        // Without its cable the module just forgets the connection: no
        // closing handshake, and no TIME_WAIT that would keep a client from
        // connecting again from the same local port.
        const linger abort{1, 0};
        ::setsockopt(connFd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        closeConnection("cable pulled");
    }

    // --- events --------------------------------------------------------------

    std::size_t serialRoom() const {
        const std::size_t held = pack.size() + toNet.size();
        return held >= kQueueCap ? 0 : kQueueCap - held;
    }

    void readSerial() {
        // A terminal hands out at most a few KiB a read: take what is there
        // (a few reads at most) so that it leaves in larger pieces.
        static std::uint8_t buf[kQueueCap];
        bool got = false;
        for (int i = 0; i < 8; ++i) {
            const std::size_t room = serialRoom();
            const ssize_t n = room == 0 ? 0 : ::read(master, buf, room);
            if (n <= 0) {
                break;
            }
            pack.append(buf, static_cast<std::size_t>(n));
            got = true;
        }
        if (!got) {
            return;
        }
        lastSerial = Clock::now();
        flush(s.packTimeout <= 0);
        if (connFd >= 0 && !connecting && !toNet.empty()) {
            writeConnection(); // at once: most of the time the socket takes it
        }
    }

    void writeSerial() {
        const ssize_t n = ::write(master, toSerial.data(), toSerial.size());
        if (n > 0) {
            toSerial.consume(static_cast<std::size_t>(n));
        }
    }

    void acceptClient() {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&sa), &len,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        if (connFd >= 0) {
            // One client at a time, as on the module: the newcomer wins.
            closeConnection(("replaced by " + endpoint(sa)).c_str());
        }
        connFd = fd;
        connectionOpen();
    }

    void readConnection() {
        static std::uint8_t buf[kQueueCap];
        const std::size_t room = kQueueCap - toSerial.size();
        if (room == 0) {
            return; // a read of 0 bytes would look like the peer's end
        }
        const ssize_t n = ::recv(connFd, buf, room, MSG_DONTWAIT);
        if (n > 0) {
            toSerial.append(buf, static_cast<std::size_t>(n));
            writeSerial(); // at once: most of the time the terminal takes it
        } else if (n == 0) {
            closeConnection("closed by the peer");
        } else if (errno != EAGAIN && errno != EINTR) {
            closeConnection(std::strerror(errno));
        }
    }

    void writeConnection() {
        if (connecting) {
            int error = 0;
            socklen_t len = sizeof error;
            ::getsockopt(connFd, SOL_SOCKET, SO_ERROR, &error, &len);
            if (error != 0) {
                connectFailed(error);
            } else {
                connectionOpen();
            }
            return;
        }
        const ssize_t n = ::send(connFd, toNet.data(), toNet.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            toNet.consume(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            closeConnection(std::strerror(errno));
        }
    }

    void readDatagrams() {
        static std::uint8_t buf[65536];
        for (int i = 0; i < 64; ++i) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(udpFd, buf, sizeof buf, MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) {
                return;
            }
            if (s.mode == NetworkMode::UdpClient) {
                if (!haveDest || !sameEndpoint(from, dest)) {
                    if (dropped++ % 1000 == 0) {
                        out() << "datagram from " << endpoint(from) << " dropped: not "
                              << destination() << "\n";
                    }
                    continue;
                }
            } else if (!havePeer || !sameEndpoint(from, peer)) {
                const bool first = !havePeer;
                peer = from;
                havePeer = true;
                out() << "serial data now goes to " << endpoint(from) << "\n";
                if (first) {
                    onConnected();
                }
            }
            if (toSerial.size() + static_cast<std::size_t>(n) > kQueueCap) {
                if (dropped++ % 1000 == 0) {
                    out() << "datagram of " << n
                          << " bytes dropped: the serial side is not reading\n";
                }
                continue;
            }
            toSerial.append(buf, static_cast<std::size_t>(n));
        }
    }
};

struct Bridges::Module {
    protocol::Mac mac{};
    std::optional<Ipv4> addr;
    std::optional<std::size_t> poolIndex;
    std::array<std::unique_ptr<Port>, 2> ports;
};

Bridges::Bridges(BridgeOptions options, std::ostream& log)
    : options_(std::move(options)), log_(log), poolUsed_(options_.dhcpPool.size(), false) {
    std::error_code ec;
    std::filesystem::create_directories(options_.serialDir, ec);
    if (ec) {
        throw std::runtime_error("cannot create " + options_.serialDir + ": " + ec.message());
    }
    if (!options_.interface.empty()) {
        ifindex_ = ::if_nametoindex(options_.interface.c_str());
        if (ifindex_ == 0) {
            throw std::runtime_error("no interface " + options_.interface);
        }
    }
}

Bridges::~Bridges() {
    for (auto& m : modules_) {
        for (auto& p : m->ports) {
            if (p) {
                p->closeNetwork();
                p->closeSerial();
            }
        }
        if (m->addr) {
            releaseAddress(*m->addr);
        }
    }
}

std::string Bridges::linkPath(const protocol::Mac& mac, int port) const {
    return options_.serialDir + "/" + protocol::formatMac(mac) + ".port" + std::to_string(port);
}

bool Bridges::holdAddress(const Ipv4& ip, const std::string& who) {
    Held& h = addresses_[ip];
    if (h.users++ > 0 || ifindex_ == 0 || isLocalAddress(ip)) {
        return true;
    }
    const std::string error = addHostAddress(ifindex_, ip);
    if (!error.empty()) {
        log_ << who << ": cannot add the address " << protocol::formatIpv4(ip) << " to "
             << options_.interface << ": " << error << "\n";
        return false;
    }
    h.added = true;
    return true;
}

void Bridges::releaseAddress(const Ipv4& ip) {
    auto it = addresses_.find(ip);
    if (it == addresses_.end() || --it->second.users > 0) {
        return;
    }
    if (it->second.added) {
        (void)removeHostAddress(ifindex_, ip);
    }
    addresses_.erase(it);
}

std::optional<Ipv4> Bridges::moduleAddress(Module& m, const protocol::ConfigBlock& block) {
    const std::string who = protocol::formatMac(m.mac);
    const ModuleAddress a = parseAddress(block);
    Ipv4 ip = a.ip;
    if (a.dhcp && !options_.dhcpPool.empty()) {
        if (!m.poolIndex) {
            const auto free = std::find(poolUsed_.begin(), poolUsed_.end(), false);
            if (free == poolUsed_.end()) {
                log_ << who << ": DHCP on, but the address pool is used up: no address\n";
                return std::nullopt;
            }
            *free = true;
            m.poolIndex = static_cast<std::size_t>(free - poolUsed_.begin());
            log_ << who << ": DHCP gave it "
                 << protocol::formatIpv4(options_.dhcpPool[*m.poolIndex]) << "\n";
        }
        ip = options_.dhcpPool[*m.poolIndex];
    } else if (m.poolIndex) {
        poolUsed_[*m.poolIndex] = false;
        m.poolIndex.reset();
    }
    if (ip[0] == 0 || ip[0] >= 224 || ip[0] == 127) {
        log_ << who << ": no bridges on the address " << protocol::formatIpv4(ip) << "\n";
        if (m.addr) {
            releaseAddress(*m.addr);
            m.addr.reset();
        }
        return std::nullopt;
    }
    if (m.addr != ip) {
        holdAddress(ip, who);
        if (m.addr) {
            releaseAddress(*m.addr);
        }
        m.addr = ip;
    }
    return ip;
}

std::optional<Lease> Bridges::lease(std::size_t index) const {
    if (index >= modules_.size() || !modules_[index]->poolIndex) {
        return std::nullopt;
    }
    return Lease{options_.dhcpPool[*modules_[index]->poolIndex], options_.dhcpMask};
}

void Bridges::apply(std::size_t index, const protocol::Mac& mac,
                    const protocol::ConfigBlock& block) {
    while (modules_.size() <= index) {
        modules_.push_back(std::make_unique<Module>());
    }
    Module& m = *modules_[index];
    m.mac = mac;
    const auto addr = moduleAddress(m, block);
    for (int port = 1; port <= 2; ++port) {
        auto& slot = m.ports[static_cast<std::size_t>(port - 1)];
        std::array<std::uint8_t, kPortRecordSize> record;
        std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(portRecordOffset(port)),
                    kPortRecordSize, record.begin());
        if (slot && addr && slot->record == record && slot->addr == *addr) {
            continue; // unchanged: its connections stay
        }
        const std::string label = protocol::formatMac(mac) + " port " + std::to_string(port);
        const PortSettings s = parsePort(block, port);
        std::string why;
        if (!s.enabled) {
            why = "port off";
        } else if (!s.error.empty()) {
            why = "not bridged: " + s.error;
        } else if (!addr) {
            why = "not bridged: the module has no address";
        }
        if (!why.empty()) {
            if (slot) {
                slot->closeNetwork();
                slot->closeSerial();
                slot.reset();
            }
            log_ << label << ": " << why << "\n";
            continue;
        }
        if (slot) {
            slot->closeNetwork();
        } else {
            slot = std::make_unique<Port>();
            slot->log = &log_;
            slot->label = label;
            slot->link = linkPath(mac, port);
            if (!slot->openPty()) {
                slot.reset();
                continue;
            }
        }
        slot->record = record;
        slot->s = s;
        slot->addr = *addr;
        const auto serial = slot->setSerial();
        if (!serial.error.empty()) {
            log_ << label << ": not bridged: " << serial.error << "\n";
            slot->closeSerial();
            slot.reset();
            continue;
        }
        // Said once for these settings: later writes that keep them would
        // repeat it (the terminal takes and refuses them in turn).
        if (!serial.note.empty() && slot->notedSerial != serialSummary(s)) {
            log_ << label << ": " << serial.note << "\n";
            slot->notedSerial = serialSummary(s);
        }
        log_ << label << ": serial " << slot->link << " -> " << slot->ptyName << " at "
             << serialSummary(s) << "\n";
        slot->openNetwork();
    }
}

template <class F> void Bridges::eachPort(F&& f) const {
    for (const auto& m : modules_) {
        for (const auto& p : m->ports) {
            if (p) {
                f(*p);
            }
        }
    }
}

void Bridges::cablePull() {
    eachPort([](Port& p) { p.cablePull(); });
}

void Bridges::addPoll(std::vector<pollfd>& fds) {
    watches_.clear();
    auto watch = [&](Port* p, int fd, int role, short events) {
        if (fd >= 0 && events != 0) {
            fds.push_back(pollfd{fd, events, 0});
            watches_.push_back(Watch{p, fd, role});
        }
    };
    for (auto& m : modules_) {
        for (auto& slot : m->ports) {
            Port* p = slot.get();
            if (p == nullptr) {
                continue;
            }
            short serial = 0;
            if (p->serialRoom() > 0) {
                serial |= POLLIN;
            }
            if (!p->toSerial.empty()) {
                serial |= POLLOUT;
            }
            watch(p, p->master, kMaster, serial);
            watch(p, p->listenFd, kListen, POLLIN);
            short conn = 0;
            if (p->connecting || !p->toNet.empty()) {
                conn |= POLLOUT;
            }
            if (!p->connecting && p->toSerial.size() < kQueueCap) {
                conn |= POLLIN;
            }
            watch(p, p->connFd, kConn, conn);
            watch(p, p->udpFd, kUdp, POLLIN);
        }
    }
}

void Bridges::handle(const std::vector<pollfd>& fds, std::size_t first) {
    for (std::size_t i = 0; i < watches_.size() && first + i < fds.size(); ++i) {
        const Watch& w = watches_[i];
        const short ev = fds[first + i].revents;
        if (ev == 0) {
            continue;
        }
        Port& p = *w.port;
        switch (w.role) {
        case kMaster:
            if (w.fd != p.master) {
                break;
            }
            if ((ev & POLLOUT) != 0) {
                p.writeSerial();
            }
            if ((ev & POLLIN) != 0) {
                p.readSerial();
            }
            break;
        case kListen:
            if (w.fd == p.listenFd) {
                p.acceptClient();
            }
            break;
        case kConn:
            if (w.fd != p.connFd) {
                break;
            }
            if ((ev & (POLLOUT | POLLERR | POLLHUP)) != 0 && (p.connecting || !p.toNet.empty())) {
                p.writeConnection();
            }
            if (w.fd == p.connFd && !p.connecting && (ev & (POLLIN | POLLHUP | POLLERR)) != 0) {
                p.readConnection();
            }
            break;
        case kUdp:
            if (w.fd == p.udpFd) {
                p.readDatagrams();
            }
            break;
        default:
            break;
        }
    }
    watches_.clear();
}

std::optional<Bridges::Clock::time_point> Bridges::nextDeadline() const {
    std::optional<Clock::time_point> next;
    auto consider = [&](std::optional<Clock::time_point> t) {
        if (t && (!next || *t < *next)) {
            next = t;
        }
    };
    eachPort([&](const Port& p) {
        consider(p.packDeadline());
        consider(p.retryAt);
        if (p.lookup) {
            consider(Clock::now() + kResolvePoll);
        }
    });
    if (!gAbandoned.empty()) {
        consider(Clock::now() + kResolvePoll);
    }
    return next;
}

void Bridges::onTime() {
    reapAbandoned();
    const auto now = Clock::now();
    eachPort([&](Port& p) {
        p.checkLookup();
        if (const auto due = p.packDeadline(); due && *due <= now) {
            p.flush(true);
        }
        if (p.retryAt && *p.retryAt <= now) {
            p.retryAt.reset();
            if (p.s.mode == NetworkMode::TcpClient) {
                p.connectNow();
            } else {
                p.setDestination();
            }
        }
    });
}

} // namespace orbisk::sim
