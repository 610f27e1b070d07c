// The CAL log: scrambling, field extraction, line formats, the file and the viewer's text.
#include "core/cal/CalLog.h"
#include "ui/cal/CalLogViewer.h"

#include <QFile>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A file that cannot be opened reads as empty, so a missing log fails the byte comparison.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a record whose fields are fixed except for the serial number and comment. The blanks
// inside the verdict, temperature and tag are part of the values and must reach the log line
// unchanged.
CalRecord Record(const QString& serial, const QString& comment = QStringLiteral("first run")) {
    CalRecord record;
    record.SerialNumber = serial;
    // Whole days count from 30 December 1899, which makes 5 March 2024 day 45356. The time is a
    // fraction of a day: 50639 seconds of 86400, about 0.5861.
    record.RunTime = 45356 + (14 * 3600 + 3 * 60 + 59) / 86400.0; // 5 March 2024, 14:03:59
    record.Deviation = 0.123;
    record.Verdict = QStringLiteral("CAL PASS ");
    record.Temperature = QStringLiteral(" 21.4 C");
    record.PerformedBy = QStringLiteral("J. Doe");
    record.MeterTag = QStringLiteral(" ");
    record.Comment = comment;
    return record;
}

// The width of a full viewer line; empty log lines are padded to it too.
const QString Blanks108 = QString(108, QLatin1Char(' '));
} // namespace

// The tests build on each other's subjects: first the alphabets and the substitution, then fields
// and lines, then the file, and last the viewer that shows it.
class TestCalLog : public QObject {
    Q_OBJECT
private slots:
    // Codes 32 to 126 are 95 characters, and leaving out the double quote makes 94. With the size
    // fixed at 94 and each expected character counted once, the scrambled alphabet can hold no
    // duplicate and no stranger, so the substitution can be undone.
    void alphabetsArePermutationsWithTheBlankFirst() {
        QCOMPARE(PlainAlphabet.size(), 94);
        QCOMPARE(ScrambledAlphabet.size(), 94);
        QCOMPARE(ScrambledAlphabet[0], QLatin1Char(' '));
        for (int code = 32; code <= 126; ++code) {
            const QChar c(code);
            const bool expected = code != '"';
            QCOMPARE(PlainAlphabet.contains(c), expected);
            QCOMPARE(ScrambledAlphabet.count(c), expected ? 1 : 0);
        }
        // Strictly ascending order pins the place of each plain character, and with it the
        // character it is exchanged for.
        for (qsizetype i = 1; i < PlainAlphabet.size(); ++i)
            QVERIFY(PlainAlphabet[i - 1] < PlainAlphabet[i]);
    }

