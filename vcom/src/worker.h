// The one thread that calls the module library: its calls block for seconds
// when a module does not answer, and the poll loop must not wait for them.
// A job runs here and gives back what the loop then does with its result.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quillon::vcom {

class Worker {
  public:
    using Done = std::function<void()>;
    using Job = std::function<Done()>;

    Worker();
    ~Worker(); // waits for the job that runs, drops the others
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void post(Job job);
    // Readable when a result waits (for the poll loop).
    int wakeFd() const { return wakeFd_; }
    // Runs the results that wait, on the caller's thread.
    void runDone();

  private:
    void loop();
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::deque<Done> done_;
    bool stopping_ = false;
    int wakeFd_ = -1;
    std::thread thread_;
};

} // namespace quillon::vcom
