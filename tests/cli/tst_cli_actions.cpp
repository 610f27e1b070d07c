// norix-cli's reset-total, simulate, kfactor and bus against the meter: what each sends, what it
// refuses before sending anything, and how it tells a meter that did not confirm.
#include "support/CliRig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// Each test puts the emulated meter into a known state, runs one command and compares the requests
// the meter received, in order, with the ones expected. A refusal is thus proven by what was not
// sent, not just by the message.
class TestCliActions : public QObject {
    Q_OBJECT

    CliRig cliRig;
    TestRig& rig = cliRig.rig;

    QStringList Requests() const {
        QStringList lines;
        for (const std::string& request : rig.Requests())
            lines << QString::fromStdString(request);
        return lines;
    }
    // The requests that change the meter, without the password's.
    QStringList SetsSent() const { return Requests().filter(QRegularExpression("^S (?!24 |024 )")); }
    // Read from the emulator object and not through the port, so looking at a value adds nothing
    // to the requests being checked.
    QString Value(int parameter) const { return QString::fromStdString(rig.meter->value(parameter)); }
    void SetValue(int parameter, const char* value) { rig.meter->setValue(parameter, value); }

    // Adds the port and the password option to the given arguments, so tests name just what
    // matters to them. A call that must go without a password, or must be signalled while it runs,
    // uses cliRig directly.
    CliRun Run(QStringList arguments, const QString& password = CliRig::Password()) {
        arguments << "--port"
                  << "5"
                  << "--password-stdin";
        return cliRig.Cli(arguments, password);
    }
    static QJsonObject Json(const CliRun& run) { return QJsonDocument::fromJson(run.out.toUtf8()).object(); }
    // The line end finishes the code on standard input as the Enter key would.
    static QString Service() { return TestSecrets::ServiceCode + QLatin1Char('\n'); }

private slots:
    void initTestCase() { QVERIFY(cliRig.Install(CliRig::MeterOptions())); }

    // Puts back the parameters that the tests change, so a row does not depend on the one before
    // it. The K-factor load, for example, leaves 441 at 0.55, and a refused simulation leaves 100
    // at 130.
    void init() {
        rig.meter->setFaults(emu::Faults());
        // The first entry names std::pair and so settles the type; the bare braces after it are
        // converted to that type.
        for (const auto& [parameter, value] : {std::pair{100, "0"},
                                               {124, "0"},
                                               {125, "1"},
                                               {121, "1"},
                                               {122, "2"},
                                               {39, "1"},
                                               {419, "1"},
                                               {22, "0"},
                                               {441, "0.40"}})
            SetValue(parameter, value);
        rig.meter->clearTranscript();
    }

