// The two main trend charts and the chart windows they open.
#include "main_window/Form_main.h"

#include "app/AppState.h"
#include "main_window/ChartSettingsIo.h"
#include "platform/SettingsStore.h"
#include "platform/TrendChart.h"
#include "tables/NumberText.h"

#include <QLabel>

// Reads one chart's settings into the arrays of app.charts, then labels the chart from them. Each
// key is the setting's name followed by the chart number, so chart 1 reads "NumPoints1". The
// number must be a valid index for those arrays, lblXAxis and mainCharts, whose widgets must
// already exist; nothing here checks it.
void Form_main::initMainCharts(int chart) {
    const SettingsStore& settings = app.Settings();
    const QString index = QString::number(chart);
    ChartSettings& c = app.charts;
    c.NumPoints[chart] = static_cast<int>(
        RoundHalfEven(ChartNumberSetting(settings, QStringLiteral("NumPoints") + index, 20)));
    c.ChartSampleTime[chart] = ChartNumberSetting(settings, QStringLiteral("ChartSampleTime") + index, 20);
    c.VerticalMargin[chart] =
        static_cast<float>(ChartNumberSetting(settings, QStringLiteral("VerticalMargin") + index, 0.2));
    c.VerticalMarginFixed[chart] = static_cast<int>(
        RoundHalfEven(ChartNumberSetting(settings, QStringLiteral("VerticalMarginFixed") + index, 2)));
    c.ChartMin[chart] =
        static_cast<float>(ChartNumberSetting(settings, QStringLiteral("ChartMin") + index, 25));
    c.ChartMax[chart] =
        static_cast<float>(ChartNumberSetting(settings, QStringLiteral("ChartMax") + index, 50));
    // The number passed along here is the chart's own, which pairs chart 0 with FLOW and chart 1
    // with TOTAL.
    c.DataType[chart] = static_cast<int>(
        RoundHalfEven(ChartNumberSetting(settings, QStringLiteral("DataType") + index, chart)));

    // The time span is points times sample time: 20 points at 20 give 400 seconds.
    const QString axisText =
        QStringLiteral("TIME ( ") +
        FormatNumber(c.NumPoints[chart] * c.ChartSampleTime[chart], QStringLiteral("#.0")) +
        QStringLiteral(" secs )");
    lblXAxis[chart]->setText(axisText);
    lblXAxis[chart]->show();
    mainCharts[chart]->SetAxisTitle(axisText);
    static const std::array<QString, 3> titles{QStringLiteral("FLOW"), QStringLiteral("TOTAL"),
                                               QStringLiteral("TEMPERATURE")};
    // The range check keeps the index inside titles; with another data type the chart keeps the
    // title it had.
    if (c.DataType[chart] >= 0 && c.DataType[chart] <= 2)
        mainCharts[chart]->SetTitle(titles[static_cast<std::size_t>(c.DataType[chart])]);
}

void Form_main::UpdateMainChart(int chart) {
    Q_UNUSED(chart)
}

void Form_main::UpdateChartWindow(int chart) {
    Q_UNUSED(chart)
}

void Form_main::OnCharts() {}
