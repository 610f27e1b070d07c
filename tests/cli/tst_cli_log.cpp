// watch and log against the emulator: a value not read stays "not read" in every output, a meter
// that stops answering is told on standard error and in the exit code, and a logging run takes
// exactly its samples, each read at its own tick, under titles with their units.
#include "support/CliRig.h"
#include "support/XlsxReadBack.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

namespace {

// The two ways a reading goes missing in these tests: Nan makes the meter answer the parameter
// with NaN, Muted leaves the request for it without an answer. Test tables carry it as a column
// and FaultOn turns it into emulator settings.
enum class Fault { Nan, Muted };

// Starts from a default emu::Faults and fills one of its two lists with the single parameter, so
// the meter's other parameters go on answering as usual. That is what lets the tests tell a
// missing value from a lost meter.
emu::Faults FaultOn(Fault fault, int parameter) {
    emu::Faults faults;
    if (fault == Fault::Nan)
        faults.nanParameters = {parameter};
    else
        faults.mutedParameters = {parameter};
    return faults;
}

// Text that is not one JSON object gives an empty object rather than an error. Looking up a key in
// it gives an undefined value, for which isNull() is false, so the isNull() checks below also
// prove that the key was printed.
QJsonObject JsonLine(const QString& text) {
    return QJsonDocument::fromJson(text.trimmed().toUtf8()).object();
}

// The last whole line printed.
QJsonObject LastLine(const QByteArray& printed) {
    // Cuts at the last newline first, because a running process may have delivered only part of
    // its next line. From "{a}\n{b}\n{c" this keeps "{a}\n{b}", and the last element is then
    // "{b}".
    const QList<QByteArray> lines = printed.left(printed.lastIndexOf('\n')).split('\n');
    return JsonLine(QString::fromUtf8(lines.last()));
}

} // namespace

// Lets addColumn<Fault> and QFETCH carry the enum in a QVariant. It has to stand at global scope,
// after the enum and before the first test table that uses it.
Q_DECLARE_METATYPE(Fault)

class TestCliLog : public QObject {
    Q_OBJECT

    CliRig cliRig;
    // Bound to a part of cliRig, so cliRig must stay declared above it: members are initialised in
    // the order of their declaration.
    TestRig& rig = cliRig.rig;

    QString Path(const QString& name) const { return cliRig.Path(name); }
    long RequestCount(const std::string& request) const { return cliRig.RequestCount(request); }

    // Output of a running command, gathered while waiting for it.
    struct Gathered {
        QByteArray out;
        QByteArray err;
        // Takes what has arrived so far and appends it. Reading drains the process's buffers, so
        // text gathered here is no longer there to be read at the end; tests that need the whole
        // output join these fields with what Finish returns.
        void From(QProcess& process) {
            out += process.readAllStandardOutput();
            err += process.readAllStandardError();
        }
    };

    // The flow values the meter sent, in order.
    QStringList FlowReplies() const {
        // Picks the meter's replies to "R 0" out of the transcript and cuts the value out of each.
        // For "R 0 12.5\r" the carriage return is at index 8, so mid(4, 4) gives "12.5".
        QStringList values;
        for (const emu::TranscriptEntry& entry : rig.meter->transcript()) {
            const QString bytes = QString::fromStdString(entry.bytes);
            if (entry.direction == emu::TranscriptEntry::Direction::Sent && bytes.startsWith("R 0 "))
                values << bytes.mid(4, bytes.indexOf('\r') - 4);
        }
        return values;
    }

private slots:
    // Runs once, before the first test. If the installation fails here, Qt Test runs none of the
    // test functions.
    void initTestCase() { QVERIFY(cliRig.Install(TestSecrets::MeterOptions())); }

    // Runs before every data row, not just every function. Clearing the transcript makes
    // RequestCount and FlowReplies count from zero, which the exact counts below depend on.
    void init() {
        rig.meter->setFaults({});
        rig.meter->clearTranscript();
    }

    // Runs after a failed test too. A failing QVERIFY leaves its function at once, possibly
    // between unplug() and replug(); an empty device path shows that state, and the meter is
    // plugged in again for the next test.
    void cleanup() {
        rig.meter->setFaults({});
        if (rig.meter->devicePath().empty())
            QVERIFY(rig.meter->replug());
    }

