// quillon-vcom's run: every mapping checked and made before anything runs
// (nothing half-started), then one poll loop for all of them until SIGTERM
// or SIGINT.
#pragma once

#include "adapter_source.h"
#include "ansi_text.h"
#include "mapping.h"
#include "module_library.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::vcom {

// Exit statuses.
inline constexpr int kExitOk = 0;        // stopped by SIGTERM, SIGINT or SIGHUP; status shown
inline constexpr int kExitFailed = 1;    // a failure after start
inline constexpr int kExitUsage = 2;     // bad arguments or configuration lines
inline constexpr int kExitModule = 3;    // a module not found, or a port that cannot be mapped
inline constexpr int kExitSetup = 4;     // no adapter, or the module library missing
inline constexpr int kExitDevice = 5;    // a device or the status socket cannot be made
inline constexpr int kExitNoService = 6; // status: no quillon-vcom answers

struct ServiceOptions {
    std::vector<Mapping> mappings;
    std::optional<std::string> adapter;
    std::string statusSocket;
    bool followSettings = true; // false: --no-settings for every mapping
};

struct ServiceEnvironment {
    std::function<std::unique_ptr<ModuleLibrary>()> makeLibrary;
    std::function<std::unique_ptr<AdapterSource>()> makeAdapters;
    const AnsiCodec* codec = nullptr;
    std::ostream* log = nullptr;
};

int runService(const ServiceOptions& options, ServiceEnvironment& env);

} // namespace quillon::vcom
