// One mapping's poll-loop work: moving bytes between the terminal and the
// socket within their bounds, connecting again with back-off, and noticing a
// program's new serial settings.
#include "link.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillon::vcom {

namespace {

// Takes the error number as an argument so that a caller can pass an errno saved before a close()
// that may change it. The text is copied into a string at once, since strerror may reuse its
// buffer.
std::string why(int error) {
    return std::strerror(error);
}

// The port is left out on purpose: a module that connects or sends from a random port still counts
// as the same host. Both addresses are in network byte order, so the raw values can be compared.
bool sameHost(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// Caps one read from the terminal or the TCP socket, and with it what is reserved in a queue at a
// time. With the full 1 MiB free, a read still asks for 64 KiB, and the loops around it go on for
// the rest.
constexpr std::size_t kReadChunk = 64 * 1024;

} // namespace

// Opens no socket: openListener and start do that. The endpoint is copied, because retarget may
// later change its address while the link runs.
Link::Link(Mapping mapping, Endpoint endpoint, std::unique_ptr<PtyDevice> device, Log log,
           SettingsChanged onSettings, LookAgain onLookAgain)
    : mapping_(std::move(mapping)), endpoint_(endpoint), device_(std::move(device)),
      log_(std::move(log)), onSettings_(std::move(onSettings)),
      onLookAgain_(std::move(onLookAgain)) {
    // The settings found now are the baseline for checkSettings, so what the device already had at
    // start is not reported as a program's change.
    seen_ = device_->settings();
    since_ = std::time(nullptr);
    peerText_ = addressText(endpoint_.module);
    if (endpoint_.role == Role::TcpListen) {
        peerText_ = peerText_.substr(0, peerText_.rfind(':')); // it connects from any port
    } else if (endpoint_.role == Role::UdpAtClient && endpoint_.module.sin_port == 0) {
        // Port 0 means the module sends from a port not known yet, so the text shows "(any port)"
        // in place of ":0".
        peerText_ = addressText(endpoint_.module).substr(0, peerText_.rfind(':')) + ":(any port)";
    }
}

// closeNet leaves a socket shared with listenFd_ open and sets netFd_ to -1. The test below then
// holds for such a socket too, and it is closed here exactly once.
Link::~Link() {
    closeNet();
    if (listenFd_ >= 0 && listenFd_ != netFd_) {
        ::close(listenFd_);
    }
}

// Used on sockets made by connectNow and on those taken by acceptOne. Results are ignored: a
// connection without one of these options still carries bytes. TCP_NODELAY lets small pieces of
// serial data leave without waiting for earlier ones to be acknowledged.
void Link::tuneTcp(int fd) {
    const int on = 1;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    (void)setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    (void)setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleSeconds, sizeof kKeepIdleSeconds);
    (void)setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalSeconds,
                     sizeof kKeepIntervalSeconds);
    (void)setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
    // Keepalive probes find a dead peer on an idle connection; this limit covers the other case,
    // sent data that stays unacknowledged. The option takes an unsigned int in milliseconds.
    const unsigned timeout = static_cast<unsigned>(kUserTimeout.count());
    (void)setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, sizeof timeout);
}

// Must succeed before start for the two listening roles, since start uses listenFd_ without
// opening it. For the two roles that send first it does nothing and succeeds. On failure listenFd_
// stays as it was and the new socket is closed.
Status Link::openListener() {
    if (endpoint_.role != Role::TcpListen && endpoint_.role != Role::UdpAtClient) {
        return {};
    }
    const bool stream = endpoint_.role == Role::TcpListen;
    // Non-blocking even for the listener: a connection that poll reported can be gone before
    // accept4 runs, and a blocking accept would then stop every link in the loop.
    const int fd =
        ::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return messageError("no socket: " + why(errno));
    }
    // Lets a restarted service bind its TCP port again while connections of the earlier run are
    // still in TIME_WAIT.
    const int on = 1;
    (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&endpoint_.local), sizeof endpoint_.local) !=
        0) {
        // Saved first, because close() may overwrite errno before the message is built.
        const int error = errno;
        ::close(fd);
        std::string text = "cannot listen at " + addressText(endpoint_.local) +
                           ", where the module's " + roleText(endpoint_.role) +
                           " port sends: " + why(error);
        if (error == EADDRNOTAVAIL) {
            text += " (that address is not one of this computer's)";
        }
        return messageError(text);
    }
    // Only TCP has a listen step; a bound UDP socket receives at once. The backlog can be short,
    // as acceptOne takes a waiting connection in each round.
    if (stream && ::listen(fd, 4) != 0) {
        const int error = errno;
        ::close(fd);
        return messageError("cannot listen at " + addressText(endpoint_.local) + ": " + why(error));
    }
    listenFd_ = fd;
    return {};
}

