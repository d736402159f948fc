// The one service the form provides itself: the steady clock that `delay`
// waits on, which idles a millisecond at a time so that the window's events
// keep running while it waits.
#include "form1_services.h"

#include <chrono>
#include <thread>

namespace quillon::form {

double SteadyWaitClock::seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyWaitClock::idle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace quillon::form
