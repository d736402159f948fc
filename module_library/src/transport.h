// The library's only contact with the network: one UDP socket tied to the
// chosen adapter. Kept behind this interface so that tests can script the
// other side and the passing of time.
#pragma once

#include "orbisk/protocol.h"
#include "trace.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace orbisk {

using Clock = std::chrono::steady_clock;

// Receive outcome: a datagram of `size` bytes, or nothing before the timeout.
struct Received {
    std::size_t size = 0;
};

class Transport {
  public:
    virtual ~Transport() = default;
    // Sends one datagram as broadcast through the adapter (limited broadcast
    // pinned to the adapter, and the adapter's directed broadcast). False if
    // no copy left.
    virtual bool broadcast(std::span<const std::uint8_t> datagram) = 0;
    // Waits at most `timeout` for one datagram no longer than `buffer`.
    // Longer datagrams are discarded, never truncated into the buffer.
    virtual std::optional<Received> receive(std::span<std::uint8_t> buffer,
                                            Clock::duration timeout) = 0;
    // Current time as this transport sees it (tests move it themselves).
    virtual Clock::time_point now() const { return Clock::now(); }
    // Discards whatever is waiting to be received (late answers to earlier
    // calls) before a socket is used for another call.
    virtual void drain() {}
    // True while the adapter still has the address and mask this transport
    // was opened for, checked cheaply; false where that cannot be told.
    virtual bool adapterUnchanged() const { return false; }

    // Where the transport reports what it drops and what fails (a datagram
    // too long, a socket error). A kept socket serves several calls, each
    // with a trace of its own: set at the start of a call, reset at its end.
    void useTrace(const Trace& trace) { trace_ = &trace; }
    void stopTrace() { trace_ = &noTrace(); }

  protected:
    const Trace& trace() const { return *trace_; }

  private:
    const Trace* trace_ = &noTrace();
};

// What the operating system says about an IPv4 address of this computer.
struct LocalAdapter {
    protocol::Ipv4 ip{};
    protocol::Ipv4 mask{};
    protocol::HardwareAddress mac{}; // zeros where the adapter has none (loopback)
    unsigned ifindex = 0;
    bool loopback = false;
};

// The 16-byte adapter address handed to every export: the IPv4 text padded
// with blanks (a terminating zero and zero padding are tolerated too).
// nullopt for 16 zero bytes, a null pointer, or anything not an IPv4 text.
std::optional<protocol::Ipv4> parseAdapterAddress(const unsigned char* text16);

// The adapter that owns `ip` on this computer, or nullopt if none does.
std::optional<LocalAdapter> findAdapter(const protocol::Ipv4& ip);

// The directed broadcast address for an adapter: 127.255.255.255 for a
// loopback address, otherwise ip | ~mask; nullopt where there is none
// (host routes, or a mask that makes it the limited broadcast).
std::optional<protocol::Ipv4> directedBroadcast(const LocalAdapter& a);

// A socket for the adapter, sending to `port` on the modules' side; nullptr
// where none can be opened (`trace` says why, and what receive buffer the
// system granted).
std::unique_ptr<Transport> openTransport(const LocalAdapter& adapter, std::uint16_t port,
                                         const Trace& trace = noTrace());

} // namespace orbisk
