// What the library receives: any sequence of datagrams arriving while it
// searches and while it reads a block. Nothing may crash, nothing is written
// outside the caller's buffers, and whatever decodes encodes back the same.
#include "client.h"
#include "orbisk/protocol.h"
#include "quillon/le_bytes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace orbisk;

namespace {

// Hands out the fuzzer's input as received datagrams: two length bytes,
// then that many bytes, and so on; time passes only while waiting.
class InputTransport final : public Transport {
  public:
    InputTransport(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool broadcast(std::span<const std::uint8_t>) override { return true; }
    std::optional<Received> receive(std::span<std::uint8_t> buffer,
                                    Clock::duration timeout) override {
        if (pos_ + 2 > size_) {
            now_ += timeout;
            return std::nullopt;
        }
        std::size_t n = quillon::le::loadU16({data_, size_}, pos_);
        pos_ += 2;
        n = std::min(n, size_ - pos_);
        const std::uint8_t* d = data_ + pos_;
        pos_ += n;
        now_ += std::chrono::milliseconds(1);
        if (n > buffer.size()) {
            return Received{0};
        }
        std::memcpy(buffer.data(), d, n);
        return Received{n};
    }
    Clock::time_point now() const override { return now_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    Clock::time_point now_{};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = protocol::decodeReply(std::span(data, size));
    if (decoded) {
        const auto again = protocol::encode(decoded->header, decoded->message);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) {
            std::abort();
        }
    }
    // The same bytes as a stream of datagrams, with transaction ids that the
    // input can match (the client's ids count from 1).
    std::uint32_t next = 0;
    auto txid = [&next] { return ++next; };
    const protocol::HardwareAddress adapter{0, 0x0C, 0x29, 0x3A, 0x5B, 0x7C};
    {
        InputTransport t(data, size);
        Client c(t, adapter, Timing{}, txid);
        const auto found = c.search(100);
        if (found.size() > 100) {
            std::abort();
        }
    }
    {
        InputTransport t(data, size);
        Client c(t, adapter, Timing{}, txid);
        protocol::ConfigBlock block{};
        c.getConfig({2, 0x4F, 0x52, 0, 0, 1}, block);
    }
    return 0;
}
