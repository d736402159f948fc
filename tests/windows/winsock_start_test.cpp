// Winsock is started by the window's load (startWinsock); before it, the
// process cannot open a socket at all. A program of its own, so that nothing
// else in it has started Winsock first.
#include "winsock_start.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

TEST(WindowsWinsock, StartingItMakesSocketsAvailable) {
    SOCKET before = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_EQ(before, INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    quillon::startWinsock();
    SOCKET after = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(after, INVALID_SOCKET) << WSAGetLastError();
    closesocket(after);

    // A second start (the window loads once, but nothing breaks if it is
    // asked again) leaves Winsock usable.
    quillon::startWinsock();
    SOCKET again = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_NE(again, INVALID_SOCKET);
    closesocket(again);
}
