# quillon_first_paint_probe: the preloaded library that reports a Qt Widgets
# program's first painted window (first_paint_probe.cpp). Built for the
# start-up benchmark and for the packaging test that checks the installed
# Quillon64 paints; never installed.
if(NOT TARGET quillon_first_paint_probe AND TARGET Qt6::Widgets
   AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_library(quillon_first_paint_probe MODULE
              ${CMAKE_CURRENT_LIST_DIR}/first_paint_probe.cpp)
  target_link_libraries(quillon_first_paint_probe PRIVATE Qt6::Widgets)
  quillon_warnings(quillon_first_paint_probe)
endif()
