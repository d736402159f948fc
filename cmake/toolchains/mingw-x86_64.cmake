# Windows x86_64 with mingw-w64 (Debian: g++-mingw-w64-x86-64-posix).
# Test programs run under 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(QUILLON_MINGW_TRIPLE x86_64-w64-mingw32)
set(QUILLON_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
