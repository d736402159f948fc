// A bridged port's serial side: the pseudo-terminal a program opens through
// the port's link, its serial settings, and the bytes read from and written
// to it.
#include "packing.h"
#include "port.h"
#include "socket_text.h"
#include "termios_speed.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace orbisk::sim {

// On success both ends are open and the link points to the slave's name; each failure closes what
// was opened and returns false.
bool Bridges::Port::openPty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        out() << "no pseudo-terminal: " << std::strerror(errno) << "\n";
        closeFd(master);
        return false;
    }
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0) {
        closeFd(master);
        return false;
    }
    ptyName = name;
    slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        out() << "cannot open " << ptyName << ": " << std::strerror(errno) << "\n";
        closeFd(master);
        return false;
    }
    // The link appears whole or not at all: made under a temporary name,
    // then renamed over whatever was there.
    const std::string tmp = link + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(ptyName.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), link.c_str()) != 0) {
        out() << "cannot make the link " << link << ": " << std::strerror(errno) << "\n";
        ::unlink(tmp.c_str());
        closeFd(slave);
        closeFd(master);
        return false;
    }
    return true;
}

// Tries the full request, then no parity, then 8N1 at the wanted speed, then 8N1 at the terminal's
// current speed, and stops at the first one taken. Needs settings that parsePort passed without an
// error.
Bridges::Port::SerialOutcome Bridges::Port::setSerial() {
    termios t{};
    if (::tcgetattr(slave, &t) != 0) {
        return {{}, std::string("tcgetattr: ") + std::strerror(errno)};
    }
    ::cfmakeraw(&t);
    // Clears stop bits and parity left from earlier settings, so every try starts from plain raw
    // 8N1.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    const termios raw = t;
    static const tcflag_t kSize[] = {CS5, CS6, CS7, CS8};
    tcflag_t frame = kSize[s.dataBits - 5];
    if (s.stopBits == 2) {
        frame |= CSTOPB;
    }
    tcflag_t parity = 0;
    switch (s.parity) {
    case 0:
        parity = PARENB | PARODD;
        break;
    case 1:
        parity = PARENB;
        break;
    case 2:
        // CMSPAR makes the parity bit constant: with PARODD it is 1 (mark), without it 0 (space).
        parity = PARENB | PARODD | CMSPAR;
        break;
    case 3:
        parity = PARENB | CMSPAR;
        break;
    default:
        break;
    }
    const speed_t speed = *termiosSpeed(s.baudRate);
    auto attempt = [&](tcflag_t flags, bool withSpeed) {
        termios wanted = raw;
        // The size is a field, not single flags: CS8 from raw has to be cleared, or CS7 over it
        // would still mean CS8.
        wanted.c_cflag = (wanted.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | flags;
        if (withSpeed &&
            (::cfsetispeed(&wanted, speed) != 0 || ::cfsetospeed(&wanted, speed) != 0)) {
            return false;
        }
        return ::tcsetattr(slave, TCSANOW, &wanted) == 0;
    };
    if (attempt(frame | parity, true)) {
        return {};
    }
    // Kept now, since later tries overwrite errno and the notes report why the full request
    // failed.
    const std::string why = std::strerror(errno);
    const std::string full = serialSummary(s);
    // With no parity asked for, this would only repeat the request just refused.
    if (parity != 0 && attempt(frame, true)) {
        return {"the terminal does not take the parity of " + full + " (" + why +
                    "): bridged without it",
                {}};
    }
    if (attempt(CS8, true)) {
        return {"the terminal does not take " + full + " (" + why + "): bridged at " +
                    std::to_string(s.baudRate) + " 8N1",
                {}};
    }
    // raw still carries the speed that tcgetattr read, so a try without the speed calls keeps it.
    if (attempt(CS8, false)) {
        return {"the terminal does not take " + full + " (" + why +
                    "): bridged at its own speed, 8N1",
                {}};
    }
    return {{}, std::string("the terminal refuses the settings: ") + std::strerror(errno)};
}

void Bridges::Port::drainSerial() {
    std::uint8_t buf[4096];
    std::size_t discarded = pack.size();
    ssize_t n;
    // master is non-blocking, so the loop ends with a failed read once the terminal is empty.
    while ((n = ::read(master, buf, sizeof buf)) > 0) {
        discarded += static_cast<std::size_t>(n);
    }
    pack.clear();
    if (discarded != 0) {
        out() << discarded << " bytes of serial data gathered before the connection dropped\n";
    }
}

void Bridges::Port::closeSerial() {
    if (!link.empty()) {
        // Only our own link: another simulator may have taken the name since.
        char target[256];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        // readlink adds no terminating zero, so its length bounds the name.
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == ptyName) {
            ::unlink(link.c_str());
        }
    }
    closeFd(slave);
    closeFd(master);
}

// pack and toNet share one cap. When the network is slow the room falls to 0, reading stops, and
// bytes wait in the terminal; the test keeps the unsigned difference from wrapping.
std::size_t Bridges::Port::serialRoom() const {
    const std::size_t held = pack.size() + toNet.size();
    return held >= kQueueCap ? 0 : kQueueCap - held;
}

void Bridges::Port::readSerial() {
    // A terminal hands out at most a few KiB a read: take what is there
    // (a few reads at most) so that it leaves in larger pieces.
    static std::uint8_t buf[kQueueCap];
    bool got = false;
    for (int i = 0; i < 8; ++i) {
        const std::size_t room = serialRoom();
        const ssize_t n = room == 0 ? 0 : ::read(master, buf, room);
        if (n <= 0) {
            break;
        }
        pack.append(buf, static_cast<std::size_t>(n));
        got = true;
    }
    if (!got) {
        return;
    }
    // Each batch moves the pack deadline, so a short pack leaves only after the terminal has been
    // quiet for the timeout.
    lastSerial = Clock::now();
    flush(packAtOnce(s.packTimeout));
    // While connecting, writeConnection would take the call as the end of the connect and could
    // report a connection not yet made.
    if (connFd >= 0 && !connecting && !toNet.empty()) {
        writeConnection(); // at once: most of the time the socket takes it
    }
}

void Bridges::Port::writeSerial() {
    // The terminal may take only part; the rest, or everything after a failed write, stays queued
    // for the next call.
    const ssize_t n = ::write(master, toSerial.data(), toSerial.size());
    if (n > 0) {
        toSerial.consume(static_cast<std::size_t>(n));
    }
}

} // namespace orbisk::sim
