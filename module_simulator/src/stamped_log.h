// The simulator's log: standard error with the seconds since start in front
// of every line, so a log shows how long each step took.
#pragma once

#include <chrono>
#include <cstdio>
#include <streambuf>

namespace orbisk::sim {

class StampedLog : public std::streambuf {
  public:
    explicit StampedLog(std::streambuf* out)
        : out_(out), start_(std::chrono::steady_clock::now()) {}

  protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) {
            return traits_type::not_eof(c);
        }
        if (atLineStart_) {
            char stamp[32];
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
            const int n = std::snprintf(stamp, sizeof stamp, "%10.6f ", s);
            out_->sputn(stamp, n);
        }
        atLineStart_ = c == '\n';
        return out_->sputc(static_cast<char>(c));
    }
    int sync() override { return out_->pubsync(); }

  private:
    std::streambuf* out_;
    std::chrono::steady_clock::time_point start_;
    bool atLineStart_ = true;
};

} // namespace orbisk::sim
