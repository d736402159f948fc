// What Form1 needs from the world outside the window, behind small
// interfaces so that tests can hand in fakes: the module library, the
// adapter source, message boxes, the clock of `delay`, Winsock's start and
// the end of the program.
#pragma once

#include "adapter_source.h"
#include "ansi_text.h"
#include "module_library.h"

#include <QString>

#include <functional>

class QWidget;

namespace quillon::ui {

// Message boxes: an OK button only, the application's title, the given text.
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void show(const QString& text) = 0;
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

// The real ones.

// A modal QMessageBox over `parent`, titled with the application's name.
class BoxMessages final : public MessageSink {
  public:
    explicit BoxMessages(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void show(const QString& text) override;

  private:
    QWidget* parent_;
};

// std::chrono::steady_clock; idle() sleeps a millisecond so that the wait
// does not keep a processor busy.
class SteadyWaitClock final : public WaitClock {
  public:
    double seconds() override;
    void idle() override;
};

// Leaves every running event loop with the code; QApplication::exec returns it.
class QuitApplication final : public ProgramEnd {
  public:
    void end(int exitCode) override;
};

// The wait cursor while the window is blocked in a call; restored on leaving
// the scope, whatever way it is left.
class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace quillon::ui
