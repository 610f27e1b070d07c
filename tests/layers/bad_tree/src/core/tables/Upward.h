// The data layer reaching up and for the display: each include is one the check must name.
#pragma once

#include "apps/norix-cli/CliOutput.h"
#include <QChartView>
#include <QColor>
#include <QDialog>
