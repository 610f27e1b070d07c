// norix-cli and the port: which port a command uses, a port another program holds, what `ports`
// says of each port, and meter text with control characters on the terminal.
#include "core/platform/SerialPort.h"
#include "support/CliRig.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

// Another program holding the meter's device, under its real name, as a terminal program would.
class PortHolder {
public:
    // Resolves a symlink first, so the lock is on the device itself. QSerialPort opens with
    // exclusive access, which is what makes the port busy for norix-cli. False means the port was
    // not taken, and a test must stop there.
    bool Hold(const QString& path) {
        port.setPortName(QFileInfo(path).canonicalFilePath());
        return port.open(QIODevice::ReadWrite);
    }

private:
    // Closed when the holder is destroyed, so the holder has to live in the test function until
    // the command has ended.
    QSerialPort port;
};

} // namespace

// Runs norix-cli against two emulated meters, one on COM5 and one on COM6, while a port is free,
// silent or held by someone else. Tests compare what the command prints, which meter was asked,
// and the settings file before and after. The meters and the settings file are shared, and init
// puts back what a test may have changed.
class TestCliLink : public QObject {
    Q_OBJECT

    CliRig cliRig;
    TestRig& rig = cliRig.rig;
    // A second meter on COM6: a command must never end up on it unless it was asked to.
    std::unique_ptr<emu::MeterEmulator> other;

