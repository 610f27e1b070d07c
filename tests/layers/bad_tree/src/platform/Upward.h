// The bottom layer reaching up: each include below is one the layer check must name.
#pragma once

#include <QWidget>
#include "link/MeterLink.h"
#include "tables/NumberText.h"
#include "charts/ChartWindow.h"
#include "platform/Twips.h"
