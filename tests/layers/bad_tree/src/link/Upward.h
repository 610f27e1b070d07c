// A lower layer reaching up: each include below is one the layer check must name.
#pragma once

#include <QPushButton>
#include <QtWidgets/QLabel>
#include "main_window/MainWindow.h"
#include "../app/AppState.h"
#include "tables/UnitTables.h"
