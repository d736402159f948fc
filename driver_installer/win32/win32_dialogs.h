#pragma once

// The installer's message boxes, shown as Windows message boxes over the
// window.

#include "brimwick/platform.h"

#include <string>

#include <windows.h>

namespace brimwick {

class Win32Dialogs final : public Dialogs {
  public:
    // `title` is the application's title, shown on every plain message.
    explicit Win32Dialogs(std::wstring title) : title_(std::move(title)) {}

    // The window the boxes belong to (and are modal over).
    void setOwner(HWND owner) { owner_ = owner; }

    void message(const std::string& text) override;
    bool confirm(const std::string& text, const std::string& title) override;

  private:
    std::wstring title_;
    HWND owner_ = nullptr;
};

// The application's title for the running program.
std::wstring runningApplicationTitle();

} // namespace brimwick
