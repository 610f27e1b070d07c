// A one-column line chart: rows of values drawn as a line, a value axis scaled by hand, an axis
// title and a chart title.
#pragma once

#include "core/charts/ChartRows.h"

#include <QChartView>
#include <QString>

class QLineSeries;
class QValueAxis;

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
