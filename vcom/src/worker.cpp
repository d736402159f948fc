// The library's thread: jobs in, results handed back to the poll loop
// through a descriptor it waits on.
#include "worker.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace quillon::vcom {

Worker::Worker() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), thread_([this] { loop(); }) {}

Worker::~Worker() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

void Worker::post(Job job) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void Worker::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Done done = job();
        {
            const std::lock_guard<std::mutex> guard(lock_);
            done_.push_back(std::move(done));
        }
        const std::uint64_t one = 1;
        // A full counter (never, at one per job) still leaves it readable.
        if (::write(wakeFd_, &one, sizeof one) != sizeof one) {
            continue;
        }
    }
}

void Worker::runDone() {
    std::uint64_t count = 0;
    if (::read(wakeFd_, &count, sizeof count) != sizeof count) {
        count = 0; // woken by a round of the loop, not by a result: runs what waits all the same
    }
    std::deque<Done> ready;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        ready.swap(done_);
    }
    for (auto& d : ready) {
        if (d) {
            d();
        }
    }
}

} // namespace quillon::vcom
