// Where the network side of a mapping goes, from the module's block (or a
// plain host and port): the role quillon-vcom takes toward the module's
// network mode.
#pragma once

#include "ansi_text.h"
#include "mapping.h"
#include "module_config.h"
#include "result.h"
#include "serial_settings.h"
#include "session.h" // quillon-cli's SearchResult

#include <cstdint>
#include <netinet/in.h>
#include <string>

namespace quillon::vcom {

// Numbered as the port's networkMode byte that gives each.
enum class Role : std::uint8_t {
    TcpConnect = 0,  // the port is a TCP server: connect to it
    TcpListen = 1,   // the port is a TCP client: listen where its destination points
    UdpToServer = 2, // the port is a UDP server: send to it, it answers the last sender
    UdpAtClient = 3, // the port is a UDP client: receive at its destination, send back to it
};
// "tcp-server", ... (the module's mode, as the core names it).
const char* roleText(Role role);

struct Endpoint {
    Role role = Role::TcpConnect;
    sockaddr_in module{};                   // the module's address and port (for UdpAtClient with a
                                            // random local port: its address, port 0)
    sockaddr_in local{};                    // TcpListen and UdpAtClient: where to listen
    std::optional<SerialSettings> settings; // the block's, when it names a terminal speed
};

// The endpoint of port `port` (1 or 2) of a module's block, or an Error that
// says why that port cannot be mapped (off, a mode above 3, a destination by
// name, a missing address or port).
Result<Endpoint> endpointFromBlock(const ModuleConfig& block, int port);

// Success unless the search `found` lists more than one module with
// `module`'s hardware address: a cloned one, where a read, a write or a
// connection may reach either module, so that the mapping cannot be made
// safely. The Error names every module that answers with it (quillon-cli's
// clonedText).
Status uniqueModule(const HardwareAddress& module, const cli::SearchResult& found,
                    const AnsiCodec& codec);

// "192.168.77.21:4001".
std::string addressText(const sockaddr_in& a);

} // namespace quillon::vcom
