// Starting Winsock for the process. The window does it once when it loads,
// before the module library (which opens the sockets) is first called. On
// POSIX systems there is nothing to start.
#pragma once

namespace quillon {

// Asks for Winsock 2.2. The outcome is not reported: the window goes on either
// way, and a library that cannot use the network says so through its results.
void startWinsock();

} // namespace quillon
