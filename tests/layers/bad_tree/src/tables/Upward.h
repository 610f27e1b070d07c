// A lower layer reaching up: each include below is one the layer check must name.
#pragma once

#include "dialogs/PortChooser.h"
#include "link/Frames.h"
#include <QChartView>
#include <QDialog>
