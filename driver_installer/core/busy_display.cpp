#include "brimwick/busy_display.h"

#include "brimwick/date_time.h"
#include "brimwick/texts.h"

namespace brimwick {

void BusyDisplay::Start(double now) {
    startTime_ = now;
    dotCount_ = 1;
}

std::optional<std::string> BusyDisplay::Tick(double now) {
    if (WholeSecondsBetween(now, startTime_) >= kBusySeconds) {
        return std::nullopt;
    }
    std::string text(kBusyText);
    text.append(dotCount_, '.');
    ++dotCount_;
    if (dotCount_ > kMaxDots) {
        dotCount_ = 1;
    }
    return text;
}

} // namespace brimwick