// since_ moves only when the state really changes. A module that connects again over a live
// connection goes from Connected to Connected, so the time shown in the status stays that of the
// first.
void Link::setState(State state) {
    if (state != state_) {
        state_ = state;
        since_ = std::time(nullptr);
    }
}

// Shown by status until another error replaces it. lost and writeNet also compare their reason
// with this text to decide whether to log it.
void Link::setError(const std::string& error) {
    lastError_ = error;
}

// Called once to begin, and again by handle for each retry of a UdpToServer link whose socket
// could not be made. A retry therefore also moves the next settings check.
void Link::start(Clock::time_point now) {
    settingsAt_ = now + kSettingsCheck;
    switch (endpoint_.role) {
    case Role::TcpConnect:
        connectNow(now);
        break;
    case Role::TcpListen:
        setState(State::Listening);
        log("listening at " + addressText(endpoint_.local) + " for " + peerText_);
        break;
    // connect on a UDP socket sends nothing: it fixes the destination, limits what is received to
    // that address and port, and lets ICMP refusals come back as errors. Connected here means only
    // that the socket is ready, not that the module has answered.
    case Role::UdpToServer: {
        netFd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (netFd_ < 0 || ::connect(netFd_, reinterpret_cast<const sockaddr*>(&endpoint_.module),
                                    sizeof endpoint_.module) != 0) {
            // The text is built before closeNet, whose close() may change errno. closeNet copes
            // with both failures, no socket at all or one that could not be connected.
            lastError_ = "no UDP socket toward " + peerText_ + ": " + why(errno);
            log(lastError_);
            closeNet();
            setState(State::Waiting);
            retryAt_ = now + backoff_.next();
            return;
        }
        // The module answers the last sender it heard: tell it at once.
        (void)::send(netFd_, "", 0, MSG_NOSIGNAL);
        // The empty datagram just sent counts as a hello, so the next is due a full kUdpHello from
        // now.
        helloAt_ = now + kUdpHello;
        setState(State::Connected);
        everConnected_ = true;
        log("sending datagrams to " + peerText_);
        break;
    }
    case Role::UdpAtClient:
        // One descriptor serves as both listener and network side. closeNet and the destructor
        // compare the two for this reason, so that it is not closed twice.
        netFd_ = listenFd_;
        if (endpoint_.module.sin_port != 0) {
            // Only the module's own datagrams are taken.
            (void)::connect(netFd_, reinterpret_cast<const sockaddr*>(&endpoint_.module),
                            sizeof endpoint_.module);
        }
        setState(State::Connected);
        everConnected_ = true;
        log("receiving datagrams at " + addressText(endpoint_.local) + " from " + peerText_);
        break;
    }
}

// Closes what is left of an earlier attempt, then starts a connect that does not block. The
// outcome arrives later in handle, through poll or through connectDeadline_; failures known at
// once go to lost, which plans the next attempt.
void Link::connectNow(Clock::time_point now) {
    closeNet();
    netFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (netFd_ < 0) {
        lost("no socket: " + why(errno), now);
        return;
    }
    tuneTcp(netFd_);
    // Even a connect that succeeds at once goes through Connecting, so that the reset of the
    // back-off, the reconnect count and the log line stay in one place, in handle.
    if (::connect(netFd_, reinterpret_cast<const sockaddr*>(&endpoint_.module),
                  sizeof endpoint_.module) == 0) {
        setState(State::Connecting);
        connectDeadline_ = now + kConnectTimeout;
        return; // POLLOUT reports the connection as made
    }
    // EINPROGRESS is the normal answer of a non-blocking connect. Anything else is final for this
    // attempt.
    if (errno != EINPROGRESS) {
        lost("connect to " + peerText_ + " failed: " + why(errno), now);
        return;
    }
    setState(State::Connecting);
    connectDeadline_ = now + kConnectTimeout;
}

