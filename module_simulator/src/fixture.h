// The modules a simulator serves: read from a fixture file or generated.
#pragma once

#include "orbisk/protocol.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orbisk::sim {

struct ModuleProfile {
    protocol::HardwareAddress mac{};
    protocol::Ipv4 ip{};
    protocol::Ipv4 mask{};
    protocol::Name name{}; // code page 936 bytes, zero-filled after the name
    std::uint8_t version = 1;
    protocol::ConfigBlock factory{};
};

class FixtureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses the text of a fixture file (format in module_simulator/README.md).
// Throws FixtureError naming the line of the first fault.
std::vector<ModuleProfile> parseFixture(const std::string& text);
std::vector<ModuleProfile> loadFixture(const std::string& path);

// `count` modules with addresses counted up from `base` + 10 inside the
// network base/prefix; throws FixtureError if they do not fit.
std::vector<ModuleProfile> generateModules(std::size_t count, const protocol::Ipv4& base,
                                           unsigned prefix);

// Where fresh modules answer, as they come out of their boxes: every one
// holds the same factory block at this address and mask.
inline constexpr protocol::Ipv4 kFactoryIp{192, 168, 1, 200};
inline constexpr protocol::Ipv4 kFactoryMask{255, 255, 255, 0};

// `count` fresh modules: one factory block (kFactoryIp, the name "模块",
// gateway 192.168.1.1) and distinct hardware addresses 02-4F-52-F0-00-01 on.
std::vector<ModuleProfile> generateFactoryModules(std::size_t count);

// UTF-8 text to code page 936 bytes; throws FixtureError if the text has a
// character the code page lacks, or is not UTF-8.
std::vector<std::uint8_t> utf8ToCp936(const std::string& text);

// A plausible factory block for a module: its name, address and mask in
// their places, both serial ports at 115200 8N1.
protocol::ConfigBlock defaultBlock(const ModuleProfile& m, std::size_t index);

protocol::Ipv4 prefixMask(unsigned prefix);

// A whole text read as strtol reads a decimal integer: white space before
// it, an optional "+" or "-", at least one digit, nothing after. Nothing for
// any other text or for a value beyond long long. Used for the fixture's
// numbers and the command line's.
std::optional<long long> parseInteger(std::string_view text);

} // namespace orbisk::sim
