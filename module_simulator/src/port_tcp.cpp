// A bridged port's TCP side, in both roles: a server takes one client at a
// time (the newcomer wins), a client connects and, refused or dropped, tries
// again after the back-off.
#include "port.h"
#include "socket_text.h"

#include <cerrno>
#include <cstring>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace orbisk::sim {

using Port = Bridges::Port;

void Port::connectNow() {
    retry.cancel();
    if (!haveDest) {
        setDestination();
        if (!haveDest) {
            return;
        }
    }
    connFd = openSocket(SOCK_STREAM, clientPort());
    if (connFd < 0) {
        out() << "cannot bind " << protocol::formatIpv4(addr) << ":" << clientPort() << ": "
              << std::strerror(errno) << "\n";
        retryLater();
        return;
    }
    if (::connect(connFd, reinterpret_cast<const sockaddr*>(&dest), sizeof dest) == 0) {
        connectionOpen();
    } else if (errno == EINPROGRESS) {
        connecting = true;
    } else {
        connectFailed(errno);
    }
}

void Port::connectFailed(int error) {
    out() << "connection to " << endpoint(dest) << " failed: " << std::strerror(error)
          << "; next try in " << retry.wait().count() << " ms\n";
    closeFd(connFd);
    connecting = false;
    if (s.destIsDomain) {
        haveDest = false; // look the name up again
    }
    retryLater();
}

void Port::connectionOpen() {
    connecting = false;
    const int one = 1;
    ::setsockopt(connFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ::getpeername(connFd, reinterpret_cast<sockaddr*>(&sa), &len);
    out() << "connected with " << endpoint(sa) << "\n";
    onConnected();
}

void Port::closeConnection(const char* why) {
    if (connFd < 0) {
        return;
    }
    out() << "connection closed (" << why << ")\n";
    closeFd(connFd);
    connecting = false;
    toNet.clear();
    if (s.mode == NetworkMode::TcpClient) {
        retryLater();
    }
}

void Port::acceptClient() {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    const int fd =
        ::accept4(listenFd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (connFd >= 0) {
        // One client at a time, as on the module: the newcomer wins.
        closeConnection(("replaced by " + endpoint(sa)).c_str());
    }
    connFd = fd;
    connectionOpen();
}

void Port::readConnection() {
    static std::uint8_t buf[kQueueCap];
    const std::size_t room = kQueueCap - toSerial.size();
    if (room == 0) {
        return; // a read of 0 bytes would look like the peer's end
    }
    const ssize_t n = ::recv(connFd, buf, room, MSG_DONTWAIT);
    if (n > 0) {
        toSerial.append(buf, static_cast<std::size_t>(n));
        writeSerial(); // at once: most of the time the terminal takes it
    } else if (n == 0) {
        closeConnection("closed by the peer");
    } else if (errno != EAGAIN && errno != EINTR) {
        closeConnection(std::strerror(errno));
    }
}

void Port::writeConnection() {
    if (connecting) {
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(connFd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error != 0) {
            connectFailed(error);
        } else {
            connectionOpen();
        }
        return;
    }
    const ssize_t n = ::send(connFd, toNet.data(), toNet.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
        toNet.consume(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        closeConnection(std::strerror(errno));
    }
}

} // namespace orbisk::sim
