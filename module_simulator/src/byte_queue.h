// A port's byte queues and their bound: each direction of a bridged port
// holds at most kQueueCap bytes, so a slow or absent reader never makes the
// simulator grow.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbisk::sim {

// Past this the bridge stops reading the side that sends (TCP and the
// terminal then push back on their writers) or, for UDP, drops the datagram
// that does not fit.
inline constexpr std::size_t kQueueCap = 64 * 1024;

// A byte queue that consumes from the front without moving the rest each time.
class ByteQueue {
  public:
    std::size_t size() const { return buf_.size() - head_; }
    bool empty() const { return size() == 0; }
    const std::uint8_t* data() const { return buf_.data() + head_; }
    void append(const std::uint8_t* p, std::size_t n) { buf_.insert(buf_.end(), p, p + n); }
    void consume(std::size_t n) {
        head_ += std::min(n, size());
        if (head_ == buf_.size()) {
            clear();
        } else if (head_ >= kQueueCap / 2) {
            buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }
    void clear() {
        buf_.clear();
        head_ = 0;
    }

  private:
    std::vector<std::uint8_t> buf_;
    std::size_t head_ = 0;
};

} // namespace orbisk::sim
