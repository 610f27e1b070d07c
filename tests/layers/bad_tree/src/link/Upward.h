// A lower layer reaching up: each include below is one the layer check must name.
#pragma once

#include "../app/AppState.h"
#include "main_window/MainWindow.h"
#include "tables/UnitTables.h"
#include <QPushButton>
#include <QtWidgets/QLabel>
