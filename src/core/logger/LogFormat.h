// The data logger's texts and rules that need no window: column titles, the lines of the
// "Data logged" box, the sample interval of the three lists and the workbook's file name.
#pragma once

#include "core/app/LoggerState.h"
#include "core/tables/ParameterDictionary.h"

#include <QString>

#include <optional>
#include <vector>

// The longest sample interval the logger counts: 9 hours 6 minutes 7 seconds.
inline constexpr int MaxSampleSeconds = 32767;

// The title of a logged parameter's column: its name, " [", the unit text of its kind, "]".
QString LogColumnTitle(const ParameterTables& parameters, const UnitState& units, int parameter);

// One line of the "Data logged" box: the sample time, each value with one decimal (a value not read
// yet leaves its place empty), each followed by two blanks, and CR LF.
QString LogBoxLine(double dayNumber, const std::vector<std::optional<double>>& values);

// Adds a line to the box's slots; past eight lines the oldest one goes.
void AddRecentLine(LoggerState& state, const QString& line);
// The box's text: the slots joined, oldest first.
QString RecentLinesText(const LoggerState& state);

// Hours, minutes and seconds as the lists give them, in seconds; nothing above MaxSampleSeconds.
std::optional<int> SampleSecondsOfLists(int hours, int minutes, int seconds);

struct IntervalPositions {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};
// The list positions that show an interval of 0..MaxSampleSeconds seconds.
IntervalPositions IntervalPositionsOf(int sampleSeconds);

// The stored "SampleTime" as a whole number of seconds; a value the lists cannot show (below 0 or
// above MaxSampleSeconds) gives the default 5.
int StoredSampleSeconds(const QString& storedText);

// The chosen file must be a spreadsheet: its name contains ".xl" (lower case).
bool IsSpreadsheetFileName(const QString& path);

// The profile's default workbook on this host. The file written is a .xlsx workbook, so the
// profile's ".xls" becomes ".xlsx".
QString DefaultLogFilename();
