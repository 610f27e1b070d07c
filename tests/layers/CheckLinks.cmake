# Fails when a program that must run without a display links a display library (Qt Gui, Widgets,
# Charts, PrintSupport, OpenGL), read from each binary's NEEDED entries.
# Run with: cmake -DBINARIES=<file>|<file>... -DOBJDUMP=<objdump> -P CheckLinks.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" binaries "${BINARIES}")
if(NOT binaries)
  message(FATAL_ERROR "No binaries to check")
endif()

set(violations "")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND "${OBJDUMP}" -p "${binary}" OUTPUT_VARIABLE dump RESULT_VARIABLE result
                  ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${binary} cannot be read: ${err}")
  endif()
  string(REGEX MATCHALL "NEEDED +[^\n ]+" needed "${dump}")
  list(TRANSFORM needed REPLACE "^NEEDED +" "")
  # A binary that names no Qt library at all was not read right.
  list(FILTER needed INCLUDE REGEX "^libQt6")
  if(NOT needed)
    message(FATAL_ERROR "${binary} names no Qt library")
  endif()
  get_filename_component(name "${binary}" NAME)
  foreach(library IN LISTS needed)
    if(library MATCHES "^libQt6(Gui|Widgets|Charts|PrintSupport|OpenGL|OpenGLWidgets)\\.so")
      list(APPEND violations "${name} links ${library}")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "Display libraries in programs that run without a display:\n${text}")
endif()
list(LENGTH binaries count)
message(STATUS "${count} programs link no display library")
