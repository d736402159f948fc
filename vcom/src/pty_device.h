// The device programs open: a pseudo-terminal whose path the user names
// through a symbolic link. It exists from start to stop, whatever the
// network does: quillon-vcom holds the terminal's other side open itself,
// so a program's close never hangs it up and a program may open it at any
// time.
#pragma once

#include "result.h"
#include "serial_settings.h"

#include <memory>
#include <optional>
#include <string>

namespace quillon::vcom {

class PtyDevice {
  public:
    // Makes the terminal (raw, with `initial` when given) and the link. A
    // link left behind by an earlier run (to a terminal that is gone) is
    // replaced; any other file there is refused. The link's folder is made
    // when missing.
    static Result<std::unique_ptr<PtyDevice>> create(const std::string& link,
                                                     const std::optional<SerialSettings>& initial);
    ~PtyDevice(); // removes the link, if it still points here
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    int master() const { return master_; }
    const std::string& link() const { return link_; }
    const std::string& terminal() const { return terminal_; }
    // What the terminal keeps of a program's settings (found out at start).
    const TerminalCarries& carries() const { return carries_; }

    // The settings the terminal holds now (a program's tcsetattr shows here).
    std::optional<SerialSettings> settings() const;

  private:
    PtyDevice() = default;
    int master_ = -1;
    int slave_ = -1;
    std::string link_;
    std::string terminal_;
    TerminalCarries carries_;
};

} // namespace quillon::vcom
