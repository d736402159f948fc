// Making the pseudo-terminal and the link to it at the user's path, and
// taking them away again at stop or when a start fails.
#include "pty_device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon::vcom {

namespace {

Error fail(std::string message) {
    return messageError(std::move(message));
}

// This reads errno, so it must run before any other call that could change it.
std::string why() {
    return std::strerror(errno);
}

// The link itself is read and not followed, so this also works when its target is gone. A path
// that is missing or is no link gives nullopt.
std::optional<std::string> linkTarget(const std::string& path) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(path, ec);
    if (ec) {
        return std::nullopt;
    }
    return target.string();
}

// Whether the terminal keeps what a program sets, tried on this terminal
// before anyone else can open it.
TerminalCarries probe(int fd) {
    TerminalCarries carries;
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        return carries;
    }
    termios asked = t;
    // Seven bits with parity differ from the 8 bits without parity that Linux forces on a
    // pseudo-terminal, so reading them back tells kept from dropped.
    asked.c_cflag = (asked.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB;
    if (tcsetattr(fd, TCSANOW, &asked) == 0) {
        // tcsetattr reports success when it could make just some of the changes, so only a second
        // read shows what was kept.
        termios got{};
        if (tcgetattr(fd, &got) == 0) {
            carries.dataBits = (got.c_cflag & CSIZE) == CS7;
            carries.parity = (got.c_cflag & PARENB) != 0;
        }
    }
    (void)tcsetattr(fd, TCSANOW, &t);
    return carries;
}

} // namespace

// The object owns each descriptor as soon as it is opened, so every early return closes them
// through the destructor. link_ stays empty until the link is in place, which keeps a failed start
// from removing somebody else's file.
Result<std::unique_ptr<PtyDevice>> PtyDevice::create(const std::string& link,
                                                     const std::optional<SerialSettings>& initial) {
    std::unique_ptr<PtyDevice> d(new PtyDevice);
    struct stat st {};
    // lstat looks at the link itself; stat would report a link to a vanished terminal as missing.
    if (lstat(link.c_str(), &st) == 0) {
        const auto target = linkTarget(link);
        // A link to /dev/pts/7 is replaced only when that terminal no longer exists. If it does,
        // another process may be using it, and the start is refused.
        const bool leftover = S_ISLNK(st.st_mode) && target && target->rfind("/dev/pts/", 0) == 0 &&
                              access(target->c_str(), F_OK) != 0;
        if (!leftover) {
            return fail("the device " + link + " exists" +
                        (S_ISLNK(st.st_mode) ? " (a link to " + target.value_or("?") + ")" : "") +
                        ": remove it, or name another device");
        }
    }
    std::error_code ec;
    const auto folder = std::filesystem::path(link).parent_path();
    // A bare file name has no parent folder, and there is nothing to make then.
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            return fail("the folder " + folder.string() +
                        " of the device cannot be made: " + ec.message());
        }
    }

    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal, and
    // O_NONBLOCK keeps a read or write from stalling the poll loop.
    d->master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (d->master_ < 0 || grantpt(d->master_) != 0 || unlockpt(d->master_) != 0) {
        return fail("no pseudo-terminal: " + why());
    }
    char name[128] = {};
    if (ptsname_r(d->master_, name, sizeof name) != 0) {
        return fail("no pseudo-terminal name: " + why());
    }
    d->terminal_ = name;
    // While no one holds this side open, Linux answers reads on the master with EIO; this
    // descriptor prevents that between two programs.
    d->slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (d->slave_ < 0) {
        return fail("the pseudo-terminal " + d->terminal_ + " cannot be opened: " + why());
    }
    if (geteuid() == 0) {
        // As a serial port is: the dialout group may use it.
        if (const group* g = getgrnam("dialout"); g != nullptr) {
            // Without it the terminal stays root's alone, which is safe.
            if (fchown(d->slave_, 0, g->gr_gid) == 0) {
                (void)fchmod(d->slave_, 0660);
            }
        }
    }
    // The probe puts back the settings it found, so it has to come before the real ones are made
    // below.
    d->carries_ = probe(d->slave_);
    termios t{};
    if (tcgetattr(d->slave_, &t) != 0) {
        return fail("the pseudo-terminal's settings cannot be read: " + why());
    }
    // Raw mode turns off echo, line editing and newline translation; otherwise bytes from the
    // network would be echoed back and altered.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // A speed outside the standard steps leaves t untouched, and the terminal then starts raw at
    // the speed it had.
    if (initial) {
        (void)toTermios(*initial, t);
    }
    if (tcsetattr(d->slave_, TCSANOW, &t) != 0) {
        return fail("the pseudo-terminal cannot be set raw: " + why());
    }

    // The temporary name lies in the same folder, so rename stays within one file system and
    // replaces a leftover link in one step. The process number keeps two starts apart.
    const std::string temporary = link + ".quillon-vcom-" + std::to_string(getpid());
    (void)unlink(temporary.c_str());
    if (symlink(name, temporary.c_str()) != 0) {
        return fail("the device " + link + " cannot be made: " + why());
    }
    if (rename(temporary.c_str(), link.c_str()) != 0) {
        // The reason is saved first, since unlink may change errno.
        const std::string reason = why();
        (void)unlink(temporary.c_str());
        return fail("the device " + link + " cannot be made: " + reason);
    }
    d->link_ = link;
    return d;
}

PtyDevice::~PtyDevice() {
    // The link goes only if it still names this terminal, as another run may have put its own
    // there. It goes before the descriptors close, so that it does not point to a terminal that is
    // gone.
    if (!link_.empty() && linkTarget(link_) == terminal_) {
        (void)unlink(link_.c_str());
    }
    if (slave_ >= 0) {
        ::close(slave_);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

// On Linux, asking the master gives the settings of the terminal side, so a program's change is
// seen here. A speed without a standard step gives nullopt as well.
std::optional<SerialSettings> PtyDevice::settings() const {
    termios t{};
    if (tcgetattr(master_, &t) != 0) {
        return std::nullopt;
    }
    return fromTermios(t);
}

} // namespace quillon::vcom
