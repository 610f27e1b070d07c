# Fails when a lower layer includes from a higher one:
# - link/ and tables/ (protocol and data) include no widget header and nothing from app/ or a
#   window folder;
# - platform/ includes nothing from link/, tables/, app/ or a window folder.
# Run with: cmake -DSOURCE_DIR=<src folder> -DUI_HEADER_DIRS=<dir>|<dir>... -P CheckLayers.cmake
# UI_HEADER_DIRS are the include folders of the widget modules (QtWidgets, QtCharts,
# QtPrintSupport); every header they hold counts as a widget header.

cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "No source folder: '${SOURCE_DIR}'")
endif()

set(window_folders main_window configuration charts logger simulation cal kfactor dialogs)

# The widget modules' headers by name, and the module names themselves (<QtWidgets>,
# <QtWidgets/QPushButton>).
string(REPLACE "|" ";" ui_dirs "${UI_HEADER_DIRS}")
set(ui_headers "")
set(ui_modules "")
foreach(dir IN LISTS ui_dirs)
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "No widget header folder: '${dir}'")
  endif()
  get_filename_component(module "${dir}" NAME)
  list(APPEND ui_modules "${module}")
  file(GLOB names RELATIVE "${dir}" "${dir}/Q*")
  list(APPEND ui_headers ${names})
endforeach()
if(NOT ui_headers)
  message(FATAL_ERROR "No widget headers found in '${UI_HEADER_DIRS}'")
endif()

set(violations "")

# Appends to `violations` every include of `file` that `layer` may not use.
function(check_file file layer forbidden_folders check_widgets)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      set(target "${CMAKE_MATCH_1}")
    else()
      continue()
    endif()
    # "../charts/X.h" reaches the same folder as "charts/X.h".
    string(REGEX REPLACE "^(\\.\\./)+" "" target "${target}")
    string(REGEX MATCH "^[^/]+" top "${target}")
    get_filename_component(name "${target}" NAME)
    if(top IN_LIST forbidden_folders AND NOT target STREQUAL name)
      list(APPEND found "${shown}: ${layer} includes \"${target}\" from ${top}/")
    elseif(check_widgets AND (name IN_LIST ui_headers OR top IN_LIST ui_modules
                              OR name MATCHES "^Q[A-Za-z]*Widget$" OR name STREQUAL "QDialog"))
      list(APPEND found "${shown}: ${layer} includes the widget header <${target}>")
    endif()
  endforeach()
  set(violations ${violations} ${found} PARENT_SCOPE)
endfunction()

foreach(layer link tables)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    check_file("${file}" "${layer}/" "app;${window_folders}" TRUE)
  endforeach()
endforeach()

file(GLOB_RECURSE files "${SOURCE_DIR}/platform/*.h" "${SOURCE_DIR}/platform/*.cpp")
foreach(file IN LISTS files)
  check_file("${file}" "platform/" "link;tables;app;${window_folders}" FALSE)
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "Includes against the layers:\n${text}")
endif()
message(STATUS "Layers point one way")