// Can be called at any time, also with no socket open. The queues are left alone, so bytes still
// in toNet_ go out over the next connection.
void Link::closeNet() {
    if (netFd_ >= 0 && netFd_ != listenFd_) {
        ::close(netFd_);
    }
    netFd_ = -1;
}

// The single way out of a TCP connection or attempt. A listening link goes back to waiting for the
// module; a connecting one is given a retry time.
void Link::lost(const std::string& reason, Clock::time_point now) {
    // Read before setState below changes it: the loss of a working connection and a failed attempt
    // are treated differently.
    const bool wasConnected = state_ == State::Connected;
    closeNet();
    // A module that is away fails the same way again and again: the first failure is logged,
    // repeats with the same text are not. Losing a working connection is logged each time.
    if (wasConnected || reason != lastError_) {
        log(reason);
    }
    lastError_ = reason;
    if (endpoint_.role == Role::TcpListen) {
        setState(State::Listening);
        return;
    }
    setState(State::Waiting);
    retryAt_ = now + backoff_.next();
    // The counter grows only for failed attempts, and a made connection sets it back to 0. Once it
    // has reached kLookAgainAfter, later failures ask again, but no sooner than kLookAgainEvery
    // after the last time. A zero lookedAt_ means not asked yet.
    if (!wasConnected && ++failuresInRow_ >= kLookAgainAfter && onLookAgain_ &&
        (lookedAt_ == Clock::time_point{} || now - lookedAt_ >= kLookAgainEvery)) {
        // The state and retryAt_ are already set when the callback runs, so a retarget made from
        // inside it can bring the retry forward without being overwritten here.
        lookedAt_ = now;
        onLookAgain_(*this);
    }
}

void Link::retarget(const Endpoint& endpoint) {
    if (endpoint.role != endpoint_.role) {
        const std::string line = std::string("the module's port is now a ") +
                                 roleText(endpoint.role) + ", not a " + roleText(endpoint_.role) +
                                 ": restart quillon-vcom to follow it";
        log(line);
        lastError_ = line;
        return;
    }
    if (endpoint_.role != Role::TcpConnect ||
        (endpoint.module.sin_addr.s_addr == endpoint_.module.sin_addr.s_addr &&
         endpoint.module.sin_port == endpoint_.module.sin_port)) {
        return; // the same place: it is only away
    }
    // Only the stored address changes. A live connection or a running attempt is left to end by
    // itself, and the next connectNow uses the new place.
    endpoint_.module = endpoint.module;
    const std::string was = peerText_;
    peerText_ = addressText(endpoint_.module);
    log("the module's port moved from " + was + " to " + peerText_);
    backoff_.reset();
    if (state_ == State::Waiting) {
        retryAt_ = Clock::now(); // at once
    }
}

// Takes one connection a round. Others stay in the backlog, and poll reports the listener again in
// the next round.
void Link::acceptOne() {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &len,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (!sameHost(from, endpoint_.module)) {
        // The device is the module's: nobody else takes its place.
        log("refused a connection from " + addressText(from) + ": not the module " + peerText_);
        ::close(fd);
        return;
    }
    // The newest connection wins: a module that restarted can come back before the old connection
    // is known to be dead. The new one was accepted while the old was open, so their descriptor
    // numbers differ, which handle relies on.
    if (netFd_ >= 0) {
        log("the module connected again from " + addressText(from) +
            ": the earlier connection is closed");
        closeNet();
    }
    tuneTcp(fd);
    netFd_ = fd;
    // Counts every connection after the first: the first leaves reconnects_ at 0, the second makes
    // it 1.
    if (everConnected_) {
        ++reconnects_;
    }
    everConnected_ = true;
    setState(State::Connected);
    log("connected: the module came from " + addressText(from));
}

// Stops when the terminal is empty or toNet_ is full. Space is reserved for the whole request, but
// only the bytes really read are committed.
void Link::readDevice() {
    while (toNet_.room() > 0) {
        const std::size_t want = std::min(toNet_.room(), kReadChunk);
        const ssize_t n = ::read(device_->master(), toNet_.reserve(want), want);
        if (n <= 0) {
            return; // EAGAIN; the terminal never hangs up while we hold it
        }
        // A terminal gives at most a few KiB a read: read on until it is
        // empty, so that one send carries all of it.
        toNet_.commit(static_cast<std::size_t>(n));
    }
}

