# GoogleTest for the Windows cross builds, compiled from the sources that
# Debian's googletest package installs in /usr/src/googletest. Found through
# GTest_DIR, which the mingw toolchain files set; it provides the same
# targets as the installed package (GTest::gtest, GTest::gtest_main,
# GTest::gmock, GTest::gmock_main).
if(NOT TARGET GTest::gtest)
  set(QUILLON_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources built for the Windows cross builds")
  if(NOT EXISTS ${QUILLON_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    set(GTest_FOUND FALSE)
    set(GTest_NOT_FOUND_MESSAGE
      "no GoogleTest sources in ${QUILLON_GOOGLETEST_SOURCE_DIR} (Debian package googletest)")
    return()
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUILLON_GOOGLETEST_SOURCE_DIR}
    ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)
  # SYSTEM: its headers come in as system headers, out of our -Werror's sight.
  # GoogleTest names its targets GTest::gtest and so on itself.
  foreach(_quillon_gt gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${_quillon_gt})
      add_library(GTest::${_quillon_gt} ALIAS ${_quillon_gt})
    endif()
  endforeach()
endif()
set(GTest_FOUND TRUE)
