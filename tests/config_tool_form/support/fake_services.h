// The services of Form1 that tests hand in instead of the real ones: message
// boxes that are recorded instead of shown, a wait clock the test drives,
// and a program end that is recorded instead of ending the test.
#pragma once

#include "form1_services.h"

#include <string>
#include <vector>

namespace quillon::test {

class RecordingMessageSink final : public form::MessageSink {
  public:
    std::vector<std::string> shown;
    void show(const std::string& text) override { shown.push_back(text); }
};

// Starts at `now` and moves on by `step` each time the waiting side idles.
class FakeWaitClock final : public form::WaitClock {
  public:
    double now = 1000.0;
    double step = 0.25;
    std::vector<double> readings;
    double seconds() override {
        readings.push_back(now);
        return now;
    }
    void idle() override { now += step; }
};

class RecordingProgramEnd final : public form::ProgramEnd {
  public:
    std::vector<int> codes;
    void end(int exitCode) override { codes.push_back(exitCode); }
};

} // namespace quillon::test
