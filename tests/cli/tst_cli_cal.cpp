// norix-cli's CAL runs and how every command ends: each end of a run, the meter locked again after
// any command that opened it, the stop signals, the password prompt's terminal, the output that
// could not be written, and the certificate that is not replaced by accident.
#include "core/cal/CalLog.h"
#include "support/CliRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool Contains(const std::vector<std::string>& requests, const std::string& request) {
    return std::find(requests.begin(), requests.end(), request) != requests.end();
}

// The emulator's unplug as a fault of the table.
constexpr int Unplug = -1;

} // namespace

class TestCliCal : public QObject {
    Q_OBJECT

    CliRig cliRig;
    TestRig& rig = cliRig.rig;

    QString CalLog() const { return cliRig.Path("home/Tavrin/NorixView/CAL_log.txt"); }
    QString Certificate() const { return cliRig.Path("home/Tavrin/NorixView/NX104233_S_CAL_Cert.pdf"); }
    // The records in the CAL log, after its header line and two empty lines.
    int CalRecords() const {
        return std::max(0, int(CliRig::ReadFile(CalLog()).count(QStringLiteral("\r\n"))) - 3);
    }

    // The access level the password opened is closed again, by the last request of the command.
    void VerifyLocked() {
        const std::vector<std::string> requests = rig.Requests();
        QVERIFY(Contains(requests, "R 017"));
        QVERIFY(!requests.empty());
        QCOMPARE(requests.back(), std::string("S 24 ?"));
        QCOMPARE(rig.meter->value(17), std::string("0"));
    }

    // norix-cli started as CliRig starts it, with a say in the child's set-up.
    void StartWith(QProcess& process, const QStringList& arguments, const std::function<void()>& childSetup) {
        QVERIFY(cliRig.Start(process, arguments, {}, childSetup));
    }

private slots:
    void initTestCase() { QVERIFY(cliRig.Install(CliRig::MeterOptions())); }

    void init() {
        rig.meter->setFaults(emu::Faults{});
        // Long enough for the deviation read on the fourth pass.
        rig.meter->setCalSeconds(3);
        rig.meter->setValue(266, "0.12");
        rig.meter->setValue(270, "2");
        QFile::remove(Certificate());
        rig.meter->clearTranscript();
    }

    // Only a judged run leaves a record; a stopped run and a lost meter leave none, make no
    // certificate and say so in their exit code.
    void calEndings_data() {
        QTest::addColumn<QString>("deviation");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<int>("fault"); // a signal sent during the countdown, or Unplug
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("word"); // the record's verdict; empty: no record
        QTest::addColumn<QString>("said");
        QTest::newRow("passed") << "0.12"
                                << "2" << 0 << 0 << "CAL PASS "
                                << "CAL Pass (0.12)";
        QTest::newRow("warned") << "-0.75"
                                << "2" << 0 << 0 << "CAL WARNING "
                                << "CAL Warning (-0.75)";
        QTest::newRow("failed") << "1.5"
                                << "1.5" << 0 << 1 << "CAL FAIL "
                                << "CAL Fail (1.5)";
        QTest::newRow("Ctrl+C") << "0.12"
                                << "2" << SIGINT << 1 << ""
                                << "CAL stopped";
        QTest::newRow("SIGTERM") << "0.12"
                                 << "2" << SIGTERM << 1 << ""
                                 << "CAL stopped";
        QTest::newRow("SIGHUP") << "0.12"
                                << "2" << SIGHUP << 1 << ""
                                << "CAL stopped";
        QTest::newRow("meter unplugged") << "0.12"
                                         << "2" << Unplug << 3 << ""
                                         << "stopped answering";
    }
    void calEndings() {
        QFETCH(QString, deviation);
        QFETCH(QString, limit);
        QFETCH(int, fault);
        QFETCH(int, exitCode);
        QFETCH(QString, word);
        QFETCH(QString, said);
        rig.meter->setValue(266, deviation.toStdString());
        rig.meter->setValue(270, limit.toStdString());
        QStringList arguments{"cal", "--port", "5", "--password-stdin"};
        if (fault != 0) {
            rig.meter->setCalSeconds(120);
            arguments << "--certificate"; // none may come of a run without a verdict
        }
        const int recordsBefore = CalRecords();

        QProcess process;
        QVERIFY(cliRig.Start(process, arguments, CliRig::Password()));
        if (fault != 0) {
            QTRY_VERIFY_WITH_TIMEOUT(cliRig.RequestCount("R 268") >= 2, 20000);
            QVERIFY(process.state() == QProcess::Running);
            if (fault == Unplug)
                rig.meter->unplug();
            else
                ::kill(static_cast<pid_t>(process.processId()), fault);
        }
        const CliRun run = cliRig.Finish(process);
        if (fault == Unplug)
            QVERIFY(rig.meter->replug());

        QVERIFY2(run.exitCode == exitCode,
                 qPrintable(QString::number(run.exitCode) + ": " + run.out + run.err));
        QVERIFY2((run.out + run.err).contains(said), qPrintable(run.out + run.err));
        if (word.isEmpty()) {
            QCOMPARE(CalRecords(), recordsBefore);
            QVERIFY(!run.out.contains("CAL "));
            QVERIFY(!QFile::exists(Certificate()));
            QVERIFY(!Contains(rig.Requests(), "R 270"));
        } else {
            QCOMPARE(CalRecords(), recordsBefore + 1);
            QCOMPARE(GetTabField(LastCalRecord(CalLog(), "NX104233"), 5), word);
            // The text says what a service report needs: deviation, limit, unit, where the record went.
            QVERIFY2(run.out.contains(QStringLiteral("deviation %1 %, limit %2 %").arg(deviation, limit)),
                     qPrintable(run.out));
            QVERIFY2(run.out.contains(QStringLiteral("record appended to ") + CalLog()), qPrintable(run.out));
        }
        if (fault > 0)
            QVERIFY(Contains(rig.Requests(), "S 57 174"));
        if (fault != Unplug)
            VerifyLocked();
    }

