# Runs the layer check on a tree that breaks every rule once and passes includes that are allowed:
# the check must fail and name each upward include, and only those.
# Run with: cmake -DCHECK_SCRIPT=<CheckLayers.cmake> -DBAD_TREE=<src folder> -DUI_HEADER_DIRS=... -P
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${BAD_TREE} -DUI_HEADER_DIRS=${UI_HEADER_DIRS}
                        -P ${CHECK_SCRIPT}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND out "${err}")
# The check's message is wrapped and indented; compare it as one line of words.
string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")

if(result EQUAL 0)
  message(FATAL_ERROR "The layer check passed a tree with upward includes:\n${out}")
endif()

set(expected
    "link/Upward.h: link/ includes the widget header <QPushButton>"
    "link/Upward.h: link/ includes the widget header <QtWidgets/QLabel>"
    "link/Upward.h: link/ includes \"main_window/MainWindow.h\" from main_window/"
    "link/Upward.h: link/ includes \"app/AppState.h\" from app/"
    "tables/Upward.h: tables/ includes the widget header <QDialog>"
    "tables/Upward.h: tables/ includes the widget header <QChartView>"
    "tables/Upward.h: tables/ includes \"dialogs/PortChooser.h\" from dialogs/"
    "platform/Upward.h: platform/ includes \"link/MeterLink.h\" from link/"
    "platform/Upward.h: platform/ includes \"tables/NumberText.h\" from tables/"
    "platform/Upward.h: platform/ includes \"charts/ChartWindow.h\" from charts/")
# The platform may use widgets; link and tables may use each other and the platform.
set(allowed "platform/ includes the widget header" "tables/UnitTables.h" "link/Frames.h"
            "platform/Twips.h")

set(failures "")
foreach(text IN LISTS expected)
  string(FIND "${out}" "${text}" at)
  if(at EQUAL -1)
    list(APPEND failures "not reported: ${text}")
  endif()
endforeach()
foreach(text IN LISTS allowed)
  string(FIND "${out}" "${text}" at)
  if(NOT at EQUAL -1)
    list(APPEND failures "reported though allowed: ${text}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}\nThe check said:\n${out}")
endif()
