// A one-column line chart: rows of values drawn as a line, a value axis scaled by hand, an axis
// title and a chart title.
#pragma once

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

protected:
    QLineSeries* series;
    QValueAxis* axisX;
    QValueAxis* axisY;
};
