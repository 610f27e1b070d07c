// The port chooser against the emulator: the probe's search order, OK and the stored settings.
#include "core/platform/SerialPort.h"
#include "support/PtyPeer.h"
#include "support/ui/WindowRig.h"
#include "ui/dialogs/PortChooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

// Each test sets up a WindowRig with the settings and devices of one situation, lets Load probe
// the ports or presses a button, and compares what the rig recorded. The rig is the shared state:
// it holds the ports asked for, the requests that reached the meter, the prompts and the stored
// settings. The stored "USBPort" text and the meter must be in place before Load, because the
// stored port decides where the search begins. The outcome is then read from the chooser's
// selection, the settings and the application's main port.
class TestPortChooser : public QObject {
    Q_OBJECT

    int CountRequests(const WindowRig& rig, const std::string& request) {
        // Whole texts are compared, so a longer request that merely begins with the same
        // characters is not counted.
        int n = 0;
        for (const std::string& r : rig.Requests())
            n += r == request ? 1 : 0;
        return n;
    }

private slots:
    void probeOrder_data() {
        QTest::addColumn<QString>("stored"); // empty: no key
        QTest::addColumn<int>("meterPort");
        QTest::addColumn<QList<int>>("tried");
        QTest::newRow("stored port answers") << "5" << 5 << QList<int>{5};
        // Port 5 is asked first and has no device, so the scan starts at 1 and stops at 3, where
        // the meter answers: 5, 1, 2, 3.
        QTest::newRow("stored port first, then from 1") << "5" << 3 << QList<int>{5, 1, 2, 3};
        // 256 is what a failed search stores. It is not tried as a port, so the list begins with
        // 1.
        QTest::newRow("after a failed search, from 1") << "256" << 2 << QList<int>{1, 2};
        QTest::newRow("nothing stored: the preferred port") << "" << 1 << QList<int>{1};
    }
    void probeOrder() {
        QFETCH(QString, stored);
        QFETCH(int, meterPort);
        QFETCH(QList<int>, tried);
        WindowRig rig;
        QVERIFY(rig.StartMeter(meterPort));
        // An empty column leaves the key absent, which is a different case from storing an empty
        // text.
        if (!stored.isEmpty())
            rig.settings.SaveSetting("Comm Settings", "USBPort", stored);
        PortChooser chooser(*rig.app);
        chooser.Load();
        QCOMPARE(rig.ports.asked, tried);
        QCOMPARE(chooser.SelectedPosition(), meterPort);
        QCOMPARE(chooser.PortList()->currentText(), QString("COM%1").arg(meterPort));
        QCOMPARE(rig.settings.GetSetting("Comm Settings", "USBPort"), QString::number(meterPort));
        // Ports asked before the meter's have no device here. Exactly one probe at the meter means
        // it was accepted on its first answer.
        QCOMPARE(CountRequests(rig, "R 059"), 1);
        QVERIFY(rig.prompts.Messages().isEmpty());
    }

    // A meter without checksums is not recognised: the probe assembles checksummed frames, and
    // its unfinished answer must not complete into a frame with what the next probe receives.
    void checksumlessMeterIsNotFound_data() {
        QTest::addColumn<QString>("stored"); // empty: no key
        QTest::addColumn<int>("meterPort");
        QTest::addColumn<int>("echoPort"); // 0: none
        QTest::newRow("alone on port 1") << "" << 1 << 0;
        // Port 5 is asked once as the stored port and once more when the scan reaches it, because
        // the first attempt failed.
        QTest::newRow("stored port probed again by the scan") << "5" << 5 << 0;
        QTest::newRow("a device that echoes on the next port") << "" << 3 << 4;
    }
    void checksumlessMeterIsNotFound() {
        QFETCH(QString, stored);
        QFETCH(int, meterPort);
        QFETCH(int, echoPort);
        WindowRig rig;
        emu::Options options;
        options.checksumless = true;
        QVERIFY(rig.StartMeter(meterPort, options));
        PtyPeer echo;
        if (echoPort != 0) {
            QVERIFY(echo.Open());
            // The peer sends back each request unchanged, so the bytes arriving right after the
            // meter's unfinished answer on port 3 look like protocol text.
            echo.responder = [](const QByteArray& request) { return request; };
            rig.ports.devices.insert(echoPort, echo.SlavePath());
        }
        if (!stored.isEmpty())
            rig.settings.SaveSetting("Comm Settings", "USBPort", stored);
        PortChooser chooser(*rig.app);
        chooser.Load();
        // At least one, not exactly one: with a stored port the same meter is probed twice.
        QVERIFY(CountRequests(rig, "R 059") >= 1);
        // The comparison covers everything the peer received, so it also shows that the next port
        // was probed a single time.
        if (echoPort != 0)
            QCOMPARE(echo.received, QByteArray("R 059\r43"));
        // The scan covers every port from 1 to LastProbedPort; a stored port adds one earlier
        // attempt.
        QCOMPARE(rig.ports.asked.size(), PortChooser::LastProbedPort + (stored.isEmpty() ? 0 : 1));
        QCOMPARE(rig.prompts.Messages(), QStringList{"Norix Meter USB Port was not found"});
        QCOMPARE(rig.settings.GetSetting("Comm Settings", "USBPort"), QStringLiteral("256"));
        QCOMPARE(chooser.PortList()->currentText(), QStringLiteral("NONE"));
        QVERIFY(!rig.app->MainPort().IsOpen());
    }