    // Durations are taken in 64 bits or refused before anything is sent.
    void durationsOutOfRange_data() {
        QTest::addColumn<QStringList>("arguments");
        // 1e300 is an ordinary finite double, so it passes as a number, but no 64-bit count of
        // milliseconds can hold it: that ends near 9.2e18.
        QTest::newRow("--for beyond the longest")
            << QStringList{"log", "--out", Path("x.csv"), "--for", "1e300"};
        QTest::newRow("--for infinite") << QStringList{"log", "--out", Path("x.csv"), "--for", "inf"};
        QTest::newRow("--for not a number") << QStringList{"log", "--out", Path("x.csv"), "--for", "nan"};
        // 0.0001 s is a tenth of a millisecond, which would come to 0 in whole milliseconds.
        QTest::newRow("--every below a millisecond") << QStringList{"watch", "--every", "0.0001"};
        // The fraction is refused for log in particular: the watch tests below run with --every
        // 0.2.
        QTest::newRow("--every of a log in parts of a second")
            << QStringList{"log", "--out", Path("x.csv"), "--every", "1.5"};
    }
    void durationsOutOfRange() {
        QFETCH(QStringList, arguments);
        // Port and password are supplied in full, so the refusal has to come from the duration and
        // not from a missing connection option.
        arguments.append({"--port", "5", "--password-stdin"});
        const CliRun run = cliRig.Cli(arguments, CliRig::Password());
        QVERIFY2(run.exitCode == 2, qPrintable(QString::number(run.exitCode) + run.err));
        QVERIFY2(run.err.contains("--"), qPrintable(run.err));
        // An empty request list means that the meter was not even asked to identify itself.
        QVERIFY(rig.Requests().empty());
    }