    // Logs already written must stay readable: the substitution is pinned by lines scrambled by
    // hand, character by character, and by a log kept in the test data.
    void knownLinesScramble_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("scrambled");
        // The exchange does not depend on position: "Date" becomes "#[k!" and "Time" becomes
        // "<h%!", with the same "!" for "e" in both. Tabs stay, so the fields can still be told
        // apart.
        QTest::newRow("header") << CalLogHeaderLine()
                                << QStringLiteral("W!0]?7\t#[k!\t<h%!\tr!0h)R\t\\PWWdmPb,\t<!%f\t\\!0)90% "
                                                  "7R2\t<PY\tE9%%!Dkc");
        // Blanks come through as blanks, so the blank at the end of the verdict and the one before
        // the temperature are visible in the scrambled text.
        QTest::newRow("record") << QStringLiteral(
                                       "NX104233\tMarch 05 2024\t14:03:59\t0.12%\tCAL PASS \t 21.4 "
                                       "C\tJ. Doe\tFT-101\tfirst run")
                                << QStringLiteral("?&:no/||\tA[0BL nz /n/o\t:o2n|2zi\tn]:/1\tEP, \\PWW \t "
                                                  "/:]o E\tX] #9!\tm<H:n:\t)h0ck 0qD");
    }
    // Both directions are checked against fixed text. A round trip alone would still pass if the
    // alphabet changed, although old logs would no longer be readable.
    void knownLinesScramble() {
        QFETCH(QString, plain);
        QFETCH(QString, scrambled);
        QCOMPARE(ScrambleLine(plain), scrambled);
        QCOMPARE(UnscrambleLine(scrambled), plain);
    }

    void storedLogReadsBack() {
        // QFINDTESTDATA returns an empty string when the file is not found, so this is checked
        // before the log is read.
        const QString log = QFINDTESTDATA("ui/cal/data/CAL_log.txt");
        QVERIFY(!log.isEmpty());
        const QString second =
            QStringLiteral("NX104233\tMarch 06 2024\t09:30:00\t-0.62%\tCAL WARNING \t 70.2 "
                           "F\tA. Tech\t \tstack 3, \"hot\" day");
        // The log holds two records of this meter, 5 and 6 March, and the later one is returned,
        // already unscrambled and with its tabs.
        QCOMPARE(LastCalRecord(log, QStringLiteral("NX104233")), second);
        const QStringList shown = CalLogViewLines(log);
        // One header, two empty lines and two records make five.
        QCOMPARE(shown.size(), 5);
        QVERIFY(
            shown[0].startsWith(QStringLiteral("Ser.Nb   Date             Time      Verify    PASS/FAIL ")));
        QCOMPARE(shown[1], Blanks108);
        QCOMPARE(shown[2], Blanks108);
        QVERIFY(
            shown[3].startsWith(QStringLiteral("NX104233 March 05 2024    14:03:59  0.12%     CAL PASS ")));
        QVERIFY(shown[4].trimmed().endsWith(QStringLiteral("stack 3, \"hot\" day")));
    }

    // The line holds the 95 printable characters twice with a tab between, 191 in all. An equal
    // length shows that each character is exchanged for exactly one other.
    void scramblingRoundTripsPrintableAscii() {
        QString all;
        for (int code = 32; code <= 126; ++code)
            all += QChar(code);
        const QString line = all + QLatin1Char('\t') + all;
        const QString scrambled = ScrambleLine(line);
        QCOMPARE(scrambled.size(), line.size());
        QVERIFY(scrambled != line);
        QCOMPARE(UnscrambleLine(scrambled), line);
        // The reverse order must also give the line back, because plain text can be unscrambled as
        // well as scrambled.
        QCOMPARE(ScrambleLine(UnscrambleLine(line)), line);
    }

    void charactersOutsideTheAlphabetPassUnchanged_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("tab") << QStringLiteral("\t");
        // The blank belongs to the alphabet but stands first in both orders, so it is exchanged
        // for itself.
        QTest::newRow("blank") << QStringLiteral(" ");
        QTest::newRow("double quote") << QStringLiteral("\"");
        QTest::newRow("cr lf") << QStringLiteral("\r\n");
        QTest::newRow("accented") << QStringLiteral("\u00e9\u00fc\u00df");
        QTest::newRow("control") << QStringLiteral("\x01\x7f");
    }
    void charactersOutsideTheAlphabetPassUnchanged() {
        QFETCH(QString, text);
        QCOMPARE(ScrambleLine(text), text);
        QCOMPARE(UnscrambleLine(text), text);
        // And they keep their places among scrambled characters.
        const QString line = QStringLiteral("ab") + text + QStringLiteral("cd");
        const QString scrambled = ScrambleLine(line);
        // The text under test starts at index 2, behind the two scrambled letters; "\r\n", for
        // example, must be found at indexes 2 and 3.
        QCOMPARE(scrambled.mid(2, text.size()), text);
        QCOMPARE(UnscrambleLine(scrambled), line);
    }

    // Fields count from 1. A number past the end gives the last field instead of an empty one: "a
    // b", tab, "c" has two fields, so 3 and 4 both give "c". A caller therefore cannot tell a
    // short line by an empty result.
    void tabFields_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("field");
        QTest::newRow("first of two") << "a b\tc" << 1 << "a b";
        QTest::newRow("second of two") << "a b\tc" << 2 << "c";
        QTest::newRow("beyond gives last") << "a b\tc" << 3 << "c";
        QTest::newRow("far beyond gives last") << "a b\tc" << 4 << "c";
        QTest::newRow("empty line") << "" << 5 << "";
        QTest::newRow("no tab") << " x " << 2 << " x ";
        // Two tabs in a row enclose an empty field that keeps its number; skipping it would shift
        // the fields behind it.
        QTest::newRow("empty middle field") << "a\t\tc" << 2 << "";
        QTest::newRow("leading tab") << "\tb" << 1 << "";
        QTest::newRow("trailing tab") << "a\t" << 2 << "";
        QTest::newRow("ninth") << "1\t2\t3\t4\t5\t6\t7\t8\t9" << 9 << "9";
    }
    void tabFields() {
        QFETCH(QString, line);
        QFETCH(int, n);
        QFETCH(QString, field);
        QCOMPARE(GetTabField(line, n), field);
    }

    // The width is a minimum: "ab" gets three blanks to reach 5, while the seven letters of
    // "abcdefg" are kept whole and push later columns to the right.
    void paddedFields_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("field");
        QTest::newRow("padded") << "ab\tc" << 1 << 5 << "ab   ";
        QTest::newRow("exact") << "abcde\tc" << 1 << 5 << "abcde";
        QTest::newRow("longer stays whole") << "abcdefg\tc" << 1 << 5 << "abcdefg";
        // An empty line still yields a field of blanks, which is how the empty lines under the
        // header become full-width blank lines in the viewer.
        QTest::newRow("empty") << "" << 3 << 4 << "    ";
    }
    void paddedFields() {
        QFETCH(QString, line);
        QFETCH(int, n);
        QFETCH(int, width);
        QFETCH(QString, field);
        QCOMPARE(GetPaddedField(line, n, width), field);
    }

    void headerAndRecordLines() {
        QCOMPARE(CalLogHeaderLine(),
                 QStringLiteral("Ser.Nb\tDate\tTime\tVerify\tPASS/FAIL\tTemp\tPerform by:\tTAG\tComments"));
        QCOMPARE(CalRecordLine(Record(QStringLiteral("NX104233"))),
                 QStringLiteral(
                     "NX104233\tMarch 05 2024\t14:03:59\t0.12%\tCAL PASS \t 21.4 C\tJ. Doe\t \tfirst run"));

        CalRecord negative = Record(QStringLiteral("S1"), QString());
        // Rounded to two decimals, not cut off: -1.066 becomes -1.07%.
        negative.Deviation = -1.066;
        negative.Verdict = QStringLiteral("CAL FAIL ");
        const QString line = CalRecordLine(negative);
        // Nine fields need eight tabs, and the count must hold when the comment is empty. Without
        // the last tab, asking for field 9 would give the tag instead of an empty comment.
        QCOMPARE(line.count(QLatin1Char('\t')), 8);
        QCOMPARE(GetTabField(line, 4), QStringLiteral("-1.07%"));
        QCOMPARE(GetTabField(line, 5), QStringLiteral("CAL FAIL "));
        QCOMPARE(GetTabField(line, 9), QString());
        QVERIFY(line.endsWith(QLatin1Char('\t')));
    }

    void newLogGetsHeaderThenRecordsAreAppended() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CAL_log.txt"));
        QVERIFY(AppendCalRecord(path, Record(QStringLiteral("NX1"))));
        // The header goes in when the file is new, followed by two empty lines. The bytes are
        // compared in full, so line ends and encoding are pinned as well.
        const QByteArray header = ScrambleLine(CalLogHeaderLine()).toUtf8() + "\r\n\r\n\r\n";
        const QByteArray first = ScrambleLine(CalRecordLine(Record(QStringLiteral("NX1")))).toUtf8() + "\r\n";
        QCOMPARE(ReadAll(path), header + first);

        // The double quotes and the accented letter are outside the alphabet and must reach the
        // file unscrambled.
        CalRecord second = Record(QStringLiteral("NX2"), QStringLiteral("with \"quotes\" and caf\u00e9"));
        QVERIFY(AppendCalRecord(path, second));
        const QByteArray secondBytes = ScrambleLine(CalRecordLine(second)).toUtf8() + "\r\n";
        // The first two parts are unchanged, so the second append adds neither another header nor
        // more empty lines.
        QCOMPARE(ReadAll(path), header + first + secondBytes);
        // Exactly the two quotes of the comment: no other character may be scrambled into a double
        // quote.
        QCOMPARE(secondBytes.count('"'), 2);
        // The accented letter is stored as its two UTF-8 bytes, C3 A9.
        QVERIFY(secondBytes.contains("\xc3\xa9"));
    }

    void appendFailsWhereNoFileCanBeMade() {
        QTemporaryDir dir;
        // Appending makes the file but not the folder above it; it returns false and leaves it to
        // the caller to offer a new folder.
        QVERIFY(!AppendCalRecord(dir.filePath(QStringLiteral("missing/CAL_log.txt")), Record("NX1")));
    }

    void lastRecordOfASerialNumberWins() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CAL_log.txt"));
        // A log that does not exist yet gives an empty record, the same answer as for an unknown
        // number.
        QCOMPARE(LastCalRecord(path, QStringLiteral("NX1")), QString());

        QVERIFY(AppendCalRecord(path, Record(QStringLiteral("NX1"), QStringLiteral("old"))));
        QVERIFY(AppendCalRecord(path, Record(QStringLiteral("NX2"), QStringLiteral("other"))));
        QVERIFY(AppendCalRecord(path, Record(QStringLiteral("NX1"), QStringLiteral("new"))));
        // The comment names NX2 on purpose: this record now answers a search for NX2, although its
        // own serial number is NX3.
        QVERIFY(AppendCalRecord(path, Record(QStringLiteral("NX3"), QStringLiteral("NX2 swapped in"))));

        QCOMPARE(GetTabField(LastCalRecord(path, QStringLiteral("NX1")), 9), QStringLiteral("new"));
        // A later record holding the number in any field counts as that meter's.
        QCOMPARE(GetTabField(LastCalRecord(path, QStringLiteral("NX2")), 1), QStringLiteral("NX3"));
        QCOMPARE(LastCalRecord(path, QStringLiteral("NX9")), QString());
        // No serial number: the last line of the file, whatever meter it is.
        QCOMPARE(GetTabField(LastCalRecord(path, QString()), 1), QStringLiteral("NX3"));
    }

    void viewerText() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CAL_log.txt"));
        // A missing file is reported as one line of text in place of the log, not as an empty
        // list.
        QCOMPARE(CalLogViewLines(path), QStringList{QStringLiteral("No CAL Log File Found")});

        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Written by hand, because AppendCalRecord cannot leave a log that has a header but no
            // record.
            file.write(ScrambleLine(CalLogHeaderLine()).toUtf8() + "\r\n\r\n\r\n");
        }
        // The nine columns are 9, 17, 10, 10, 10, 8, 16, 8 and 20 characters wide, 108 together.
        const QString header =
            QStringLiteral("Ser.Nb   Date             Time      Verify    PASS/FAIL Temp    "
                           "Perform by:     TAG     Comments            ");
        QCOMPARE(header.size(), 108);
        QCOMPARE(CalLogViewLines(path), (QStringList{header, Blanks108, Blanks108}));

        QVERIFY(AppendCalRecord(
            path, Record(QStringLiteral("NX104233"), QStringLiteral("a comment too long to fit"))));
        const QStringList lines = CalLogViewLines(path);
        QCOMPARE(lines.size(), 4);
        // The first eight columns take 88 characters. The comment has 25, five more than its
        // column, and is shown uncut, so this line is 113 long.
        QCOMPARE(lines[3], QStringLiteral("NX104233 March 05 2024    14:03:59  0.12%     CAL PASS   21.4 C "
                                          "J. Doe                  a comment too long to fit"));
    }

    void viewerWindow() {
        QTemporaryDir dir;
        CalLogViewer missing(dir.filePath(QStringLiteral("none.txt")));
        QCOMPARE(missing.windowTitle(), QStringLiteral("CAL Check Log 1.0.0"));
        QCOMPARE(missing.Text_log->toPlainText(), QStringLiteral("No CAL Log File Found"));
        const QFontMetrics metrics(missing.Text_log->font()); // columns line up
        // Equal widths for the narrowest and widest letters prove a fixed-pitch font; padding with
        // blanks aligns columns in no other kind.
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
        QCOMPARE(missing.Text_log->font().pointSize(), 9);

        const QString path = dir.filePath(QStringLiteral("CAL_log.txt"));
        QVERIFY(AppendCalRecord(path, Record(QStringLiteral("NX1"))));
        // Made on the heap because WA_DeleteOnClose lets the window delete itself when it closes.
        auto* viewer = new CalLogViewer(path);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->show();
        QCOMPARE(viewer->Text_log->toPlainText().split(QLatin1Char('\n')).size(), 4);
        QPointer<CalLogViewer> guard(viewer);
        viewer->Command_exit->click();
        // Deletion on close is deferred to the event loop, so the pointer is polled and not
        // checked at once.
        QTRY_VERIFY(guard.isNull());
    }
};

QTEST_MAIN(TestCalLog)
#include "tst_cal_log.moc"
