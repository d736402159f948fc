# Shared part of the mingw-w64 toolchain files. The caller sets
# QUILLON_MINGW_TRIPLE (x86_64-w64-mingw32 or i686-w64-mingw32) and
# QUILLON_WINE_ARCH (win64 or win32) before including this file.
#
# Every program and DLL is linked with a static runtime (libgcc, libstdc++,
# winpthread), so that what we ship depends on system DLLs only.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1) # Windows 7 and later

# The -posix flavour of the compilers gives std::thread and std::mutex
# through winpthread; the -win32 flavour lacks them in GCC 12.
set(CMAKE_C_COMPILER ${QUILLON_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLON_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLON_MINGW_TRIPLE}-windres)
set(QUILLON_MINGW_OBJDUMP ${QUILLON_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLON_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static makes the linker take libgcc, libstdc++ and libwinpthread from
# their static archives; the system DLLs still come in through their import
# libraries (which mingw-w64 names lib<dll>.a).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

get_filename_component(_quillon_repo "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)

# Test programs run under Wine through a small wrapper that gives every build
# folder its own Wine prefix (initialised once, under a lock) and quiet
# logging. Without a 32-bit capable Wine the wrapper reports that it cannot
# run the program instead of failing obscurely.
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${_quillon_repo}/windows/wine-run;--arch=${QUILLON_WINE_ARCH};--prefix=${CMAKE_BINARY_DIR}/wine/prefix")

# GoogleTest is built from the sources Debian ships (package googletest) for
# the target: the Linux libgtest cannot link into a Windows program. The
# package configuration in gtest/ adds those sources to the build.
set(GTest_DIR "${CMAKE_CURRENT_LIST_DIR}/gtest")
set(GTEST_ROOT "${CMAKE_CURRENT_LIST_DIR}/gtest")
# Listing the tests of a test program means running it under Wine; do that
# when the tests run, not while building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
