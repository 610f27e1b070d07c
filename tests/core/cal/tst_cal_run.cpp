// The judgement and the texts of a CAL run.
#include "core/cal/CalRun.h"

#include <QTest>

// Runs tables of inputs through the functions that judge a deviation, build the captions and cut
// values out of meter replies. They take plain numbers and strings and return text or a number, so
// no meter is needed and the tests share no state. Blanks in the expected texts are part of the
// result and are compared exactly.
class TestCalRun : public QObject {
    Q_OBJECT
private slots:
    // The size of the deviation counts, not its sign. At or above the limit it fails; otherwise
    // above 0.5 it warns, and up to and including 0.5 it passes. The number has at most two
    // decimals and keeps its point: -0.126 gives "-0.13", 0 gives "0.".
    void judgement_data() {
        QTest::addColumn<double>("deviation");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("word");
        QTest::newRow("zero") << 0.0 << 2.0 << "CAL Pass (0.)"
                              << "CAL PASS ";
        QTest::newRow("at the threshold") << 0.5 << 2.0 << "CAL Pass (0.5)"
                                          << "CAL PASS ";
        QTest::newRow("over the threshold") << 0.51 << 2.0 << "CAL Warning (0.51)"
                                            << "CAL WARNING ";
        QTest::newRow("negative warning") << -0.75 << 2.0 << "CAL Warning (-0.75)"
                                          << "CAL WARNING ";
        QTest::newRow("negative pass") << -0.126 << 2.0 << "CAL Pass (-0.13)"
                                       << "CAL PASS ";
        QTest::newRow("at the limit") << 2.0 << 2.0 << "CAL Fail (2.)"
                                      << "CAL FAIL ";
        QTest::newRow("negative at the limit") << -1.5 << 1.5 << "CAL Fail (-1.5)"
                                               << "CAL FAIL ";
        // The limit is judged before the threshold: 0.3 would pass against 0.5, but it has reached
        // its own limit of 0.3.
        QTest::newRow("limit under the threshold") << 0.3 << 0.3 << "CAL Fail (0.3)"
                                                   << "CAL FAIL ";
        // With a limit of 0 even a deviation of 0 has reached the limit, so a missing limit cannot
        // produce a pass.
        QTest::newRow("no limit read") << 0.0 << 0.0 << "CAL Fail (0.)"
                                       << "CAL FAIL ";
    }
    void judgement() {
        QFETCH(double, deviation);
        QFETCH(double, limit);
        QFETCH(QString, result);
        QFETCH(QString, word);
        const CalVerdict verdict = JudgeCal(deviation, limit);
        QCOMPARE(verdict.ResultText, result);
        QCOMPARE(verdict.VerdictWord, word);
    }

    // The deviation is written as in the verdict text, and the countdown is padded to three
    // digits, so 7 becomes "007".
    void verifyingCaption_data() {
        QTest::addColumn<double>("deviation");
        QTest::addColumn<int>("countdown");
        QTest::addColumn<QString>("caption");
        QTest::newRow("example") << 0.12 << 185 << "  Verifying   0.12     185";
        QTest::newRow("zero") << 0.0 << 7 << "  Verifying   0.     007";
        QTest::newRow("one and a half") << 1.5 << 60 << "  Verifying   1.5     060";
        QTest::newRow("rounded") << 0.126 << 1 << "  Verifying   0.13     001";
        QTest::newRow("negative") << -0.4 << 0 << "  Verifying   -0.4     000";
    }
    void verifyingCaption() {
        QFETCH(double, deviation);
        QFETCH(int, countdown);
        QFETCH(QString, caption);
        QCOMPARE(VerifyingCaption(deviation, countdown), caption);
    }

    // The value is everything from the sixth character on. "R 34 " fills five places, so the
    // serial number starts clean, while after "R 268" the separating blank is still part of the
    // value.
    void replyFields_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("countdown");
        QTest::newRow("countdown") << "R 268 185"
                                   << " 185" << 185;
        // Rounding half up would give 3 here.
        QTest::newRow("half to even") << "R 268 2.5"
                                      << " 2.5" << 2;
        QTest::newRow("negative") << "R 268 -3"
                                  << " -3" << -3;
        // Text that is not a number counts as 0, and so does an empty reply.
        QTest::newRow("serial number") << "R 34 NX104233"
                                       << "NX104233" << 0;
        QTest::newRow("empty reply") << ""
                                     << "" << 0;
    }
    void replyFields() {
        QFETCH(QString, reply);
        QFETCH(QString, value);
        QFETCH(int, countdown);
        QCOMPARE(CalReplyValue(reply), value);
        QCOMPARE(CalCountdownValue(reply), countdown);
    }

    // The temperature is five characters cut from the fifth place, blank included, not rounded: "R
    // 12 21.46" gives " 21.4", where rounding would give 21.5. A 1 as the sixth character of the
    // unit reply means C, anything else F.
    void temperature_data() {
        QTest::addColumn<QString>("temperatureReply");
        QTest::addColumn<QString>("unitReply");
        QTest::addColumn<QString>("text");
        QTest::newRow("celsius") << "R 12 21.46"
                                 << "R 38 1"
                                 << " 21.4 C";
        QTest::newRow("fahrenheit") << "R 12 70.63"
                                    << "R 38 0"
                                    << " 70.6 F";
        // The extra 0 in the index moves the 1 to the seventh place; the sixth is now a blank,
        // which reads as F.
        QTest::newRow("unit code not at its place") << "R 12 21.46"
                                                    << "R 038 1"
                                                    << " 21.4 F";
        QTest::newRow("short reply") << "R 12 5"
                                     << "R 38 1"
                                     << " 5 C";
        QTest::newRow("no replies") << ""
                                    << ""
                                    << " F";
    }
    void temperature() {
        QFETCH(QString, temperatureReply);
        QFETCH(QString, unitReply);
        QFETCH(QString, text);
        QCOMPARE(CalTemperatureText(temperatureReply, unitReply), text);
    }
};

QTEST_MAIN(TestCalRun)
#include "tst_cal_run.moc"
