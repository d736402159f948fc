#ifndef _WIN32

#include "winsock_start.h"

namespace quillon {

// Sockets need no start-up outside Windows.
void startWinsock() {}

} // namespace quillon

#endif
