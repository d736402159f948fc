// Serial settings between termios and the block's field values, both ways,
// which of them changed (only those a pseudo-terminal carries), and their
// short text ("9600 8N1").
#include "serial_settings.h"

#include <array>

namespace quillon::vcom {

namespace {

// Both lookups go through this pairing, because a speed_t constant is a code and not the rate
// itself.
struct Step {
    std::int32_t rate;
    speed_t constant;
};

// The standard steps Linux names, 50 to 4000000 bits per second.
constexpr std::array kSteps{
    Step{50, B50},           Step{75, B75},           Step{110, B110},
    Step{134, B134},         Step{150, B150},         Step{200, B200},
    Step{300, B300},         Step{600, B600},         Step{1200, B1200},
    Step{1800, B1800},       Step{2400, B2400},       Step{4800, B4800},
    Step{9600, B9600},       Step{19200, B19200},     Step{38400, B38400},
    Step{57600, B57600},     Step{115200, B115200},   Step{230400, B230400},
    Step{460800, B460800},   Step{500000, B500000},   Step{576000, B576000},
    Step{921600, B921600},   Step{1000000, B1000000}, Step{1152000, B1152000},
    Step{1500000, B1500000}, Step{2000000, B2000000}, Step{2500000, B2500000},
    Step{3000000, B3000000}, Step{3500000, B3500000}, Step{4000000, B4000000},
};

std::optional<std::int32_t> rateOf(speed_t constant) {
    for (const Step& s : kSteps) {
        if (s.constant == constant) {
            return s.rate;
        }
    }
    return std::nullopt;
}

} // namespace

// Only an exact rate matches, with no rounding: 9600 gives B9600, 9601 gives nullopt.
std::optional<speed_t> speedConstant(std::int32_t rate) {
    for (const Step& s : kSteps) {
        if (s.rate == rate) {
            return s.constant;
        }
    }
    return std::nullopt;
}

// Only the output speed is read; a different input speed goes unnoticed.
std::optional<SerialSettings> fromTermios(const struct termios& t) {
    const auto rate = rateOf(cfgetospeed(&t));
    if (!rate) {
        return std::nullopt;
    }
    SerialSettings s;
    s.baudRate = *rate;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        s.dataBits = 5;
        break;
    case CS6:
        s.dataBits = 6;
        break;
    case CS7:
        s.dataBits = 7;
        break;
    default:
        s.dataBits = 8;
        break;
    }
    s.stopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 1;
    // Without PARENB there is no parity, whatever PARODD and CMSPAR hold. With it, CMSPAR turns
    // odd into mark and even into space.
    if ((t.c_cflag & PARENB) == 0) {
        s.parity = Parity::None;
    } else if ((t.c_cflag & CMSPAR) != 0) {
        s.parity = (t.c_cflag & PARODD) != 0 ? Parity::Mark : Parity::Space;
    } else {
        s.parity = (t.c_cflag & PARODD) != 0 ? Parity::Odd : Parity::Even;
    }
    return s;
}

// The speed is looked up before anything is written, so false means that t is unchanged. Flags
// outside the speed and the five cleared below are kept, which lets PtyDevice::create call this
// after setting raw mode.
bool toTermios(const SerialSettings& s, struct termios& t) {
    const auto speed = speedConstant(s.baudRate);
    if (!speed) {
        return false;
    }
    cfsetispeed(&t, *speed);
    cfsetospeed(&t, *speed);
    // The old bits must go first, since the cases below only add bits. On Linux CS6 is 0x10 and
    // CS7 is 0x20, so adding CS7 to an old CS6 would give 0x30, which is CS8.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    switch (s.dataBits) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    default:
        t.c_cflag |= CS8;
        break;
    }
    // Any other count than 2 leaves CSTOPB clear, which means one stop bit.
    if (s.stopBits == 2) {
        t.c_cflag |= CSTOPB;
    }
    switch (s.parity) {
    case Parity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case Parity::Even:
        t.c_cflag |= PARENB;
        break;
    case Parity::Mark:
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case Parity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    case Parity::None:
        break;
    }
    return true;
}

// Speed and stop bits are compared whatever the terminal carries. From 9600 8N1 to 19200 8N2 the
// result is "baudRate" and "stopBits". The names serve as suffixes after "portN." in the service,
// so they must match the block's field names.
std::vector<std::string> changedFields(const SerialSettings& before, const SerialSettings& after,
                                       const TerminalCarries& carries) {
    std::vector<std::string> fields;
    if (before.baudRate != after.baudRate) {
        fields.emplace_back("baudRate");
    }
    if (carries.dataBits && before.dataBits != after.dataBits) {
        fields.emplace_back("dataBits");
    }
    if (before.stopBits != after.stopBits) {
        fields.emplace_back("stopBits");
    }
    if (carries.parity && before.parity != after.parity) {
        fields.emplace_back("parity");
    }
    return fields;
}

std::string settingsText(const SerialSettings& s) {
    // The letters stand in the order of the Parity codes 0 to 4, so a change to that enum must be
    // made here too. Even is 1 and gives 'E'; a code past the end prints '?'.
    static constexpr char kParity[] = {'O', 'E', 'M', 'S', 'N'};
    const auto p = static_cast<std::size_t>(s.parity);
    return std::to_string(s.baudRate) + " " + std::to_string(s.dataBits) +
           (p < sizeof kParity ? kParity[p] : '?') + std::to_string(s.stopBits);
}

} // namespace quillon::vcom