    // Whatever way a command that sent the password ends, the meter is locked again.
    void meterLockedAgain_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("signal");   // sent once the command is under way; 0: none
        QTest::addColumn<int>("exitCode"); // -2: any ordinary end
        const QString password = CliRig::Password();
        const QString saveRestore = CliRig::SaveRestore();
        QTest::newRow("log") << QStringList{"log", "--out", cliRig.Path("lock.csv"), "--for", "1", "--force"}
                             << password << 0 << 0;
        QTest::newRow("log, SIGHUP") << QStringList{"log",     "--out", cliRig.Path("hup.csv"),
                                                    "--every", "1",     "--force"}
                                     << password << SIGHUP << 0;
        QTest::newRow("log, Ctrl+C") << QStringList{"log",     "--out", cliRig.Path("int.csv"),
                                                    "--every", "1",     "--force"}
                                     << password << SIGINT << 0;
        QTest::newRow("config save") << QStringList{"config", "save", cliRig.Path("lock.txt")} << saveRestore
                                     << 0 << 0;
        QTest::newRow("config save, SIGTERM")
            << QStringList{"config", "save", cliRig.Path("term.txt")} << saveRestore << SIGTERM << -2;
        QTest::newRow("cal, wrong password") << QStringList{"cal"} << "9999\n" << 0 << 1;
    }
    void meterLockedAgain() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, input);
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        if (signal != 0) {
            // A slower meter, so the signal comes in the middle of the command.
            emu::Faults slow;
            slow.delayMs = 20;
            rig.meter->setFaults(slow);
        }
        QProcess process;
        QVERIFY(cliRig.Start(process, arguments + QStringList{"--port", "5", "--password-stdin"}, input));
        if (signal != 0) {
            // Under way: the password was checked and the command's own reads began.
            QTRY_VERIFY_WITH_TIMEOUT(rig.Requests().size() >= 8, 20000);
            QVERIFY(process.state() == QProcess::Running);
            ::kill(static_cast<pid_t>(process.processId()), signal);
        }
        const CliRun run = cliRig.Finish(process);
        if (exitCode == -2)
            QVERIFY2(run.exitCode >= 0, qPrintable(run.err));
        else
            QVERIFY2(run.exitCode == exitCode, qPrintable(QString::number(run.exitCode) + ": " + run.err));
        VerifyLocked();
        // A log stopped by a dropped session keeps every sample it took.
        if (arguments.first() == QLatin1String("log") && signal != 0) {
            const QRegularExpressionMatch logged =
                QRegularExpression(R"((\d+) samples logged)").match(run.out);
            QVERIFY2(logged.hasMatch(), qPrintable(run.out + run.err));
            const QStringList lines =
                CliRig::ReadFile(arguments[2]).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), logged.captured(1).toInt() + 1);
        }
    }

    // A certificate already made for this meter stays unless --force: refused before the meter is
    // opened, so nothing is set.
    void existingCertificateIsKept() {
        QVERIFY(QDir().mkpath(QFileInfo(Certificate()).path()));
        QVERIFY(CliRig::WriteFile(Certificate(), "earlier certificate"));
        const CliRun run =
            cliRig.Cli({"cal", "--certificate", "--port", "5", "--password-stdin"}, CliRig::Password());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("already exists; --force"), qPrintable(run.err));
        QCOMPARE(CliRig::ReadFile(Certificate()), QStringLiteral("earlier certificate"));
        for (const std::string& request : rig.Requests())
            QVERIFY2(request.rfind("S ", 0) != 0, request.c_str());

        if (QStandardPaths::findExecutable("soffice").isEmpty())
            QSKIP("no office program to export the certificate");
        const CliRun forced = cliRig.Cli(
            {"cal", "--certificate", "--force", "--port", "5", "--password-stdin"}, CliRig::Password());
        QVERIFY2(forced.exitCode == 0, qPrintable(forced.out + forced.err));
        QVERIFY(CliRig::ReadFile(Certificate()).startsWith("%PDF"));
    }

    // Output that never arrived is no success.
    void outputNotWrittenIsAFailure_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("version") << QStringList{"--version"};
        QTest::newRow("read") << QStringList{"read", "34", "--port", "5"};
    }
    void outputNotWrittenIsAFailure() {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        StartWith(process, arguments, [] {});
        const CliRun run = cliRig.Finish(process);
        QVERIFY2(run.exitCode == 1, qPrintable(QString::number(run.exitCode) + ": " + run.err));
        QVERIFY(run.err.contains("standard output could not be written"));
    }

    // A reader that goes away (`norix-cli watch | head`) ends the command like a stop, with the
    // output's failure in the exit code, instead of killing it.
    void readerGoneEndsTheCommand() {
        QProcess shell;
        shell.setProcessEnvironment(cliRig.Environment());
        shell.start("bash", {"-c", R"("$0" watch --every 0.2 --csv --port 5 | head -n 2 >/dev/null;
                                      exit "${PIPESTATUS[0]}")",
                             cliRig.cli});
        QVERIFY(shell.waitForFinished(20000));
        QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
        const QString err = QString::fromUtf8(shell.readAllStandardError());
        QVERIFY2(shell.exitCode() == 1, qPrintable(QString::number(shell.exitCode()) + ": " + err));
        QVERIFY(err.contains("standard output could not be written"));
    }

    // A stop at the password prompt gives the terminal its echo back and sends nothing.
    void promptStoppedRestoresTheTerminal_data() {
        QTest::addColumn<int>("signal"); // 0: Ctrl+C typed on the terminal
        QTest::newRow("Ctrl+C typed") << 0;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void promptStoppedRestoresTheTerminal() {
        QFETCH(int, signal);
        int master = -1, slave = -1;
        QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
        termios before{};
        QVERIFY(::tcgetattr(slave, &before) == 0 && (before.c_lflag & ECHO));
        QProcess process;
        // The pty becomes the command's controlling terminal, as a login shell's would be.
        StartWith(process, {"cal", "--port", "5"}, [slave] {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
        });
        QByteArray shown;
        const auto readTerminal = [&] {
            char bytes[256];
            pollfd ready{master, POLLIN, 0};
            while (::poll(&ready, 1, 0) > 0) {
                const ssize_t n = ::read(master, bytes, sizeof bytes);
                if (n <= 0)
                    break;
                shown.append(bytes, n);
            }
            return shown;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readTerminal().contains("Enter Password: "), 10000);
        QVERIFY(process.state() == QProcess::Running);
        termios asking{};
        QVERIFY(::tcgetattr(slave, &asking) == 0 && !(asking.c_lflag & ECHO));
        if (signal == 0)
            QCOMPARE(::write(master, "\x03", 1), ssize_t(1));
        else
            ::kill(static_cast<pid_t>(process.processId()), signal);
        const CliRun run = cliRig.Finish(process, 20000);

        termios after{};
        QVERIFY(::tcgetattr(slave, &after) == 0);
        ::close(master);
        ::close(slave);
        QVERIFY2(run.exitCode == 1, qPrintable(QString::number(run.exitCode) + ": " + run.err));
        QVERIFY(after.c_lflag & ECHO);
        for (const std::string& request : rig.Requests())
            QVERIFY2(request.rfind("S ", 0) != 0, request.c_str());
    }
};

QTEST_GUILESS_MAIN(TestCliCal)
#include "tst_cli_cal.moc"
