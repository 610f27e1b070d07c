// The rows a trend chart draws and the range its value axis can show: plain data, so the trend
// logic runs and is tested without a window.
#pragma once

#include <QList>

#include <optional>

// The chart's table: rows numbered from 1, row 1 the oldest point, and a current row, the one
// written last. Plain data, so the trend logic can be exercised without a window.
class ChartRows {
public:
    int RowCount() const { return static_cast<int>(values.size()); }
    // Rows added at the end repeat the last value (0 when there was none), so a longer chart does
    // not plunge to zero; the current row stays within the rows.
    void SetRowCount(int count);

    int Row() const { return currentRow; }
    // Refused (false) outside 1 to RowCount.
    bool SetRow(int row);

    // 0 outside 1 to RowCount.
    double Value(int row) const;
    // Writes the row and makes it the current row; refused (false) outside 1 to RowCount.
    bool SetValue(int row, double value);

    // Every row taken over one by one from another chart: same rows, the last one written last.
    void CopyFrom(const ChartRows& other);

    // The state a reset leaves: one row, and it is the current row.
    bool IsFresh() const { return RowCount() == 1 && currentRow == 1; }

    const QList<double>& Values() const { return values; }

private:
    QList<double> values;
    int currentRow = 0;
};

struct AxisRange {
    double minimum = 0;
    double maximum = 0;
};

// The range the value axis can show for a requested one: a range without width is widened a
// little around its value, a reversed one is shown the right way round (a negative centre in the
// percent mode gives one), and a range with a number missing is refused.
std::optional<AxisRange> ShowableRange(double minimum, double maximum);
