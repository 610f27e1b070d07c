# Runs the layer check on a tree that breaks every rule and passes what is allowed: the check must
# fail and name each violation, and only those.
# Run with: cmake -DCHECK_SCRIPT=<CheckLayers.cmake> -DBAD_TREE=<src folder> -DDISPLAY_HEADER_DIRS=... -P
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${BAD_TREE} -DDISPLAY_HEADER_DIRS=${DISPLAY_HEADER_DIRS}
                        -P ${CHECK_SCRIPT}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND out "${err}")
# The check's message is wrapped and indented; compare it as one line of words.
string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")

if(result EQUAL 0)
  message(FATAL_ERROR "The layer check passed a tree that breaks its rules:\n${out}")
endif()

set(expected
    "core/link/Upward.h: core/link/ includes \"core/app/AppState.h\" from core/app/"
    "core/link/Upward.h: core/link/ includes \"core/cal/CalRun.h\" from core/cal/"
    "core/link/Upward.h: core/link/ includes \"ui/main_window/MainWindow.h\" from ui/"
    "core/link/Upward.h: core/link/ includes the display header <QPushButton>"
    "core/link/Upward.h: core/link/ includes the display header <QtWidgets/QLabel>"
    "core/tables/Upward.h: core/tables/ includes \"apps/norix-cli/CliOutput.h\" from apps/"
    "core/tables/Upward.h: core/tables/ includes the display header <QChartView>"
    "core/tables/Upward.h: core/tables/ includes the display header <QColor>"
    "core/tables/Upward.h: core/tables/ includes the display header <QDialog>"
    "core/platform/Upward.h: core/platform/ includes \"core/link/MeterLink.h\" from core/link/"
    "core/platform/Upward.h: core/platform/ includes \"core/tables/NumberText.h\" from core/tables/"
    "core/platform/Upward.h: core/platform/ includes \"core/charts/ChartRows.h\" from core/charts/"
    "core/platform/Upward.h: core/platform/ includes \"ui/widgets/Twips.h\" from ui/"
    "core/cal/Shows.cpp: core/ includes \"ui/cal/CalWindow.h\" from ui/"
    "core/cal/Shows.cpp: core/ includes the display header <QtGui/QPainter>"
    "core/cal/Shows.cpp: core/ includes the display header <QImage>"
    "ui/cal/Speaks.cpp: ui/ includes \"apps/norix-cli/CliSession.h\" from apps/"
    "ui/cal/Speaks.cpp: a window composes a request: Send(QStringLiteral(\"R 034\\r\"));"
    "ui/cal/Speaks.cpp: a window composes a request: Send(QStringLiteral(\"S \") + value);"
    "ui/cal/Speaks.cpp: a window composes a request: Send(QStringLiteral(\"R %1\\r\").arg(parameter));"
    "ui/cal/Speaks.cpp: a window composes a request: Send(QLatin1String(\"S 24 ?\\r\"));"
    "ui/configuration/Reads.cpp: a window reads a parameter by its number: Text_cutoff->setText(ReplyValueField(ReadSetting(app, 29)));"
    "ui/configuration/Reads.cpp: a window reads a parameter by its number: const QString elapsed = ReadParameterText(app, 21, ElapsedTimeChannel);"
    "ui/configuration/Reads.cpp: a window reads a parameter by its number: const QString reply = Exchange(app, request);"
    "apps/norix-cli/Shows.cpp: a program without a display includes \"ui/configuration/ConfigurationScreen.h\" from ui/"
    "apps/norix-cli/Shows.cpp: a program without a display includes the display header <QWidget>")
set(allowed "ReadParameterNumber(app, parameter" "ReadSetting(app, 17)"
            "core/platform/Clock.h" "core/tables/UnitTables.h" "Reset Total" "Simulation"
            "core/app/AppState.h\" from apps" "Shows.cpp: core/ includes \"core/link")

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
# The display check applies to the core and the display-free programs only.
string(FIND "${out}" "ui/cal/Speaks.cpp: ui/ includes the display header" at)
if(NOT at EQUAL -1)
  list(APPEND failures "reported though allowed: a window's display header")
endif()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}\nThe check said:\n${out}")
endif()
