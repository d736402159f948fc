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
set_tests_properties(package_install PROPERTIES FIXTURES_SETUP pkg_installed)
set_tests_properties(package_remove PROPERTIES FIXTURES_CLEANUP pkg_installed)
set_tests_properties(package_run_windows package_quillon_search package_cli
                     PROPERTIES FIXTURES_REQUIRED pkg_installed)
set_tests_properties(package_install package_remove package_run_windows package_quillon_search
                     package_cli PROPERTIES LABELS "package;install")
