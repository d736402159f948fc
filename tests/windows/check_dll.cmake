# Checks a Windows DLL's tables with the target's objdump:
#   - it exports exactly the names in EXPORTS (no more, no fewer, none
#     decorated, as a program binding them by name needs them; a program
#     given no EXPORTS exports nothing);
#   - it imports only from system DLLs (SYSTEM_DLLS), so it runs on a bare
#     Windows without the compiler's runtime DLLs beside it.
#
#   cmake -DOBJDUMP=<objdump> -DDLL=<file> -DEXPORTS=<a;b;c>
#         -DSYSTEM_DLLS=<kernel32.dll;...> -P check_dll.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var OBJDUMP DLL EXPORTS SYSTEM_DLLS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_dll: ${var} not given")
  endif()
endforeach()
if(NOT EXISTS "${DLL}")
  message(FATAL_ERROR "check_dll: ${DLL} does not exist")
endif()

execute_process(COMMAND ${OBJDUMP} -p "${DLL}" OUTPUT_VARIABLE dump
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_dll: ${OBJDUMP} failed on ${DLL}: ${err}")
endif()
string(REPLACE "\r" "" dump "${dump}")
string(REPLACE ";" "\\;" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

# The export names: the lines "[   n] Name" after "[Ordinal/Name Pointer] Table",
# up to the next blank line.
set(exported "")
set(imported "")
set(in_names OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names ON)
  elseif(in_names)
    if(line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
      string(STRIP "${CMAKE_MATCH_1}" name)
      list(APPEND exported "${name}")
    elseif(line STREQUAL "" OR line MATCHES "^[ \t]*$")
      set(in_names OFF)
    endif()
  endif()
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" name)
    string(TOLOWER "${name}" name)
    list(APPEND imported "${name}")
  endif()
endforeach()

set(expected ${EXPORTS})
list(SORT expected)
set(found ${exported})
list(SORT found)
set(failed OFF)
if(NOT "${found}" STREQUAL "${expected}")
  message(SEND_ERROR "check_dll: ${DLL} exports [${found}], expected exactly [${expected}]")
  set(failed ON)
endif()

set(allowed "")
foreach(dll IN LISTS SYSTEM_DLLS)
  string(TOLOWER "${dll}" dll)
  list(APPEND allowed "${dll}")
endforeach()
list(REMOVE_DUPLICATES imported)
foreach(dll IN LISTS imported)
  if(NOT dll IN_LIST allowed AND NOT dll MATCHES "^api-ms-win-")
    message(SEND_ERROR "check_dll: ${DLL} imports from ${dll}, which is not a system DLL")
    set(failed ON)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "check_dll: ${DLL} failed")
endif()
message(STATUS "check_dll: ${DLL} exports [${found}], imports [${imported}]")