    // Wrong usage is found before the port is even opened.
    void usageRefusedBeforeAnything_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("why");
        // Standard input is a pipe that carries the password and there is no terminal to ask on,
        // so the reset has to be agreed to with --yes.
        QTest::newRow("reset-total without a terminal") << QStringList{"reset-total"} << "give --yes";
        QTest::newRow("reset-total operand")
            << QStringList{"reset-total", "now", "--yes"} << "unexpected argument";
        QTest::newRow("simulate nothing") << QStringList{"simulate"} << "simulate needs --flow";
        // A value makes sense when a simulation starts, not when it stops.
        QTest::newRow("simulate stop with a value")
            << QStringList{"simulate", "stop", "--flow", "3"} << "go with starting";
        // A carriage return ends a request. What follows it here, "S 57 2", is the very request
        // that resets the total.
        QTest::newRow("simulate line end") << QStringList{"simulate", "--flow", "3\rS 57 2"} << "line end";
        QTest::newRow("kfactor alone") << QStringList{"kfactor"} << "kfactor needs show, save or load";
        QTest::newRow("kfactor save no file") << QStringList{"kfactor", "save"} << "needs one FILE";
        // --force exists for overwriting a file, which save can do and load does not.
        QTest::newRow("kfactor load --force")
            << QStringList{"kfactor", "load", "x", "--force"} << "--force goes";
        QTest::newRow("bus alone") << QStringList{"bus"} << "bus needs show or set";
        QTest::newRow("bus set odd") << QStringList{"bus", "set", "baud"} << "NAME VALUE pairs";
        QTest::newRow("bus set unknown")
            << QStringList{"bus", "set", "speed", "9600"} << "no bus setting speed";
        QTest::newRow("bus set baud") << QStringList{"bus", "set", "baud", "300"} << "baud is one of";
        QTest::newRow("bus set parity") << QStringList{"bus", "set", "parity", "mark"} << "parity is odd";
        // The number must fill the whole argument: "1x" is not read as 1.
        QTest::newRow("bus set address") << QStringList{"bus", "set", "address", "1x"} << "whole number";
    }
    void usageRefusedBeforeAnything() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, why);
        const CliRun run = Run(arguments);
        QVERIFY2(run.exitCode == 2, qPrintable(run.err));
        QVERIFY2(run.err.contains(why), qPrintable(run.err));
        // The list must be empty altogether. Even the request that looks for a meter would fail
        // this check.
        QVERIFY2(Requests().isEmpty(), qPrintable(Requests().join(", ")));
    }

    void resetTotal_data() {
        QTest::addColumn<bool>("muted");
        QTest::newRow("meter answers") << false;
        QTest::newRow("no reply to the reset") << true;
    }
    void resetTotal() {
        QFETCH(bool, muted);
        emu::Faults faults;
        // The reset reaches the meter, but the meter leaves it without a reply.
        if (muted)
            faults.mutedParameters = {57};
        rig.meter->setFaults(faults);
        const CliRun run = Run({"reset-total", "--yes"});
        // A reset the meter does not answer is tried again, as every settled request is.
        QVERIFY(!SetsSent().isEmpty());
        // The filter drops "S 57 2" and keeps whatever else was set. Nothing may remain, while the
        // number of repeats is left open.
        QCOMPARE(SetsSent().filter(QRegularExpression("^(?!S 57 2$)")), QStringList{});
        // The meter is locked again as the last step, after a failed reset as well as after a good
        // one.
        QCOMPARE(Requests().last(), QString("S 24 ?"));
        if (muted) {
            QVERIFY2(run.exitCode == 1, qPrintable(run.err));
            QVERIFY(run.err.contains("No response detected"));
        } else {
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            QCOMPARE(run.out, QString("total and elapsed time reset\n"));
        }
    }

    // The question on the terminal: only "y" sends the reset.
    void resetTotalAsksOnTheTerminal_data() {
        // Enter alone counts as no, which is what the capital N in the question promises.
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("yes") << QByteArray("y\n") << 0;
        QTest::newRow("no") << QByteArray("n\n") << 1;
        QTest::newRow("just Enter") << QByteArray("\n") << 1;
    }
    void resetTotalAsksOnTheTerminal() {
        QFETCH(QByteArray, typed);
        QFETCH(int, exitCode);
        int master = -1, slave = -1;
        // Standard input is taken by the password, so the question needs a terminal of its own.
        // The program gets the slave side, and the test types and reads at the master side.
        QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
        QProcess process;
        // The order matters in the child: setsid() makes it the leader of a new session without a
        // terminal, and only such a process can take the slave as its controlling terminal.
        QVERIFY(cliRig.Start(process, {"reset-total", "--port", "5", "--password-stdin"}, CliRig::Password(),
                             [slave] {
                                 ::setsid();
                                 ::ioctl(slave, TIOCSCTTY, 0);
                             }));
        // Kept outside the lambda so that text from earlier calls stays: the question may arrive
        // in pieces.
        QByteArray shown;
        const auto readTerminal = [&] {
            char bytes[256];
            pollfd ready{master, POLLIN, 0};
            // A timeout of 0 makes poll return at once, so read is called just when there is
            // something to read and the test cannot hang here.
            while (::poll(&ready, 1, 0) > 0) {
                const ssize_t n = ::read(master, bytes, sizeof bytes);
                if (n <= 0)
                    break;
                shown.append(bytes, n);
            }
            return shown;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readTerminal().contains("Reset Total and Elapsed Time? [y/N] "), 10000);
        // While the question is open, nothing at all has gone to the meter.
        QVERIFY(Requests().isEmpty());
        // What is written to the master side arrives at the program as typed keys.
        QCOMPARE(::write(master, typed.constData(), static_cast<size_t>(typed.size())),
                 ssize_t(typed.size()));
        // The terminal is closed after the program has ended. Closing the master earlier would
        // hang up the terminal under a running process.
        const CliRun run = cliRig.Finish(process, 20000);
        ::close(master);
        ::close(slave);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        // The exit code alone would not prove that a "no" was respected, so the requests are
        // compared too.
        QCOMPARE(SetsSent(), exitCode == 0 ? QStringList{"S 57 2"} : QStringList{});
    }

    // The window's Start with the boxes given ticked, then its Exit after --for.
    void simulateForAWhile_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("sets");
        // The order is part of the test: first the values, in 045 and 046, then parameter 100,
        // which says which of them are simulated, then the start, "S 57 3", and at last the end,
        // "S 57 4". Flow counts 2 and temperature 4, so both together give 6.
        QTest::newRow("flow") << QStringList{"--flow", "12.5"}
                              << QStringList{"S 045 12.5", "S 100 2", "S 57 3", "S 57 4"};
        QTest::newRow("temperature") << QStringList{"--temperature", "40"}
                                     << QStringList{"S 046 40", "S 100 4", "S 57 3", "S 57 4"};
        QTest::newRow("both") << QStringList{"--flow", "3", "--temperature", "-5"}
                              << QStringList{"S 045 3", "S 046 -5", "S 100 6", "S 57 3", "S 57 4"};
    }
    void simulateForAWhile() {
        QFETCH(QStringList, values);
        QFETCH(QStringList, sets);
        const CliRun run = Run(QStringList{"simulate", "--for", "0.2", "--json"} << values);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(SetsSent(), sets);
        QCOMPARE(Requests().last(), QString("S 24 ?"));
        // Bit 128 of parameter 100 is set while a simulation runs: 130 is 128 + 2, a running flow
        // simulation. It must be clear again at the end.
        QCOMPARE(Value(100).toInt() & 128, 0);
        // With --json each event is an object on its own line, so the lines are parsed one by one;
        // the output as a whole is not one JSON document.
        const QStringList lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        const QJsonObject started = QJsonDocument::fromJson(lines[0].toUtf8()).object();
        QCOMPARE(started["event"].toString(), QString("started"));
        QCOMPARE(started["simulating"].toBool(), true);
        // The temperature row gives no flow to compare with. In the other rows the flow comes
        // right after its option.
        if (values.first() == "--flow")
            QCOMPARE(started["flow"].toDouble(), values[1].toDouble());
        QCOMPARE(QJsonDocument::fromJson(lines[1].toUtf8()).object()["event"].toString(), QString("halted"));
    }

    // Running until stopped: the meter's simulation is ended and the meter locked.
    void simulateEndsCleanlyOnASignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void simulateEndsCleanlyOnASignal() {
        QFETCH(int, signal);
        QProcess process;
        QVERIFY(cliRig.Start(process, {"simulate", "--flow", "8", "--port", "5", "--password-stdin"},
                             CliRig::Password()));
        // The meter's own state tells when the simulation runs. A signal sent sooner would test a
        // stop before the start.
        QTRY_VERIFY_WITH_TIMEOUT((Value(100).toInt() & 128) != 0, 20000);
        // The bit can be set before the program has read the meter's reply, so the test also waits
        // for its first output. Neither call takes that output away, so Finish() still returns all
        // of it.
        QTRY_VERIFY_WITH_TIMEOUT(process.bytesAvailable() > 0 || process.peek(1).size() > 0, 10000);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        const CliRun run = cliRig.Finish(process, 20000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(Value(100).toInt() & 128, 0);
        const QStringList requests = Requests();
        // The last two requests are compared together because the order counts: first the
        // simulation ends, then the meter is locked.
        QCOMPARE(requests.mid(requests.size() - 2), (QStringList{"S 57 4", "S 24 ?"}));
        QVERIFY(run.out.contains("halted: flow 8"));
    }

    void simulateRefusals_data() {
        QTest::addColumn<QString>("status"); // parameter 100 before
        QTest::addColumn<QString>("barred"); // parameter 124
        QTest::addColumn<QString>("why");
        // 130 is 128 + 2: a flow simulation is running, perhaps started by someone else.
        QTest::newRow("already simulating") << "130"
                                            << "0"
                                            << "simulates already";
        QTest::newRow("simulation barred") << "0"
                                           << "1"
                                           << "does not offer simulation";
    }
    void simulateRefusals() {
        QFETCH(QString, status);
        QFETCH(QString, barred);
        QFETCH(QString, why);
        // Set directly in the emulator, so this does not show up among the requests the program
        // sent.
        SetValue(100, status.toLatin1().constData());
        SetValue(124, barred.toLatin1().constData());
        const CliRun run = Run({"simulate", "--flow", "5"});
        QVERIFY2(run.exitCode == 1, qPrintable(run.err));
        QVERIFY2(run.err.contains(why), qPrintable(run.err));
        QVERIFY(SetsSent().isEmpty());
        // The refused command must also leave a running simulation going, so the status is still
        // 130 in that row.
        QCOMPARE(Value(100), status);
    }

    void simulateStopAndShow() {
        // 134 is 128 + 4 + 2: a simulation of both flow and temperature is running.
        SetValue(100, "134");
        const CliRun shown = Run({"simulate", "show", "--json"});
        QVERIFY2(shown.exitCode == 0, qPrintable(shown.err));
        QCOMPARE(Json(shown)["simulating"].toBool(), true);
        // The flow shown is the value held in parameter 45, where starting a simulation puts it.
        QCOMPARE(Json(shown)["flow"].toDouble(), Value(45).toDouble());
        QVERIFY(SetsSent().isEmpty());

        // Leaves out the requests of show, so the list below belongs to stop alone.
        rig.meter->clearTranscript();
        const CliRun stopped = Run({"simulate", "stop"});
        QVERIFY2(stopped.exitCode == 0, qPrintable(stopped.err));
        QCOMPARE(SetsSent(), QStringList{"S 57 4"});
        // "S 57 4" clears bit 128; the lower bits, which say what was simulated, are not checked.
        QCOMPARE(Value(100).toInt() & 128, 0);
    }

    // The curve as the screen shows it: the service code opens it, the factory password reads it.
    void kfactorShow() {
        // The default password of Run() would not do here, so the service code is passed in its
        // place.
        const CliRun run = Run({"kfactor", "show", "--json"}, Service());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QJsonObject curve = Json(run);
        QCOMPARE(curve["unit"].toString(), QString("SCFM"));
        const QJsonArray points = curve["points"].toArray();
        QCOMPARE(points.size(), 20);
        // Point 1: velocity of parameter 436 over a 2 in pipe, in SCFM.
        const double area = (50.8 * 0.001) * (50.8 * 0.001) * 3.14159 / 4;
        const double flow = Value(436).toDouble() * area * 3600 / 1.0 * 0.588577791;
        QVERIFY(qAbs(points[0].toObject()["flow"].toDouble() - flow) < 1e-9);
        // Velocity and correction lie side by side: 436 and 437 for point 1, and so on up to 440
        // and 441 for point 3.
        QCOMPARE(points[0].toObject()["correction"].toDouble(), Value(437).toDouble());
        // The last point must have a number as well, not null, so the curve was read to its end.
        QVERIFY(points[19].toObject()["flow"].isDouble());
        QVERIFY(Requests().contains("S 024 " + TestSecrets::FactoryPassword));
        // The service code is checked in the program and does not go to the meter, which gets the
        // factory password.
        QVERIFY(!Requests().join(' ').contains(TestSecrets::ServiceCode));
        QVERIFY(SetsSent().isEmpty());

        const CliRun text = Run({"kfactor", "show"}, Service());
        QVERIFY(text.out.startsWith("  Flow [SCFM]"));
        QVERIFY2(text.out.contains("Corr1 = "), qPrintable(text.out));

        // Any password other than the service code is refused before anything is sent.
        rig.meter->clearTranscript();
        // Without a second argument Run() sends the ordinary user password.
        const CliRun refused = Run({"kfactor", "show"});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY(refused.err.contains("does not open the K-factor curve"));
        // This filter is stricter than SetsSent(): it also counts the password request, so the
        // meter was not even unlocked.
        QVERIFY(Requests().filter(QRegularExpression("^S ")).isEmpty());
    }

    // Saved, changed by hand, loaded: only the file's values are written, each confirmed.
    void kfactorSaveAndLoad() {
        const QString path = cliRig.Path("curve.csv");
        // A file left from an earlier run would make the first save fail, since save does not
        // overwrite without --force.
        QFile::remove(path);
        const CliRun saved = Run({"kfactor", "save", path}, Service());
        QVERIFY2(saved.exitCode == 0, qPrintable(saved.err));
        QString text = CliRig::ReadFile(path);
        QVERIFY(text.startsWith("point,flow [SCFM],correction [%]\r\n1,"));
        // One heading and 20 points.
        QCOMPARE(text.count("\r\n"), 21);
        QCOMPARE(Run({"kfactor", "save", path}, Service()).exitCode, 1); // exists, no --force

        // Point 3's correction changed; points 1 and 2 as saved; the rest left out.
        const QStringList lines = text.split("\r\n");
        // The heading is lines[0], so the index of a line is also its point number. In the split
        // line, index 2 is the correction.
        QStringList point3 = lines[3].split(',');
        point3[2] = "0.55";
        QVERIFY(CliRig::WriteFile(
            path,
            (QStringList{lines[0], lines[1], lines[2], point3.join(',')}.join("\r\n") + "\r\n").toLatin1()));
        rig.meter->clearTranscript();
        const CliRun loaded = Run({"kfactor", "load", path}, Service());
        QVERIFY2(loaded.exitCode == 0, qPrintable(loaded.err + loaded.out));
        // Three points with a flow and a correction each make 6 values. The 17 points left out of
        // the file are not touched.
        QCOMPARE(loaded.out, QString("6 values written, 0 points not confirmed\n"));
        const QStringList sets = SetsSent();
        QCOMPARE(sets.size(), 6);
        // Just the parameter is compared. The flow in the file is in SCFM and is turned back into
        // a velocity, which need not have the same digits as before.
        QCOMPARE(sets[0].left(6), QString("S 436 "));
        // The six requests run from 436 to 441, so the last one is the correction of point 3.
        QCOMPARE(sets[5], QString("S 441 0.55"));
        QCOMPARE(Value(441), QString("0.55"));
    }

    // In all rows but the one with a muted parameter the fault lies in the file or its unit, and
    // it must be found before the first value is written. Otherwise a bad line further down would
    // leave the meter with half a curve.
    void kfactorLoadChecksTheFileFirst_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("muted"); // a parameter the meter leaves unanswered
        QTest::newRow("not a curve file") << QByteArray("R 22 3\r\n") << "not a K-factor curve file"
                                          << "";
        QTest::newRow("other unit") << QByteArray("point,flow [KG/HR],correction [%]\r\n1,5,0.1\r\n")
                                    << "the meter's flow unit is SCFM"
                                    << "";
        QTest::newRow("point 21") << QByteArray("point,flow [SCFM],correction [%]\r\n21,5,0.1\r\n")
                                  << "line 2: the point is not a number 1..20"
                                  << "";
        QTest::newRow("twice") << QByteArray("point,flow [SCFM],correction [%]\r\n2,5,0.1\r\n2,6,0.2\r\n")
                               << "line 3: point 2 comes twice"
                               << "";
        QTest::newRow("not a number") << QByteArray("point,flow [SCFM],correction [%]\r\n2,5,abc\r\n")
                                      << "line 2: the correction is not a number: abc"
                                      << "";
        QTest::newRow("no point") << QByteArray("point,flow [SCFM],correction [%]\r\n")
                                  << "the file holds no point"
                                  << "";
        // The empty flow field is allowed and means that just the correction is written. That is
        // parameter 441, which the meter leaves unanswered in this row.
        QTest::newRow("not confirmed")
            << QByteArray("point,flow [SCFM],correction [%]\r\n3,,0.7\r\n") << "not confirmed: point 3"
            << "441";
        // A unit without a conversion on the K-factor screen takes no flow.
        QTest::newRow("flow in a unit without a factor")
            << QByteArray("point,flow [----],correction [%]\r\n1,5,0.2\r\n")
            << "has no flow conversion on this screen"
            << "unit 12";
    }
    void kfactorLoadChecksTheFileFirst() {
        QFETCH(QByteArray, file);
        QFETCH(QString, why);
        QFETCH(QString, muted);
        // "unit 12" is not a muted parameter: it puts 12 into parameter 22, the flow unit. The
        // text is then cleared so that the row is checked like the others, for no request sent.
        if (muted.startsWith("unit ")) {
            SetValue(22, muted.mid(5).toLatin1().constData());
            muted.clear();
        }
        if (!muted.isEmpty()) {
            emu::Faults faults;
            faults.mutedParameters = {muted.toInt()};
            rig.meter->setFaults(faults);
        }
        const QString path = cliRig.Path("bad-curve.csv");
        QVERIFY(CliRig::WriteFile(path, file));
        const CliRun run = Run({"kfactor", "load", path}, Service());
        QVERIFY2(run.exitCode == 1, qPrintable(run.err));
        QVERIFY2(run.err.contains(why), qPrintable(run.err));
        // A bad file must cause no write. With the muted parameter a write is tried, but the meter
        // must still hold the 0.40 that init() gave it.
        if (muted.isEmpty())
            QVERIFY2(SetsSent().isEmpty(), qPrintable(SetsSent().join(", ")));
        else
            QCOMPARE(Value(441), QString("0.40"));
    }

    // The bus type decides what is asked and shown; a setting the type does not have is null. For
    // HART the address comes from 419 in place of 039, and BACnet adds a name, an id and a highest
    // master.
    void busShow_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("requests");
        // init() leaves 121 at 1, 122 at 2 and 039 at 1, which show here as 9600 baud, parity None
        // and address 1.
        QTest::newRow("Modbus") << "1"
                                << R"({"address":1,"baud":9600,"busType":"Modbus","busTypeCode":1,)"
                                   R"("id":null,"maxMaster":null,"name":null,"parity":"None"})"
                                << QStringList{"R 125", "R 121", "R 122", "R 039"};
        QTest::newRow("BACnet") << "5"
                                << R"({"address":1,"baud":9600,"busType":"BACnet","busTypeCode":5,)"
                                   R"("id":1,"maxMaster":127,"name":"Norix_FLOW","parity":null})"
                                << QStringList{"R 125", "R 121", "R 122", "R 280", "R 281", "R 280", "R 282"};
        QTest::newRow("HART") << "4"
                              << R"({"address":1,"baud":null,"busType":"Hart","busTypeCode":4,)"
                                 R"("id":null,"maxMaster":null,"name":null,"parity":null})"
                              << QStringList{"R 125", "R 121", "R 122", "R 419"};
    }
    void busShow() {
        QFETCH(QString, type);
        QFETCH(QString, json);
        QFETCH(QStringList, requests);
        SetValue(125, type.toLatin1().constData());
        // Reading the settings needs no password, so this goes past Run(), which would add
        // --password-stdin.
        const CliRun run = cliRig.Cli({"bus", "show", "--json", "--port", "5"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The text can be compared as it stands because QJsonObject writes its keys in sorted
        // order.
        QCOMPARE(run.out.trimmed(), json);
        QCOMPARE(Requests().mid(1), requests); // after the port's "R 059"
    }

    // Each setting as the window's handler sends it, with the window's rules and read-back.
    void busSet_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QString>("said"); // on standard output (0) or standard error
        // The output must show the rate the meter really uses, not the one asked for: 115200 is
        // sent as code 0, which Modbus runs at 19200.
        QTest::newRow("Modbus 115200 runs at 19200")
            << "1" << QStringList{"baud", "115200"} << 0 << QStringList{"S 121 0"} << "baud        19200";
        // On BACnet the request for 2400 is sent as code 1, which is 9600.
        QTest::newRow("BACnet 2400 runs at 9600")
            << "5" << QStringList{"baud", "2400"} << 0 << QStringList{"S 121 1"} << "baud        9600";
        QTest::newRow("parity and address") << "1" << QStringList{"parity", "even", "address", "17"} << 0
                                            << QStringList{"S 122 1", "S 039 17"} << "address     17";
        // The pairs are worked off in the order given. Once the type is HART, the address goes to
        // 419; on Modbus it would go to 039.
        QTest::newRow("to HART") << "1" << QStringList{"type", "hart", "address", "3"} << 0
                                 << QStringList{"S 125 4", "S 419 3"} << "bus type    Hart";
        QTest::newRow("BACnet name and id")
            << "5" << QStringList{"name", "Hall_3", "id", "2002"} << 0
            << QStringList{"S 282 Hall_3", "S 283 2002"} << "name        Hall_3";
        // The usage is correct, so the code is 1 and not 2: that the setting does not fit is known
        // only after the meter has told its bus type.
        QTest::newRow("baud on HART")
            << "4" << QStringList{"baud", "9600"} << 1 << QStringList{} << "for Modbus and BACnet only";
        QTest::newRow("BACnet name on Modbus")
            << "1" << QStringList{"name", "x"} << 1 << QStringList{} << "not a setting of bus type Modbus";
        QTest::newRow("address of no bus")
            << "0" << QStringList{"address", "4"} << 1 << QStringList{} << "not a setting of bus type None";
    }
    void busSet() {
        QFETCH(QString, type);
        QFETCH(QStringList, settings);
        QFETCH(int, exitCode);
        QFETCH(QStringList, sets);
        QFETCH(QString, said);
        SetValue(125, type.toLatin1().constData());
        const CliRun run = Run(QStringList{"bus", "set"} << settings);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        // The refused rows expect an empty list: the setting is turned down before it is sent.
        QCOMPARE(SetsSent(), sets);
        QVERIFY2((exitCode == 0 ? run.out : run.err).contains(said), qPrintable(run.out + run.err));
        // A refused setting also ends with the meter locked.
        QCOMPARE(Requests().last(), QString("S 24 ?"));
        // Every write is read back at once.
        const QStringList requests = Requests();
        for (const QString& set : sets) {
            // The first match is enough, since no row sends the same request twice.
            const qsizetype at = requests.indexOf(set);
            // Parameter numbers are sent with three digits here, so three characters from position
            // 2 give the number: "S 039 17" must be followed by "R 039". value() returns an empty
            // string past the end, so a missing read-back fails the comparison and does not crash
            // the test.
            QCOMPARE(requests.value(at + 1), "R " + set.mid(2, 3));
        }
    }

    void busSetNotConfirmed() {
        emu::Faults faults;
        // 122 is the parity, the first of the two settings given below.
        faults.mutedParameters = {122};
        rig.meter->setFaults(faults);
        const CliRun run = Run({"bus", "set", "parity", "odd", "address", "9"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("not confirmed: parity odd  meter: (no reply)"), qPrintable(run.err));
        // The first setting that is not confirmed stops the command, so the address after it is
        // not sent.
        QVERIFY(!SetsSent().contains("S 039 9"));
    }
};

// No display is needed: this main creates a QCoreApplication.
QTEST_GUILESS_MAIN(TestCliActions)
#include "tst_cli_actions.moc"
