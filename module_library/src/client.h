// The conversations behind the four exports: search rounds, and request /
// reply with retries. Works on any Transport, so tests can drive it with a
// scripted module and a clock of their own.
#pragma once

#include "orbisk/protocol.h"
#include "transport.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orbisk {

using std::chrono::milliseconds;

struct Timing {
    // Search: a round is re-sent every `searchInterval`, naming the modules
    // already found so that only the missing ones answer. The search ends once
    // at least `searchMinRounds` rounds went out and nothing new arrived for
    // `searchQuiet`, or at `searchLimit` whatever happens. While nothing at
    // all has answered, it goes on re-sending and listening until
    // `searchSilence` has passed: a slow radio link or a busy switch can
    // hold every answer back for hundreds of milliseconds.
    milliseconds searchInterval{30};
    int searchMinRounds = 8;
    milliseconds searchQuiet{120};
    milliseconds searchLimit{2000};
    milliseconds searchSilence{1000};
    // Every this many rounds, one names no module: the known list names
    // hardware addresses, so it also silences a cloned unit whose first
    // answer was lost; in an open round it answers again. 0: never.
    int searchOpenEvery = 4;
    // How widely modules spread their answers (they pick a random delay up to
    // this): wide for the first round, when everybody answers, narrow later.
    std::uint16_t firstSpreadMs = 30;
    std::uint16_t laterSpreadMs = 15;
    // Read, write and reset: how long each attempt waits for its answer.
    std::vector<milliseconds> attemptTimeouts{milliseconds{50},  milliseconds{100},
                                              milliseconds{150}, milliseconds{200},
                                              milliseconds{300}, milliseconds{400}};
};

enum class Outcome { Ok, Refused, NoAnswer };

// Why a reply that decoded cleanly is still not the answer we wait for.
enum class ReplyCheck { Match, WrongOpcode, WrongTxid, WrongModule, WrongTarget };
const char* to_string(ReplyCheck c);

// `module` is the module asked; nullopt accepts any module (search).
ReplyCheck checkReply(const protocol::Header& sent, protocol::Opcode sentOpcode,
                      const std::optional<protocol::HardwareAddress>& module,
                      const protocol::DecodedReply& reply);

class Client {
  public:
    // Every datagram sent, used or dropped gets a line in `trace` (which must
    // outlive the client), and so does the end of a search.
    Client(Transport& transport, const protocol::HardwareAddress& sender, Timing timing,
           std::function<std::uint32_t()> nextTxid, const Trace& trace = noTrace());

    // Distinct modules in the order their first answer arrived, at most
    // `capacity` of them. Answers with one hardware address from different
    // IPv4 addresses, or with another name, version or mask, are different
    // modules (a cloned unit must show, not hide); the same answer again is
    // the same module.
    std::vector<protocol::SearchReply> search(std::size_t capacity);

    Outcome getConfig(const protocol::HardwareAddress& module, protocol::ConfigBlock& out);
    Outcome setConfig(const protocol::HardwareAddress& module,
                      const protocol::HardwareAddress& adapterMac,
                      const protocol::ConfigBlock& config);
    Outcome reset(const protocol::HardwareAddress& module);

    // The status byte of the last refusal (Outcome::Refused).
    std::uint8_t refusalStatus() const { return refusalStatus_; }
    // Sends of the last search or request, retries and re-sends included.
    int sends() const { return sends_; }

  private:
    // Sends `make(attempt)` until a matching reply arrives; `accept` takes the
    // matching reply and returns its outcome.
    Outcome transact(const protocol::HardwareAddress& module,
                     const protocol::HardwareAddress& sender,
                     const std::function<protocol::Request(std::uint8_t)>& make,
                     const std::function<Outcome(const protocol::Reply&)>& accept);
    // Ok for status 0; otherwise Refused, remembering the status.
    Outcome judge(std::uint8_t status);

    Transport& transport_;
    protocol::HardwareAddress sender_;
    Timing timing_;
    std::function<std::uint32_t()> nextTxid_;
    const Trace& trace_;
    std::uint8_t refusalStatus_ = 0;
    int sends_ = 0;
};

// A transaction id source seeded from the system's random source, so that
// two processes (or two calls) do not pick the same ids.
std::uint32_t randomTxid();

} // namespace orbisk
