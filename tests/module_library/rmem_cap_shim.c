/* Preloaded into a test program: the receive buffer limit of a system with
 * the kernel's default net.core.rmem_max (212992 bytes), on a machine where
 * it was raised. An ordinary user's SO_RCVBUF is capped there; the FORCE
 * option is refused (as it is without CAP_NET_ADMIN anyway). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/socket.h>

enum { kDefaultRmemMax = 212992 };

typedef int (*SetsockoptFn)(int, int, int, const void*, socklen_t);

int setsockopt(int fd, int level, int name, const void* value, socklen_t length) {
    static SetsockoptFn real;
    if (real == 0) {
        real = (SetsockoptFn)dlsym(RTLD_NEXT, "setsockopt");
    }
    if (level == SOL_SOCKET && name == SO_RCVBUFFORCE) {
        errno = EPERM;
        return -1;
    }
    if (level == SOL_SOCKET && name == SO_RCVBUF && length == sizeof(int) &&
        *(const int*)value > kDefaultRmemMax) {
        const int capped = kDefaultRmemMax;
        return real(fd, level, name, &capped, length);
    }
    return real(fd, level, name, value, length);
}
