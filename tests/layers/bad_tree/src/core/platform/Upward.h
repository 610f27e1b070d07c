// The seams reaching up: each include below is one the check must name.
#pragma once

#include "core/link/MeterLink.h"
#include "core/tables/NumberText.h"
#include "core/charts/ChartRows.h"
#include "ui/widgets/Twips.h"
