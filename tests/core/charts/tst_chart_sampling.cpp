// How the trends take a reading, and the chart window's box checks and layout, without a window.
#include "core/charts/ChartSampling.h"
#include "core/charts/ChartWindowRules.h"

#include <QTest>

namespace {

// Inside QCOMPARE, the parentheses of this call keep the commas of a braced list from splitting
// the macro's arguments.
QList<double> Series(std::initializer_list<double> values) {
    return QList<double>(values);
}

// 1, 2, ... count
QList<double> Ascending(int count, double first = 1) {
    // A second argument moves the start: Ascending(19, 2) is 2 to 20.
    QList<double> values;
    for (int k = 0; k < count; ++k)
        values.append(first + k);
    return values;
}

// Rows count from 1 and the list from 0, hence the row - 1. The row count is set first because the
// loop runs up to it.
ChartRows RowsOf(const QList<double>& values) {
    ChartRows rows;
    rows.SetRowCount(static_cast<int>(values.size()));
    for (int row = 1; row <= rows.RowCount(); ++row)
        rows.SetValue(row, values[row - 1]);
    return rows;
}

// A single row stands for a series without samples yet; the first sample then fills the whole
// chart.
ChartRows FreshRows() {
    ChartRows rows;
    rows.SetRowCount(1);
    return rows;
}

} // namespace

// Covers the path from a reading to the axis: a sample is written into ChartRows, the call reports
// the span of the values it wrote, and RangeByMode turns a span into axis limits. The main chart
// and the chart window have separate sampling functions that treat a changed point count
// differently. The box checks and the layout are functions of their arguments alone and need no
// rows.
class TestChartSampling : public QObject {
    Q_OBJECT
private slots:
    // One reading fills all 20 rows, so the chart starts as a flat line and the span has equal
    // ends.
    void mainChartFreshFill() {
        ChartRows rows = FreshRows();
        const MainChartSample sample = AddMainChartSample(rows, 20, 7.25);
        QVERIFY(sample.fresh);
        QCOMPARE(rows.Values(), QList<double>(20, 7.25));
        QCOMPARE(rows.Row(), 20);
        QCOMPARE(sample.span.smallest, 7.25);
        QCOMPARE(sample.span.largest, 7.25);
    }

    // The first sample fills the five rows with 1. Each later one moves the rows along and goes in
    // last: 1 1 1 1 2, then 1 1 1 2 3, until the sixth leaves 2 to 6.
    void mainChartShiftsWhenFull() {
        ChartRows rows = FreshRows();
        for (double value = 1; value <= 6; ++value)
            AddMainChartSample(rows, 5, value);
        QCOMPARE(rows.Values(), Series({2, 3, 4, 5, 6}));
    }

    void mainChartRaisedAndLoweredPoints() {
        ChartRows raised = RowsOf(Ascending(20));
        const MainChartSample grown = AddMainChartSample(raised, 30, 100);
        QVERIFY(!grown.fresh);
        // 19 old points, 2 to 20, then ten copies of 20, then the sample make 30 rows. The 1 has
        // moved out, which is why the smallest value below is 2.
        QList<double> expected = Ascending(19, 2);
        expected += QList<double>(10, 20); // the added rows carry the newest old point along
        expected.append(100);
        QCOMPARE(raised.Values(), expected);
        QCOMPARE(grown.span.smallest, 2.0);
        QCOMPARE(grown.span.largest, 100.0);

        // Lowered: the current row is no longer the last setting, so only the last row changes.
        ChartRows lowered = RowsOf(Ascending(30));
        const MainChartSample replaced = AddMainChartSample(lowered, 20, 100);
        expected = Ascending(29);
        expected.append(100);
        QCOMPARE(lowered.Values(), expected);
        // The span covers what this call wrote, not the whole chart: the rows still hold 1 to 29,
        // but only the 100 was written.
        QCOMPARE(replaced.span.smallest, 100.0);
    }