void Link::writeDevice() {
    while (!toDevice_.empty()) {
        const ssize_t n = ::write(device_->master(), toDevice_.data(), toDevice_.size());
        if (n <= 0) {
            return; // the program does not read: the terminal is full
        }
        // The terminal may take only part of what is offered; the rest stays at the front of the
        // queue for the next call.
        toDevice_.consume(static_cast<std::size_t>(n));
    }
}

// TCP fills toDevice_ up to kTcpReadAhead and reports a broken connection through lost. UDP keeps
// datagrams whole: one is queued entirely or dropped entirely.
void Link::readNet() {
    if (tcp()) {
        while (toDevice_.size() < kTcpReadAhead && netFd_ >= 0) {
            // Never asks for more than the read-ahead has left: with 250 KiB queued of 256 KiB,
            // want is 6 KiB.
            const std::size_t want = std::min(kTcpReadAhead - toDevice_.size(), kReadChunk);
            const ssize_t n = ::recv(netFd_, toDevice_.reserve(want), want, 0);
            if (n == 0) {
                lost("the module closed the connection", Clock::now());
                return;
            }
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    lost("the connection broke: " + why(errno), Clock::now());
                }
                return;
            }
            toDevice_.commit(static_cast<std::size_t>(n));
            bytesFromModule_ += static_cast<std::uint64_t>(n);
            // A short read means the socket is empty for now, which saves a call that would only
            // return EAGAIN. A close by the module shows as 0 in a later read.
            if (static_cast<std::size_t>(n) < want) {
                return;
            }
        }
        return;
    }
    // Larger than any UDP payload over IPv4, so no datagram is cut. It can be static and shared by
    // all links because they run in one poll loop, and its content is used up before the next
    // receive.
    static std::uint8_t datagram[65536];
    // Bounded, so that a module that sends without pause cannot keep the loop from the other
    // links. What is left is reported by the next poll.
    for (int i = 0; i < 64; ++i) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(netFd_, datagram, sizeof datagram, 0,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            return; // EAGAIN, or an ICMP error of an earlier send
        }
        if (!sameHost(from, endpoint_.module)) {
            continue;
        }
        // Kept even for an empty or dropped datagram: its address alone is enough for writeNet to
        // answer a module with a random port.
        lastSender_ = from;
        const auto size = static_cast<std::size_t>(n);
        if (size > toDevice_.room()) {
            // Logs the first drop and then one in a thousand, so the counts logged are 1, 1001,
            // 2001 and so on.
            if (dropped_++ % 1000 == 0) {
                log("a datagram of " + std::to_string(size) +
                    " bytes dropped: the device is not read (" + std::to_string(dropped_) +
                    " so far)");
            }
            continue;
        }
        toDevice_.append(datagram, size);
        bytesFromModule_ += size;
    }
}

// Called in every round, also without POLLOUT, so it must bear a missing connection and a full
// socket. Bytes leave toNet_ only once the kernel has taken them.
void Link::writeNet(Clock::time_point now) {
    if (netFd_ < 0 || state_ != State::Connected) {
        return;
    }
    if (tcp()) {
        while (!toNet_.empty()) {
            const ssize_t n = ::send(netFd_, toNet_.data(), toNet_.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    lost("the connection broke: " + why(errno), now);
                }
                return;
            }
            toNet_.consume(static_cast<std::size_t>(n));
            bytesToModule_ += static_cast<std::uint64_t>(n);
        }
        return;
    }
    if (!udpCanSend(now)) {
        return; // paused after a failure, or a module with a random port not heard yet
    }
    udpPaused_ = false;
    const bool connectedSocket = endpoint_.module.sin_port != 0;
    while (!toNet_.empty()) {
        // Cuts the queue into datagrams without regard to what the bytes mean: 3000 queued bytes
        // go as 1472, 1472 and 56.
        const std::size_t size = std::min(toNet_.size(), kDatagramBytes);
        const ssize_t n =
            connectedSocket
                ? ::send(netFd_, toNet_.data(), size, MSG_NOSIGNAL)
                : ::sendto(netFd_, toNet_.data(), size, MSG_NOSIGNAL,
                           reinterpret_cast<const sockaddr*>(&lastSender_), sizeof lastSender_);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                return;
            }
            if (errno == ECONNREFUSED) {
                continue; // an earlier datagram's ICMP answer; this one goes again
            }
            const std::string reason = "datagrams to " + peerText_ + " fail: " + why(errno);
            if (reason != lastError_) {
                log(reason);
            }
            lastError_ = reason;
            // A UDP failure keeps the socket and the data. udpPaused_ holds sending until
            // retryAt_, and deadline wakes the loop then if bytes are still queued.
            retryAt_ = now + kFirstRetry;
            udpPaused_ = true;
            return;
        }
        toNet_.consume(size);
        bytesToModule_ += size;
    }
    // Data tells the module where to answer as well as a hello does, so the next hello is put off.
    helloAt_ = now + kUdpHello;
}

