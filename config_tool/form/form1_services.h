// What Form1's behaviour needs from the world outside the window, behind
// small interfaces so that tests can hand in fakes: the module library, the
// adapter source, message boxes, the clock of `delay`, Winsock's start and
// the end of the program. None of them names a toolkit: each front end
// brings its own message box and program end.
#pragma once

#include "adapter_source.h"
#include "ansi_text.h"
#include "module_library.h"

#include <functional>
#include <string>

namespace quillon::form {

// Message boxes: an OK button only, the program's name as title, the given
// text (UTF-8). Returns once the user has closed the box.
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void show(const std::string& text) = 0;
};

// The clock that `delay` reads: seconds on a steady clock (never set back,
// not restarted at midnight). idle() is called between readings, after the
// window has processed its events.
class WaitClock {
  public:
    virtual ~WaitClock() = default;
    virtual double seconds() = 0;
    virtual void idle() = 0;
};

// Ends the program with an exit code, after a fatal message has been shown.
// It may return (a toolkit leaves its event loop later); the behaviour then
// returns from the handler at once.
class ProgramEnd {
  public:
    virtual ~ProgramEnd() = default;
    virtual void end(int exitCode) = 0;
};

struct Form1Services {
    ModuleLibrary* library = nullptr;
    AdapterSource* adapters = nullptr;
    MessageSink* messages = nullptr;
    WaitClock* clock = nullptr;
    ProgramEnd* programEnd = nullptr;
    std::function<void()> startWinsock;
    const AnsiCodec* codec = nullptr; // the system's code page when null
};

// std::chrono::steady_clock; idle() sleeps a millisecond so that the wait
// does not keep a processor busy.
class SteadyWaitClock final : public WaitClock {
  public:
    double seconds() override;
    void idle() override;
};

} // namespace quillon::form
