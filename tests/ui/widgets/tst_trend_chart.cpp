// The chart adapter: its rows, the ranges its value axis can show, and its drawing.
#include "ui/widgets/TrendChart.h"

#include <QTest>

// Rows count from 1: row 0 is only what an emptied table reports as current, and writing to it is
// refused.
class TestTrendChart : public QObject {
    Q_OBJECT
private slots:
    // The reset the main charts do at start-up ends fresh with one zero row.
    void resetLeavesAFreshChart() {
        ChartRows rows;
        // The table is dirtied first, so a value or current row that outlived the reset would show
        // in the checks below.
        rows.SetRowCount(3);
        rows.SetValue(3, 7);
        rows.SetRow(1);
        rows.SetRowCount(1);
        // Going through zero rows drops the old values. Shrinking to one row alone would keep what
        // row 1 held.
        rows.SetRowCount(0);
        QCOMPARE(rows.Row(), 0);
        rows.SetRowCount(1);
        rows.SetRow(1);
        QVERIFY(rows.IsFresh());
        QCOMPARE(rows.Values(), QList<double>{0.0});
    }

    void rowsGrowShrinkAndRefuse() {
        ChartRows rows;
        rows.SetRowCount(2);
        QVERIFY(rows.SetValue(2, 4.5));
        rows.SetRowCount(4); // new rows repeat the last value
        // Row 1 was never written and stays 0, while rows 3 and 4 copy the 4.5 of row 2.
        QCOMPARE(rows.Values(), (QList<double>{0, 4.5, 4.5, 4.5}));
        // Adding rows does not move the current row, which the write to row 2 had set.
        QCOMPARE(rows.Row(), 2);
        QVERIFY(rows.SetValue(4, 9));
        rows.SetRowCount(3); // the current row stays within the rows
        QCOMPARE(rows.Row(), 3);
        // Row 4 went with the shrink, so writing it fails like any row outside 1 to 3. Reading
        // outside gives 0.0 instead of failing.
        QVERIFY(!rows.SetValue(4, 1));
        QVERIFY(!rows.SetValue(0, 1));
        QVERIFY(!rows.SetRow(5));
        QCOMPARE(rows.Value(9), 0.0);

        ChartRows copy;
        copy.CopyFrom(rows);
        QCOMPARE(copy.Values(), rows.Values());
        QCOMPARE(copy.Row(), 3); // written last
        rows.SetRowCount(1);
        copy.CopyFrom(rows);
        QVERIFY(copy.IsFresh()); // a one-row chart handed over is filled afresh
    }

    void showableRange_data() {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("shownMin");
        QTest::addColumn<double>("shownMax");
        QTest::newRow("ordinary") << 25.0 << 50.0 << true << 25.0 << 50.0;
        // An axis needs some width, so 100 is opened by 0.1 to each side.
        QTest::newRow("no width: widened around the value") << 100.0 << 100.0 << true << 99.9 << 100.1;
        // A margin in proportion to the value would be nothing at zero, hence a fixed 1 to each
        // side.
        QTest::newRow("no width at zero") << 0.0 << 0.0 << true << -1.0 << 1.0;
        QTest::newRow("reversed: negative centre") << -99.9 << -100.1 << true << -100.1 << -99.9;
        // When no range is expected, the last two columns are only fillers: the test compares them
        // only if a range came back.
        QTest::newRow("a number missing") << qQNaN() << 1.0 << false << 0.0 << 0.0;
        QTest::newRow("infinite") << 0.0 << qInf() << false << 0.0 << 0.0;
    }
    void showableRange() {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(bool, shown);
        const std::optional<AxisRange> range = ShowableRange(minimum, maximum);
        QCOMPARE(range.has_value(), shown);
        if (range) {
            QTEST(range->minimum, "shownMin");
            QTEST(range->maximum, "shownMax");
        }
    }

    void chartDrawsRowsAndKeepsARefusedRange() {
        TrendChart chart;
        ChartRows rows;
        rows.SetRowCount(1000);
        for (int row = 1; row <= 1000; ++row)
            rows.SetValue(row, row * 0.5);
        chart.SetRows(rows); // automatic scaling is on at first
        QCOMPARE(chart.RowCount(), 1000);
        QCOMPARE(chart.Row(), 1000);
        // The rows run from 1 * 0.5 to 1000 * 0.5, and automatic scaling takes exactly these ends.
        QCOMPARE(chart.AxisMinimum(), 0.5);
        QCOMPARE(chart.AxisMaximum(), 500.0);

        chart.SetAutoScale(false);
        QVERIFY(chart.SetAxisRange(25, 50));
        // The value lies below the fixed range, so the minimum would follow it down if automatic
        // scaling were still on.
        rows.SetValue(1, -7);
        chart.SetRows(rows);
        QCOMPARE(chart.AxisMinimum(), 25.0);
        QVERIFY(!chart.SetAxisRange(qQNaN(), 1));
        QCOMPARE(chart.AxisMaximum(), 50.0);

        chart.SetTitle(QStringLiteral("FLOW"));
        chart.SetAxisTitle(QStringLiteral("TIME ( 40.0 secs )"));
        QCOMPARE(chart.Title(), QStringLiteral("FLOW"));
        QCOMPARE(chart.AxisTitle(), QStringLiteral("TIME ( 40.0 secs )"));
    }
};

QTEST_MAIN(TestTrendChart)
#include "tst_trend_chart.moc"
