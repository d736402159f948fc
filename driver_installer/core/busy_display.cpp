// The busy text while the launched programs work: one more dot each tick,
// ending at the first tick that finds the busy period over.
#include "brimwick/busy_display.h"

#include "brimwick/date_time.h"
#include "brimwick/texts.h"

namespace brimwick {

void BusyDisplay::start(double now) {
    startTime_ = now;
    dotCount_ = 1;
}

std::optional<std::string> BusyDisplay::tick(double now) {
    if (wholeSecondsBetween(now, startTime_) >= kBusySeconds) {
        return std::nullopt;
    }
    std::string text(kBusyText);
    text.append(dotCount_, '.');
    ++dotCount_;
    // After five dots the count reaches 6 and wraps to 1.
    if (dotCount_ > kMaxDots) {
        dotCount_ = 1;
    }
    return text;
}

} // namespace brimwick