    // Unlike the main chart, the chart window adapts to a new point count at the old end of the
    // series, so the newest points stay next to the new sample. Each row adds the value 100.
    void chartWindowSample_data() {
        QTest::addColumn<QList<double>>("before"); // empty: a fresh series
        QTest::addColumn<int>("points");
        QTest::addColumn<QList<double>>("after");
        QTest::newRow("fresh") << QList<double>{} << 20 << QList<double>(20, 100);
        QTest::newRow("full: one row along") << Ascending(5) << 5 << Series({2, 3, 4, 5, 100});
        // 20 old points and the sample make 21 rows; the nine missing ones go in front as copies
        // of the oldest point, 1. Round brackets matter: QList<double>{9, 1} would be a list of
        // two values.
        QList<double> raised = QList<double>(9, 1) + Ascending(20);
        raised.append(100);
        QTest::newRow("raised 20 to 30") << Ascending(20) << 30 << raised;
        // The newest 19 of the 30 points, 12 to 30, stay and the sample is the 20th.
        QList<double> lowered = Ascending(19, 12);
        lowered.append(100);
        QTest::newRow("lowered 30 to 20") << Ascending(30) << 20 << lowered;
        // The sample itself fills the added row, so no point is dropped and no copy is needed.
        QTest::newRow("raised by one") << Ascending(4) << 5 << Series({1, 2, 3, 4, 100});
    }
    void chartWindowSample() {
        QFETCH(QList<double>, before);
        QFETCH(int, points);
        QFETCH(QList<double>, after);
        ChartRows rows = before.isEmpty() ? FreshRows() : RowsOf(before);
        const WrittenSpan span = AddChartWindowSample(rows, points, 100);
        QCOMPARE(rows.Values(), after);
        QCOMPARE(rows.Row(), points);
        // The span covers every point of the new series.
        QCOMPARE(span.smallest, *std::min_element(after.begin(), after.end()));
        QCOMPARE(span.largest, 100.0);
    }

