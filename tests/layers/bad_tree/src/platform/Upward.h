// The bottom layer reaching up: each include below is one the layer check must name.
#pragma once

#include "charts/ChartWindow.h"
#include "link/MeterLink.h"
#include "platform/Twips.h"
#include "tables/NumberText.h"
#include <QWidget>
