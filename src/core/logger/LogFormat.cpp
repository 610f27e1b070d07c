/*
 * Turns logger state and readings into text, and converts the sample interval between seconds,
 * list positions and stored text. The recent lines live in LoggerState: AddRecentLine keeps the
 * slots filled from the front, and RecentLinesText relies on that to join them in order. The
 * interval functions share MaxSampleSeconds as their upper bound.
 */
#include "core/logger/LogFormat.h"

#include "core/app/BrandProfile.h"
#include "core/tables/NumberText.h"

#include <algorithm>

QString LogColumnTitle(const ParameterTables& parameters, const UnitState& units, int parameter) {
    const DictionaryRow& row = DictionaryEntry(parameters, parameter);
    return row.Name + QStringLiteral(" [") + UnitTextForKind(row.UnitKind, units, row.UnitText) +
           QStringLiteral("]");
}

QString LogBoxLine(double dayNumber, const std::vector<std::optional<double>>& values) {
    QString line = FormatDate(dayNumber, QStringLiteral("m/d/yy hh:mm:ss  "));
    for (const std::optional<double>& value : values) {
        // A missing value still gets its two blanks below, so 1.5, none, 2 gives "1.5", four
        // blanks, "2".
        if (value)
            line += FormatNumber(*value, QStringLiteral("0.0"));
        line += QStringLiteral("  ");
    }
    return line + QStringLiteral("\r\n");
}

void AddRecentLine(LoggerState& state, const QString& line) {
    std::array<QString, 9>& lines = state.RecentLines;
    // Keeps the index inside the nine slots even when the count in the state is out of range.
    state.RecentLineCount = std::clamp(state.RecentLineCount, 0, 8);
    lines[static_cast<std::size_t>(state.RecentLineCount)] = line;
    // Slot 8 is only a landing place. With eight lines held, the new one lands there, slots 1 to 8
    // move down to 0 to 7, and the oldest is overwritten.
    if (++state.RecentLineCount > 8) {
        for (std::size_t i = 1; i <= 8; ++i)
            lines[i - 1] = lines[i];
        state.RecentLineCount = 8;
    }
    // After a shift slot 8 still repeats slot 7, and RecentLinesText joins all nine slots, so the
    // newest line would show twice.
    lines[8].clear();
}

QString RecentLinesText(const LoggerState& state) {
    QString text;
    for (const QString& line : state.RecentLines)
        text += line;
    return text;
}

std::optional<int> SampleSecondsOfLists(int hours, int minutes, int seconds) {
    // The long long factors keep large hours from overflowing before the limit is tested. 9, 6, 7
    // gives 32400 + 360 + 7 = 32767, which passes; one second more gives nothing.
    const long long total = hours * 3600LL + minutes * 60LL + seconds;
    if (total > MaxSampleSeconds)
        return std::nullopt;
    return static_cast<int>(total);
}

IntervalPositions IntervalPositionsOf(int sampleSeconds) {
    const int seconds = std::clamp(sampleSeconds, 0, MaxSampleSeconds);
    return {seconds / 3600, seconds % 3600 / 60, seconds % 60};
}

int StoredSampleSeconds(const QString& storedText) {
    const long long seconds = RoundHalfEven(ValueOfText(storedText));
    // The range is tested on the wide value, before the cast to int could cut it. 0 is accepted.
    if (seconds < 0 || seconds > MaxSampleSeconds)
        return 5;
    return static_cast<int>(seconds);
}

bool IsSpreadsheetFileName(const QString& path) {
    return path.contains(QStringLiteral(".xl"));
}

QString DefaultLogFilename() {
    QString path = HostPath(CurrentBrandProfile().LoggerDefaultFile);
    // A name already ending in ".xlsx" does not end in ".xls", so it gets no second x.
    if (path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        path += QLatin1Char('x');
    return path;
}
