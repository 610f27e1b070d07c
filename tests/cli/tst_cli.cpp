// norix-cli as a technician's script runs it: the real binary, no display, against the meter
// emulator over a pty.
#include "core/cal/CalLog.h"
#include "core/configuration/ConfigFile.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/platform/SerialPort.h"
#include "support/CliRig.h"
#include "support/XlsxReadBack.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

using Run = CliRun;

// Lets SaveConfiguration run inside the test without a window: the progress and replay calls it
// may make on its screen do nothing here.
class QuietScreen : public ConfigFileScreen {
public:
    void ShowProgress(const QString&) override {}
    void HideProgress() override {}
    void BeginReplay() override {}
    void EndReplay() override {}
};

} // namespace

// The tests share one emulator. Most run the program to its end through Cli(), then check its exit
// code, its output and the requests the meter got. Those that must signal a running program use
// Start() and Finish() instead.
class TestCli : public QObject {
    Q_OBJECT

    CliRig cliRig;
    // Refers into cliRig, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    TestRig& rig = cliRig.rig;

    QString Path(const QString& name) const { return cliRig.Path(name); }
    // A failed QVERIFY in a helper returns from the helper alone. The test is marked as failed,
    // but its remaining lines still run.
    void Start(QProcess& process, const QStringList& arguments, const QString& input = {}) {
        QVERIFY(cliRig.Start(process, arguments, input));
    }
    Run Finish(QProcess& process) { return cliRig.Finish(process); }
    Run Cli(const QStringList& arguments, const QString& input = {}) { return cliRig.Cli(arguments, input); }
    long RequestCount(const std::string& request) const { return cliRig.RequestCount(request); }
    static QString Password() { return CliRig::Password(); }
    static QString SaveRestore() { return CliRig::SaveRestore(); }
    static QString ReadFile(const QString& path) { return CliRig::ReadFile(path); }

private slots:
    // Runs once, before the first test. The options have to be complete when Install takes them.
    void initTestCase() {
        emu::Options options = CliRig::MeterOptions();
        options.calSeconds = 2;
        QVERIFY(cliRig.Install(options));
    }

    // Qt Test runs this before each test function and each data row. Default faults undo what the
    // last test set, and an empty transcript lets the request counts start at zero.
    void init() {
        emu::Faults none;
        rig.meter->setFaults(none);
        rig.meter->clearTranscript();
    }

