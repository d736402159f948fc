#pragma once

// The installer's message boxes, shown as Qt message boxes over the window.

#include "brimwick/platform.h"

#include <QString>
#include <string>

class QWidget;

namespace brimwick {

class QtDialogs final : public Dialogs {
  public:
    // `title` is the application's title, shown on every plain message.
    explicit QtDialogs(QString title, QWidget* parent = nullptr);

    // The window the boxes belong to (and are modal over).
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(const std::string& text) override;
    bool confirm(const std::string& text, const std::string& title) override;

  private:
    QString title_;
    QWidget* parent_;
};

// The application's title for the running program.
QString runningApplicationTitle();

} // namespace brimwick
