// norix-cli's config save and recall: a save that tells when the meter left a read unanswered, a
// recall that checks the whole file before the first line goes out, and a recall stopped by Ctrl+C.
#include "support/CliRig.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

class TestCliConfig : public QObject {
    Q_OBJECT

    CliRig cliRig;
    TestRig& rig = cliRig.rig;

    QString Path(const QString& name) const { return cliRig.Path(name); }
    QStringList Requests() const {
        QStringList lines;
        for (const std::string& request : rig.Requests())
            lines << QString::fromStdString(request);
        return lines;
    }
    QStringList SetsSent() const { return Requests().filter(QRegularExpression("^S (?!24 |024 )")); }

private slots:
    void initTestCase() { QVERIFY(cliRig.Install(CliRig::MeterOptions())); }

    void init() {
        rig.meter->setFaults(emu::Faults());
        rig.meter->clearTranscript();
    }

    // The check --check runs is the one the recall runs first: a file that fails sends nothing.
    void recallChecksTheWholeFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("why"); // on stderr of the recall, on stdout of --check
        QTest::newRow("parameter not a number")
            << QByteArray("R 22 3\r\nR abc 5\r\n") << 1
            << "line 2 cannot be recalled, it is not R <parameter> <value>";
        QTest::newRow("control bytes")
            << QByteArray("R 22 3\r\nR 39 a\x1b[2Jb\r\n") << 1
            << "line 2 cannot be recalled, it holds a control character: R 39 a\\x1b[2Jb";
        QTest::newRow("300 characters") << QByteArray("R 102 " + QByteArray(294, '7') + "\r\nR 22 3\r\n") << 1
                                        << "line 1 cannot be recalled, the value does not fit one request";
        QTest::newRow("empty file") << QByteArray() << 1 << "the file holds no line to recall";
        QTest::newRow("access password")
            << QByteArray("R 22 3\r\nR 24 1234\r\n") << 1
            << "line 2 cannot be recalled, parameter 24 is not one a configuration file holds: R 24 ...";
        QTest::newRow("total and hours reset")
            << QByteArray("R 102 77\r\nR 57 2\r\nR 103 2\r\n") << 1
            << "line 2 cannot be recalled, parameter 57 is not one a configuration file holds: R 57 ...";
        QTest::newRow("blank last line") << QByteArray("R 102 77\r\nR 103 2\r\n\r\n") << 0 << "";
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
            QCOMPARE(SetsSent(), (QStringList{"S 102 77", "S 103 2"}));
        }
    }

    // The read-back of a text compares texts: a meter that keeps another text did not take the line.
    void recallComparesTexts() {
        const QString path = Path("recall-text.txt");
        QVERIFY(CliRig::WriteFile(path, "R 39 Z\xfcrich\r\n"));
        rig.meter->setValue(39, "NXM-100"); // pinned: the meter ignores what is set
        const CliRun run =
            cliRig.Cli({"config", "recall", path, "--port", "5", "--password-stdin"}, CliRig::SaveRestore());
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
        QTest::newRow("reads unanswered, forced")
            << true << true << QList<int>{22} << 1 << "(No answer for parameters 022)";
    }
    void saveTellsWhatIsMissing() {
        QFETCH(bool, existing);
        QFETCH(bool, force);
        QFETCH(QList<int>, muted);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        const QString path = Path("saved-config.txt");
        QFile::remove(path);
        if (existing)
            QVERIFY(CliRig::WriteFile(path, "R 22 1\r\n"));
        emu::Faults faults;
        faults.mutedParameters = std::set<int>(muted.begin(), muted.end());
        rig.meter->setFaults(faults);
        QStringList arguments{"config", "save", path, "--port", "5", "--password-stdin"};
        if (force)
            arguments << "--force";
        const CliRun run = cliRig.Cli(arguments, CliRig::SaveRestore());

        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        const QString saved = CliRig::ReadFile(path);
        if (exitCode == 0) {
            QCOMPARE(run.out, "saved " + path + "\n");
            QCOMPARE(saved.count("\r\n"), 92);
            QVERIFY(!saved.contains("\r\n\r\n"));
        } else {
            QVERIFY(run.out.isEmpty());
            QCOMPARE(saved, existing ? QString("R 22 1\r\n") : QString());
            QCOMPARE(QFile::exists(path), existing);
        }
        if (existing && !force)
            QVERIFY(Requests().isEmpty());
    }

    // Ctrl+C ends a recall after the line it is on, and says how far it got.
    void recallStoppedByCtrlC() {
        QByteArray file;
        for (int index = 436; index <= 455; ++index)
            file += "R " + QByteArray::number(index) + " 1.0" + QByteArray::number(index - 436) + "\r\n";
        const QString path = Path("recall-long.txt");
        QVERIFY(CliRig::WriteFile(path, file));
        QProcess process;
        QVERIFY(cliRig.Start(process, {"config", "recall", path, "--port", "5", "--password-stdin"},
                             CliRig::SaveRestore()));
        QTRY_VERIFY_WITH_TIMEOUT(SetsSent().size() >= 2, 20000);
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        const CliRun run = cliRig.Finish(process);

        QCOMPARE(run.exitCode, 1);
        const QRegularExpressionMatch stopped =
            QRegularExpression(R"(^stopped after line (\d+) of 20, 0 not confirmed\n$)").match(run.out);
        QVERIFY2(stopped.hasMatch(), qPrintable(run.out + run.err));
        const int lines = stopped.captured(1).toInt();
        QVERIFY(lines >= 2 && lines < 20);
        // Exactly those lines went out, the last one read back to its end.
        const QStringList requests = Requests();
        const QStringList sets = SetsSent();
        QCOMPARE(sets.size(), lines);
        QCOMPARE(sets.last(), QString("S %1 1.0%2").arg(435 + lines).arg(lines - 1));
        QVERIFY(requests.indexOf(QString("R %1").arg(435 + lines), requests.lastIndexOf(sets.last())) > 0);
    }
};

QTEST_GUILESS_MAIN(TestCliConfig)
#include "tst_cli_config.moc"
