// `quillon-vcom status`: the running service answers on a Unix socket that
// only its owner (and root) may use, with every mapping's state as JSON;
// the command prints it as it came (--json) or as text.
#pragma once

#include "link.h"
#include "result.h"

#include <string>
#include <vector>

namespace quillon::vcom {

// Where the socket is when --status-socket does not say: /run/quillon/vcom.sock
// for root, else $XDG_RUNTIME_DIR/quillon-vcom.sock (or /tmp/quillon-vcom-UID.sock).
std::string defaultStatusSocket();

std::string statusJson(const std::vector<LinkStatus>& links, long pid);
// The JSON as people read it; an Error if it is not what the service sends.
Result<std::string> statusText(const std::string& json);

class StatusServer {
  public:
    // Refuses a path where another quillon-vcom answers; a socket left
    // behind by an earlier run is replaced.
    static Result<StatusServer> open(const std::string& path);
    StatusServer(StatusServer&&) noexcept;
    StatusServer& operator=(StatusServer&&) = delete;
    ~StatusServer();
    int fd() const { return fd_; }
    // Answers one client with `json` (a peer of another user is refused).
    void answer(const std::string& json) const;

  private:
    StatusServer(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
};

// The JSON the service at `path` sends, or an Error saying why there is none.
Result<std::string> askStatus(const std::string& path);

} // namespace quillon::vcom
