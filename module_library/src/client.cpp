// The search rounds and the request/reply exchanges with their retries,
// over any Transport: every reply is checked against its request before it
// is used, and anything else is dropped with the reason traced.
#include "client.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <random>
#include <string>

namespace orbisk {

using namespace protocol;

ReplyCheck checkReply(const Header& sent, Opcode sentOpcode,
                      const std::optional<HardwareAddress>& module, const DecodedReply& reply) {
    if (opcodeOf(reply.message) != replyOpcodeFor(sentOpcode)) {
        return ReplyCheck::WrongOpcode;
    }
    if (reply.header.txid != sent.txid) {
        return ReplyCheck::WrongTxid;
    }
    if (module && reply.header.sender != *module) {
        return ReplyCheck::WrongModule;
    }
    if (reply.header.target != sent.sender) {
        return ReplyCheck::WrongTarget;
    }
    return ReplyCheck::Match;
}

const char* to_string(ReplyCheck c) {
    switch (c) {
    case ReplyCheck::Match:
        return "answers the request";
    case ReplyCheck::WrongOpcode:
        return "does not answer this request's opcode";
    case ReplyCheck::WrongTxid:
        return "another transaction id";
    case ReplyCheck::WrongModule:
        return "from another module than the one asked";
    case ReplyCheck::WrongTarget:
        return "addressed to another requester";
    }
    return "?";
}

Client::Client(Transport& transport, const HardwareAddress& sender, Timing timing,
               std::function<std::uint32_t()> nextTxid, const Trace& trace)
    : transport_(transport), sender_(sender), timing_(std::move(timing)),
      nextTxid_(std::move(nextTxid)), trace_(trace) {}

namespace {

// Past a deadline, what already waits in the socket is still read (a process
// that was not scheduled for a while must not take its own delay for the
// modules' silence), but only this many datagrams, so that a flood cannot
// hold a call open.
constexpr int kLateReads = 4096;

// Clamped at zero, so that a passed deadline becomes a quick look at what already waits, not a
// negative timeout.
Clock::duration leftUntil(Clock::time_point deadline, Clock::time_point now) {
    return deadline > now ? deadline - now : Clock::duration::zero();
}

// The reply in `datagram` if it answers the request; otherwise nullopt, and
// the trace says why it was dropped.
std::optional<DecodedReply> answerTo(std::span<const std::uint8_t> datagram, const Header& sent,
                                     Opcode sentOpcode,
                                     const std::optional<HardwareAddress>& module,
                                     const Trace& trace) {
    auto reply = decodeReply(datagram);
    if (!reply) {
        trace.dropped(datagram, to_string(reply.error()));
        return std::nullopt;
    }
    const ReplyCheck check = checkReply(sent, sentOpcode, module, reply.value());
    if (check != ReplyCheck::Match) {
        trace.dropped(datagram, to_string(check));
        return std::nullopt;
    }
    return std::move(reply.value());
}

// Sends one request and traces it; `detail` is only built while tracing.
template <class Detail>
void sendTraced(Transport& transport, const Trace& trace, std::span<const std::uint8_t> datagram,
                Detail detail) {
    // A failed broadcast shows only in the trace. The caller still counts the send and waits as
    // usual, so the next round or attempt serves as the retry.
    const bool left = transport.broadcast(datagram);
    if (trace.on()) {
        trace.sent(datagram, detail() + (left ? "" : ": no copy left the socket"));
    }
}

} // namespace

std::vector<SearchReply> Client::search(std::size_t capacity) {
    std::vector<SearchReply> found;
    if (capacity == 0) {
        return found;
    }
    const Header header{nextTxid_(), kBroadcastMac, sender_};
    const auto start = transport_.now();
    const auto limit = start + timing_.searchLimit;
    auto lastNew = start;
    auto nextSend = start;
    int rounds = 0;
    std::array<std::uint8_t, kMaxDatagram> buffer{};

    // Reads until `wakeAt`, then whatever is already waiting.
    auto collect = [&](Clock::time_point wakeAt) {
        int late = 0;
        while (found.size() < capacity) {
            const auto now = transport_.now();
            if (now >= wakeAt && (++late > kLateReads || now >= limit + timing_.searchInterval)) {
                break;
            }
            const auto got = transport_.receive(buffer, leftUntil(wakeAt, now));
            if (!got) {
                break;
            }
            const auto datagram = std::span<const std::uint8_t>(buffer).first(got->size);
            const auto reply =
                answerTo(datagram, header, Opcode::SearchRequest, std::nullopt, trace_);
            if (!reply) {
                continue;
            }
            const auto& entry = std::get<SearchReply>(reply->message);
            const bool seen = std::find(found.begin(), found.end(), entry) != found.end();
            if (seen) {
                trace_.dropped(datagram, "module already found");
            } else {
                trace_.received(datagram, "new module");
                found.push_back(entry);
                lastNew = transport_.now();
            }
        }
    };

    sends_ = 0;
    const char* end = "table full";
    while (found.size() < capacity) {
        const auto now = transport_.now();
        if (now >= limit) {
            end = "time limit";
            break;
        }
        if (now >= nextSend) {
            const bool heardNothing = found.empty() && now - start < timing_.searchSilence;
            if (rounds >= timing_.searchMinRounds && now - lastNew >= timing_.searchQuiet &&
                !heardNothing) {
                end = found.empty() ? "nothing heard" : "quiet";
                break;
            }
            if (rounds < 256) {
                SearchRequest req;
                req.attempt = static_cast<std::uint8_t>(rounds);
                req.spreadMs = rounds == 0 ? timing_.firstSpreadMs : timing_.laterSpreadMs;
                // A clone's hardware address is named once: the list has
                // room for kMaxKnown addresses, not for repeats.
                const bool open = timing_.searchOpenEvery > 0 &&
                                  rounds % timing_.searchOpenEvery == timing_.searchOpenEvery - 1;
                for (std::size_t i = 0; !open && i < found.size() && req.known.size() < kMaxKnown;
                     ++i) {
                    if (std::find(req.known.begin(), req.known.end(), found[i].mac) ==
                        req.known.end()) {
                        req.known.push_back(found[i].mac);
                    }
                }
                sendTraced(transport_, trace_, encode(header, req), [&] {
                    return "round=" + std::to_string(req.attempt) +
                           " spread=" + std::to_string(req.spreadMs) +
                           "ms known=" + std::to_string(req.known.size());
                });
                ++rounds;
                ++sends_;
            }
            nextSend = now + timing_.searchInterval;
        }
        collect(std::min(nextSend, limit));
    }
    if (trace_.on()) {
        // No %lld: the Windows C runtime's printf may not know it.
        trace_.line(
            "search ends (%s): %lu modules after %d rounds in %ld ms", end,
            static_cast<unsigned long>(found.size()), rounds,
            static_cast<long>(
                std::chrono::duration_cast<milliseconds>(transport_.now() - start).count()));
    }
    return found;
}

Outcome Client::transact(const HardwareAddress& module, const HardwareAddress& sender,
                         const std::function<Request(std::uint8_t)>& make,
                         const std::function<Outcome(const Reply&)>& accept) {
    const Header header{nextTxid_(), module, sender};
    std::array<std::uint8_t, kMaxDatagram> buffer{};
    std::uint8_t attempt = 0;
    sends_ = 0;
    for (const auto timeout : timing_.attemptTimeouts) {
        const Request req = make(attempt);
        const Opcode op = opcodeOf(req);
        sendTraced(transport_, trace_, encode(header, req),
                   [&] { return "attempt=" + std::to_string(attempt); });
        ++attempt;
        ++sends_;
        const auto deadline = transport_.now() + timeout;
        int late = 0;
        while (true) {
            const auto now = transport_.now();
            if (now >= deadline && ++late > kLateReads) {
                break;
            }
            const auto got = transport_.receive(buffer, leftUntil(deadline, now));
            if (!got) {
                break;
            }
            // An answer to an earlier attempt carries the same transaction id
            // and is as good as one to this attempt.
            const auto datagram = std::span<const std::uint8_t>(buffer).first(got->size);
            const auto reply = answerTo(datagram, header, op, module, trace_);
            if (!reply) {
                continue;
            }
            const Outcome o = accept(reply->message);
            if (trace_.on()) {
                trace_.received(datagram, o == Outcome::Ok ? "accepted"
                                                           : "refusal, status " +
                                                                 std::to_string(refusalStatus_));
            }
            return o;
        }
    }
    return Outcome::NoAnswer;
}

Outcome Client::judge(std::uint8_t status) {
    if (status == kStatusOk) {
        return Outcome::Ok;
    }
    refusalStatus_ = status;
    return Outcome::Refused;
}

Outcome Client::getConfig(const HardwareAddress& module, ConfigBlock& out) {
    return transact(
        module, sender_, [](std::uint8_t a) -> Request { return GetConfigRequest{a}; },
        [&](const Reply& r) {
            const auto& m = std::get<GetConfigReply>(r);
            const Outcome o = judge(m.status);
            if (o == Outcome::Ok) {
                out = m.config;
            }
            return o;
        });
}

Outcome Client::setConfig(const HardwareAddress& module, const HardwareAddress& adapterMac,
                          const ConfigBlock& config) {
    return transact(
        module, adapterMac,
        [&](std::uint8_t a) -> Request {
            return SetConfigRequest{a, adapterMac, config};
        },
        [this](const Reply& r) { return judge(std::get<SetConfigReply>(r).status); });
}

Outcome Client::reset(const HardwareAddress& module) {
    return transact(
        module, sender_, [](std::uint8_t a) -> Request { return ResetRequest{a}; },
        [this](const Reply& r) { return judge(std::get<ResetReply>(r).status); });
}

// The engine is shared by all threads, hence the lock around each draw. Zero is drawn again, so
// callers never get it as an id.
std::uint32_t randomTxid() {
    static std::mutex lock;
    static std::mt19937 engine{std::random_device{}()};
    std::lock_guard<std::mutex> guard(lock);
    std::uint32_t v = 0;
    while (v == 0) {
        v = static_cast<std::uint32_t>(engine());
    }
    return v;
}

} // namespace orbisk
