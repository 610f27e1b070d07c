// The two main trend charts and the chart windows they open.
#include "ui/main_window/MainWindow.h"

#include "core/app/AppState.h"
#include "core/app/ChartSettingsIo.h"
#include "core/app/TypedReads.h"
#include "core/charts/ChartSampling.h"
#include "core/platform/SettingsStore.h"
#include "core/tables/NumberText.h"
#include "ui/charts/ChartWindow.h"
#include "ui/widgets/TrendChart.h"
#include "ui/widgets/Twips.h"

#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace {

// The whole-number settings are 16-bit in the store's format; anything beyond is clipped.
int WholeSetting(const SettingsStore& settings, const QString& key, double defaultValue) {
    return static_cast<int>(
        std::clamp<long long>(RoundHalfEven(ChartNumberSetting(settings, key, defaultValue)), -32768, 32767));
}

} // namespace

void MainWindow::initMainCharts(int chart) {
    const SettingsStore& settings = app.Settings();
    const QString index = QString::number(chart);
    const auto i = static_cast<std::size_t>(chart);
    ChartSettings& c = app.charts;
    c.NumPoints[i] = WholeSetting(settings, QStringLiteral("NumPoints") + index, 20);
    c.ChartSampleTime[i] = ChartNumberSetting(settings, QStringLiteral("ChartSampleTime") + index, 20);
    c.VerticalMargin[i] =
        static_cast<float>(ChartNumberSetting(settings, QStringLiteral("VerticalMargin") + index, 0.2));
    c.VerticalMarginFixed[i] = WholeSetting(settings, QStringLiteral("VerticalMarginFixed") + index, 2);
    c.ChartMin[i] = static_cast<float>(ChartNumberSetting(settings, QStringLiteral("ChartMin") + index, 25));
    c.ChartMax[i] = static_cast<float>(ChartNumberSetting(settings, QStringLiteral("ChartMax") + index, 50));
    c.DataType[i] = WholeSetting(settings, QStringLiteral("DataType") + index, chart);

    const QString axisText = TimeSpanText(c.NumPoints[i] * c.ChartSampleTime[i], QStringLiteral("#.0"));
    lblXAxis[i]->setText(axisText);
    lblXAxis[i]->show();

    // Fresh: one row, and it is the current one; the first reading fills the chart.
    TrendChart& view = *mainCharts[i];
    ChartRows rows = view.Rows();
    rows.SetRow(1);
    rows.SetRowCount(1);
    rows.SetRowCount(0);
    view.SetRows(rows);
    rows.SetRowCount(1);
    rows.SetRow(1);
    view.SetRows(rows);
    view.SetAutoScale(false);

    view.SetAxisTitle(axisText);
    if (const std::optional<QString> title = QuantityTitle(c.DataType[i]))
        view.SetTitle(*title);
}

void MainWindow::UpdateMainChart(int chart) {
    const auto i = static_cast<std::size_t>(chart);
    const ChartSettings& c = app.charts;
    const int dataType = c.DataType[i];
    const int parameter = QuantityParameter(dataType);
    if (parameter < 0)
        return;
    bool nanReply = false;
    const double value = ReadParameterNumber(app, parameter, &nanReply);
    // A chart window's "Save Settings" may have switched the quantity while the meter answered.
    if (!IsChartSample(value, nanReply) || c.DataType[i] != dataType)
        return;

    TrendChart& view = *mainCharts[i];
    ChartRows rows = view.Rows();
    const MainChartSample sample = AddMainChartSample(rows, c.NumPoints[i], value);
    view.SetRows(rows);
    if (sample.fresh)
        MainChartReference[i] = value;

    const AxisRange range = RangeByMode(c.VerticalMarginFixed[i], MainChartReference[i], c.VerticalMargin[i],
                                        c.ChartMin[i], c.ChartMax[i], sample.span);
    view.SetAutoScale(false);
    view.SetAxisRange(range.minimum, range.maximum);
}

void MainWindow::UpdateChartWindow(int chart) {
    if (ChartWindow* window = chartWindows[static_cast<std::size_t>(chart)])
        window->UpdateChart();
}

void MainWindow::OnCharts() {
    const QScreen* shown = screen();
    const QRect desk = shown != nullptr ? shown->geometry() : QRect(0, 0, 1024, 768);
    const int screenWidth = PixelsToTwips(desk.width());
    const int screenHeight = PixelsToTwips(desk.height());

    // Main window to the bottom left, unless it already sits at the left edge or at the bottom.
    const QRect outer = frameGeometry();
    const int left = PixelsToTwips(outer.left() - desk.left());
    const int top = PixelsToTwips(outer.top() - desk.top());
    const int bottomTop = screenHeight - PixelsToTwips(outer.height()) - 300;
    if (left != 0 && top != bottomTop) {
        hide();
        move(desk.left(), desk.top() + TwipsToPixels(bottomTop));
        show();
    }

    const int width = screenWidth / 2 - 30;
    const std::array<int, 2> lefts{0, screenWidth / 2 + 30};
    for (std::size_t i = 0; i < 2; ++i) {
        QPointer<ChartWindow>& window = chartWindows[i];
        if (window.isNull() || window->Unloading()) {
            window = new ChartWindow(app, static_cast<int>(i), *mainCharts[i], *lblXAxis[i], this);
            window->Load();
        }
        window->hide();
        // A window not shown before has no frame yet; the main window's frame tells how wide the
        // window system will make it, so the two windows do not overlap.
        const int frameExtra = std::max(window->frameGeometry().width() - window->width(),
                                        frameGeometry().width() - QWidget::width());
        window->move(desk.left() + TwipsToPixels(lefts[i]), desk.top());
        window->resize(std::max(TwipsToPixels(width) - frameExtra, 0), window->height());
        window->show();
    }
}
