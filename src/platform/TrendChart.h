// A one-column line chart: rows of values drawn as a line, a value axis scaled by hand, an axis
// title and a chart title.
#pragma once

#include <QChartView>
#include <QList>
#include <QString>

#include <optional>

class QLineSeries;
class QValueAxis;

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

class TrendChart : public QChartView {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    QString Title() const;
    void SetAxisTitle(const QString& title);
    QString AxisTitle() const;

    // The rows and their drawing: one replacement of the drawn points per change.
    const ChartRows& Rows() const { return rows; }
    void SetRows(const ChartRows& newRows);
    int RowCount() const { return rows.RowCount(); }
    int Row() const { return rows.Row(); }
    double Value(int row) const { return rows.Value(row); }

    // With automatic scaling the value axis follows the points at every redraw; off, it keeps the
    // range it was given.
    void SetAutoScale(bool on);
    bool AutoScale() const { return autoScale; }
    // Applies ShowableRange; false (and the axis as it was) when the range is refused.
    bool SetAxisRange(double minimum, double maximum);
    double AxisMinimum() const;
    double AxisMaximum() const;

protected:
    QLineSeries* series;
    QValueAxis* axisX;
    QValueAxis* axisY;

private:
    void Redraw();
    void FitAxisToRows();

    ChartRows rows;
    bool autoScale = true;
};
