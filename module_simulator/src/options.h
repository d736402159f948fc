// orbisk_simulator's command line: the options, their defaults, and the
// usage text and error messages a user sees (module_simulator/README.md).
#pragma once

#include "bridge.h"
#include "orbisk/protocol.h"
#include "simulator.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace orbisk::sim {

struct Options {
    std::string fixture;
    std::size_t count = 1;
    bool countGiven = false;
    bool factory = false; // fresh modules: one factory block, one address
    bool subnetGiven = false;
    // Modules plugged in one after another: none at the start, the next one
    // every this long; zero: all there from the start.
    std::chrono::milliseconds arriveEvery{0};
    protocol::Ipv4 subnet{10, 77, 0, 0};
    unsigned prefix = 16;
    protocol::Ipv4 bind{0, 0, 0, 0};
    unsigned port = protocol::kModulePort;
    std::string state;
    Faults faults;
    bool quiet = false;
    BridgeOptions bridges;
};

extern const char* const kUsage;

// What a command line asks for: options to run with, or an end right away
// with an exit status and the texts for standard output and error (--help;
// a usage error: status 2, the error's line followed by the usage).
struct CommandLine {
    std::optional<Options> options;
    int exitStatus = 0;
    std::string out;
    std::string err;
};

// main's arguments as they come, the program's name first (the --dump-state
// form aside, which main handles before).
CommandLine parseCommandLine(int argc, const char* const* argv);

// The error's line and the usage, as for a bad command line.
std::string usageErrorText(const std::string& what);

} // namespace orbisk::sim
