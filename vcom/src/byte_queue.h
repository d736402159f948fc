// A bounded first-in first-out run of bytes that reads and writes go
// straight into and out of, without a copy per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quillon::vcom {

class ByteQueue {
  public:
    explicit ByteQueue(std::size_t cap) : cap_(cap) {}

    std::size_t size() const { return end_ - begin_; }
    bool empty() const { return begin_ == end_; }
    std::size_t room() const { return cap_ - size(); }
    std::size_t cap() const { return cap_; }

    const std::uint8_t* data() const { return buf_.data() + begin_; }
    void consume(std::size_t n) {
        begin_ += n;
        if (begin_ == end_) {
            begin_ = end_ = 0;
        }
    }

    // Space for at most `n` more bytes (no more than room()) at the end;
    // commit() what was really put there.
    std::uint8_t* reserve(std::size_t n) {
        if (buf_.size() - end_ < n) {
            // Moving the bytes to the front only once at least as many were
            // consumed keeps the cost of a byte's moves bounded (a queue near
            // its bound would otherwise move all of it for every read).
            if (begin_ > 0 && begin_ >= size()) {
                std::memmove(buf_.data(), buf_.data() + begin_, size());
                end_ -= begin_;
                begin_ = 0;
            }
            if (buf_.size() - end_ < n) {
                buf_.resize(end_ + n);
            }
        }
        return buf_.data() + end_;
    }
    void commit(std::size_t n) { end_ += n; }

    void append(const std::uint8_t* bytes, std::size_t n) {
        std::memcpy(reserve(n), bytes, n);
        commit(n);
    }
    void clear() { begin_ = end_ = 0; }

  private:
    std::size_t cap_;
    std::vector<std::uint8_t> buf_;
    std::size_t begin_ = 0, end_ = 0;
};

} // namespace quillon::vcom
