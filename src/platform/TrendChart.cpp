/*
 * Builds a chart view with one line series on a bottom and a left axis, and passes title texts to
 * the chart and the bottom axis.
 */
#include "platform/TrendChart.h"

#include <QChart>
#include <QLineSeries>
#include <QValueAxis>

TrendChart::TrendChart(QWidget* parent)
    : QChartView(parent), series(new QLineSeries), axisX(new QValueAxis), axisY(new QValueAxis) {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->addSeries(series);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // An axis can be attached only after it and the series have been added to the same chart.
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    axisX->setLabelsVisible(false);
    chart->setMargins(QMargins(2, 2, 2, 2));
    setChart(chart);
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
