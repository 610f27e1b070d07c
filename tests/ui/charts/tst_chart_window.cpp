// The main trend charts and the chart windows against the meter emulator, driven by the refresh
// timer's tick with a scripted clock.
#include "core/app/ChartSettingsIo.h"
#include "support/ui/WindowRig.h"
#include "ui/charts/ChartWindow.h"
#include "ui/main_window/MainWindow.h"
#include "ui/widgets/TrendChart.h"
#include "ui/widgets/Twips.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Drives the main trend charts and the two chart windows through the real widgets, with an
// emulated meter supplying readings and a scripted clock replacing real waiting. Each test builds
// its own fixture, calls Start, then alternates changes to meter values, boxes or buttons with
// ticks, and checks chart rows, axis ranges, stored settings and run state. A reading travels from
// the emulator through the main window's update into a chart's rows. Settings a test wants loaded
// must be saved before Start, and a tick samples a chart only once enough scripted time has
// passed.
struct ChartsFixture {
    // Declared before the window so that it is destroyed after it: the main window is built on the
    // rig's app object.
    WindowRig rig;
    std::unique_ptr<MainWindow> window;

    // A meter with steady readings and a main window after start-up, its timer left to the test.
    bool Start(emu::Options options = {}) {
        // On failure the window pointer stays null, so a test must stop here, which QVERIFY does
        // by returning from the test function.
        if (!rig.StartMeter(5, options) || !rig.OpenMainPort())
            return false;
        rig.meter->setValue(0, "12.5");
        rig.meter->setValue(20, "345.6");
        rig.meter->setValue(12, "21.5");
        window = std::make_unique<MainWindow>(*rig.app);
        window->StartupAfterPortChosen();
        // With the timer stopped, no tick can come from real time while a test runs an event loop;
        // ticks come from Tick alone.
        window->tmrRefresh.stop();
        // Drops the requests made during start-up, so that Sent answers for what the test itself
        // caused.
        rig.meter->clearTranscript();
        return true;
    }
    // One refresh tick, this many seconds after the last one.
    void Tick(double seconds) {
        // The clock moves first because the tick decides by the current time whether a chart is
        // due.
        rig.clock.AdvanceSeconds(seconds);
        window->OnRefreshTick();
    }
    // Returns the window for a zero-based chart index, pressing the Charts button if there is
    // none. That one press loads both windows, so asking for the second afterwards presses
    // nothing.
    ChartWindow& Opened(int chart) {
        if (window->chartWindows[static_cast<std::size_t>(chart)].isNull())
            window->Command_charts->click();
        return *window->chartWindows[static_cast<std::size_t>(chart)];
    }
    // Reads the settings store directly, not the loaded settings; a key that was not written comes
    // back empty in these tests.
    QString Stored(const QString& key) const { return rig.settings.GetSetting(ChartSettingsSection, key); }
    // Looks for an exact request, such as "R 0", anywhere in the transcript since it was last
    // cleared; order and repeats don't matter.
    bool Sent(const std::string& request) const {
        const std::vector<std::string> sent = rig.Requests();
        return std::find(sent.begin(), sent.end(), request) != sent.end();
    }
};