    // The exit codes tell a script what went wrong: 2 for wrong usage, 3 for no port or no meter,
    // 1 for a command that was understood but failed. The out and err columns hold a telling piece
    // of the text, not the whole of it.
    void exitCodesAndOutput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // A port can be given as a number or as a device path. Some rows use 5, others this path.
        const QString link = rig.MeterLinkPath();
        QTest::newRow("help") << QStringList{"--help"} << 0 << "3  no port or no meter"
                              << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "norix-cli 1.0.0"
                                 << "";
        QTest::newRow("unknown command") << QStringList{"bogus"} << 2 << ""
                                         << "unknown command bogus";
        QTest::newRow("read without parameter") << QStringList{"read"} << 2 << ""
                                                << "at least one parameter";
        QTest::newRow("unknown parameter") << QStringList{"read", "NoSuchName"} << 2 << ""
                                           << "no parameter";
        // The option exists, but for other commands: watch takes --csv. It is refused here, not
        // silently ignored.
        QTest::newRow("option of another command") << QStringList{"read", "0", "--csv"} << 2 << ""
                                                   << "--csv does not go with read";
        QTest::newRow("log without file") << QStringList{"log"} << 2 << ""
                                          << "log needs --out FILE";
        QTest::newRow("log interval too long")
            << QStringList{"log", "--out", Path("x.csv"), "--every", "40000"} << 2 << ""
            << "--every";
        // There is no option that carries a password; the program takes it on standard input.
        QTest::newRow("no password in argv") << QStringList{"config", "save", "x", "--password=1"} << 2 << ""
                                             << "unknown option --password";
        // The part after the line end has the form of a set request. The whole tag is refused as
        // wrong usage, so no piece of it is used.
        QTest::newRow("tag with a line end") << QStringList{"cal", "--tag", "A\nS 57 173"} << 2 << ""
                                             << "line end";
        // The euro sign is U+20AC, and Latin-1 ends at U+00FF.
        QTest::newRow("comment outside Latin-1")
            << QStringList{"cal", "--comment", QString::fromUtf8("€")} << 2 << ""
            << "Latin-1";
        // One parameter is asked for by name and one by number. The expected text runs across the
        // line end, so it also fixes the order of the output: the order of the arguments.
        QTest::newRow("read by name and number")
            << QStringList{"read", "serial_nb", "0", "--port", "5"} << 0 << "serial_nb: NX104233\nFlow: "
            << "";
        QTest::newRow("unit of a flow") << QStringList{"read", "max_flow", "--port", link} << 0 << " SCFM\n"
                                        << "";
        // --json stands before the command here and after it in the "ports probed" row; both
        // places must work. With --raw the meter's reply is passed on as text.
        QTest::newRow("raw json") << QStringList{"--json", "read", "34", "--raw", "--port", link} << 0
                                  << R"([{"name":"serial_nb","parameter":34,"reply":"R 34 NX104233"}])"
                                  << "";
        // Without --port the program falls back on the port stored in its settings.
        QTest::newRow("stored port") << QStringList{"read", "34"} << 0 << "NX104233"
                                     << "";
        // A port that cannot be opened gives 3, the same code as a meter that does not answer.
        QTest::newRow("port without device") << QStringList{"read", "0", "--port", "99"} << 3 << ""
                                             << "cannot be opened";
        QTest::newRow("ports listed") << QStringList{"ports", "--no-probe"} << 0 << "COM5    " + link << "";
        QTest::newRow("ports probed")
            << QStringList{"ports", "--json"} << 0 << R"("meter":"NX2-TMF","name":"COM5","port":5)"
            << "";
        QTest::newRow("config file missing") << QStringList{"config", "recall", Path("none.txt")} << 1 << ""
                                             << "File Not Found";
    }

    void exitCodesAndOutput() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run run = Cli(arguments);
        // QVERIFY2 is used in place of QCOMPARE so that a failure shows what the program printed,
        // not just two numbers.
        QVERIFY2(run.exitCode == exitCode,
                 qPrintable(QString::number(run.exitCode) + ": " + run.out + run.err));
        QVERIFY2(run.out.contains(out), qPrintable(run.out));
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        // A failed command leaves standard output empty, so a script that reads it cannot take
        // half a result for a reading.
        if (exitCode != 0)
            QVERIFY(run.out.isEmpty());
    }

    // A meter that does not answer is "no meter", and nothing is printed as a reading.
    void silentMeterIsNoMeter() {
        // The port itself opens, but no request gets a reply. The result must still be 3, as if
        // there were no port.
        emu::Faults faults;
        faults.silent = true;
        rig.meter->setFaults(faults);
        const Run run = Cli({"read", "0", "--port", "5"});
        QCOMPARE(run.exitCode, 3);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.contains("no meter answers"));
    }

    // The file of `config save` is the one the configuration screen's procedure saves, byte for byte.
    void configSaveMatchesTheScreen() {
        // The program saves first and has ended when Cli() returns, so the test can then open the
        // same port for its own save.
        const QString saved = Path("cli-config.txt");
        const Run run = Cli({"config", "save", saved, "--port", "5", "--password-stdin"}, SaveRestore());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        rig.SetTestSecrets();
        QVERIFY(rig.OpenMainPort(5));
        // The save shows a message box; this is the answer that the test prompts give in the
        // user's place.
        rig.prompts.messageAnswers = {MsgAnswer::Ok};
        QuietScreen screen;
        const QString screenFile = Path("screen-config.txt");
        // The last argument stands where the screen would ask for a file name: it returns the
        // fixed path.
        SaveConfiguration(*rig.app, ConfigurationParameterList(), screen,
                          [&](const QString&) { return screenFile; });
        // The port is given back here, because the programs started by later tests open it again.
        rig.app->MainPort().Close();

        QFile a(saved), b(screenFile);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        // Comparing the files alone would also pass if both were cut short in the same way, so the
        // number of line ends is checked first.
        QCOMPARE(bytes.count("\r\n"), 92);
        QCOMPARE(bytes, b.readAll());
    }

    void configNeedsTheSaveRestoreCode() {
        const Run run =
            Cli({"config", "save", Path("refused.txt"), "--port", "5", "--password-stdin"}, Password());
        // A wrong code counts as a failed command, 1, not as wrong usage, 2, and it leaves no file
        // behind.
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!QFile::exists(Path("refused.txt")));
        // Refused before anything reached the meter but the presence check.
        for (const std::string& request : rig.Requests())
            QVERIFY2(request.rfind("S ", 0) != 0, request.c_str());
    }

    void recallReportsTheLineNotConfirmed() {
        const QString file = Path("recall.txt");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The first two lines hold values the meter takes. "abc" for parameter 102 is the one it
        // will not confirm.
        out.write("R 22 0\r\nR 105 -20\r\nR 102 abc\r\n");
        out.close();

        // --check looks at the file alone: it needs neither port nor password, and the meter gets
        // no request.
        const Run checked = Cli({"config", "recall", "--check", file});
        QCOMPARE(checked.exitCode, 0);
        QVERIFY(rig.Requests().empty());

        const Run run = Cli({"config", "recall", file, "--port", "5", "--password-stdin"}, SaveRestore());
        QCOMPARE(run.exitCode, 1);
        // The message sets the line from the file beside the meter's own reply, so the user sees
        // which value the meter kept.
        QVERIFY2(run.err.contains("not confirmed: R 102 abc  meter: R 102 "), qPrintable(run.err));
        QVERIFY(!run.err.contains("R 105"));
        // All three lines count as sent; the one not confirmed is counted a second time by itself.
        QVERIFY(run.out.contains("3 lines sent, 1 not confirmed"));

        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Append));
        out.write("bad line\r\n");
        out.close();
        // The recall above filled the transcript. Without this the check for no requests at the
        // end would fail.
        rig.meter->clearTranscript();
        const Run bad = Cli({"config", "recall", "--check", file, "--json"});
        // With --json the list of bad lines goes to standard output even though the exit code is
        // 1, unlike the failures in exitCodesAndOutput.
        QCOMPARE(bad.exitCode, 1);
        QVERIFY2(bad.out.contains(
                     R"("bad":[{"line":4,"reason":"it is not R <parameter> <value>","text":"bad line"}])"),
                 qPrintable(bad.out));
        QVERIFY(rig.Requests().empty());
    }

    // The two rows cover both file formats and both stop signals.
    void interruptedLogKeepsEverySample_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("signal");
        QTest::newRow("workbook, Ctrl+C") << "log.xlsx" << SIGINT;
        QTest::newRow("text, SIGTERM") << "log.csv" << SIGTERM;
    }

    void interruptedLogKeepsEverySample() {
        QFETCH(QString, file);
        QFETCH(int, signal);
        const QString path = Path(file);
        QProcess process;
        // Logging runs without --for, so it goes on until the signal ends it.
        Start(process,
              {"log", "--out", path, "--every", "1", "--params", "Flow", "Total", "--port", "5",
               "--password-stdin", "--force", "--json"},
              Password());
        // Several samples, each read from the meter.
        QTRY_VERIFY_WITH_TIMEOUT(RequestCount("R 20") >= 4, 20000);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        const Run run = Finish(process);
        // A signal is a normal way to stop the log, so the program must catch it, finish the file
        // and end with 0.
        QCOMPARE(run.exitCode, 0);
        // The program's own sample count is the measure for the file: a sample that was counted
        // but not written shows up below.
        const QRegularExpressionMatch logged = QRegularExpression(R"("samples":(\d+))").match(run.out);
        QVERIFY2(logged.hasMatch(), qPrintable(run.out + run.err));
        const int samples = logged.captured(1).toInt();
        // The fourth request may still be under way when the signal arrives, so three finished
        // samples are enough.
        QVERIFY(samples >= 3);

        if (file.endsWith(".xlsx")) {
            const std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(path);
            QVERIFY(sheet);
            QCOMPARE(sheet->Text("C9"), QStringLiteral("Flow [SCFM]"));
            // The heading in row 9 adds one row to the samples.
            QCOMPARE(sheet->Rows().size(), samples + 1);
            // The time column starts at 0 and grows by 1 per sample. With 4 samples the last row
            // is 9 + 4 = 13, and B13 must hold 3.
            QCOMPARE(sheet->Number(QStringLiteral("B%1").arg(9 + samples)), double(samples - 1));
        } else {
            const QStringList lines = ReadFile(path).split("\r\n", Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), samples + 1);
            QCOMPARE(lines.first(), QStringLiteral("Time Stamp,Time (sec),Flow [SCFM],Total [SCF]"));
            // The time stands between two commas as the second field: with 4 samples the last line
            // contains ",3,".
            QVERIFY(lines.last().contains(QStringLiteral(",%1,").arg(samples - 1)));
        }
    }

    void existingLogIsNotOverwritten() {
        const QString path = Path("kept.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier run\n");
        file.close();
        const Run run =
            Cli({"log", "--out", path, "--for", "2", "--port", "5", "--password-stdin"}, Password());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("already exists"));
        // The refusal must leave the old file byte for byte as it was, not merely in place.
        QCOMPARE(ReadFile(path), QStringLiteral("earlier run\n"));
        // The file is checked before the meter is touched, so not even the presence check was
        // sent.
        QVERIFY(rig.Requests().empty());
    }

    // The password comes on standard input; it is echoed nowhere, neither on screen nor in the
    // transcript, and without a terminal or --password-stdin nothing asks for it.
    void passwordNeverShown() {
        const QString transcript = Path("transcript.txt");
        const Run run = Cli({"log", "--out", Path("pw.csv"), "--for", "1", "--port", "5", "--password-stdin",
                             "--transcript", transcript},
                            Password());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.out.contains(TestSecrets::UserPassword) && !run.err.contains(TestSecrets::UserPassword));
        const QString frames = ReadFile(transcript);
        // The password is shown as eight stars. The two characters after \r, plain hex digits on a
        // received line, are starred as well.
        QVERIFY(frames.contains(QRegularExpression(R"(^\d+\.\d{3} TX S 024 \*{8}\\r\*\*$)",
                                                   QRegularExpression::MultilineOption)));
        // A reply stays readable, which shows that the transcript masks the password and not
        // simply all frames.
        QVERIFY(frames.contains(QRegularExpression(R"(^\d+\.\d{3} RX R 0 [0-9.]+\\r[0-9A-F]{2}$)",
                                                   QRegularExpression::MultilineOption)));
        // This search covers the whole transcript, so it would also find the password in a frame
        // other than the one matched above.
        QVERIFY(!frames.contains(TestSecrets::UserPassword));

        // No terminal here: without --password-stdin the command stops before the meter is asked.
        rig.meter->clearTranscript();
        const Run asked = Cli({"log", "--out", Path("pw2.csv"), "--for", "1", "--port", "5"});
        // A missing way to get the password is wrong usage, so the code is 2.
        QCOMPARE(asked.exitCode, 2);
        QVERIFY(asked.err.contains("--password-stdin"));
        for (const std::string& request : rig.Requests())
            QVERIFY2(request.rfind("S 024", 0) != 0, request.c_str());
    }

    void calWritesItsRecordAndCertificate() {
        // The certificate needs LibreOffice to make the PDF. A machine without it can still run
        // the calibration and check the record.
        const bool office = !QStandardPaths::findExecutable("soffice").isEmpty();
        QStringList arguments{"cal",       "--tag",        "FT-101", "--by", "Ann",
                              "--comment", "after repair", "--port", "5",    "--password-stdin"};
        if (office)
            arguments << "--certificate";
        const Run run = Cli(arguments, Password());
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY(run.out.startsWith("CAL Pass ("));
        const QString log = Path("home/Tavrin/NorixView/CAL_log.txt");
        // The log can hold records of several runs, so the last one for this serial number is
        // taken.
        const QString record = LastCalRecord(log, "NX104233");
        QCOMPARE(GetTabField(record, 7), QStringLiteral("Ann"));
        QCOMPARE(GetTabField(record, 8), QStringLiteral("FT-101"));
        // Fields are separated by tabs, so the comment keeps its space and stays one field.
        QCOMPARE(GetTabField(record, 9), QStringLiteral("after repair"));
        // The countdown was followed: the meter was asked for it until it ended.
        QVERIFY(RequestCount("R 268") >= 2);
        // The skip comes after the checks of the record, so those still run and can fail on a
        // machine without an office program.
        if (!office)
            QSKIP("no office program to export the certificate");
        const QString pdf = Path("home/Tavrin/NorixView/NX104233_S_CAL_Cert.pdf");
        QVERIFY(run.out.contains(pdf));
        QFile file(pdf);
        // A PDF file starts with these four characters, so an empty or foreign file under this
        // name does not pass.
        QVERIFY(file.open(QIODevice::ReadOnly) && file.read(4) == "%PDF");
    }

    void watchPrintsUntilStopped() {
        QProcess process;
        Start(process, {"watch", "--every", "0.2", "--csv", "--port", "5"});
        QByteArray printed;
        // The condition is evaluated again and again. Each pass takes what the program has printed
        // since and adds it, until the heading and three readings are there.
        QTRY_VERIFY_WITH_TIMEOUT((printed += process.readAllStandardOutput()).count('\n') >= 4, 10000);
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        const Run run = Finish(process);
        QCOMPARE(run.exitCode, 0);
        // What was read while waiting is gone from the process, so Finish() returns the rest
        // alone. The two are joined before splitting because the first part may end in the middle
        // of a line.
        const QStringList lines =
            QString::fromUtf8(printed + run.out.toUtf8()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(),
                 QStringLiteral("time,flow,flow_unit,temperature,temperature_unit,total,total_unit,elapsed,"
                                "elapsed_unit,alarms"));
        // The last line is the one a signal could cut short, so it is checked in full, from the
        // time with milliseconds and zone offset to the closing comma before an empty alarms
        // field.
        QVERIFY2(
            QRegularExpression(
                R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d,[0-9.]+,SCFM,[0-9.]+,Deg C,[0-9.]+,SCF,[0-9.]+,Hr,$)")
                .match(lines.last())
                .hasMatch(),
            qPrintable(lines.last()));
    }
};

// The GUI-less main creates a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
