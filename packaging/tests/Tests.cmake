# Tests of the built packages (label "package"; those that install them with
# apt also carry "install", so that a machine where installing is not wanted
# can leave them out: ctest -LE install). The packages come from
# scripts/package, which also builds this tree.
enable_testing()
set(QUILLON_PACKAGE_DIR "${CMAKE_BINARY_DIR}/debs" CACHE PATH "Folder of the built .deb files")
set(pkg_scripts ${CMAKE_CURRENT_SOURCE_DIR}/tests)
set(pkg_work ${CMAKE_CURRENT_BINARY_DIR}/package-tests)

function(quillon_package_test name script)
  add_test(NAME ${name} COMMAND ${pkg_scripts}/${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 300)
endfunction()

quillon_package_test(package_lintian lintian.sh ${QUILLON_PACKAGE_DIR}
                     ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
quillon_package_test(package_contents contents.sh ${QUILLON_PACKAGE_DIR} ${pkg_work}/contents
                     $<IF:$<TARGET_EXISTS:quillon_cli>,cli,nocli>)

# Install, use the installed files, purge: the fixture keeps the order.
quillon_package_test(package_install install.sh ${QUILLON_PACKAGE_DIR} ${pkg_work}/installed)
quillon_package_test(package_remove remove.sh ${pkg_work}/installed)
# The installed Quillon64 is watched for its first paint by the start-up
# benchmark's probe, built here and preloaded by the test.
include(${PROJECT_SOURCE_DIR}/bench/config_tool_ui/FirstPaintProbe.cmake)
quillon_package_test(package_run_windows paints.sh ${pkg_work}/paints
                     "$<TARGET_FILE:quillon_first_paint_probe>")
quillon_package_test(package_quillon_search search.sh ${pkg_work}/search)
quillon_package_test(package_cli cli.sh ${pkg_work}/cli)
quillon_package_test(package_vcom vcom.sh ${pkg_work}/vcom)
set_tests_properties(package_install PROPERTIES FIXTURES_SETUP pkg_installed)
set_tests_properties(package_remove PROPERTIES FIXTURES_CLEANUP pkg_installed)
set_tests_properties(package_run_windows package_quillon_search package_cli package_vcom
                     PROPERTIES FIXTURES_REQUIRED pkg_installed)
set_tests_properties(package_install package_remove package_run_windows package_quillon_search
                     package_cli package_vcom PROPERTIES LABELS "package;install")

# --- The Windows setup program and zips, under Wine ---------------------------
# scripts/package makes them into QUILLON_PACKAGE_DIR from the mingw trees,
# and the setup's twin on NSIS's 64-bit stub into win-test/ (tested where
# Wine runs no 32-bit programs). Every test runs in a fresh Wine prefix of
# its own, a copy of the base prefix that package_windows_prefix boots once.
# A missing artefact fails its tests.
set(win_setup ${QUILLON_PACKAGE_DIR}/quillon-setup-${PROJECT_VERSION}.exe)
set(win_twin ${CMAKE_BINARY_DIR}/win-test/quillon-setup-${PROJECT_VERSION}-amd64.exe)
set(win_base ${pkg_work}/wine/base)
# Wine's netsh has no "advfirewall": the tests put a recorder in its place.
find_program(QUILLON_MINGW64_CC x86_64-w64-mingw32-gcc-posix)
find_program(QUILLON_MINGW32_CC i686-w64-mingw32-gcc-posix)
set(netsh_stand_ins)
foreach(bits 64 32)
  if(QUILLON_MINGW${bits}_CC)
    set(exe ${CMAKE_CURRENT_BINARY_DIR}/netsh-stand-in/win${bits}/netsh.exe)
    add_custom_command(OUTPUT ${exe}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/netsh-stand-in/win${bits}
      COMMAND ${QUILLON_MINGW${bits}_CC} -O2 -Wall -Wextra -static -o ${exe}
              ${CMAKE_CURRENT_SOURCE_DIR}/tests/netsh_record.c
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/netsh_record.c VERBATIM)
    list(APPEND netsh_stand_ins ${exe})
  endif()
endforeach()
add_custom_target(quillon_netsh_stand_in ALL DEPENDS ${netsh_stand_ins})
set(win_env NETSH_EXE=${CMAKE_CURRENT_BINARY_DIR}/netsh-stand-in/win64/netsh.exe
            NETSH_EXE32=${CMAKE_CURRENT_BINARY_DIR}/netsh-stand-in/win32/netsh.exe)

function(quillon_windows_test name script)
  quillon_package_test(${name} ${script} ${pkg_work}/${name} ${win_base} ${ARGN})
  # Generous: makensis and Wine are slow on a busy machine.
  set_tests_properties(${name} PROPERTIES LABELS "package;windows" FIXTURES_REQUIRED win_prefix
                       ENVIRONMENT "${win_env}" TIMEOUT 600)
endfunction()
add_test(NAME package_windows_prefix
         COMMAND ${PROJECT_SOURCE_DIR}/windows/wine-run --prefix=${win_base} --init)
set_tests_properties(package_windows_prefix PROPERTIES LABELS "package;windows"
                     FIXTURES_SETUP win_prefix TIMEOUT 300)
quillon_windows_test(package_windows_install win_install.sh ${PROJECT_VERSION} ${win_setup} ${win_twin})
quillon_windows_test(package_windows_uninstall win_uninstall.sh ${win_setup} ${win_twin})
quillon_windows_test(package_windows_upgrade win_upgrade.sh ${PROJECT_VERSION}
                     ${CMAKE_BINARY_DIR}/win-stage ${win_setup} ${win_twin})
quillon_windows_test(package_windows_zips win_zips.sh ${PROJECT_VERSION} ${QUILLON_PACKAGE_DIR})
# On the pc side of a lab of its own, against the native simulator.
if(TARGET orbisk_simulator)
  quillon_windows_test(package_windows_search win_search.sh ${win_setup} ${win_twin}
                       $<TARGET_FILE:orbisk_simulator>)
endif()
# A 32-bit prefix of its own, booted by the test (skipped where Wine runs no
# 32-bit programs).
quillon_package_test(package_windows_install32 win_install32.sh ${pkg_work}/package_windows_install32
                     ${PROJECT_VERSION} ${win_setup})
set_tests_properties(package_windows_install32 PROPERTIES LABELS "package;windows"
                     ENVIRONMENT "${win_env}" TIMEOUT 600)
