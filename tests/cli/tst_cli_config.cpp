// norix-cli's config save and recall: a save that tells when the meter left a read unanswered, a
// recall that checks the whole file before the first line goes out, and a recall stopped by Ctrl+C.
#include "support/CliRig.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdlib>

// Runs norix-cli's config commands as separate processes against an emulated meter and judges them
// by exit code, output, the file on disk and the requests the meter recorded. The emulator and its
// folder are shared by the whole class, so order matters within a test: prepare file, faults and
// values, run the command, then compare. Recall tests set the lines of the file against the S
// requests the meter saw. Between tests init clears faults and transcript but not pinned values,
// so a test that pins parameter 39 has to release it.
class TestCliConfig : public QObject {
    Q_OBJECT

    CliRig cliRig;
    // Must stay below cliRig: members are initialised in order of declaration, and this reference
    // points into it.
    TestRig& rig = cliRig.rig;

    QString Path(const QString& name) const { return cliRig.Path(name); }
    // Copies the emulator's transcript into Qt strings, in the order the requests came in, so that
    // the tests can filter, join and compare them.
    QStringList Requests() const {
        QStringList lines;
        for (const std::string& request : rig.Requests())
            lines << QString::fromStdString(request);
        return lines;
    }
    // Keeps the S requests except those for parameter 24, the access password, so that a login
    // does not count as a recalled line. The space in the pattern ends the number: "S 24 1234" and
    // "S 024 1234" are dropped, "S 240 1" would stay.
    QStringList SetsSent() const { return Requests().filter(QRegularExpression("^S (?!24 |024 )")); }

private slots:
    void initTestCase() { QVERIFY(cliRig.Install(CliRig::MeterOptions())); }

    // Qt Test calls this before each data row too, so a row starts with a meter that answers and
    // an empty transcript.
    void init() {
        rig.meter->setFaults(emu::Faults());
        rig.meter->clearTranscript();
    }

