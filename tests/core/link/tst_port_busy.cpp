// A port another program holds: told apart from a port this user may not open, one lock for a
// symlink and its device, and the search naming the ports it found busy.
#include "core/app/PortProbe.h"
#include "core/platform/SerialPort.h"
#include "support/TestRig.h"

#include <QFileInfo>
#include <QTest>

class TestPortBusy : public QObject {
    Q_OBJECT

private slots:
    // The meter's device, held under one name and opened under another.
    void heldPortIsBusy_data() {
        QTest::addColumn<bool>("holdByLink");
        QTest::addColumn<bool>("openByLink");
        QTest::newRow("same name") << true << true;
        QTest::newRow("held by its link, opened as the device") << true << false;
        QTest::newRow("held as the device, opened by its link") << false << true;
    }
    void heldPortIsBusy() {
        QFETCH(bool, holdByLink);
        QFETCH(bool, openByLink);
        TestRig rig;
        QVERIFY(rig.StartMeter(5));
        const QString device = QFileInfo(rig.MeterLinkPath()).canonicalFilePath();
        rig.ports.devices.insert(7, device);
        SerialPort holder(rig.ports);
        holder.SetPortNumber(holdByLink ? 5 : 7);
        QVERIFY(holder.Open());

        SerialPort second(rig.ports);
        second.SetPortNumber(openByLink ? 5 : 7);
        QVERIFY(!second.Open());
        QCOMPARE(second.LastOpenFailure(), PortOpenFailure::Busy);
        const QString name = openByLink ? rig.MeterLinkPath() : device;
        QCOMPARE(second.LastError(),
                 QStringLiteral("COM%1 (%2) is in use by another program").arg(openByLink ? 5 : 7).arg(name));
        holder.Close();
        QVERIFY(second.Open());
    }

    // The window's search: the system's message, and the busy port in its detail; "USBPort" as the
    // search leaves it.
    void searchNamesTheBusyPort() {
        TestRig rig;
        QVERIFY(rig.StartMeter(5));
        SerialPort holder(rig.ports);
        holder.SetPortNumber(5);
        QVERIFY(holder.Open());
        SerialPort probe(rig.ports);
        QCOMPARE(FindMeterPort(*rig.app, probe, 5), 0);
        QCOMPARE(rig.prompts.Messages(), QStringList{"Norix Meter USB Port was not found"});
        QCOMPARE(rig.prompts.shown[0].detail,
                 QStringLiteral("COM5 (%1) is in use by another program").arg(rig.MeterLinkPath()));
        QCOMPARE(rig.settings.GetSetting(QStringLiteral("Comm Settings"), QStringLiteral("USBPort")),
                 QStringLiteral("256"));
    }
};

QTEST_MAIN(TestPortBusy)
#include "tst_port_busy.moc"
