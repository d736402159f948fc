// A mapping: a local device path and the network port behind it, from the
// command line or from one line of the configuration file.
#pragma once

#include "hardware_address.h"
#include "result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillon::vcom {

// A module's serial port, found through the module library.
struct ModulePort {
    HardwareAddress module{};
    int port = 1; // 1 or 2
    bool operator==(const ModulePort&) const = default;
};

// A plain TCP server to connect to ("192.168.77.21:4001").
struct HostPort {
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const HostPort&) const = default;
};

struct Mapping {
    std::string device; // the link's path, "/dev/ttyQ0"
    std::variant<ModulePort, HostPort> target;
    bool followSettings = true; // false: "no-settings", or --no-settings
    int line = 0;               // in the configuration file; 0 on the command line
};

// "00-0A-35-01-02-0B:1" (any form quillon-cli takes for the address, then
// ":" and the port, 1 or 2) or "HOST:PORT".
Result<std::variant<ModulePort, HostPort>> parseTarget(std::string_view text);

// The target as the logs and the status show it: "00-0A-35-01-02-0B:1",
// "192.168.77.21:4001".
std::string targetText(const std::variant<ModulePort, HostPort>& target);

// One mapping from the command line's DEVICE and TARGET.
Result<Mapping> makeMapping(std::string_view device, std::string_view target);

struct ConfigFile {
    std::vector<Mapping> mappings;
    std::optional<std::string> adapter; // an "adapter VALUE" line
};

// The file's text, line by line:
//   # a comment, and blank lines
//   adapter ADDRESS|NAME|MAC
//   DEVICE TARGET [no-settings]
// Every bad line is refused, each with its line number ("line 3: ..."); a
// device or a module's port named twice too. Either all lines are good or
// none is taken.
struct ConfigErrors {
    std::vector<std::string> lines;
};
std::variant<ConfigFile, ConfigErrors> parseConfig(std::string_view text);

// Whether the text holds anything that is neither blank nor a comment (what
// the service unit asks before it starts the program).
bool hasMappingLines(std::string_view text);

} // namespace quillon::vcom