    // Mode 0 puts the margin around the reference, half on each side: 0.2 % of 100 is 0.2, so 99.9
    // to 100.1. Mode 1 takes the fixed limits and ignores the written values. Other modes use the
    // span.
    void ranges_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("reference");
        QTest::addColumn<QList<double>>("written");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::newRow("margin 0.2 % of 100") << 0 << 100.0 << QList<double>{} << 99.9 << 100.1;
        // A percentage of 0 would give an axis without height, so the range becomes 1 to each
        // side.
        QTest::newRow("margin around 0") << 0 << 0.0 << QList<double>{} << -1.0 << 1.0;
        QTest::newRow("fixed") << 1 << 100.0 << Series({70, 80}) << 25.0 << 50.0;
        QTest::newRow("automatic") << 2 << 0.0 << Series({3, -4, 8}) << -4.0 << 8.0;
        // The lower end does not rise above 1e6: the smallest value is 2e6, but the axis starts at
        // 1e6. The last row is the mirror case, with the upper end held at -1e6.
        QTest::newRow("automatic above 1e6") << 2 << 0.0 << Series({2e6, 3e6}) << 1e6 << 3e6;
        QTest::newRow("any other mode is automatic") << 7 << 0.0 << Series({-3e6}) << -3e6 << -1e6;
    }
    void ranges() {
        QFETCH(int, mode);
        QFETCH(double, reference);
        QFETCH(QList<double>, written);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        WrittenSpan span;
        for (const double value : written)
            span.Include(value);
        const AxisRange range = RangeByMode(mode, reference, 0.2f, 25.0f, 50.0f, span);
        // The margin is a single-precision setting: 0.2 is not exact.
        QVERIFY2(qAbs(range.minimum - minimum) < 1e-6, qPrintable(QString::number(range.minimum)));
        QVERIFY2(qAbs(range.maximum - maximum) < 1e-6, qPrintable(QString::number(range.maximum)));
    }

    // A reading can be refused for its value, as with -1e9 and NaN, or through the second
    // argument. A quantity without a parameter gives -1, and a title outside the list is an empty
    // optional.
    void samplesAndQuantities() {
        QVERIFY(IsChartSample(12.5, false));
        QVERIFY(!IsChartSample(-1e9, false));
        QVERIFY(!IsChartSample(0, true));
        QVERIFY(!IsChartSample(qQNaN(), false));
        QCOMPARE(QuantityParameter(0), 0);
        QCOMPARE(QuantityParameter(1), 20);
        QCOMPARE(QuantityParameter(2), 12);
        QCOMPARE(QuantityParameter(3), -1);
        // value_or keeps a missing title from being dereferenced; the comparison then fails with
        // an empty text.
        QCOMPARE(QuantityTitle(2).value_or(QString()), QStringLiteral("TEMPERATURE"));
        QVERIFY(!QuantityTitle(-1));
        QCOMPARE(TimeSpanText(400, QStringLiteral("#.0")), QStringLiteral("TIME ( 400.0 secs )"));
    }

    // The value column counts for accepted rows only, so its 0.0 in the refused and ignored rows
    // is a filler.
    void boxChecks_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("other"); // the other limit box for min and max
        QTest::addColumn<bool>("enter");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<double>("value");
        const int ok = static_cast<int>(BoxVerdict::Accepted);
        const int no = static_cast<int>(BoxVerdict::Refused);
        const int ignored = static_cast<int>(BoxVerdict::Ignored);
        QTest::newRow("1000 points with Enter") << "points"
                                                << "1000"
                                                << "" << true << ok << 1000.0;
        // The upper bound depends on how the box is left: 1000 is accepted with Enter, while on
        // leaving 300 is accepted and 500 refused.
        QTest::newRow("500 points leaving") << "points"
                                            << "500"
                                            << "" << false << no << 0.0;
        QTest::newRow("300 points leaving") << "points"
                                            << "300"
                                            << "" << false << ok << 300.0;
        // Rounded to a whole number before the lower bound is checked: 4.6 becomes 5 and is
        // accepted, 4 is refused.
        QTest::newRow("points rounded") << "points"
                                        << "4.6"
                                        << "" << true << ok << 5.0;
        QTest::newRow("4 points") << "points"
                                  << "4"
                                  << "" << true << no << 0.0;
        // Text that is no number is ignored in the points box but refused in the rate box.
        QTest::newRow("points not a number") << "points"
                                             << "ten"
                                             << "" << true << ignored << 0.0;
        // 1e40 does not fit an int, and converting it would be undefined in C++, so it has to be
        // refused before any conversion.
        QTest::newRow("points too large") << "points"
                                          << "1e40"
                                          << "" << true << no << 0.0;
        QTest::newRow("rate 0.5") << "rate"
                                  << "0.5"
                                  << "" << true << ok << 0.5;
        QTest::newRow("rate 10.5") << "rate"
                                   << "10.5"
                                   << "" << true << no << 0.0;
        QTest::newRow("rate not a number") << "rate"
                                           << "fast"
                                           << "" << true << no << 0.0;
        QTest::newRow("margin 100") << "margin"
                                    << "100"
                                    << "" << true << ok << 100.0;
        QTest::newRow("margin below 0") << "margin"
                                        << "-1"
                                        << "" << true << no << 0.0;
        // The two limit boxes differ on equality: a minimum equal to the maximum is accepted, a
        // maximum equal to the minimum is refused.
        QTest::newRow("min equal to max") << "min"
                                          << "50"
                                          << "50" << true << ok << 50.0;
        QTest::newRow("min above max") << "min"
                                       << "51"
                                       << "50" << true << no << 0.0;
        // Below the maximum of 50, so the order is right; the value is refused for its size alone.
        QTest::newRow("min beyond 1e6") << "min"
                                        << "-1000001"
                                        << "50" << true << no << 0.0;
        QTest::newRow("min against no number") << "min"
                                               << "10"
                                               << "x" << true << no << 0.0;
        QTest::newRow("max equal to min") << "max"
                                          << "25"
                                          << "25" << true << no << 0.0;
        QTest::newRow("max above min") << "max"
                                       << "25.5"
                                       << "25" << false << ok << 25.5;
        QTest::newRow("max against no number") << "max"
                                               << "60"
                                               << "" << true << no << 0.0;
    }
    void boxChecks() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, other);
        QFETCH(bool, enter);
        // Only the points check takes the way of leaving. A box name that matches none of the
        // others ends up in CheckMaxBox, so a misspelt row would test the wrong box.
        const BoxCheck check = box == "points" ? CheckPointsBox(text, enter ? BoxExit::Enter : BoxExit::Leave)
                               : box == "rate" ? CheckRateBox(text)
                               : box == "margin" ? CheckMarginBox(text)
                               : box == "min"    ? CheckMinBox(text, other)
                                                 : CheckMaxBox(text, other);
        QTEST(static_cast<int>(check.verdict), "verdict");
        if (check.verdict == BoxVerdict::Accepted)
            QTEST(check.value, "value");
    }

    // With the settings in one row the frame is centred: (12700 - 10460) / 2 = 1120. In two rows
    // it stays 120 from the left. In each row the chart starts 120 below the frame, is 365
    // narrower than the window and ends 540 above its bottom: 8000 - 1620 - 540 = 5840.
    void layout_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("twoRows");
        // frame left, width and height, chart top, width and height, label left and top
        QTest::addColumn<QList<int>>("places");
        QTest::newRow("wide") << 12700 << 8000 << false
                              << QList<int>{1120, 10460, 1500, 1620, 12335, 5840, 5680, 7085};
        QTest::newRow("settings width")
            << 10700 << 7500 << false << QList<int>{120, 10460, 1500, 1620, 10335, 5340, 4680, 6585};
        // Half a 1280 pixel screen: the settings in two rows, the chart below them.
        QTest::newRow("narrow") << 9570 << 7500 << true
                                << QList<int>{120, 5580, 2460, 2580, 9205, 4380, 2975, 6585};
    }
    void layout() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QList<int>, places);
        const ChartWindowPlaces p = ChartWindowLayout(width, height);
        QTEST(p.twoRows, "twoRows");
        QCOMPARE((QList<int>{p.frameLeft, p.frameWidth, p.frameHeight, p.chartTop, p.chartWidth,
                             p.chartHeight, p.labelLeft, p.labelTop}),
                 places);
    }
};

QTEST_MAIN(TestChartSampling)
#include "tst_chart_sampling.moc"
