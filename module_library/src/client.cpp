#include "client.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <random>

namespace orbisk {

using namespace protocol;

ReplyCheck check_reply(const Header& sent, Opcode sentOpcode, const std::optional<Mac>& module,
                       const DecodedReply& reply) {
    if (opcode_of(reply.message) != reply_opcode_for(sentOpcode)) {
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

Client::Client(Transport& transport, const Mac& sender, Timing timing,
               std::function<std::uint32_t()> nextTxid)
    : transport_(transport), sender_(sender), timing_(std::move(timing)),
      nextTxid_(std::move(nextTxid)) {}

namespace {

// Past a deadline, what already waits in the socket is still read (a process
// that was not scheduled for a while must not take its own delay for the
// modules' silence), but only this many datagrams, so that a flood cannot
// hold a call open.
constexpr int kLateReads = 4096;

Clock::duration left_until(Clock::time_point deadline, Clock::time_point now) {
    return deadline > now ? deadline - now : Clock::duration::zero();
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
            const auto got = transport_.receive(buffer, left_until(wakeAt, now));
            if (!got) {
                break;
            }
            const auto reply = decode_reply(std::span(buffer).first(got->size));
            if (!reply || check_reply(header, Opcode::SearchRequest, std::nullopt, reply.value()) !=
                              ReplyCheck::Match) {
                continue;
            }
            const auto& entry = std::get<SearchReply>(reply->message);
            const bool seen = std::any_of(found.begin(), found.end(),
                                          [&](const SearchReply& f) { return f.mac == entry.mac; });
            if (!seen) {
                found.push_back(entry);
                lastNew = transport_.now();
            }
        }
    };

    while (found.size() < capacity) {
        const auto now = transport_.now();
        if (now >= limit) {
            break;
        }
        if (now >= nextSend) {
            if (rounds >= timing_.searchMinRounds && now - lastNew >= timing_.searchQuiet) {
                break;
            }
            if (rounds < 256) {
                SearchRequest req;
                req.attempt = static_cast<std::uint8_t>(rounds);
                req.spreadMs = rounds == 0 ? timing_.firstSpreadMs : timing_.laterSpreadMs;
                const std::size_t n = std::min(found.size(), kMaxKnown);
                req.known.reserve(n);
                for (std::size_t i = 0; i < n; ++i) {
                    req.known.push_back(found[i].mac);
                }
                transport_.broadcast(encode(header, req));
                ++rounds;
            }
            nextSend = now + timing_.searchInterval;
        }
        collect(std::min(nextSend, limit));
    }
    return found;
}

Outcome Client::transact(const Mac& module, const Mac& sender,
                         const std::function<Request(std::uint8_t)>& make,
                         const std::function<Outcome(const Reply&)>& accept) {
    const Header header{nextTxid_(), module, sender};
    std::array<std::uint8_t, kMaxDatagram> buffer{};
    std::uint8_t attempt = 0;
    for (const auto timeout : timing_.attemptTimeouts) {
        const Request req = make(attempt);
        const Opcode op = opcode_of(req);
        transport_.broadcast(encode(header, req));
        ++attempt;
        const auto deadline = transport_.now() + timeout;
        int late = 0;
        while (true) {
            const auto now = transport_.now();
            if (now >= deadline && ++late > kLateReads) {
                break;
            }
            const auto got = transport_.receive(buffer, left_until(deadline, now));
            if (!got) {
                break;
            }
            // An answer to an earlier attempt carries the same transaction id
            // and is as good as one to this attempt.
            const auto reply = decode_reply(std::span(buffer).first(got->size));
            if (!reply || check_reply(header, op, module, reply.value()) != ReplyCheck::Match) {
                continue;
            }
            return accept(reply->message);
        }
    }
    return Outcome::NoAnswer;
}

Outcome Client::get_config(const Mac& module, ConfigBlock& out) {
    return transact(
        module, sender_, [](std::uint8_t a) -> Request { return GetConfigRequest{a}; },
        [&](const Reply& r) {
            const auto& m = std::get<GetConfigReply>(r);
            if (m.status != kStatusOk) {
                return Outcome::Refused;
            }
            out = m.config;
            return Outcome::Ok;
        });
}

Outcome Client::set_config(const Mac& module, const Mac& adapterMac, const ConfigBlock& config) {
    return transact(
        module, adapterMac,
        [&](std::uint8_t a) -> Request {
            return SetConfigRequest{a, adapterMac, config};
        },
        [](const Reply& r) {
            return std::get<SetConfigReply>(r).status == kStatusOk ? Outcome::Ok : Outcome::Refused;
        });
}

Outcome Client::reset(const Mac& module) {
    return transact(
        module, sender_, [](std::uint8_t a) -> Request { return ResetRequest{a}; },
        [](const Reply& r) {
            return std::get<ResetReply>(r).status == kStatusOk ? Outcome::Ok : Outcome::Refused;
        });
}

std::uint32_t random_txid() {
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
