/*
 * Checks how numbers and dates are read from text and written as text, each rule by a table of
 * rows. Qt Test calls a slot ending in _data once to build the rows, then runs the slot of the
 * same name once per row, fetching the columns by name. The default locale is shared state:
 * writing depends on it and reading must not, so it is set again before each run. The last test
 * switches to German to show which functions follow it.
 */
#include "core/tables/NumberText.h"

#include <QDate>
#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Turns a date and time into a day number: whole days since 30 December 1899, plus the time as a
// fraction of the 86400000 milliseconds in a day. 5 March 2024 at 14:03:59 is day 45356 plus 50639
// / 86400, about 45356.5861.
double DayNumberOf(const QDate& date, const QTime& time) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every row, so a test that changes the default locale cannot affect
    // the next one. The expected texts with a point as decimal sign depend on it.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    // The rows describe a reader that takes the longest number at the start of the text and
    // ignores the rest. Text that does not begin with a number gives 0, so the result alone cannot
    // tell "0" from a failure.
    void valueOfText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("only blanks") << "   " << 0.0;
        QTest::newRow("leading blanks") << "  12.5" << 12.5;
        QTest::newRow("reply value field") << " -3.25\r" << -3.25;
        // Blanks, tabs and line feeds are skipped even between digits, so four separate digits
        // join into 1234.
        QTest::newRow("blanks tabs and line feeds inside") << "1 2\t3\n4" << 1234.0;
        QTest::newRow("blank after sign") << "- 3" << -3.0;
        QTest::newRow("plus sign") << "+7" << 7.0;
        QTest::newRow("two signs") << "--5" << 0.0;
        QTest::newRow("point first") << "-.5" << -0.5;
        QTest::newRow("exponent E") << "1.5E3" << 1500.0;
        // D is taken as an exponent letter like E: 2 times 10 to the power -2 is 0.02.
        QTest::newRow("exponent D negative") << "2D-2" << 0.02;
        QTest::newRow("small letter exponent") << "3e+2" << 300.0;
        QTest::newRow("exponent without digits") << "5E" << 5.0;
        QTest::newRow("stops at a letter") << "12abc" << 12.0;
        QTest::newRow("stops at a comma") << "12,5" << 12.0;
        QTest::newRow("second point stops") << "1.2.3" << 1.2;
        QTest::newRow("NaN") << "NaN" << 0.0;
        QTest::newRow("whole reply begins with a letter") << "R 22 5" << 0.0;
        // A value too large for a double becomes the largest finite one, so infinity never reaches
        // the caller here.
        QTest::newRow("huge exponent saturates") << "1E999" << std::numeric_limits<double>::max();
        QTest::newRow("negative huge exponent") << "-1E999" << -std::numeric_limits<double>::max();
        QTest::newRow("tiny exponent gives 0") << "1E-999" << 0.0;
        // The exponent 310 alone is beyond a double, but the four places after the point bring the
        // value back to 1e306. Saturation must be judged on the whole value, not on the exponent.
        QTest::newRow("many leading zeros, huge exponent") << "0.0001E310" << 1e306;
    }
    void valueOfText() {
        QFETCH(QString, text);
        QFETCH(double, value);
        // For doubles QCOMPARE allows a tiny relative difference, but against an expected 0 only
        // an exact zero passes.
        QCOMPARE(ValueOfText(text), value);
    }

    // Stricter than ValueOfText: the whole text must be one number with at least one digit. "12a"
    // reads as 12 there but is not numeric here, and empty text reads as 0 but is not numeric
    // either.
    void isNumericText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("number") << "12.5" << true;
        QTest::newRow("blanks around") << "  -3 " << true;
        QTest::newRow("point last") << "5." << true;
        QTest::newRow("exponent") << "1E5" << true;
        QTest::newRow("blank inside") << "1 2" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks only") << "  " << false;
        QTest::newRow("point only") << "." << false;
        QTest::newRow("sign only") << "-" << false;
        QTest::newRow("exponent without digits") << "1E" << false;
        QTest::newRow("trailing letter") << "12a" << false;
        QTest::newRow("NaN") << "NaN" << false;
    }
    void isNumericText() {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(IsNumericText(text), numeric);
    }

    // Exact halves go to the even neighbour, so 1.5 and 2.5 both give 2. NaN gives 0 and values
    // outside the integer range stop at its limits, because a plain cast of such values is
    // undefined in C++.
    void roundHalfEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<qlonglong>("rounded");
        QTest::newRow("0.5") << 0.5 << 0LL;
        QTest::newRow("1.5") << 1.5 << 2LL;
        QTest::newRow("2.5") << 2.5 << 2LL;
        QTest::newRow("-2.5") << -2.5 << -2LL;
        QTest::newRow("-1.5") << -1.5 << -2LL;
        QTest::newRow("2.6") << 2.6 << 3LL;
        QTest::newRow("-0.4") << -0.4 << 0LL;
        QTest::newRow("NaN") << std::nan("") << 0LL;
        QTest::newRow("beyond range") << 1e300 << std::numeric_limits<qlonglong>::max();
        QTest::newRow("beyond range negative") << -1e300 << std::numeric_limits<qlonglong>::min();
    }
    void roundHalfEven() {
        QFETCH(double, value);
        QFETCH(qlonglong, rounded);
        QCOMPARE(RoundHalfEven(value), rounded);
    }

    // In a pattern, 0 forces a digit and # shows one only when needed. Rounding to the number of
    // decimal places comes first, then optional zeros are dropped.
    void formatNumber_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        // The point belongs to the pattern and stays even when no decimal follows it.
        QTest::newRow("point kept without decimals") << 5.0 << "0.##"
                                                     << "5.";
        QTest::newRow("zero with 0.##") << 0.0 << "0.##"
                                        << "0.";
        QTest::newRow("two decimals") << 567.891 << "0.##"
                                      << "567.89";
        QTest::newRow("half up on last kept digit") << 0.126 << "0.##"
                                                    << "0.13";
        QTest::newRow("one and a half") << 1.5 << "0.##"
                                        << "1.5";
        QTest::newRow("0. rounds to whole") << 12345.5 << "0."
                                            << "12346.";
        // Halves go away from zero here, unlike RoundHalfEven, which gives 2 for the same 2.5. The
        // two cannot stand in for each other.
        QTest::newRow("half away from zero") << 2.5 << "0"
                                             << "3";
        QTest::newRow("negative half away from zero") << -2.5 << "0"
                                                      << "-3";
        QTest::newRow("negative two decimals") << -1.07 << "0.00"
                                               << "-1.07";
        QTest::newRow("negative sentinel") << -1e9 << "0.0"
                                           << "-1000000000.0";
        // The double nearest to 1.005 lies slightly below it, so rounding the binary value would
        // give 1.00. The expected 1.01 needs rounding on the decimal digits.
        QTest::newRow("decimal view of binary half") << 1.005 << "0.00"
                                                     << "1.01";
        QTest::newRow("carry into new digit") << 9.9996 << "0.000"
                                              << "10.000";
        // With one decimal 999.96 becomes 1000.0, and only then is the zero dropped. Dropping
        // zeros before the carry would leave the zero in place.
        QTest::newRow("carry then trailing zeros dropped") << 999.96 << "0.#"
                                                           << "1000.";
        QTest::newRow("tiny value nine optional decimals") << 1e-7 << "0.#########"
                                                           << "0.0000001";
        // Half of the ninth decimal is 5e-10, so 4e-10 rounds down to nothing and just the zero
        // and the point remain.
        QTest::newRow("below all nine decimals") << 4e-10 << "0.#########"
                                                 << "0.";
        QTest::newRow("optional integer digit") << 400.0 << "#.0"
                                                << "400.0";
        QTest::newRow("no integer digit when zero") << 0.5 << "#.0"
                                                    << ".5";
        QTest::newRow("three digit countdown") << 185.0 << "000"
                                               << "185";
        QTest::newRow("leading zeros") << 7.0 << "000"
                                       << "007";
        QTest::newRow("five fixed decimals") << 0.5 << "0.00000"
                                             << "0.50000";
        QTest::newRow("four fixed decimals") << 1.23456 << "0.0000"
                                             << "1.2346";
        QTest::newRow("one decimal") << 21.46 << "0.0"
                                     << "21.5";
        QTest::newRow("no grouping") << 1234567.0 << "0"
                                     << "1234567";
        // 1e20 is beyond a 64-bit integer, so the whole part cannot be written by way of
        // qlonglong.
        QTest::newRow("large value") << 1e20 << "0."
                                     << "100000000000000000000.";
        QTest::newRow("literal suffix") << 0.25 << "0.0 Sec"
                                        << "0.3 Sec";
        QTest::newRow("NaN") << std::nan("") << "0.000000"
                             << "NaN";
        QTest::newRow("empty pattern is plain text") << 12.5 << ""
                                                     << "12.5";
    }
    void formatNumber() {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QCOMPARE(FormatNumber(value, pattern), text);
    }

    // Text with at most fifteen significant digits, always with a point. An exponent appears once
    // the whole part needs sixteen digits, from 1E15, and for 2e-16, while 1e-15 is still written
    // out.
    void plainNumberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal") << 12.5 << "12.5";
        QTest::newRow("whole") << 20.0 << "20";
        QTest::newRow("negative whole") << -20.0 << "-20";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("below one") << 0.05 << "0.05";
        // The sum is stored as about 0.30000000000000004. Fifteen digits cut that tail off.
        QTest::newRow("binary noise hidden") << 0.1 + 0.2 << "0.3";
        QTest::newRow("fifteen digits") << 1.0 / 3.0 << "0.333333333333333";
        QTest::newRow("largest without exponent") << 123456789012345.0 << "123456789012345";
        QTest::newRow("exponent from 1E15") << 1e15 << "1E+15";
        QTest::newRow("large with exponent") << -1.5e20 << "-1.5E+20";
        QTest::newRow("smallest without exponent") << 1e-15 << "0.000000000000001";
        QTest::newRow("small with exponent") << 2e-16 << "2E-16";
    }
    void plainNumberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(PlainNumberText(value), text);
    }

    void formatDate_data() {
        QTest::addColumn<double>("dayNumber");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        const double run = DayNumberOf(QDate(2024, 3, 5), QTime(14, 3, 59));
        QTest::newRow("certificate date") << run << "mmmm dd yyyy"
                                          << "March 05 2024";
        QTest::newRow("certificate time") << run << "hh:nn:ss"
                                          << "14:03:59";
        QTest::newRow("logger line") << run << "m/d/yy hh:mm:ss  "
                                     << "3/5/24 14:03:59  ";
        QTest::newRow("day zero") << 0.0 << "m/d/yy hh:mm:ss  "
                                  << "12/30/99 00:00:00  ";
        // Here mm after hh means minutes: it gives 05 although the month is 12. In "mmmm dd yyyy"
        // the same letter stands for the month, and nn is minutes in "hh:nn:ss".
        QTest::newRow("late December two digits")
            << DayNumberOf(QDate(2023, 12, 31), QTime(9, 5, 7)) << "m/d/yy hh:mm:ss  "
            << "12/31/23 09:05:07  ";
        // The value is 0.0000001 day, about 9 milliseconds, before midnight. Date and time must
        // come from the same rounded moment, otherwise the result would be March 15 with 00:00:00.
        QTest::newRow("fraction rounds into next day") << 45000.9999999 << "mmmm dd yyyy hh:nn:ss"
                                                       << "March 16 2023 00:00:00";
    }
    void formatDate() {
        QFETCH(double, dayNumber);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QCOMPARE(FormatDate(dayNumber, pattern), text);
    }

    // The workstation's regional settings decide what is written, never what is read.
    void regionalSettings() {
        // No reset is needed at the end: init sets the locale before any further run, and
        // cleanupTestCase restores the system's.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(FormatNumber(12.5, "0.00"), QString("12,50"));
        QCOMPARE(FormatNumber(5.0, "0.##"), QString("5,"));
        // German groups thousands with a point, but no grouping may appear in the written number.
        QCOMPARE(FormatNumber(1234567.0, "0.0"), QString("1234567,0"));
        QCOMPARE(PlainNumberText(12.5), QString("12.5")); // goes to the meter
        // Even with a comma as the local decimal sign, reading stops at it and gives 12.
        QCOMPARE(ValueOfText("12,5"), 12.0);
        QCOMPARE(FormatDate(DayNumberOf(QDate(2024, 3, 5), QTime(0, 0)), "mmmm dd yyyy"),
                 QString("März 05 2024"));
    }
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
