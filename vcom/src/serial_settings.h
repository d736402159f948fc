// The serial settings that follow from the device into the module's block:
// speed, data bits, stop bits and parity, as termios holds them and as the
// block's fields (port N's baudRate, dataBits, stopBits, parity) code them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <termios.h>
#include <utility>
#include <vector>

namespace quillon::vcom {

// The block's parity codes.
enum class Parity : std::uint8_t { Odd = 0, Even = 1, Mark = 2, Space = 3, None = 4 };

struct SerialSettings {
    std::int32_t baudRate = 115200;
    std::uint8_t dataBits = 8;
    std::uint8_t stopBits = 1;
    Parity parity = Parity::None;
    bool operator==(const SerialSettings&) const = default;
};

// What a pseudo-terminal of this system keeps of what a program sets.
// Linux forces 8 data bits and clears the parity-enable bit on every
// tcsetattr of a pseudo-terminal, so data bits and parity cannot be seen
// there; speed and stop bits can.
struct TerminalCarries {
    bool dataBits = false;
    bool parity = false;
};

// Which of the four settings a change of `before` into `after` touches,
// limited to what the terminal carries; as block field suffixes
// ("baudRate", "stopBits", ...).
std::vector<std::string> changedFields(const SerialSettings& before, const SerialSettings& after,
                                       const TerminalCarries& carries);

// The settings a termios holds; nullopt when its speed is none of the
// standard steps the block can name (B0, a hang-up, included).
std::optional<SerialSettings> fromTermios(const struct termios& t);

// Puts the settings into `t` (speed both ways, CSIZE, CSTOPB, PARENB,
// PARODD, CMSPAR); false when the speed is no standard step.
bool toTermios(const SerialSettings& s, struct termios& t);

// "9600 7E1".
std::string settingsText(const SerialSettings& s);

// The termios speed constant of a rate in bits per second, or nullopt.
std::optional<speed_t> speedConstant(std::int32_t rate);

} // namespace quillon::vcom
