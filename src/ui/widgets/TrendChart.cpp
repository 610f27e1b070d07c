#include "ui/widgets/TrendChart.h"

#include <QChart>
#include <QLineSeries>
#include <QPointF>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

TrendChart::TrendChart(QWidget* parent)
    : QChartView(new QChart, parent), series(new QLineSeries), axisX(new QValueAxis), axisY(new QValueAxis) {
    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->addSeries(series);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    // The rows carry no number the technician reads, so the time axis has blank labels. Hidden
    // labels would leave the axis no room for its title, which then shows as "...".
    axisX->setLabelFormat(QStringLiteral(" "));
    chart->setMargins(QMargins(2, 2, 2, 2));
    setRenderHint(QPainter::Antialiasing);
}

void TrendChart::SetTitle(const QString& title) {
    chart()->setTitle(title);
}

QString TrendChart::Title() const {
    return chart()->title();
}

void TrendChart::SetAxisTitle(const QString& title) {
    axisX->setTitleText(title);
    axisX->setTitleVisible(true);
}

QString TrendChart::AxisTitle() const {
    return axisX->titleText();
}

void TrendChart::SetRows(const ChartRows& newRows) {
    rows = newRows;
    Redraw();
}

void TrendChart::SetAutoScale(bool on) {
    autoScale = on;
    if (autoScale)
        FitAxisToRows();
}

bool TrendChart::SetAxisRange(double minimum, double maximum) {
    const std::optional<AxisRange> range = ShowableRange(minimum, maximum);
    if (!range)
        return false;
    axisY->setRange(range->minimum, range->maximum);
    return true;
}

double TrendChart::AxisMinimum() const {
    return axisY->min();
}

double TrendChart::AxisMaximum() const {
    return axisY->max();
}

// All points in one replacement: a thousand-point window redraws once, not once per point.
void TrendChart::Redraw() {
    QList<QPointF> points;
    points.reserve(rows.RowCount());
    for (int row = 1; row <= rows.RowCount(); ++row)
        points.append(QPointF(row, rows.Value(row)));
    series->replace(points);
    axisX->setRange(1, std::max(rows.RowCount(), 2));
    if (autoScale)
        FitAxisToRows();
}

void TrendChart::FitAxisToRows() {
    if (rows.RowCount() == 0)
        return;
    const auto [smallest, largest] = std::minmax_element(rows.Values().begin(), rows.Values().end());
    SetAxisRange(*smallest, *largest);
}
