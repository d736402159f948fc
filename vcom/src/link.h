// One mapping at work: its device and its network side, the bytes between
// them, the connection's ups and downs, and the settings a program sets.
// Runs in the service's one poll loop; nothing here blocks.
#pragma once

#include "byte_queue.h"
#include "endpoint.h"
#include "mapping.h"
#include "pty_device.h"
#include "reconnect.h"
#include "serial_settings.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace quillon::vcom {

// What is buffered, at most, on the way to the network while it is away (or
// slower than the program): past it quillon-vcom stops reading the device,
// so a program's writes wait (or get EAGAIN), as on a serial port whose
// flow control holds it; nothing is dropped. Toward the device the same
// bound; over TCP the module is then held back by TCP itself, over UDP a
// datagram that does not fit is dropped and counted.
inline constexpr std::size_t kBufferBound = 1024 * 1024;
// Over TCP, what is read ahead from the module while the device is not read:
// the rest waits in TCP, which then holds the module back.
inline constexpr std::size_t kTcpReadAhead = 256 * 1024;
// The largest datagram sent: what fits one Ethernet frame, so that no
// datagram is cut into IP fragments.
inline constexpr std::size_t kDatagramBytes = 1472;

struct LinkStatus {
    std::string device;
    std::string terminal;
    std::string target; // "00-0A-35-01-02-0B:1"
    std::string mode;   // the module's mode: "tcp-server", ...
    std::string peer;   // "192.168.77.21:4001"
    std::string state;  // "connected", "connecting", "listening", "waiting"
    bool connected = false;
    std::time_t since = 0; // when `state` began (seconds since 1970)
    std::uint64_t bytesToModule = 0;
    std::uint64_t bytesFromModule = 0;
    std::uint64_t reconnects = 0; // connections made after one was lost
    std::uint64_t droppedDatagrams = 0;
    std::string lastError;
    bool followSettings = true;
    std::string settings; // last seen on the device, "9600 8N1"
};

class Link {
  public:
    using Log = std::function<void(const std::string&)>;
    // A program changed the device's settings: `fields` (block suffixes,
    // "baudRate", ...) differ from what was seen before.
    using SettingsChanged =
        std::function<void(Link&, const SerialSettings&, const std::vector<std::string>&)>;

    // Connecting to a module's port has failed kLookAgainAfter times in a
    // row: its block may say it moved (quillon-cli, the window, DHCP).
    using LookAgain = std::function<void(Link&)>;

    Link(Mapping mapping, Endpoint endpoint, std::unique_ptr<PtyDevice> device, Log log,
         SettingsChanged onSettings, LookAgain onLookAgain = {});

    // The module's port as its block now says. A TCP server port that moved
    // is connected to at its new place; another change of role is only
    // reported (it needs a listener of another kind: restart quillon-vcom).
    void retarget(const Endpoint& endpoint);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Binds the listening side (TCP client and UDP client modules): an
    // address that is not this computer's shows here, at start.
    Status openListener();
    // Starts the network side.
    void start(Clock::time_point now);

    // One round of the poll loop: add this link's descriptors, then handle
    // what poll reported for them.
    void addPollFds(std::vector<pollfd>& fds);
    void handle(const std::vector<pollfd>& fds, Clock::time_point now);
    // The next moment this link has something to do without an event.
    Clock::time_point deadline() const;

    const Mapping& mapping() const { return mapping_; }
    LinkStatus status() const;
    void setError(const std::string& error);
    void log(const std::string& line) { log_(mapping_.device + ": " + line); }

  private:
    enum class State { Waiting, Connecting, Connected, Listening };

    void setState(State state);
    void connectNow(Clock::time_point now);
    void lost(const std::string& why, Clock::time_point now);
    void closeNet();
    void acceptOne();
    void readDevice();
    void writeDevice();
    void readNet();
    void writeNet(Clock::time_point now);
    void checkSettings(Clock::time_point now);
    void tuneTcp(int fd);
    // Whether datagrams can go now: not paused after a failure, and a
    // destination known.
    bool udpCanSend(Clock::time_point now) const;
    bool tcp() const {
        return endpoint_.role == Role::TcpConnect || endpoint_.role == Role::TcpListen;
    }

    Mapping mapping_;
    Endpoint endpoint_;
    std::unique_ptr<PtyDevice> device_;
    Log log_;
    SettingsChanged onSettings_;
    LookAgain onLookAgain_;
    int failuresInRow_ = 0;
    Clock::time_point lookedAt_{};

    int netFd_ = -1;
    int listenFd_ = -1;
    State state_ = State::Waiting;
    bool everConnected_ = false;
    Backoff backoff_;
    Clock::time_point retryAt_{};
    Clock::time_point connectDeadline_{};
    Clock::time_point settingsAt_{};
    Clock::time_point helloAt_{};
    sockaddr_in lastSender_{}; // UDP client module with a random port
    bool udpPaused_ = false;   // sending waits for retryAt_ after a failure

    ByteQueue toNet_{kBufferBound};
    ByteQueue toDevice_{kBufferBound};
    std::optional<SerialSettings> seen_;

    std::time_t since_ = 0;
    std::uint64_t bytesToModule_ = 0, bytesFromModule_ = 0, reconnects_ = 0, dropped_ = 0;
    std::string lastError_;
    std::string peerText_;

    int masterIndex_ = -1, netIndex_ = -1, listenIndex_ = -1;
};

} // namespace quillon::vcom
