#ifdef _WIN32

#include "winsock_start.h"

#include <winsock2.h>
#include <windows.h>

namespace quillon {

void startWinsock() {
    // Version 2.2. The process never calls WSACleanup: the system releases
    // Winsock when the program ends.
    WSADATA data{};
    (void)WSAStartup(0x202, &data);
}

} // namespace quillon

#endif
