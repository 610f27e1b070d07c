# Fails when an include or a text goes against the sides and layers of src/:
# - core/ includes nothing from ui/ or apps/ and no header of the display modules (QtGui, QtWidgets,
#   QtCharts, QtPrintSupport): the core runs without a display;
# - inside the core, link/ and tables/ (protocol and data) include nothing from app/ or a feature
#   folder, and platform/ (the seams) nothing from link/, tables/, app/ or a feature folder;
# - ui/ includes nothing from apps/ and holds no request text: the core composes every request;
# - ui/ reads no parameter by its number: a window shows what the core reads (the configuration
#   page's entries, the live readings) and calls no read of the configuration page's own;
# - norix-cli and the certificate template writer include nothing from ui/ and no display header.
# Run with: cmake -DSOURCE_DIR=<src folder> -DDISPLAY_HEADER_DIRS=<dir>|<dir>... -P CheckLayers.cmake
# DISPLAY_HEADER_DIRS are the include folders of the display modules; every header they hold counts.

cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "No source folder: '${SOURCE_DIR}'")
endif()

set(feature_folders configuration logger cal charts kfactor simulation)

# The display modules' headers by name, and the module names themselves (<QtGui>, <QtWidgets/QLabel>).
string(REPLACE "|" ";" display_dirs "${DISPLAY_HEADER_DIRS}")
set(display_headers "")
set(display_modules "")
foreach(dir IN LISTS display_dirs)
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "No display header folder: '${dir}'")
  endif()
  get_filename_component(module "${dir}" NAME)
  list(APPEND display_modules "${module}")
  file(GLOB names RELATIVE "${dir}" "${dir}/Q*")
  list(APPEND display_headers ${names})
endforeach()
if(NOT display_headers)
  message(FATAL_ERROR "No display headers found in '${DISPLAY_HEADER_DIRS}'")
endif()

set(violations "")

# Appends to `violations` every include of `file` that `side` may not use: one from a folder of
# `forbidden` (paths from src/, "ui" or "core/app"), or a display header when `check_display`.
function(check_includes file side forbidden check_display)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
  set(found "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(target "${CMAKE_MATCH_1}")
    get_filename_component(name "${target}" NAME)
    string(REGEX MATCH "^[^/]+" top "${target}")
    set(reported FALSE)
    foreach(folder IN LISTS forbidden)
      string(FIND "${target}" "${folder}/" at)
      if(at EQUAL 0)
        list(APPEND found "${shown}: ${side} includes \"${target}\" from ${folder}/")
        set(reported TRUE)
        break()
      endif()
    endforeach()
    if(NOT reported AND check_display AND (name IN_LIST display_headers OR top IN_LIST display_modules))
      list(APPEND found "${shown}: ${side} includes the display header <${target}>")
    endif()
  endforeach()
  set(violations ${violations} ${found} PARENT_SCOPE)
endfunction()

# Appends to `violations` every request text in the code of `file` (comments aside): a string
# that starts "R " or "S " followed by a digit, a placeholder or its end, or that is "R" or "S".
function(check_requests file)
  file(STRINGS "${file}" lines)
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
  set(found "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "//.*$" "" code "${line}")
    if(code MATCHES "\"[RS]( [0-9%\"]|\")")
      string(STRIP "${line}" text)
      list(APPEND found "${shown}: a window composes a request: ${text}")
    endif()
  endforeach()
  set(violations ${violations} ${found} PARENT_SCOPE)
endfunction()

# Appends to `violations` every read by parameter number in the code of `file` (comments aside): a
# call of the page's raw reads (ReadSetting, Exchange), or of a typed read given a number.
function(check_parameter_reads file)
  file(STRINGS "${file}" lines)
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
  set(found "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "//.*$" "" code "${line}")
    if(code MATCHES "(^|[^A-Za-z0-9_])(ReadSetting|Exchange)[ \t]*\\(" OR
       code MATCHES "(^|[^A-Za-z0-9_])ReadParameter[A-Za-z]*[ \t]*\\([^)]*[(,][ \t]*[0-9]")
      string(STRIP "${line}" text)
      list(APPEND found "${shown}: a window reads a parameter by its number: ${text}")
    endif()
  endforeach()
  set(violations ${violations} ${found} PARENT_SCOPE)
endfunction()

list(TRANSFORM feature_folders PREPEND "core/" OUTPUT_VARIABLE core_features)

file(GLOB_RECURSE files "${SOURCE_DIR}/core/*.h" "${SOURCE_DIR}/core/*.cpp")
foreach(file IN LISTS files)
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
  if(relative MATCHES "^core/(link|tables)/")
    check_includes("${file}" "core/${CMAKE_MATCH_1}/" "ui;apps;core/app;${core_features}" TRUE)
  elseif(relative MATCHES "^core/platform/")
    check_includes("${file}" "core/platform/" "ui;apps;core/link;core/tables;core/app;${core_features}" TRUE)
  else()
    check_includes("${file}" "core/" "ui;apps" TRUE)
  endif()
endforeach()

file(GLOB_RECURSE files "${SOURCE_DIR}/ui/*.h" "${SOURCE_DIR}/ui/*.cpp")
foreach(file IN LISTS files)
  check_includes("${file}" "ui/" "apps" FALSE)
  check_requests("${file}")
  check_parameter_reads("${file}")
endforeach()

file(GLOB_RECURSE files "${SOURCE_DIR}/apps/norix-cli/*.h" "${SOURCE_DIR}/apps/norix-cli/*.cpp"
     "${SOURCE_DIR}/apps/norix-cal-template/*.h" "${SOURCE_DIR}/apps/norix-cal-template/*.cpp")
foreach(file IN LISTS files)
  check_includes("${file}" "a program without a display" "ui" TRUE)
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "Against the sides and layers of src/:\n${text}")
endif()
message(STATUS "Layers point one way")
