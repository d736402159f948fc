// One bridged serial port: its terminal, its network side in the mode its
// record asks for, and the queues between them. The members are defined by
// concern: port.cpp (opening, closing, packing, the cable),
// port_terminal.cpp (the serial side), port_tcp.cpp (TCP server and
// client), port_udp.cpp (UDP server and client).
#pragma once

#include "backoff.h"
#include "bridge.h"
#include "byte_queue.h"
#include "name_lookup.h"

#include <netinet/in.h>

namespace orbisk::sim {

struct Bridges::Port {
    using Clock = Bridges::Clock;

    std::ostream* log = nullptr;
    std::string label; // "02-4F-52-00-00-01 port 1"
    std::string link;
    std::string ptyName;
    int master = -1;
    int slave = -1; // held open, so the master never sees a hang-up
    std::array<std::uint8_t, layout::kPortConfigSize> record{};
    PortSettings s;
    std::string notedSerial; // the settings whose refusal by the terminal was logged
    protocol::Ipv4 addr{};
    int listenFd = -1;
    int connFd = -1;
    int udpFd = -1;
    bool connecting = false;
    sockaddr_in peer{};
    bool havePeer = false;
    sockaddr_in dest{};
    bool haveDest = false;
    NameLookup lookup;
    ByteQueue toSerial; // from the network, waiting for the terminal
    ByteQueue pack;     // from the terminal, gathering into a pack
    ByteQueue toNet;    // packs waiting for the TCP connection
    Clock::time_point lastSerial{};
    Backoff retry;
    unsigned dropped = 0;

    std::ostream& out() const { return *log << label << ": "; }
    bool tcp() const {
        return s.mode == NetworkMode::TcpServer || s.mode == NetworkMode::TcpClient;
    }
    bool connected() const;

    // --- serial side (port_terminal.cpp) -------------------------------------

    bool openPty();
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
    SerialOutcome setSerial();
    // Serial data gathered so far, and what the terminal still holds, gone.
    void drainSerial();
    void closeSerial();
    std::size_t serialRoom() const;
    void readSerial();
    void writeSerial();

    // --- packing and the connection's life (port.cpp) ------------------------

    void emit(const std::uint8_t* p, std::size_t n);
    // Packs out: every full one, and with `all` the rest too.
    void flush(bool all);
    std::optional<Clock::time_point> packDeadline() const;
    void onConnected();
    int openSocket(int type, std::uint16_t port);
    std::uint16_t clientPort() const { return s.randomLocalPort ? 0 : s.localPort; }
    void openNetwork();
    std::string destination() const;
    // The destination from the block; true while a name lookup is pending.
    bool setDestination();
    void checkLookup();
    void retryLater();
    void closeNetwork();
    void cablePull();

    // --- TCP, server and client (port_tcp.cpp) -------------------------------

    void connectNow();
    void connectFailed(int error);
    void connectionOpen();
    void closeConnection(const char* why);
    void acceptClient();
    void readConnection();
    void writeConnection();

    // --- UDP, server and client (port_udp.cpp) -------------------------------

    void sendPack(const std::uint8_t* p, std::size_t n);
    void readDatagrams();
};

} // namespace orbisk::sim
