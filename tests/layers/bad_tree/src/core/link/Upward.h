// The protocol layer reaching up: each include below is one the layer check must name, but for the
// last two, which it must pass.
#pragma once

#include "core/app/AppState.h"
#include "core/cal/CalRun.h"
#include "ui/main_window/MainWindow.h"
#include <QPushButton>
#include <QtWidgets/QLabel>
#include "core/platform/Clock.h"
#include "core/tables/UnitTables.h"
