// How a trend takes one new reading: the quantity tables, the row moves of the main charts and of
// the chart windows, and the value range by scaling mode. No window and no meter here.
#pragma once

#include "core/charts/ChartRows.h"

#include <QString>

#include <optional>

// Quantities: 0 flow, 1 total, 2 temperature. The meter parameter read for one (-1 for none) and
// the chart title ("FLOW", "TOTAL", "TEMPERATURE"; none outside 0 to 2).
int QuantityParameter(int dataType);
std::optional<QString> QuantityTitle(int dataType);

// "TIME ( " + seconds with the pattern + " secs )"
QString TimeSpanText(double seconds, const QString& pattern);

// A reading worth plotting: a reply came (above the no-reading value) and neither the value nor
// the reply said NaN (a "NaN" value text reads as 0).
bool IsChartSample(double value, bool nanReply);

// The smallest and largest value written in one update. They start at 1e6 and -1e6, so an
// automatic range never starts above 1e6 nor ends below -1e6.
struct WrittenSpan {
    double smallest = 1e6;
    double largest = -1e6;
    void Include(double value);
};

struct MainChartSample {
    WrittenSpan span;
    bool fresh = false; // the chart was fresh: the value becomes its reference
};

// Main chart: a fresh chart is filled flat with the value; a full one moves every point one row
// towards row 1 and writes the value last; a raised point count lengthens the chart first, and a
// lowered one only has its last row replaced.
MainChartSample AddMainChartSample(ChartRows& rows, int numPoints, double value);

// Chart window: a fresh series becomes numPoints rows of the value; a full one moves one row; after
// the point count changed, the old points are kept at the newest end (the oldest one repeated in
// front of them when the series grew by two or more) and the value is written last.
WrittenSpan AddChartWindowSample(ChartRows& rows, int numPoints, double value);

// Scaling modes: 0 a span of marginPercent around the reference, 1 fixed from fixedMin to fixedMax,
// anything else the written span.
AxisRange MarginRange(double reference, double marginPercent);
AxisRange RangeByMode(int mode, double reference, double marginPercent, double fixedMin, double fixedMax,
                      const WrittenSpan& span);