    // OK without a usable port must give the error, keep the chooser open and leave the stored
    // value alone.
    void okWithoutAPortIsRefused() {
        WindowRig rig;
        rig.settings.SaveSetting("Comm Settings", "USBPort", "256");
        PortChooser chooser(*rig.app);
        chooser.show();
        for (const int position : {0, -1, 9}) { // NONE, no selection, a port with no device
            // Cleared for each position, so the comparison below sees just this round's message.
            rig.prompts.shown.clear();
            chooser.SelectPosition(position);
            chooser.OkButton()->click();
            QCOMPARE(rig.prompts.Messages(), QStringList{"Invalid Port !"});
            QCOMPARE(rig.prompts.shown[0].title, QStringLiteral("Com Port Error"));
            QCOMPARE(rig.prompts.shown[0].icon, MsgIcon::Error);
            QVERIFY(chooser.isVisible());
            QVERIFY(!chooser.PortOpened());
        }
        // A port that did not open stores nothing.
        QCOMPARE(rig.settings.GetSetting("Comm Settings", "USBPort"), QStringLiteral("256"));
        // The last prompt belongs to position 9, the one position in the list that names a port.
        QCOMPARE(rig.prompts.shown.last().detail.contains("does not exist"), true);
    }

    void okOpensThePortAndRemembersTheChecksumChoice() {
        WindowRig rig;
        QVERIFY(rig.StartMeter(4));
        rig.settings.SaveSetting("Comm Settings", "USBPort", "4");
        {
            // The inner block destroys this chooser before the next one is built, so the ticked
            // box seen later cannot come from the first window.
            PortChooser chooser(*rig.app);
            chooser.Load();
            QVERIFY(!chooser.ChecksumBox()->isChecked());
            chooser.ChecksumBox()->setChecked(true);
            chooser.OkButton()->click();
            QVERIFY(chooser.PortOpened());
            QVERIFY(!chooser.isVisible());
        }
        QVERIFY(rig.app->MainPort().IsOpen());
        QCOMPARE(rig.app->MainPort().PortNumber(), 4);
        QVERIFY(rig.app->link.ChecksumDisabled);
        QCOMPARE(rig.settings.GetSetting("Comm Settings", "checksum_disabled"), QStringLiteral("1"));

        // The second Load probes port 4 again, so the connection opened by OK is closed first.
        rig.app->MainPort().Close();
        PortChooser again(*rig.app);
        again.Load();
        QVERIFY(again.ChecksumBox()->isChecked());
    }

    // Without a Cancel button, Escape leaves the chooser as it is; Exit ends the program.
    void escapeDoesNothingAndExitEndsTheProgram() {
        WindowRig rig;
        QVERIFY(rig.StartMeter(2));
        rig.settings.SaveSetting("Comm Settings", "USBPort", "2");
        PortChooser chooser(*rig.app);
        chooser.Load();
        QTest::keyClick(&chooser, Qt::Key_Escape);
        QVERIFY(chooser.isVisible());
        QCOMPARE(chooser.SelectedPosition(), 2);
        QVERIFY(!chooser.PortOpened() && !chooser.ExitChosen());
        chooser.ExitButton()->click();
        // The rig counts the request to end the program instead of ending it, which lets the
        // checks after it run.
        QCOMPARE(rig.endProgramCalls, 1);
        QVERIFY(chooser.ExitChosen());
        QVERIFY(!rig.app->MainPort().IsOpen());
    }
};

QTEST_MAIN(TestPortChooser)
#include "tst_port_chooser.moc"
