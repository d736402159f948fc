# Windows x86 (32-bit) with mingw-w64 (Debian: g++-mingw-w64-i686-posix).
# Test programs run under 32-bit Wine where the machine can run it.
set(CMAKE_SYSTEM_PROCESSOR X86)
set(QUILLON_MINGW_TRIPLE i686-w64-mingw32)
set(QUILLON_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
