// norix-cli as the command-line tools people know: help for each command, a typo answered with the
// nearest command, short options, the end of the options, device names, a reply timeout, machine
// output a script can read, and the frames on standard error on request.
#include "support/CliRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

class TestCliConventions : public QObject {
    Q_OBJECT

    CliRig cliRig;
    TestRig& rig = cliRig.rig;

    CliRun Cli(const QStringList& arguments) { return cliRig.Cli(arguments); }

private slots:
    void initTestCase() { QVERIFY(cliRig.Install(TestSecrets::MeterOptions())); }

    // Usage without a meter: the exit code, and a text standard output or error must hold.
    void usage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("-V") << QStringList{"-V"} << 0 << "norix-cli 1.0.0"
                            << "";
        QTest::newRow("command --help")
            << QStringList{"log", "--help"} << 0 << "Usage: norix-cli [global options] log --out FILE"
            << "";
        QTest::newRow("help command") << QStringList{"help", "config"} << 0
                                      << "       norix-cli [global options] config recall --check FILE"
                                      << "";
        QTest::newRow("command -h has examples") << QStringList{"watch", "-h"} << 0 << "Examples:\n"
                                                 << "";
        QTest::newRow("help alone") << QStringList{"help"} << 0 << "Global options:"
                                    << "";
        QTest::newRow("typo") << QStringList{"conifg", "save", "x"} << 2 << ""
                              << "unknown command conifg; did you mean config?";
        QTest::newRow("help for a typo") << QStringList{"help", "wach"} << 2 << ""
                                         << "no command wach; did you mean watch?";
        QTest::newRow("csv with json") << QStringList{"--json", "watch", "--csv"} << 2 << ""
                                       << "--csv and --json do not go together";
        QTest::newRow("port twice") << QStringList{"--port", "3", "--port", "4", "read", "0"} << 2 << ""
                                    << "--port given twice";
        QTest::newRow("timeout zero") << QStringList{"--timeout", "0", "read", "0"} << 2 << ""
                                      << "--timeout needs a number of milliseconds";
        QTest::newRow("count zero") << QStringList{"watch", "--count", "0"} << 2 << ""
                                    << "--count needs a whole number above 0";
        QTest::newRow("unknown short option") << QStringList{"-x", "read", "0"} << 2 << ""
                                              << "unknown option -x";
        QTest::newRow("after --, an option is an operand") << QStringList{"read", "--", "--raw"} << 2 << ""
                                                           << "no parameter --raw";
        QTest::newRow("log to standard output is CSV")
            << QStringList{"--json", "log", "--out", "-"} << 2 << ""
            << "--out - writes CSV";
        QTest::newRow("a bare device name is under /dev")
            << QStringList{"--port", "ttyNoSuchNorix", "read", "0"} << 3 << ""
            << "/dev/ttyNoSuchNorix";
    }
    void usage() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const CliRun run = Cli(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.out.contains(out), qPrintable(run.out));
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    }

    // A relative device path is taken from the folder norix-cli runs in.
    void relativeDevicePath() {
        QProcess process;
        process.setWorkingDirectory(rig.folder.path());
        QVERIFY(cliRig.Start(process, {"--port", "./ttyMeter", "read", "serial_nb"}));
        const CliRun run = cliRig.Finish(process);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("NX104233"), qPrintable(run.out + run.err));
    }

    // watch --count ends by itself; its JSON lines carry an ISO 8601 time with the offset, numbers
    // as numbers and an empty alarm list as [].
    void watchCountJson() {
        const CliRun run = Cli({"--port", "5", "--json", "watch", "--every", "0.2", "--count", "3"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        static const QRegularExpression iso(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
        for (const QString& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            QVERIFY2(iso.match(object.value("time").toString()).hasMatch(), qPrintable(line));
            QVERIFY(object.value("flow").isDouble());
            QVERIFY(object.value("alarms").isArray());
        }
        QVERIFY2(lines.first().contains("\"alarms\":[]"), qPrintable(lines.first()));
    }

    void watchCountCsv() {
        const CliRun run = Cli({"--port", "5", "watch", "--every", "0.2", "--count", "2", "--csv"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3); // the header and two readings
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT[^,]+[+-]\\d\\d:\\d\\d,"))
                     .match(lines[1])
                     .hasMatch(),
                 qPrintable(lines[1]));
    }

    // log --out -: the CSV rows on standard output as they are taken, the summary on standard
    // error, and no file written.
    void logToStandardOutput() {
        QProcess process;
        process.setWorkingDirectory(cliRig.Path(QString()));
        QVERIFY(cliRig.Start(process,
                             {"--port", "5", "--password-stdin", "log", "--out", "-", "--every", "1", "--for",
                              "2", "--params", "Flow"},
                             CliRig::Password()));
        const CliRun run = cliRig.Finish(process);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QStringList lines = run.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith("Time Stamp,Time (sec),"), qPrintable(lines[0]));
        QVERIFY2(QRegularExpression(QStringLiteral("^[^,]+,0,[0-9.]+$")).match(lines[1]).hasMatch(),
                 qPrintable(lines[1]));
        QVERIFY2(run.err.contains("2 samples logged"), qPrintable(run.err));
        QVERIFY(!QFile::exists(cliRig.Path("-")));
    }

    // --verbose: the frames on standard error as the transcript writes them, the device first;
    // standard output stays the data. --quiet: no progress and no notes.
    void verboseFrames() {
        const CliRun run = Cli({"--port", "5", "-v", "read", "serial_nb"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains(" -- COM5 ("), qPrintable(run.err));
        QVERIFY2(run.err.contains(" TX R 034\\r"), qPrintable(run.err));
        QVERIFY2(run.err.contains(" RX R 34 NX104233\\r"), qPrintable(run.err));
        QVERIFY(!run.out.contains(" TX "));
    }

    // The transcript names each device probed and the one the command then used.
    void transcriptNamesDevices() {
        const QString transcript = cliRig.Path("devices.log");
        QCOMPARE(Cli({"--transcript", transcript, "--port", "5", "ports"}).exitCode, 0);
        QCOMPARE(Cli({"--transcript", transcript, "--port", "5", "read", "0"}).exitCode, 0);
        const QString text = CliRig::ReadFile(transcript);
        QVERIFY2(text.contains(" -- probe COM5 "), qPrintable(text));
        QVERIFY2(text.contains(" -- COM5 ("), qPrintable(text));
    }

    // A longer reply wait for a slow meter: a meter that answers after 600 ms is lost with the
    // default 100 ms a try and reached at --timeout 1000.
    void timeoutForSlowMeter() {
        emu::Faults slow;
        slow.delayMs = 600;
        rig.meter->setFaults(slow);
        // The run that gives up first would leave late replies on the line for the next.
        const CliRun reached = Cli({"--port", "5", "--timeout", "1000", "read", "serial_nb"});
        const CliRun lost = Cli({"--port", "5", "read", "serial_nb"});
        rig.meter->setFaults({});
        QCOMPARE(lost.exitCode, 3);
        QCOMPARE(reached.exitCode, 0);
        QVERIFY2(reached.out.contains("NX104233"), qPrintable(reached.out + reached.err));
    }

    // A meter that sends no checksum: the failure comes with the hint, and --no-checksum reaches it.
    void checksumHint() {
        emu::Options options = TestSecrets::MeterOptions();
        options.checksumless = true;
        emu::MeterEmulator bare(options);
        QVERIFY(bare.start());
        const QString link = cliRig.Path("ttyBare");
        QVERIFY(bare.makeLink(link.toStdString()));
        const CliRun refused = Cli({"--port", link, "read", "serial_nb"});
        QCOMPARE(refused.exitCode, 3);
        QVERIFY2(refused.err.contains("try --no-checksum"), qPrintable(refused.err));
        const CliRun reached = Cli({"--port", link, "--no-checksum", "read", "serial_nb"});
        QCOMPARE(reached.exitCode, 0);
        QVERIFY(!reached.err.contains("try --no-checksum"));
    }
};

QTEST_GUILESS_MAIN(TestCliConventions)
#include "tst_cli_conventions.moc"