    // A NaN or unanswered reading is null in JSON, an empty field in CSV and "-" in the text lines,
    // never a 0; its unit is still given apart.
    void watchShowsValuesNotRead_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("parameter");
        QTest::newRow("json, NaN flow") << "--json" << Fault::Nan << 0;
        QTest::newRow("json, muted temperature") << "--json" << Fault::Muted << 12;
        QTest::newRow("csv, NaN total") << "--csv" << Fault::Nan << 20;
        QTest::newRow("csv, muted flow") << "--csv" << Fault::Muted << 0;
        QTest::newRow("text, muted temperature") << "" << Fault::Muted << 12;
    }
    void watchShowsValuesNotRead() {
        QFETCH(QString, format);
        QFETCH(Fault, fault);
        QFETCH(int, parameter);
        rig.meter->setFaults(FaultOn(fault, parameter));
        QStringList arguments{"watch", "--every", "0.2", "--port", "5"};
        // The text format is the one without a flag. An empty string in the list would still reach
        // the program as an argument of its own.
        if (!format.isEmpty())
            arguments << format;
        QProcess process;
        QVERIFY(cliRig.Start(process, arguments));
        Gathered printed;
        // Both cases wait for the second sample. CSV prints its titles first, so there the second
        // sample is the third line.
        const int wanted = format == "--csv" ? 3 : 2;
        // The comma expression is evaluated anew at each poll: it gathers the output first and
        // then counts the lines. Without the call to From the count would stay at 0 until the
        // timeout.
        QTRY_VERIFY_WITH_TIMEOUT((printed.From(process), printed.out.count('\n') >= wanted), 20000);
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        // Interrupting watch is its normal end, and one parameter without a value does not change
        // the exit code, whereas log exits 1 for it in logMarksValuesNotRead.
        const CliRun run = cliRig.Finish(process);
        QCOMPARE(run.exitCode, 0);
        // The other parameters still answer, so the message about a meter that stopped answering
        // must not appear. Both parts of standard error are searched, since it may have been split
        // between the polls and Finish.
        QVERIFY2(!(printed.err + run.err.toUtf8()).contains("answering"), printed.err.constData());
        const QStringList lines =
            QString::fromUtf8(printed.out + run.out.toUtf8()).split('\n', Qt::SkipEmptyParts);
        const QString line = lines[wanted - 1];
        const QString name = parameter == 0 ? "flow" : parameter == 12 ? "temperature" : "total";
        const QString unit = parameter == 0 ? "SCFM" : parameter == 12 ? "Deg C" : "SCF";

        if (format == "--json") {
            const QJsonObject object = JsonLine(line);
            // True just for a null that is present; a missing key would be undefined and fail
            // here.
            QVERIFY2(object.value(name).isNull(), qPrintable(line));
            QCOMPARE(object.value("units").toObject().value(name).toString(), unit);
            QVERIFY2(object.value("elapsed").isDouble(), qPrintable(line));
            const QString other = parameter == 0 ? "temperature" : "flow";
            // A second reading from the same line shows that the fault hit its own parameter
            // alone. A null or missing value converts to 0 and would fail the comparison.
            QVERIFY2(object.value(other).toDouble() > 1, qPrintable(line));
            QVERIFY2(object.value("alarms").isArray(), qPrintable(line));
        } else if (format == "--csv") {
            QCOMPARE(lines.first(), QStringLiteral("time,flow,flow_unit,temperature,temperature_unit,total,"
                                                   "total_unit,elapsed,elapsed_unit,alarms"));
            // Empty parts are kept in this split. Dropping them would remove the very field under
            // test and shift the columns after it.
            const QStringList fields = line.split(',');
            QCOMPARE(fields.size(), 10);
            // Each value is followed by its unit, so values stand at 1, 3 and 5. For parameter 20
            // the empty field is fields[5] and its unit "SCF" is fields[6].
            const int column = parameter == 0 ? 1 : parameter == 12 ? 3 : 5;
            QCOMPARE(fields[column], QString());
            QCOMPARE(fields[column + 1], unit);
            QVERIFY2(QRegularExpression(R"(^\d+(\.\d+)?$)").match(fields[7]).hasMatch(), qPrintable(line));
            QCOMPARE(fields[8], QStringLiteral("Hr"));
        } else {
            // The dash is followed directly by the next title, so no unit is printed after it,
            // while the flow on the same line keeps its own. The fixed pattern fits because the
            // only text row mutes the temperature.
            QVERIFY2(line.contains("  Temp -  Total "), qPrintable(line));
            QVERIFY2(QRegularExpression(R"(  Flow [0-9.]+ SCFM  )").match(line).hasMatch(), qPrintable(line));
        }
    }

    // One line on standard error when the meter stops answering and one when it answers again; the
    // lines meanwhile hold nothing read. Stopped while the meter is gone: exit 3.
    void watchTellsALostMeter() {
        QProcess process;
        QVERIFY(cliRig.Start(process, {"--json", "watch", "--every", "0.2", "--port", "5"}));
        Gathered printed;
        // One whole line proves that the connection stands and a round was printed before the
        // meter is pulled.
        QTRY_VERIFY_WITH_TIMEOUT((printed.From(process), printed.out.count('\n') >= 1), 20000);

        rig.meter->unplug();
        QTRY_VERIFY_WITH_TIMEOUT((printed.From(process), printed.err.contains("the meter stopped answering")),
                                 30000);
        // The line of a round that got no reply at all.
        QTRY_VERIFY_WITH_TIMEOUT((printed.From(process), LastLine(printed.out).value("alarms").isNull()),
                                 30000);
        const QJsonObject lost = LastLine(printed.out);
        // While the meter answers, alarms is an array, even an empty one. Null therefore tells
        // "not read" apart from "no alarms".
        for (const char* name : {"flow", "temperature", "total", "elapsed", "alarms"})
            QVERIFY2(lost.value(name).isNull(), name);

        QVERIFY(rig.meter->replug());
        QTRY_VERIFY_WITH_TIMEOUT((printed.From(process), printed.err.contains("the meter answers again")),
                                 30000);
        rig.meter->unplug();
        // printed.err keeps everything since the start, so the second loss brings the count to 2.
        // Waiting for it makes sure that the signal comes while the program knows the meter is
        // gone.
        QTRY_VERIFY_WITH_TIMEOUT((printed.From(process), printed.err.count("stopped answering") == 2), 30000);
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        const CliRun run = cliRig.Finish(process);
        QCOMPARE(run.exitCode, 3);
        // The meter was plugged in again once, so one message is due over the whole run, including
        // what came out after the last poll.
        QCOMPARE((printed.err + run.err.toUtf8()).count("answers again"), 1);
        QVERIFY(!(printed.err + run.err.toUtf8()).contains("Error in updating unit string"));
    }

    // --for N at one sample a second: exactly N rows, one read round each, and each row holds the
    // values of its own round; the titles carry the meter's units.
    void logTakesItsSamplesAtTheirTicks() {
        const QString path = Path("ticks.csv");
        // One sample a second for 3 seconds gives ticks at 0, 1 and 2; a fourth sample at second 3
        // would break the counts below.
        const CliRun run =
            cliRig.Cli({"--json", "log", "--out", path, "--every", "1", "--for", "3", "--params", "Flow",
                        "Gas_temp", "--port", "5", "--password-stdin", "--force"},
                       CliRig::Password());
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        const QJsonObject result = JsonLine(run.out);
        QCOMPARE(result.value("samples").toInt(), 3);
        QCOMPARE(result.value("lost").toInt(), 0);
        QVERIFY(result.value("saved").toBool());

        const QStringList lines = CliRig::ReadFile(path).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("Time Stamp,Time (sec),Flow [SCFM],Gas_temp [Deg C]"));
        // Exactly three reads of each parameter: an extra read before the first tick or after the
        // last would show here. The L suffix is needed because RequestCount returns long and
        // QCOMPARE wants both sides of one type.
        QCOMPARE(RequestCount("R 0"), 3L);
        QCOMPARE(RequestCount("R 12"), 3L);
        const QStringList sent = FlowReplies();
        QCOMPARE(sent.size(), 3);
        for (int row = 1; row <= 3; ++row) {
            const QStringList fields = lines[row].split(',');
            QCOMPARE(fields[1], QString::number(row - 1));
            // Row 1 is held against the first reply, row 2 against the second, and so on. The
            // comparison is by number, so the file may write the digits differently from the
            // meter.
            QCOMPARE(fields[2].toDouble(), sent[row - 1].toDouble());
        }
    }

    // A value not read is an empty field or cell, the sample counts as lost, and the run says so:
    // exit 1.
    void logMarksValuesNotRead_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Fault>("fault");
        QTest::newRow("csv, NaN") << "nan.csv" << Fault::Nan;
        QTest::newRow("workbook, muted") << "muted.xlsx" << Fault::Muted;
    }
    void logMarksValuesNotRead() {
        QFETCH(QString, file);
        QFETCH(Fault, fault);
        // Parameter 12 is the Gas_temp column of this log; Flow stays readable throughout.
        rig.meter->setFaults(FaultOn(fault, 12));
        const QString path = Path(file);
        const CliRun run =
            cliRig.Cli({"--json", "log", "--out", path, "--every", "1", "--for", "2", "--params", "Flow",
                        "Gas_temp", "--port", "5", "--password-stdin", "--force"},
                       CliRig::Password());
        QVERIFY2(run.exitCode == 1, qPrintable(QString::number(run.exitCode) + run.out + run.err));
        const QJsonObject result = JsonLine(run.out);
        QCOMPARE(result.value("samples").toInt(), 2);
        // Both samples count as lost although their Flow was read: one missing value is enough.
        QCOMPARE(result.value("lost").toInt(), 2);
        QVERIFY(result.value("saved").toBool());
        QVERIFY2(run.err.contains("2 samples lost"), qPrintable(run.err));
        QVERIFY2(!run.err.contains("answering"), qPrintable(run.err));

        if (file.endsWith(".csv")) {
            const QStringList lines = CliRig::ReadFile(path).split("\r\n", Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 3);
            for (int row = 1; row <= 2; ++row) {
                const QStringList fields = lines[row].split(',');
                // Time stamp, seconds, Flow and Gas_temp. The empty last field still counts, so a
                // row keeps its four columns.
                QCOMPARE(fields.size(), 4);
                QVERIFY2(fields[2].toDouble() > 1, qPrintable(lines[row]));
                QCOMPARE(fields[3], QString());
            }
        } else {
            const std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(path);
            QVERIFY(sheet);
            QCOMPARE(sheet->Text("D9"), QStringLiteral("Gas_temp [Deg C]"));
            // The titles stand in row 9 and the two samples in rows 10 and 11. The parentheses
            // keep the commas of the list from being taken as separators of macro arguments.
            QCOMPARE(sheet->Rows(), (QList<int>{9, 10, 11}));
            QVERIFY(sheet->Number("C10") > 1);
            // The cell must be absent, not present with a 0 or an empty text.
            QVERIFY(!sheet->Has("D10"));
            QVERIFY(!sheet->Has("D11"));
        }
    }

    // A meter lost during a run: told when it goes and when it comes back, its samples lost; gone at
    // the end, exit 3.
    void logTellsALostMeter() {
        const QString path = Path("lost.csv");
        QProcess process;
        QVERIFY(cliRig.Start(process,
                             {"--json", "log", "--out", path, "--every", "1", "--params", "Flow", "--port",
                              "5", "--password-stdin", "--force"},
                             CliRig::Password()));
        Gathered printed;
        // Waits on the meter's side rather than on output, so that at least one sample was asked
        // for before the cable goes.
        QTRY_VERIFY_WITH_TIMEOUT(RequestCount("R 0") >= 1, 20000);
        rig.meter->unplug();
        QTRY_VERIFY_WITH_TIMEOUT((printed.From(process), printed.err.contains("the meter stopped answering")),
                                 30000);
        QVERIFY(rig.meter->replug());
        QTRY_VERIFY_WITH_TIMEOUT((printed.From(process), printed.err.contains("the meter answers again")),
                                 30000);
        rig.meter->unplug();
        QTRY_VERIFY_WITH_TIMEOUT((printed.From(process), printed.err.count("stopped answering") == 2), 30000);
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        const CliRun run = cliRig.Finish(process);
        QCOMPARE(run.exitCode, 3);
        // The JSON result may have been drained by the last poll or left for Finish, so both parts
        // are joined before parsing. They must hold a single object together, or the parse gives
        // an empty one.
        const QJsonObject result = JsonLine(QString::fromUtf8(printed.out) + run.out);
        QVERIFY(result.value("saved").toBool());
        QVERIFY2(result.value("lost").toInt() >= 2, qPrintable(run.out));
        const QStringList lines = CliRig::ReadFile(path).split("\r\n", Qt::SkipEmptyParts);
        // Lost samples keep their row: the file has one line for each sample counted, plus the
        // titles.
        QCOMPARE(lines.size(), result.value("samples").toInt() + 1);
        // Flow is the last column here, so a trailing comma means that its field is empty: the
        // last sample was taken with the meter gone.
        QVERIFY2(lines.last().endsWith(','), qPrintable(lines.last()));
    }

    // A long --for neither stops at once nor overflows: the run goes on until it is stopped.
    void longForKeepsLogging() {
        const QString path = Path("long.csv");
        QProcess process;
        // 4294968 s are 4294968000 ms, just over 2^32 = 4294967296. Cut to 32 bits that would
        // leave 704 ms, and the run would end before its second sample.
        QVERIFY(cliRig.Start(process,
                             {"--json", "log", "--out", path, "--every", "1", "--for", "4294968", "--params",
                              "Flow", "--port", "5", "--password-stdin", "--force"},
                             CliRig::Password()));
        // The third read comes about two seconds into the run, well after the 704 ms at which a
        // wrapped duration would have stopped it.
        QTRY_VERIFY_WITH_TIMEOUT(RequestCount("R 0") >= 3, 20000);
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        const CliRun run = cliRig.Finish(process);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY(JsonLine(run.out).value("samples").toInt() >= 3);
    }

    // A log whose file cannot be written says so, with the samples taken, and never that they were
    // logged to it.
    void failedSaveIsNotReportedAsLogged() {
        const QString folder = Path("vanishing");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/log.csv";
        QProcess process;
        QVERIFY(cliRig.Start(process,
                             {"log", "--out", path, "--every", "1", "--for", "2", "--params", "Flow",
                              "--port", "5", "--password-stdin"},
                             CliRig::Password()));
        // The folder has to exist when the command starts, and it is removed only after the first
        // read. The failure therefore falls into the running log and not into the check of its
        // arguments.
        QTRY_VERIFY_WITH_TIMEOUT(RequestCount("R 0") >= 1, 20000);
        QVERIFY(QDir(folder).removeRecursively());
        const CliRun run = cliRig.Finish(process);
        QCOMPARE(run.exitCode, 1);
        // The run still takes both samples of its 2 seconds after the folder is gone, and the
        // message gives their number.
        QVERIFY2(run.err.contains("2 samples taken, not saved: "), qPrintable(run.err));
        QVERIFY2(!run.out.contains("logged to"), qPrintable(run.out));
        QVERIFY(!QFileInfo::exists(path));
    }
};

// Starts a QCoreApplication, so the test needs no display. The .moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCliLog)
#include "tst_cli_log.moc"