bool Link::udpCanSend(Clock::time_point now) const {
    if (udpPaused_ && now < retryAt_) {
        return false;
    }
    // A module with a random port: its first datagram says where it is.
    return endpoint_.module.sin_port != 0 || lastSender_.sin_port != 0;
}

// Runs by the clock, because poll does not report a program's change of the terminal's settings.
void Link::checkSettings(Clock::time_point now) {
    settingsAt_ = now + kSettingsCheck;
    const auto current = device_->settings();
    if (!current || current == seen_) {
        return; // a hang-up (speed 0) or a speed the block cannot name is not followed
    }
    const auto before = seen_;
    // Stored before anything is reported, so one change is reported once, even when it is not
    // passed on to the module.
    seen_ = current;
    if (!before) {
        return;
    }
    const auto fields = changedFields(*before, *current, device_->carries());
    if (fields.empty()) {
        return;
    }
    if (!mapping_.followSettings) {
        log("the device is now at " + settingsText(*current) + " (not written: no-settings)");
        return;
    }
    onSettings_(*this, *current, fields);
}

// Asks only for events that can be acted on. poll reports a ready descriptor again each time, so
// asking for POLLIN with no room, or POLLOUT with nothing to send, would make the loop spin.
void Link::addPollFds(std::vector<pollfd>& fds) {
    short masterEvents = 0;
    if (toNet_.room() > 0) {
        masterEvents |= POLLIN;
    }
    if (!toDevice_.empty()) {
        masterEvents |= POLLOUT;
    }
    // The indexes point into this round's vector and are set anew each time; handle must get the
    // same vector, before another call of this.
    masterIndex_ = static_cast<int>(fds.size());
    fds.push_back({device_->master(), masterEvents, 0});
    netIndex_ = -1;
    if (netFd_ >= 0) {
        short netEvents = 0;
        if (state_ == State::Connecting) {
            netEvents = POLLOUT;
        } else if (state_ == State::Connected) {
            if (!tcp() || toDevice_.size() < kTcpReadAhead) {
                netEvents |= POLLIN;
            }
            // A UDP socket is always writable: asked only when a datagram can go.
            if (!toNet_.empty() && (tcp() || udpCanSend(Clock::now()))) {
                netEvents |= POLLOUT;
            }
        }
        netIndex_ = static_cast<int>(fds.size());
        fds.push_back({netFd_, netEvents, 0});
    }
    listenIndex_ = -1;
    if (endpoint_.role == Role::TcpListen && listenFd_ >= 0) {
        listenIndex_ = static_cast<int>(fds.size());
        fds.push_back({listenFd_, POLLIN, 0});
    }
}

// The earliest of the timers that apply in the present state. The settings check always applies,
// so there is always a finite answer.
Clock::time_point Link::deadline() const {
    Clock::time_point next = settingsAt_;
    if (state_ == State::Waiting) {
        next = std::min(next, retryAt_);
    }
    if (state_ == State::Connecting) {
        next = std::min(next, connectDeadline_);
    }
    if (udpPaused_ && !toNet_.empty()) {
        next = std::min(next, retryAt_);
    }
    if (endpoint_.role == Role::UdpToServer && state_ == State::Connected) {
        next = std::min(next, helloAt_);
    }
    return next;
}

