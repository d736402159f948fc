// The Qt side of Form1's services (form1_services.h of config_tool/form/):
// message boxes, the end of the program and the wait cursor. The services
// themselves are the behaviour's and name no toolkit.
#pragma once

#include "form1_services.h"

#include <QString>

class QWidget;

namespace quillon::ui {

using form::Form1Services;
using form::MessageSink;
using form::ProgramEnd;
using form::SteadyWaitClock;
using form::WaitClock;

// A modal QMessageBox over `parent`, titled with the application's name.
class BoxMessages final : public MessageSink {
  public:
    explicit BoxMessages(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void show(const std::string& text) override;
    void show(const QString& text);

  private:
    QWidget* parent_;
};

// Leaves every running event loop with the code; QApplication::exec returns it.
class QuitApplication final : public ProgramEnd {
  public:
    void end(int exitCode) override;
};

} // namespace quillon::ui
