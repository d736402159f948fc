// A Transport for tests: no sockets, a clock that only moves when the client
// waits, and the simulator's core on the other side. Datagrams can be
// dropped on the way in either direction by a rule of the test.
#pragma once

#include "simulator.h"
#include "transport.h"

#include <functional>
#include <map>
#include <sstream>

namespace orbisk::test {

class FakeNetwork final : public Transport {
  public:
    explicit FakeNetwork(sim::Simulator& sim, protocol::Ipv4 requester = {192, 168, 77, 1})
        : sim_(sim), requester_(requester) {}

    // Return true to drop the n-th request (counting from 0) on its way out.
    std::function<bool(std::size_t n, const std::vector<std::uint8_t>&)> dropRequest;
    // Return true to drop the n-th reply on its way back.
    std::function<bool(std::size_t n, const std::vector<std::uint8_t>&)> dropReply;
    // Extra datagrams delivered to the client at a given time.
    std::multimap<Clock::time_point, std::vector<std::uint8_t>> injected;
    std::chrono::milliseconds latency{1};
    // The real transports send every datagram twice (limited and directed
    // broadcast); the modules must answer once.
    int copies = 2;

    bool broadcast(std::span<const std::uint8_t> datagram) override {
        std::vector<std::uint8_t> bytes(datagram.begin(), datagram.end());
        sent.push_back(bytes);
        const std::size_t n = requests_++;
        if (dropRequest && dropRequest(n, bytes)) {
            return true;
        }
        const sim::Peer from{requester_, 50000, 1};
        for (int copy = 0; copy < copies; ++copy) {
            for (auto& o : sim_.handle(bytes, from)) {
                const std::size_t r = replies_++;
                if (dropReply && dropReply(r, o.bytes)) {
                    continue;
                }
                injected.emplace(now_ + latency + o.delay, std::move(o.bytes));
            }
        }
        return true;
    }

    std::optional<Received> receive(std::span<std::uint8_t> buffer,
                                    Clock::duration timeout) override {
        const auto deadline = now_ + timeout;
        while (!injected.empty() && injected.begin()->first <= deadline) {
            auto it = injected.begin();
            now_ = std::max(now_, it->first);
            auto bytes = std::move(it->second);
            injected.erase(it);
            if (bytes.size() > buffer.size()) {
                continue; // dropped whole, as the real transports do
            }
            std::copy(bytes.begin(), bytes.end(), buffer.begin());
            return Received{bytes.size()};
        }
        now_ = deadline;
        return std::nullopt;
    }

    Clock::time_point now() const override { return now_; }
    Clock::time_point start() const { return start_; }
    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
    }

    std::vector<std::vector<std::uint8_t>> sent;

  private:
    sim::Simulator& sim_;
    protocol::Ipv4 requester_;
    Clock::time_point start_{std::chrono::hours(1)};
    Clock::time_point now_{start_};
    std::size_t requests_ = 0;
    std::size_t replies_ = 0;
};

} // namespace orbisk::test