    // The check --check runs is the one the recall runs first: a file that fails sends nothing.
    void recallChecksTheWholeFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("why"); // on stderr of the recall, on stdout of --check
        // The first line is good on purpose: a recall that checked line by line while sending
        // would already have set parameter 22.
        QTest::newRow("parameter not a number")
            << QByteArray("R 22 3\r\nR abc 5\r\n") << 1
            << "line 2 cannot be recalled, it is not R <parameter> <value>";
        // The file holds a real ESC byte, while the expected message spells it out as the four
        // characters \x1b, so the terminal does not act on it.
        QTest::newRow("control bytes")
            << QByteArray("R 22 3\r\nR 39 a\x1b[2Jb\r\n") << 1
            << "line 2 cannot be recalled, it holds a control character: R 39 a\\x1b[2Jb";
        QTest::newRow("NaN value") << QByteArray("R 22 3\r\nR 26 NaN\r\n") << 1
                                   << "line 2 cannot be recalled, its value is NaN: R 26 NaN";
        // A gap between settings fails the file, while the last row shows that blank lines after
        // the final setting do not.
        QTest::newRow("blank line between settings")
            << QByteArray("R 102 77\r\n\r\nR 103 2\r\n") << 1
            << "line 2 cannot be recalled, it is blank: a setting is missing";
        QTest::newRow("empty file") << QByteArray() << 1 << "the file holds no line to recall";
        // The expected message ends in "R 24 ..." because the value is a password and must not be
        // echoed; the test also looks for 1234 in the error text.
        QTest::newRow("access password")
            << QByteArray("R 22 3\r\nR 24 1234\r\n") << 1
            << "line 2 cannot be recalled, parameter 24 is not one a configuration file holds: R 24 ...";
        QTest::newRow("total and hours reset")
            << QByteArray("R 102 77\r\nR 57 2\r\nR 103 2\r\n") << 1
            << "line 2 cannot be recalled, parameter 57 is not one a configuration file holds: R 57 ...";
        QTest::newRow("blank lines at the end") << QByteArray("R 102 77\r\nR 103 2\r\n\r\n\r\n") << 0 << "";
    }
    void recallChecksTheWholeFile() {
        QFETCH(QByteArray, file);
        QFETCH(int, exitCode);
        QFETCH(QString, why);
        const QString path = Path("recall-check.txt");
        QVERIFY(CliRig::WriteFile(path, file));

        const CliRun checked = cliRig.Cli({"config", "recall", "--check", path});
        QCOMPARE(checked.exitCode, exitCode);
        QVERIFY2(checked.out.contains(why), qPrintable(checked.out));
        // Holds for the good file as well, since a check does not ask the meter. It also means
        // that the requests compared further down come from the recall alone.
        QVERIFY(Requests().isEmpty());

        const CliRun run =
            cliRig.Cli({"config", "recall", path, "--port", "5", "--password-stdin"}, CliRig::SaveRestore());
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        QVERIFY2(run.err.contains(why), qPrintable(run.err));
        QVERIFY(!run.err.contains("1234"));
        if (exitCode != 0) {
            QVERIFY(
                run.err.startsWith("norix-cli: Error detected while reading the file, nothing was sent:\n"));
            QVERIFY2(Requests().isEmpty(), qPrintable(Requests().join(", ")));
        } else {
            QCOMPARE(run.out, QString("2 lines sent, 0 not confirmed\n"));
            // An exact comparison: both settings went out once, in file order, and the two blank
            // lines at the end added nothing.
            QCOMPARE(SetsSent(), (QStringList{"S 102 77", "S 103 2"}));
        }
    }

    // The read-back of a text compares texts: a meter that keeps another text did not take the line.
    void recallComparesTexts() {
        const QString path = Path("recall-text.txt");
        // Byte FC is u with an umlaut in Latin-1. The message expected below is decoded the same
        // way, so the letter has to come through the recall unharmed.
        QVERIFY(CliRig::WriteFile(path, "R 39 Z\xfcrich\r\n"));
        rig.meter->setValue(39, "NXM-100"); // pinned: the meter ignores what is set
        const CliRun run =
            cliRig.Cli({"config", "recall", path, "--port", "5", "--password-stdin"}, CliRig::SaveRestore());
        // Released before the comparisons, because a failing one returns from the test at once and
        // would leave the value pinned for the tests that follow.
        rig.meter->resumeLive(39);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QString::fromLatin1("not confirmed: R 39 Z\xfcrich  meter: R 39 NXM-100")),
                 qPrintable(run.err));
    }

    void saveTellsWhatIsMissing_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QList<int>>("muted");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::newRow("new file, all answered") << false << false << QList<int>() << 0 << "";
        QTest::newRow("existing file")
            << true << false << QList<int>() << 1 << "already exists; --force overwrites it";
        QTest::newRow("existing file, forced") << true << true << QList<int>() << 0 << "";
        QTest::newRow("reads unanswered")
            << false << false << QList<int>{105, 440} << 1 << "(No answer for parameters 105, 440)";
        // Parameters are named with three digits in the message, so 22 is expected as 022. The old
        // file must survive here although --force was given.
        QTest::newRow("reads unanswered, forced")
            << true << true << QList<int>{22} << 1 << "(No answer for parameters 022)";
        // A negative parameter stands for one answered "NaN".
        QTest::newRow("NaN answered")
            << false << false << QList<int>{-26} << 1 << "(No value for parameters 026 (NaN))";
        // Both kinds of gap are told in one message, the unanswered parameters first: 105 goes to
        // the muted set and -26 becomes 26 in the NaN set.
        QTest::newRow("NaN and no answer")
            << true << true << QList<int>{105, -26} << 1
            << "(No answer for parameters 105; No value for parameters 026 (NaN))";
    }
    void saveTellsWhatIsMissing() {
        QFETCH(bool, existing);
        QFETCH(bool, force);
        QFETCH(QList<int>, muted);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        const QString path = Path("saved-config.txt");
        // The rows share one path, and a file left by a successful save would make the next
        // new-file row fail as already existing.
        QFile::remove(path);
        if (existing)
            QVERIFY(CliRig::WriteFile(path, "R 22 1\r\n"));
        emu::Faults faults;
        // The sign picks the set and abs gives the parameter: 105 is muted, -26 makes parameter 26
        // answer NaN.
        for (const int parameter : muted)
            (parameter < 0 ? faults.nanParameters : faults.mutedParameters).insert(std::abs(parameter));
        rig.meter->setFaults(faults);
        QStringList arguments{"config", "save", path, "--port", "5", "--password-stdin"};
        if (force)
            arguments << "--force";
        const CliRun run = cliRig.Cli(arguments, CliRig::SaveRestore());

        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        rig.meter->setFaults(emu::Faults());
        const QString saved = CliRig::ReadFile(path);
        if (exitCode == 0) {
            QCOMPARE(run.out, "saved " + path + "\n");
            // One CRLF for each of the 92 settings. No two may follow each other, since a recall
            // refuses a file with a blank line between settings.
            QCOMPARE(saved.count("\r\n"), 92);
            QVERIFY(!saved.contains("\r\n\r\n"));
        } else {
            QVERIFY(run.out.isEmpty());
            // A failed save leaves the disk as it was: the old one-line file keeps its content,
            // even with --force, and a new file is not left half written.
            QCOMPARE(saved, existing ? QString("R 22 1\r\n") : QString());
            // Tells a missing file from an empty one, which the comparison of the content cannot
            // do.
            QCOMPARE(QFile::exists(path), existing);
        }
        // Without --force the existing file is noticed before the meter is asked for anything.
        if (existing && !force)
            QVERIFY(Requests().isEmpty());
    }

    // Save and recall agree: a loop ID that fills the meter's reply is saved and said to be beyond
    // a recall; the check passes the file with a note, and the recall replays every other line and
    // names that one.
    void savedFileRecallsEveryLineOrNamesIt() {
        // The text has 25 characters, and "R 39 " in front of it adds 5, which gives the 30.
        const std::string loopId = "Boiler house 3 line 7 FT2"; // a 30-character reply
        rig.meter->setValue(39, loopId);
        const QString path = Path("round-trip.txt");
        QFile::remove(path);
        const CliRun save =
            cliRig.Cli({"config", "save", path, "--port", "5", "--password-stdin"}, CliRig::SaveRestore());
        QVERIFY2(save.exitCode == 0, qPrintable(save.out + save.err));
        QCOMPARE(save.out, "saved " + path + "\n");
        // The value is in the file, so the save still succeeds with exit code 0; the limit is told
        // as a note on standard error.
        QCOMPARE(save.err, QString("norix-cli: parameter 39's value is too long to be restored by a file\n"));
        const QStringList saved = CliRig::ReadFile(path).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(saved.size(), 92);
        const QString longLine = "R 39 " + QString::fromStdString(loopId);
        // indexOf counts from 0 and the messages from 1. A line that is not found gives -1 + 1 =
        // 0, which the next check catches.
        const int longLineNumber = static_cast<int>(saved.indexOf(longLine)) + 1;
        QVERIFY(longLineNumber > 0);

        const CliRun checked = cliRig.Cli({"config", "recall", "--check", path});
        QCOMPARE(checked.exitCode, 0);
        QCOMPARE(checked.out,
                 QString("line %1 is too long to be sent to a meter: a recall reports it as not restored\n"
                         "92 lines, 92 to recall, 0 that cannot be recalled\n")
                     .arg(longLineNumber));

        // The meter now holds another text than the file, so the report has a difference to show.
        // Clearing the transcript drops the save's own requests, which would otherwise mix with
        // those of the recall.
        rig.meter->setValue(39, "NXM-100");
        rig.meter->clearTranscript();
        const CliRun run =
            cliRig.Cli({"config", "recall", path, "--port", "5", "--password-stdin"}, CliRig::SaveRestore());
        rig.meter->resumeLive(39);
        QCOMPARE(run.exitCode, 1);
        // 92 lines less the long one make 91. The one left out is enough for exit code 1, although
        // the check passed the same file.
        QCOMPARE(run.out, QString("91 lines sent, 0 not confirmed, 1 not restored (too long to send)\n"));
        QCOMPARE(run.err,
                 "norix-cli: not restored, too long to send: " + longLine + "  meter: R 39 NXM-100\n");
        QStringList expected;
        for (const QString& line : saved)
            if (line != longLine)
                expected << "S" + line.mid(1);
        QCOMPARE(SetsSent(), expected);
        // The long line is not sent, but its parameter is still read, which is where the meter's
        // text in the error message comes from.
        QVERIFY(Requests().contains("R 39"));
    }

    // A wrong file is refused before the meter is asked, at any size, in a screenful at most.
    void wrongFileRefusedAtOnce_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("why");
        // 10 * 1024 * 1024 is the 10485760 of the message. There is no line break in it, so the
        // size has to stop it, not the line count.
        QTest::newRow("10 MB")
            << QByteArray(10 * 1024 * 1024, 'x')
            << "the file is far larger than a configuration file (10485760 bytes); it was not read";
        QByteArray lines;
        // These lines come to about 62 KB, far below the row above, so it is the limit of 1000
        // lines that refuses them.
        for (int i = 0; i < 3000; ++i)
            lines += "2026-12-14,Flow," + QByteArray::number(i) + "\n";
        QTest::newRow("a log of 3000 lines")
            << lines
            << "the file has more than 1000 lines, far more than a configuration "
               "file; it was not read";
        QByteArray wrong;
        // 900 lines stay under the limit of 1000, so the file is read and its lines are judged.
        // Five are listed, which leaves the 895 of the message.
        for (int i = 0; i < 900; ++i)
            wrong += "Flow," + QByteArray::number(i) + "\n";
        QTest::newRow("900 wrong lines") << wrong << "and 895 more lines that cannot be recalled";
    }
    void wrongFileRefusedAtOnce() {
        QFETCH(QByteArray, file);
        QFETCH(QString, why);
        const QString path = Path("wrong.txt");
        QVERIFY(CliRig::WriteFile(path, file));
        const CliRun checked = cliRig.Cli({"config", "recall", "--check", path});
        QCOMPARE(checked.exitCode, 1);
        QVERIFY2(checked.out.contains(why), qPrintable(checked.out));
        // Room for the five listed lines, the line that counts the rest and two more.
        QVERIFY2(checked.out.count('\n') <= 8, qPrintable(checked.out));

        const CliRun run =
            cliRig.Cli({"config", "recall", path, "--port", "5", "--password-stdin"}, CliRig::SaveRestore());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(why), qPrintable(run.err));
        QVERIFY2(run.err.count('\n') <= 8, qPrintable(run.err));
        QVERIFY(Requests().isEmpty());
    }

    // Ctrl+C ends a recall after the line it is on, and says how far it got.
    void recallStoppedByCtrlC() {
        QByteArray file;
        // Twenty lines with a different text in each: 436 gets 1.00, 437 gets 1.01 and 455 gets
        // 1.019, so a request can be traced back to its line.
        for (int index = 436; index <= 455; ++index)
            file += "R " + QByteArray::number(index) + " 1.0" + QByteArray::number(index - 436) + "\r\n";
        const QString path = Path("recall-long.txt");
        QVERIFY(CliRig::WriteFile(path, file));
        QProcess process;
        QVERIFY(cliRig.Start(process, {"config", "recall", path, "--port", "5", "--password-stdin"},
                             CliRig::SaveRestore()));
        // Waits until two settings have reached the meter, so that the signal hits a recall under
        // way and not the start of the program.
        QTRY_VERIFY_WITH_TIMEOUT(SetsSent().size() >= 2, 20000);
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        const CliRun run = cliRig.Finish(process);

        QCOMPARE(run.exitCode, 1);
        const QRegularExpressionMatch stopped =
            QRegularExpression(R"(^stopped after line (\d+) of 20, 0 not confirmed\n$)").match(run.out);
        QVERIFY2(stopped.hasMatch(), qPrintable(run.out + run.err));
        const int lines = stopped.captured(1).toInt();
        // At least the two lines seen before the signal, and fewer than 20, or the recall would
        // have run to its end and shown nothing about stopping.
        QVERIFY(lines >= 2 && lines < 20);
        // Exactly those lines went out, the last one read back to its end.
        const QStringList requests = Requests();
        const QStringList sets = SetsSent();
        QCOMPARE(sets.size(), lines);
        // Line n sets parameter 435 + n to 1.0 followed by n - 1: for n = 3 that is "S 438 1.02".
        QCOMPARE(sets.last(), QString("S %1 1.0%2").arg(435 + lines).arg(lines - 1));
        // Looks for the read-back from the last set onwards. Without one indexOf gives -1, so a
        // recall cut off between set and read fails here.
        QVERIFY(requests.indexOf(QString("R %1").arg(435 + lines), requests.lastIndexOf(sets.last())) > 0);
    }
};

QTEST_GUILESS_MAIN(TestCliConfig)
#include "tst_cli_config.moc"