// First the sockets and the terminal fill the queues, then the queues are written out, then the
// timers run. lost may close the connection at several points, so later steps look at state_ and
// netFd_ afresh.
void Link::handle(const std::vector<pollfd>& fds, Clock::time_point now) {
    if (listenIndex_ >= 0 && (fds[listenIndex_].revents & POLLIN) != 0) {
        acceptOne();
    }
    // acceptOne may just have replaced the connection. The events then belong to the closed
    // descriptor, and the comparison keeps them from being taken for the new one's.
    if (netIndex_ >= 0 && fds[netIndex_].fd == netFd_ && fds[netIndex_].revents != 0) {
        const short ev = fds[netIndex_].revents;
        if (state_ == State::Connecting) {
            int error = 0;
            // Any event ends the attempt, whether it worked or not; SO_ERROR tells which, with 0
            // for a made connection.
            socklen_t len = sizeof error;
            (void)getsockopt(netFd_, SOL_SOCKET, SO_ERROR, &error, &len);
            if (error != 0) {
                lost("connect to " + peerText_ + " failed: " + why(error), now);
            } else {
                backoff_.reset();
                failuresInRow_ = 0;
                if (everConnected_) {
                    ++reconnects_;
                }
                everConnected_ = true;
                setState(State::Connected);
                log("connected to " + peerText_);
            }
        } else if ((ev & (POLLIN | POLLHUP | POLLERR)) != 0) {
            readNet();
            // poll reports an error or a hang-up whether asked or not: with
            // no room to read, nothing else would ever end the connection.
            if (tcp() && netFd_ >= 0 && (ev & (POLLHUP | POLLERR)) != 0 &&
                toDevice_.size() >= kTcpReadAhead) {
                int error = 0;
                socklen_t len = sizeof error;
                (void)getsockopt(netFd_, SOL_SOCKET, SO_ERROR, &error, &len);
                lost("the connection broke: " +
                         (error != 0 ? why(error) : std::string("the module hung up")),
                     now);
            }
        }
    }
    if (masterIndex_ >= 0 && (fds[masterIndex_].revents & POLLIN) != 0) {
        readDevice();
    }
    // Straight on, without waiting for the next round: the fewest steps
    // between a byte's arrival and its leaving.
    writeNet(now);
    writeDevice();

    if (now >= settingsAt_) {
        checkSettings(now);
    }
    // Of the roles that can be Waiting here, UdpToServer makes its socket again through start; the
    // other is TcpConnect.
    if (state_ == State::Waiting && now >= retryAt_) {
        if (endpoint_.role == Role::UdpToServer) {
            start(now);
        } else {
            connectNow(now);
        }
    }
    if (state_ == State::Connecting && now >= connectDeadline_) {
        lost("connect to " + peerText_ + ": no answer within " +
                 std::to_string(kConnectTimeout.count() / 1000) + " s",
             now);
    }
    if (endpoint_.role == Role::UdpToServer && state_ == State::Connected && now >= helloAt_) {
        (void)::send(netFd_, "", 0, MSG_NOSIGNAL);
        helloAt_ = now + kUdpHello;
    }
}

// A copy of the present values, so the caller can keep it while the link goes on.
LinkStatus Link::status() const {
    LinkStatus s;
    s.device = mapping_.device;
    s.terminal = device_->terminal();
    s.target = targetText(mapping_.target);
    s.mode = roleText(endpoint_.role);
    s.peer = endpoint_.role == Role::TcpListen
                 ? addressText(endpoint_.local) + " <- " + peerText_
                 : (endpoint_.role == Role::UdpAtClient
                        ? addressText(endpoint_.local) + " <-> " + peerText_
                        : peerText_);
    switch (state_) {
    case State::Waiting:
        s.state = "waiting";
        break;
    case State::Connecting:
        s.state = "connecting";
        break;
    case State::Connected:
        s.state = "connected";
        break;
    case State::Listening:
        s.state = "listening";
        break;
    }
    s.connected = state_ == State::Connected;
    s.since = since_;
    s.bytesToModule = bytesToModule_;
    s.bytesFromModule = bytesFromModule_;
    s.reconnects = reconnects_;
    s.droppedDatagrams = dropped_;
    s.lastError = lastError_;
    s.followSettings = mapping_.followSettings;
    s.settings = seen_ ? settingsText(*seen_) : "";
    return s;
}

} // namespace quillon::vcom
