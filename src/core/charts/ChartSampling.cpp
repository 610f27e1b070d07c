/*
 * Takes one reading into the rows of a trend chart and works out the value range to show for it.
 * The sample functions write through ChartRows, whose current row carries the state between calls:
 * when it equals the requested point count, the rows move along by one, otherwise the chart is
 * fresh or was resized. Values written on the way are gathered in a WrittenSpan, which the
 * automatic scaling mode turns into the axis range.
 */
#include "core/charts/ChartSampling.h"

#include "core/app/TypedReads.h"
#include "core/tables/NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>

int QuantityParameter(int dataType) {
    static constexpr std::array<int, 3> parameters{0, 20, 12};
    return dataType >= 0 && dataType <= 2 ? parameters[static_cast<std::size_t>(dataType)] : -1;
}

std::optional<QString> QuantityTitle(int dataType) {
    switch (dataType) {
    case 0:
        return QStringLiteral("FLOW");
    case 1:
        return QStringLiteral("TOTAL");
    case 2:
        return QStringLiteral("TEMPERATURE");
    default:
        return std::nullopt;
    }
}

QString TimeSpanText(double seconds, const QString& pattern) {
    return QStringLiteral("TIME ( ") + FormatNumber(seconds, pattern) + QStringLiteral(" secs )");
}

bool IsChartSample(double value, bool nanReply) {
    // The negated comparison also refuses a NaN value, since comparing NaN is false; isfinite is
    // left to catch infinity.
    if (!(value > NoReading) || !std::isfinite(value))
        return false;
    return !FormatNumber(value, QStringLiteral("0.000000")).contains(QLatin1String("NaN")) && !nanReply;
}

void WrittenSpan::Include(double value) {
    smallest = std::min(smallest, value);
    largest = std::max(largest, value);
}

namespace {

// Every point one row towards row 1, the oldest dropping out, and the value into the last row.
void ShiftIn(ChartRows& rows, double value, WrittenSpan& span) {
    // Going upwards reads each row before it is overwritten.
    for (int row = 1; row < rows.RowCount(); ++row) {
        const double moved = rows.Value(row + 1);
        rows.SetValue(row, moved);
        span.Include(moved);
    }
    // Written last so that the current row ends on the last row, which the next sample tests for.
    rows.SetValue(rows.RowCount(), value);
    span.Include(value);
}

void FillFlat(ChartRows& rows, int count, double value, WrittenSpan& span) {
    rows.SetRowCount(count);
    for (int row = 1; row <= count; ++row)
        rows.SetValue(row, value);
    span.Include(value);
}

} // namespace

MainChartSample AddMainChartSample(ChartRows& rows, int numPoints, double value) {
    MainChartSample sample;
    if (rows.IsFresh()) {
        sample.fresh = true;
        if (rows.RowCount() < numPoints)
            FillFlat(rows, numPoints, value, sample.span);
        sample.span.Include(value);
        return sample;
    }
    if (rows.RowCount() < numPoints) {
        rows.SetRowCount(numPoints);
        // Lengthening leaves the current row at the old end, so it is moved to take the shift
        // below. Rows 1, 2, 3 raised to five points become 1, 2, 3, 3, 3, and a value of 4 then
        // gives 2, 3, 3, 3, 4.
        rows.SetRow(numPoints);
    }
    if (rows.Row() == numPoints) {
        ShiftIn(rows, value, sample.span);
    } else {
        rows.SetValue(rows.RowCount(), value);
        sample.span.Include(value);
    }
    return sample;
}

WrittenSpan AddChartWindowSample(ChartRows& rows, int numPoints, double value) {
    WrittenSpan span;
    const int n = std::max(numPoints, 1);
    if (rows.IsFresh()) {
        FillFlat(rows, n, value, span);
        return span;
    }
    if (rows.Row() == n) {
        ShiftIn(rows, value, span);
        return span;
    }

    // Copied first, because resizing and the writes below change the rows it is read from.
    const QList<double> old = rows.Values();
    const int m = static_cast<int>(old.size());
    rows.SetRowCount(n);
    auto write = [&](int row, double v) {
        rows.SetValue(row, v);
        span.Include(v);
    };
    // Rows 1, 2, 3 grown to six points with a value of 9 become 1, 1, 1, 2, 3, 9.
    if (m > 0 && n >= m + 2) {
        for (int row = 1; row <= n - m - 1; ++row)
            write(row, old.first());
        for (int k = 0; k < m; ++k)
            write(n - m + k, old[k]);
    } else {
        // The newest n - 1 old points; a shorter history leaves the first rows as they were made.
        const int kept = std::min(n - 1, m);
        // Five old points cut to n = 3 keep the last two, in rows 1 and 2.
        for (int k = 0; k < kept; ++k)
            write(n - kept + k, old[m - kept + k]);
    }
    write(n, value);
    return span;
}

AxisRange MarginRange(double reference, double marginPercent) {
    // The margin is the whole width, so half goes to each side: 10 percent of 50 gives 47.5 to
    // 52.5.
    double half = marginPercent * reference / 200.0;
    if (half == 0)
        half = 1.0;
    return {reference - half, reference + half};
}

AxisRange RangeByMode(int mode, double reference, double marginPercent, double fixedMin, double fixedMax,
                      const WrittenSpan& span) {
    switch (mode) {
    case 0:
        return MarginRange(reference, marginPercent);
    case 1:
        return {fixedMin, fixedMax};
    default:
        return {span.smallest, span.largest};
    }
}