// Setting the text alone does not count as finishing an edit, so the Return key is what makes the
// box take the value.
void Enter(QLineEdit* box, const QString& text) {
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Sends the focus-out event straight to the box, so the test does not depend on the box really
// having the keyboard focus. The event is handled before the call returns.
void Leave(QLineEdit* box, const QString& text) {
    box->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the test
// of the same name, which then runs once per row.
class TestChartWindow : public QObject {
    Q_OBJECT
private slots:
    void mainChartsWithNoSettingsStored() {
        ChartsFixture f;
        QVERIFY(f.Start());
        // Fresh means no reading has arrived yet; the chart then holds a single placeholder row.
        QVERIFY(f.window->mainCharts[0]->Rows().IsFresh());
        f.Tick(1);
        QCOMPARE(f.window->mainCharts[0]->RowCount(), 1); // not yet due: sampled every 2 s
        f.Tick(2);
        QVERIFY(f.Sent("R 0"));
        QVERIFY(f.Sent("R 20"));
        const TrendChart& flow = *f.window->mainCharts[0];
        const TrendChart& total = *f.window->mainCharts[1];
        QCOMPARE(flow.Title(), QStringLiteral("FLOW"));
        // The first reading fills all 20 points, so the chart starts as a flat line instead of
        // growing from one point.
        QCOMPARE(flow.Rows().Values(), QList<double>(20, 12.5));
        QCOMPARE(total.Title(), QStringLiteral("TOTAL"));
        QCOMPARE(total.Rows().Values(), QList<double>(20, 345.6));
        QCOMPARE(flow.AxisTitle(), QStringLiteral("TIME ( 400.0 secs )"));
        // The reference is the value a percentage scale is centred on; it is kept per chart even
        // while scaling is automatic.
        QCOMPARE(f.window->MainChartReference[1], 345.6);

        f.rig.meter->setValue(0, "13");
        f.Tick(2);
        // Points are numbered from 1, oldest first, so 20 is the newest and 19 still holds the
        // previous reading.
        QCOMPARE(flow.Value(19), 12.5);
        QCOMPARE(flow.Value(20), 13.0);
        QCOMPARE(flow.AxisMinimum(), 12.5); // automatic by default
        QCOMPARE(flow.AxisMaximum(), 13.0);
    }

    void storedSettingsShapeTheMainChart() {
        ChartsFixture f;
        // Saved before Start because the main window takes its chart settings from the store while
        // starting up.
        f.rig.settings.SaveSetting(ChartSettingsSection, "NumPoints0", "5");
        f.rig.settings.SaveSetting(ChartSettingsSection, "DataType0", "2");
        // The scaling mode: 0 is a percentage band, 1 the manual range, 2 automatic.
        f.rig.settings.SaveSetting(ChartSettingsSection, "VerticalMarginFixed0", "0");
        f.rig.settings.SaveSetting(ChartSettingsSection, "VerticalMargin0", "10");
        QVERIFY(f.Start());
        f.window->UpdateMainChart(0);
        const TrendChart& chart = *f.window->mainCharts[0];
        QCOMPARE(chart.Title(), QStringLiteral("TEMPERATURE"));
        QCOMPARE(chart.Rows().Values(), QList<double>(5, 21.5));
        // The margin is the full height of the band, half on each side: 10 % of 21.5 is 2.15, so
        // the axis runs 1.075 below and above, from 20.425 to 22.575.
        QCOMPARE(chart.AxisMinimum(), 21.5 - 1.075);
        QCOMPARE(chart.AxisMaximum(), 21.5 + 1.075);
        QCOMPARE(f.window->lblXAxis[0]->text(), QStringLiteral("TIME ( 100.0 secs )"));
    }

    void noReadingLeavesTheChartUnchanged_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("silent meter") << true;
        QTest::newRow("NaN reply") << false;
    }
    void noReadingLeavesTheChartUnchanged() {
        QFETCH(bool, silent);
        ChartsFixture f;
        QVERIFY(f.Start());
        // A good reading first, so that there are 20 real points and a range that a failed update
        // could disturb.
        f.window->UpdateMainChart(0);
        // A value far from 12.5, so that a reading wrongly accepted would show in both the rows
        // and the range.
        f.rig.meter->setValue(0, "99");
        emu::Faults faults;
        faults.silent = silent;
        // The two rows fail differently: either no reply comes at all, or parameter 0 answers with
        // NaN, which must not enter the rows.
        if (!silent)
            faults.nanParameters = {0};
        f.rig.meter->setFaults(faults);
        const double minimum = f.window->mainCharts[0]->AxisMinimum();
        f.window->UpdateMainChart(0);
        QCOMPARE(f.window->mainCharts[0]->Rows().Values(), QList<double>(20, 12.5));
        QCOMPARE(f.window->mainCharts[0]->AxisMinimum(), minimum);
    }

    void chartsButtonOpensBothWindowsWithTheMainPoints() {
        ChartsFixture f;
        QVERIFY(f.Start());
        // Chart 0 gets two readings, 12.5 and then 14, while chart 1 gets none; the two windows
        // thus cover copying a history and copying a fresh chart.
        f.window->UpdateMainChart(0);
        f.rig.meter->setValue(0, "14");
        f.window->UpdateMainChart(0);
        f.window->show();
        // Moved off the left edge so that the later check can tell that the button moved it back.
        f.window->move(200, 100);
        f.window->Command_charts->click();

        ChartWindow& first = f.Opened(0);
        ChartWindow& second = f.Opened(1);
        QCOMPARE(first.windowTitle(), QStringLiteral("Chart 1 1.0.0"));
        QCOMPARE(second.windowTitle(), QStringLiteral("Chart 2 1.0.0"));
        QCOMPARE(second.frameSetup->title(), QStringLiteral("Chart 2 Setup"));
        QVERIFY(first.isVisible() && second.isVisible());
        QCOMPARE(first.chartSetup->Rows().Values(), f.window->mainCharts[0]->Rows().Values());
        QCOMPARE(first.chartSetup->Title(), QStringLiteral("FLOW"));
        QCOMPARE(second.chartSetup->Rows().Values(), QList<double>{0.0}); // main chart 1 still fresh
        QCOMPARE(first.txtNumPoints->text(), QStringLiteral("20"));
        QCOMPARE(first.txtSampleRate->text(), QStringLiteral("2.0"));
        QCOMPARE(first.txtMin->text(), QStringLiteral("25.0000"));
        QVERIFY(first.Option1[2]->isChecked());
        // Under automatic scaling the manual limits are shown but can't be edited.
        QVERIFY(!first.txtMin->isEnabled());
        // Points times sample time: 20 × 2.0 s.
        QCOMPARE(first.lbl_XAxis->text(), QStringLiteral("TIME ( 40.0 secs )"));
        QVERIFY(f.rig.app->run.ChartWindowOpen[0] && f.rig.app->run.ChartWindowOpen[1]);

        // Side by side at the top; the main window to the left edge.
        const QRect screen = f.window->screen()->geometry();
        QCOMPARE(first.frameGeometry().topLeft(), screen.topLeft());
        // Half the screen width plus a gap of 30 twips. At 15 twips to the pixel, an 800-pixel
        // screen gives 6000 + 30 twips, or 402 pixels.
        QCOMPARE(second.x(), screen.left() + TwipsToPixels(PixelsToTwips(screen.width()) / 2 + 30));
        QCOMPARE(f.window->x(), screen.left());

        // Already at the left edge, the main window stays where it is.
        f.window->move(screen.left(), screen.top() + 40);
        f.window->Command_charts->click();
        QCOMPARE(f.window->pos(), QPoint(screen.left(), screen.top() + 40));
        // Compares addresses: a second press must reuse the loaded window, not build another.
        QCOMPARE(&f.Opened(0), &first); // loaded once
    }

    // Opened while the meter is silent, a window shows the copied history on its scaling's range
    // until the first good reading.
    void windowOpenedWithoutReadingsScalesTheHistory_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::newRow("automatic: the history's span") << "2" << 12.5 << 14.0;
        // The manual range holds even though the history, 12.5 to 14, lies wholly below it.
        QTest::newRow("manual: the stored range") << "1" << 25.0 << 50.0;
        // The oldest point is 12.5, and half of its 10 % margin is 0.625; the newer 14 falls
        // outside the band and does not widen it.
        QTest::newRow("% scale: around the oldest point") << "0" << 12.5 - 0.625 << 12.5 + 0.625;
    }
    void windowOpenedWithoutReadingsScalesTheHistory() {
        QFETCH(QString, mode);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        ChartsFixture f;
        f.rig.settings.SaveSetting(ChartSettingsSection, "VerticalMarginFixed0", mode);
        f.rig.settings.SaveSetting(ChartSettingsSection, "VerticalMargin0", "10");
        QVERIFY(f.Start());
        f.window->UpdateMainChart(0);
        f.rig.meter->setValue(0, "14");
        f.window->UpdateMainChart(0);
        emu::Faults faults;
        faults.silent = true;
        // Silenced only after the main chart has its two readings, so the window has a history to
        // copy but can't get a reading of its own.
        f.rig.meter->setFaults(faults);

        ChartWindow& chart = f.Opened(0);
        QCOMPARE(chart.chartSetup->Rows().Values(), f.window->mainCharts[0]->Rows().Values());
        QCOMPARE(chart.chartSetup->AxisMinimum(), minimum);
        QCOMPARE(chart.chartSetup->AxisMaximum(), maximum);
        QCOMPARE(chart.ChartWindowYMin, minimum);
        QCOMPARE(chart.ChartWindowYMax, maximum);
    }

    void windowUpdatesAndRefillsAfterAQuantityChange() {
        ChartsFixture f;
        QVERIFY(f.Start());
        ChartWindow& chart = f.Opened(0);
        f.Tick(2);
        QCOMPARE(chart.chartSetup->Rows().Values(), QList<double>(20, 12.5));
        f.rig.meter->setValue(0, "15");
        f.Tick(2);
        QCOMPARE(chart.chartSetup->Value(20), 15.0);
        QCOMPARE(chart.ChartWindowYMin, 12.5);
        QCOMPARE(chart.ChartWindowYMax, 15.0);

        // A new quantity makes the old points meaningless, so the rows drop back to one at once,
        // before any new reading.
        chart.cmbDataDisplayed->setCurrentIndex(2);
        QCOMPARE(chart.chartSetup->RowCount(), 1);
        QCOMPARE(chart.chartSetup->Title(), QStringLiteral("TEMPERATURE"));
        // The new point count is entered while the chart is fresh, so the next reading fills all
        // 30 points.
        Enter(chart.txtNumPoints, "30");
        f.rig.meter->clearTranscript();
        f.Tick(2);
        QVERIFY(f.Sent("R 12"));
        QCOMPARE(chart.chartSetup->Rows().Values(), QList<double>(30, 21.5));
        QCOMPARE(f.rig.app->charts.DataType[0], 0); // unsaved: the main chart keeps its quantity
    }

    void scalingOptions() {
        ChartsFixture f;
        QVERIFY(f.Start());
        ChartWindow& chart = f.Opened(0);
        f.Tick(2);
        f.rig.meter->setValue(0, "100");
        f.Tick(2);

        chart.Option1[1]->click();
        QVERIFY(chart.txtMin->isEnabled() && !chart.txtVerticalMargin->isEnabled());
        // Choosing manual scaling is checked here through the next update, which puts the axis on
        // the default range of 25 to 50.
        f.Tick(2);
        QCOMPARE(chart.chartSetup->AxisMinimum(), 25.0);
        QCOMPARE(chart.chartSetup->AxisMaximum(), 50.0);

        // By now the rows are eighteen points of 12.5 and two of 100, so the oldest is still 12.5.
        chart.Option1[0]->click(); // the centre is the oldest point at this moment
        QCOMPARE(chart.ChartWindowMarginReference, 12.5);
        QVERIFY(chart.txtVerticalMargin->isEnabled() && !chart.txtMax->isEnabled());
        Enter(chart.txtVerticalMargin, "8");
        // 8 % of 12.5 is 1, half of it on each side. Right after the entry, the span of all
        // points, 12.5 to 100, is widened by 0.5 at both ends.
        QCOMPARE(chart.chartSetup->AxisMinimum(), 12.5 - 0.5); // all points widened at once
        QCOMPARE(chart.chartSetup->AxisMaximum(), 100.0 + 0.5);
        f.Tick(2);
        // The next update returns to the band around the reference, 12.5 ± 0.5, although the
        // newest points at 100 lie outside it.
        QCOMPARE(chart.chartSetup->AxisMinimum(), 12.0);
        QCOMPARE(chart.chartSetup->AxisMaximum(), 13.0);
    }

    void boxesValidate_data() {
        QTest::addColumn<int>("chart");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1000 points with Enter") << 0 << "points"
                                                << "1000" << true << "1000";
        QTest::newRow("500 points leaving: restored") << 0 << "points"
                                                      << "500" << false << "20";
        // Leaving the box does not correct text that isn't a number; saving does that.
        QTest::newRow("points not a number stay") << 0 << "points"
                                                  << "many" << false << "many";
        // The box rounds to one decimal for display, while the value kept is the exact 0.75.
        QTest::newRow("rate accepted") << 0 << "rate"
                                       << "0.75" << true << "0.8";
        QTest::newRow("rate refused leaving") << 0 << "rate"
                                              << "11" << false << "2.0";
        // Chart 2 restores its rate with two decimals where Chart 1 uses one.
        QTest::newRow("rate refused leaving, Chart 2") << 1 << "rate"
                                                       << "11" << false << "2.00";
        // The limits are not symmetrical: a minimum equal to the maximum of 50 is accepted, but a
        // maximum equal to the minimum of 25 is refused.
        QTest::newRow("min equal to max") << 0 << "min"
                                          << "50" << true << "50.0000";
        // Leaving the minimum box processes nothing, so the typed text stays as it is, without the
        // four decimals an accepted value gets.
        QTest::newRow("min only with Enter") << 0 << "min"
                                             << "40" << false << "40";
        QTest::newRow("max equal to min refused") << 0 << "max"
                                                  << "25" << true << "50.0000";
        QTest::newRow("max not a number") << 0 << "max"
                                          << "high" << false << "50.0000";
        QTest::newRow("margin refused") << 0 << "margin"
                                        << "120" << true << "0.2";
    }
    void boxesValidate() {
        QFETCH(int, chart);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(bool, enter);
        ChartsFixture f;
        QVERIFY(f.Start());
        ChartWindow& window = f.Opened(chart);
        // Any name other than the first four selects the margin box.
        QLineEdit* edit = box == "points" ? window.txtNumPoints
                          : box == "rate" ? window.txtSampleRate
                          : box == "min"  ? window.txtMin
                          : box == "max"  ? window.txtMax
                                          : window.txtVerticalMargin;
        if (enter)
            Enter(edit, text);
        else
            Leave(edit, text);
        QTEST(edit->text(), "shown");
        if (box == "points" && text == "1000") {
            QCOMPARE(window.ChartWindowPoints, 1000);
            QCOMPARE(window.lbl_XAxis->text(), QStringLiteral("TIME ( 2000.0 secs )"));
            Leave(edit, "1000"); // an accepted 1000 stays when the box is left
            QCOMPARE(edit->text(), QStringLiteral("1000"));
        }
        if (box == "rate" && enter) {
            // An accepted rate applies to the window at once but lives in the run state; the saved
            // setting stays at 2.0 until Save.
            QCOMPARE(f.rig.app->run.ChartWindowSampleTime[0], 0.75);
            QCOMPARE(f.rig.app->charts.ChartSampleTime[0], 2.0);
        }
        if (box == "min" && enter)
            QCOMPARE(window.ChartWindowMin, 50.0f);
    }

    void saveSettingsChart1() {
        ChartsFixture f;
        QVERIFY(f.Start());
        ChartWindow& chart = f.Opened(0);
        Enter(chart.txtNumPoints, "6");
        Enter(chart.txtSampleRate, "1.5");
        chart.Option1[1]->click();
        Enter(chart.txtMax, "60");
        for (const char* flow : {"11", "12", "13"}) {
            f.rig.meter->setValue(0, flow);
            // Each 2 s step exceeds the 1.5 s sample time, so every tick takes a reading. The
            // first, 11, fills all six points; 12 and 13 then push out the two oldest.
            f.Tick(2);
        }
        QCOMPARE(chart.chartSetup->Rows().Values(), (QList<double>{11, 11, 11, 11, 12, 13}));
        chart.btnSave->click();

        QCOMPARE(f.Stored("NumPoints0"), QStringLiteral("6"));
        QCOMPARE(f.Stored("ChartSampleTime0"), QStringLiteral("1.5"));
        // The margin is stored even though it was not edited and manual scaling does not use it.
        QCOMPARE(f.Stored("VerticalMargin0"), QStringLiteral("0.2"));
        QCOMPARE(f.Stored("VerticalMarginFixed0"), QStringLiteral("1"));
        QCOMPARE(f.Stored("ChartMin0"), QStringLiteral("25"));
        QCOMPARE(f.Stored("ChartMax0"), QStringLiteral("60"));
        QVERIFY(f.Stored("DataType0").isEmpty()); // the quantity did not change
        const ChartSettings& settings = f.rig.app->charts;
        QCOMPARE(settings.NumPoints[0], 6);
        QCOMPARE(settings.ChartSampleTime[0], 1.5);
        QCOMPARE(settings.VerticalMarginFixed[0], 1);

        const TrendChart& main = *f.window->mainCharts[0];
        // Saving hands the window's points to the main chart, so both show the same history under
        // the new point count.
        QCOMPARE(main.Rows().Values(), chart.chartSetup->Rows().Values());
        QCOMPARE(main.AxisMinimum(), 25.0);
        QCOMPARE(main.AxisMaximum(), 60.0);
        QCOMPARE(f.window->lblXAxis[0]->text(), QStringLiteral("TIME ( 9.0 secs )"));

        // The main chart goes on from the handed points with the new settings.
        f.rig.meter->setValue(0, "14");
        f.window->UpdateMainChart(0);
        // The new reading is appended and the oldest 11 drops out, keeping six points.
        QCOMPARE(main.Rows().Values(), (QList<double>{11, 11, 11, 12, 13, 14}));
    }

    void saveSettingsChart2WithANewQuantity() {
        ChartsFixture f;
        QVERIFY(f.Start());
        ChartWindow& chart = f.Opened(1);
        chart.cmbDataDisplayed->setCurrentIndex(2);
        f.Tick(2);
        QCOMPARE(chart.chartSetup->Rows().Values(), QList<double>(20, 21.5));
        // Time passes without a tick, so the due times left by the last tick differ from the
        // current time and the checks below can tell that Save reset them.
        f.rig.clock.AdvanceSeconds(30);
        chart.btnSave->click();

        QCOMPARE(f.Stored("DataType1"), QStringLiteral("2"));
        QCOMPARE(f.rig.app->charts.DataType[1], 2);
        const TrendChart& main = *f.window->mainCharts[1];
        QCOMPARE(main.Title(), QStringLiteral("TEMPERATURE"));
        QCOMPARE(main.Rows().Values(), QList<double>(20, 21.5));
        QCOMPARE(main.AxisMinimum(), chart.chartSetup->AxisMinimum()); // the window's own range
        QCOMPARE(f.rig.app->run.MainChartNextRefresh[1], f.rig.clock.now);
        QCOMPARE(f.rig.app->run.ChartWindowNextRefresh[1], f.rig.clock.now);
    }

    void saveRefusesABoxWithoutANumber() {
        ChartsFixture f;
        QVERIFY(f.Start());
        ChartWindow& chart = f.Opened(0);
        // Leaving the box lets the text stay, so the save itself meets a box without a number.
        Leave(chart.txtNumPoints, "lots");
        chart.btnSave->click();
        QCOMPARE(chart.txtNumPoints->text(), QStringLiteral("20"));
        QVERIFY(f.Stored("NumPoints0").isEmpty());
        // One bad box stops the whole save: the valid sample time is not stored either.
        QVERIFY(f.Stored("ChartSampleTime0").isEmpty());
    }

    // Closed while its update waits for the meter: out of sight at once, deleted once idle.
    void closingDuringAnUpdate() {
        ChartsFixture f;
        QVERIFY(f.Start());
        // A QPointer turns null when the window is deleted, which lets the test see the moment of
        // deletion without touching a dead object.
        QPointer<ChartWindow> chart = &f.Opened(0);
        emu::Faults faults;
        faults.silent = true;
        f.rig.meter->setFaults(faults);
        bool closedInside = false;
        // Fires while the update is waiting for the silent meter, which keeps handling events.
        // With the window as context, the call is dropped if the window is already gone.
        QTimer::singleShot(50, chart.data(), [&] {
            closedInside = true;
            chart->close();
        });
        // As the refresh tick runs it: not idle while the update runs.
        RunState& run = f.rig.app->run;
        run.ChartWindowIdle[0] = false;
        f.window->UpdateChartWindow(0);
        QVERIFY(closedInside);
        // Deleting the window here would pull it from under the update still running on it, so
        // closing may only hide it and mark it as not open.
        QVERIFY(!chart.isNull());
        QVERIFY(!chart->isVisible());
        QVERIFY(!run.ChartWindowOpen[0]);
        // Marking it idle releases the postponed deletion; the next line runs the event loop until
        // that has happened or the wait times out.
        run.ChartWindowIdle[0] = true;
        QTRY_VERIFY(chart.isNull());

        // Charts loads a new window, which takes the main chart's settings again.
        f.window->Command_charts->click();
        QVERIFY(!f.window->chartWindows[0].isNull());
        QVERIFY(f.rig.app->run.ChartWindowOpen[0]);
    }
};

// Creates the application object the widgets need and runs the test class. The moc file is
// included because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestChartWindow)
#include "tst_chart_window.moc"