    QString Path(const QString& name) const { return cliRig.Path(name); }
    CliRun Cli(const QStringList& arguments) { return cliRig.Cli(arguments); }
    // The raw bytes rather than parsed values, so that even a rewrite with the same settings in
    // another layout shows up as a change. A file that cannot be opened counts as empty.
    QByteArray SettingsBytes() const {
        QFile file(cliRig.SettingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // An empty value removes the key, which stands for a port that was not stored yet. QSettings
    // writes its changes out when it is destroyed, at the end of this function, so a command
    // started afterwards reads the new state.
    void SetStoredPort(const QString& value) {
        QSettings settings(cliRig.SettingsFile(), QSettings::IniFormat);
        if (value.isEmpty())
            settings.remove(QStringLiteral("Comm Settings/USBPort"));
        else
            settings.setValue(QStringLiteral("Comm Settings/USBPort"), value);
    }

private slots:
    // The rig comes first, since the link and the settings file lie in places it provides. The
    // second meter is then entered in the settings as the device of COM6.
    void initTestCase() {
        QVERIFY(cliRig.Install(TestSecrets::MeterOptions()));
        other = std::make_unique<emu::MeterEmulator>();
        QVERIFY(other->start());
        QVERIFY(other->makeLink(Path(QStringLiteral("ttyOther")).toStdString()));
        // Differs from the serial number of the meter on COM5, so an answer from the wrong meter
        // can be seen in the output.
        other->setValue(34, "OTHER1");
        SettingsStore settings(cliRig.SettingsFile());
        settings.SaveSetting(QStringLiteral("Port Devices"), QStringLiteral("COM6"),
                             Path(QStringLiteral("ttyOther")));
    }

    // Parameters 34 and 59 are set again because controlCharactersEscaped overwrites them, and the
    // stored port because portOfACommand changes it by row.
    void init() {
        rig.meter->setFaults({});
        rig.meter->setValue(34, "NX104233");
        rig.meter->setValue(59, "NX2-TMF");
        rig.meter->clearTranscript();
        other->clearTranscript();
        SetStoredPort(QStringLiteral("5"));
    }

    // Which port `read` uses, and what it says when that port cannot serve. Nothing a command does
    // changes the windows' stored settings.
    void portOfACommand_data() {
        QTest::addColumn<QString>("stored"); // "USBPort"; empty: none stored
        QTest::addColumn<QString>("port");   // --port; empty: none given
        QTest::addColumn<QString>("held");   // the path another program holds; empty: none
        QTest::addColumn<bool>("silent");    // the meter on COM5 answers nothing
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        const QString link = rig.MeterLinkPath();
        QTest::newRow("stored port answers") << "5"
                                             << ""
                                             << "" << false << 0 << "";
        QTest::newRow("stored port busy")
            << "5"
            << "" << link << false << 3 << "COM5 (" + link + ") is in use by another program";
        QTest::newRow("stored port silent") << "5"
                                            << ""
                                            << "" << true << 3 << "no meter answers on COM5";
        // Both meters would answer here. The search has to stop at COM5, as the test also demands
        // that the meter on COM6 got no request.
        QTest::newRow("nothing stored: the first port that answers") << ""
                                                                     << ""
                                                                     << "" << false << 0 << "";
        // A stored 256 has to lead to the same search as no stored port, not to an error about a
        // port of that number.
        QTest::newRow("after a failed search: the first port that answers") << "256"
                                                                            << ""
                                                                            << "" << false << 0 << "";
        QTest::newRow("port given, busy")
            << "5"
            << "5" << link << false << 3 << "COM5 (" + link + ") is in use by another program";
        // A port given by its path is named by that path in the message, without a COM number,
        // even though the same device is stored as COM5.
        QTest::newRow("device given, busy")
            << "5" << link << link << false << 3 << link + " is in use by another program";
    }
    void portOfACommand() {
        QFETCH(QString, stored);
        QFETCH(QString, port);
        QFETCH(QString, held);
        QFETCH(bool, silent);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        SetStoredPort(stored);
        if (silent) {
            emu::Faults faults;
            faults.silent = true;
            rig.meter->setFaults(faults);
        }
        PortHolder holder;
        if (!held.isEmpty())
            QVERIFY(holder.Hold(held));
        // Taken after SetStoredPort, so that a difference at the end can come from the command and
        // not from the preparation.
        const QByteArray settingsBefore = SettingsBytes();

        QStringList arguments{"read", "34"};
        if (!port.isEmpty())
            arguments << "--port" << port;
        const CliRun run = Cli(arguments);
        QVERIFY2(run.exitCode == exitCode,
                 qPrintable(QString::number(run.exitCode) + ": " + run.out + run.err));
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        // dialout is the group that owns serial devices on many Linux systems. A port that is busy
        // or silent must not be explained with missing access rights.
        QVERIFY2(!run.err.contains("dialout"), qPrintable(run.err));
        if (exitCode == 0)
            QCOMPARE(run.out, QStringLiteral("serial_nb: NX104233\n"));
        // Checked for the failing rows too: when COM5 is busy or silent, the command must give up
        // and not move on to the next meter.
        QVERIFY(other->requests().empty());
        QCOMPARE(SettingsBytes(), settingsBefore);
    }

    // A symlink and the device it points to are one port: the program holding it under one name
    // keeps it closed under the other.
    void oneLockForALinkAndItsDevice() {
        const QString device = QFileInfo(rig.MeterLinkPath()).canonicalFilePath();
        // If both names were the same, the test would pass without showing anything about links.
        QVERIFY(device != rig.MeterLinkPath());
        // Holds the port through the program's own SerialPort class, by number, while the command
        // below asks for the device behind the link.
        SerialPort holder(rig.ports);
        holder.SetPortNumber(5);
        QVERIFY(holder.Open());
        const CliRun run = Cli({"read", "34", "--port", device});
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains(device + " is in use by another program"), qPrintable(run.err));
    }

    // What `ports` lists and says of each port.
    void portsList_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<int>("entries");   // -1: any number
        QTest::addColumn<QString>("entry"); // the entry of the meter's port, compact JSON, in part
        const QString link = rig.MeterLinkPath();
        // arg replaces both places marked %1. The text can be compared as it stands because
        // QJsonObject keeps its keys sorted: device, meter, name, port, status.
        QTest::newRow("device given: that device only")
            << QStringList{"--json", "ports", "--port", link} << false << 1
            << QStringLiteral("\"device\":\"%1\",\"meter\":\"NX2-TMF\",\"name\":\"%1\",\"port\":null,"
                              "\"status\":\"meter\"")
                   .arg(link);
        QTest::newRow("device given, not probed")
            << QStringList{"--json", "ports", "--no-probe", "--port", link} << false << 1
            << QStringLiteral("\"name\":\"%1\",\"port\":null").arg(link);
        QTest::newRow("number given: that port only")
            << QStringList{"--json", "ports", "--port", "COM5"} << false << 1
            << R"("meter":"NX2-TMF","name":"COM5","port":5,"status":"meter")";
        // The number of entries is left open, since COM6 and whatever ports the machine has may be
        // listed too.
        QTest::newRow("busy port") << QStringList{"--json", "ports"} << true << -1
                                   << R"("meter":null,"name":"COM5","port":5,"status":"busy")";
    }
    void portsList() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, hold);
        QFETCH(int, entries);
        QFETCH(QString, entry);
        PortHolder holder;
        if (hold)
            QVERIFY(holder.Hold(rig.MeterLinkPath()));
        const QByteArray settingsBefore = SettingsBytes();
        const CliRun run = Cli(arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Output that is not a JSON array gives an empty list here, which fails the rows that
        // expect one entry.
        const QJsonArray list = QJsonDocument::fromJson(run.out.toUtf8()).array();
        if (entries >= 0)
            QCOMPARE(list.size(), entries);
        QVERIFY2(run.out.contains(entry), qPrintable(run.out));
        // One request is enough to learn the model of a meter. More would mean that the probe asks
        // again or that a port is probed twice.
        QVERIFY(rig.Requests().size() <= 1);
        QCOMPARE(SettingsBytes(), settingsBefore);
    }

    // A busy port is a finding and not a failure, so the exit code is 0. Asking for port 5 keeps
    // the table to one line that can be compared whole.
    void busyPortInTheTable() {
        PortHolder holder;
        QVERIFY(holder.Hold(rig.MeterLinkPath()));
        const CliRun run = Cli({"ports", "--port", "5"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, "COM5    " + rig.MeterLinkPath() + "  busy\n");
    }

    // Meter text goes to the terminal with its control characters written out.
    void controlCharactersEscaped_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QString>("out");
        QTest::newRow("read") << QStringList{"read", "34"} << 34 << "serial_nb: NX\\x1B[2J\\x07\\x9B1\n";
        QTest::newRow("read raw") << QStringList{"read", "34", "--raw"} << 34
                                  << "serial_nb: R 34 NX\\x1B[2J\\x07\\x9B1\n";
        // The listing shows parameter 59, the model, so this row plants the text there instead of
        // in the serial number.
        QTest::newRow("ports") << QStringList{"ports", "--port", "5"} << 59
                               << "  meter: NX\\x1B[2J\\x07\\x9B1\n";
    }
    void controlCharactersEscaped() {
        QFETCH(QStringList, arguments);
        QFETCH(int, parameter);
        QFETCH(QString, out);
        // The literal is split because a hex escape takes as many hex digits as follow: joined,
        // \x9b and 1 would be read as one number, 9b1.
        rig.meter->setValue(parameter, "NX\x1b[2J\x07\x9b"
                                       "1");
        const CliRun run = Cli(arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.endsWith(out), qPrintable(run.out));
        // 1B is ESC and 9B is the one-byte form of ESC with a bracket, so either could start a
        // terminal sequence if it got through raw.
        QVERIFY(!run.out.contains(QChar(0x1B)) && !run.out.contains(QChar(0x9B)));
    }
};

QTEST_MAIN(TestCliLink)
#include "tst_cli_link.moc"
