// What the POSIX and Windows transports do alike, kept in one place so that
// the two cannot drift apart: a broadcast goes to the limited broadcast and
// to the adapter's directed one, and a receive waits until its deadline for
// a datagram that fits, dropping longer ones whole. Each platform supplies
// only its socket calls.
#pragma once

#include "transport.h"

namespace orbisk {

// The receive buffer both platforms ask for: a burst of a hundred replies
// overflows the default one.
inline constexpr int kReceiveBuffer = 1 << 20;

// Reports what a receive buffer request got; `forceError` is the errno of a
// refused SO_RCVBUFFORCE (0 where it was accepted or not tried).
void traceReceiveBuffer(const Trace& trace, int asked, int granted, int forceError);

class SocketTransport : public Transport {
  public:
    bool broadcast(std::span<const std::uint8_t> datagram) final;
    std::optional<Received> receive(std::span<std::uint8_t> buffer, Clock::duration timeout) final;

  protected:
    SocketTransport(const LocalAdapter& adapter, std::uint16_t port)
        : port_(port), directed_(directedBroadcast(adapter)) {}

    enum class Wait { Ready, TimedOut, Interrupted };
    // Waits at most `left` for a datagram to arrive.
    virtual Wait waitReadable(Clock::duration left) = 0;
    // Takes one datagram into `buffer`: its size, or nullopt where it was
    // dropped (longer than the buffer, or an error that is not a reply).
    virtual std::optional<std::size_t> take(std::span<std::uint8_t> buffer) = 0;
    // Sends one copy to `dst` on the modules' port; false if it did not leave
    // (and the trace says why).
    virtual bool sendTo(const protocol::Ipv4& dst, std::span<const std::uint8_t> datagram) = 0;
    // Trace lines for a copy that did not leave, a datagram dropped whole for
    // its size, and a receive error.
    void traceSendError(const protocol::Ipv4& dst, std::span<const std::uint8_t> datagram,
                        int error) const;
    void traceOversized(std::size_t size) const;
    void traceReceiveError(int error) const;

    const std::uint16_t port_;

  private:
    const std::optional<protocol::Ipv4> directed_;
};

} // namespace orbisk
