// The status socket (owner-only from its first moment), its JSON, and the
// text `quillon-vcom status` makes of it.
#include "status.h"

#include "commissioning/backup_folder.h" // quillon-cli's local-time text

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillon::vcom {

namespace {

Error fail(std::string message) {
    return messageError(std::move(message));
}

bool socketAddress(const std::string& path, sockaddr_un& a) {
    a = sockaddr_un{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) {
        return false;
    }
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int connectTo(const std::string& path) {
    sockaddr_un a{};
    if (!socketAddress(path, a)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

std::string defaultStatusSocket() {
    if (geteuid() == 0) {
        return "/run/quillon/vcom.sock";
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime == '/') {
        return std::string(runtime) + "/quillon-vcom.sock";
    }
    return "/tmp/quillon-vcom-" + std::to_string(geteuid()) + ".sock";
}

std::string statusJson(const std::vector<LinkStatus>& links, long pid) {
    nlohmann::json all = nlohmann::json::array();
    for (const LinkStatus& s : links) {
        all.push_back({{"device", s.device},
                       {"terminal", s.terminal},
                       {"target", s.target},
                       {"mode", s.mode},
                       {"peer", s.peer},
                       {"state", s.state},
                       {"connected", s.connected},
                       {"since", s.since},
                       {"bytesToModule", s.bytesToModule},
                       {"bytesFromModule", s.bytesFromModule},
                       {"reconnects", s.reconnects},
                       {"droppedDatagrams", s.droppedDatagrams},
                       {"lastError", s.lastError},
                       {"followSettings", s.followSettings},
                       {"settings", s.settings}});
    }
    return nlohmann::json{{"quillon-vcom", 1}, {"pid", pid}, {"mappings", all}}.dump(2) + "\n";
}

Result<std::string> statusText(const std::string& json) {
    try {
        const auto doc = nlohmann::json::parse(json);
        std::string text;
        for (const auto& m : doc.at("mappings")) {
            text += m.at("device").get<std::string>() + " -> " + m.at("target").get<std::string>() +
                    " (" + m.at("mode").get<std::string>() + ", " +
                    m.at("peer").get<std::string>() + ")\n";
            text += "  " + m.at("state").get<std::string>() + " since " +
                    cli::commissioning::localTimeText(
                        std::chrono::system_clock::from_time_t(m.at("since").get<std::time_t>()),
                        "%Y-%m-%d %H:%M:%S") +
                    "\n";
            text += "  bytes: " + std::to_string(m.at("bytesToModule").get<std::uint64_t>()) +
                    " to the module, " +
                    std::to_string(m.at("bytesFromModule").get<std::uint64_t>()) + " from it\n";
            text +=
                "  reconnects: " + std::to_string(m.at("reconnects").get<std::uint64_t>()) + "\n";
            if (const auto dropped = m.at("droppedDatagrams").get<std::uint64_t>(); dropped > 0) {
                text += "  datagrams dropped: " + std::to_string(dropped) + "\n";
            }
            text +=
                "  settings: " + m.at("settings").get<std::string>() +
                (m.at("followSettings").get<bool>() ? " (followed into the module)"
                                                    : " (no-settings: the module is left alone)") +
                "\n";
            const auto error = m.at("lastError").get<std::string>();
            text += "  last error: " + (error.empty() ? std::string("none") : error) + "\n";
        }
        return text;
    } catch (const std::exception& e) {
        return fail(std::string("the service's answer is not its status: ") + e.what());
    }
}

Result<StatusServer> StatusServer::open(const std::string& path) {
    sockaddr_un a{};
    if (!socketAddress(path, a)) {
        return fail("the status socket path " + path + " is too long");
    }
    if (const int other = connectTo(path); other >= 0) {
        ::close(other);
        return fail("another quillon-vcom answers at " + path +
                    " (quillon-vcom status shows it); give this one --status-socket PATH");
    }
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            return fail("the status socket " + path + " exists and is no socket");
        }
        (void)unlink(path.c_str()); // left behind: nobody answers there
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return fail("no status socket: " + std::string(std::strerror(errno)));
    }
    // Owner only from its first moment: no window in which others may connect.
    const mode_t old = umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    const int error = errno;
    umask(old);
    if (bound != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return fail("the status socket " + path + " cannot be made: " + std::strerror(error));
    }
    (void)chmod(path.c_str(), 0600);
    return StatusServer(fd, path);
}

StatusServer::StatusServer(StatusServer&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
    other.path_.clear();
}

StatusServer::~StatusServer() {
    if (fd_ >= 0) {
        ::close(fd_);
        (void)unlink(path_.c_str());
    }
}

void StatusServer::answer(const std::string& json) const {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        return;
    }
    ucred peer{};
    socklen_t len = sizeof peer;
    const bool allowed = getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 &&
                         (peer.uid == geteuid() || peer.uid == 0);
    if (allowed) {
        // A client that does not read gets at most a second.
        const timeval limit{1, 0};
        (void)setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        std::size_t sent = 0;
        while (sent < json.size()) {
            const ssize_t n = ::send(client, json.data() + sent, json.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    ::close(client);
}

Result<std::string> askStatus(const std::string& path) {
    const int fd = connectTo(path);
    if (fd < 0) {
        return fail("no quillon-vcom answers at " + path + ": " + std::strerror(errno));
    }
    std::string json;
    char buf[16384];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) {
            ::close(fd);
            return fail("the quillon-vcom at " + path + " did not answer within 5 s");
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        json.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (json.empty()) {
        return fail("the quillon-vcom at " + path + " sent nothing (another user's service?)");
    }
    return json;
}

} // namespace quillon::vcom
