// Start-up and shutdown of the main window against the emulator.
#include "core/app/BrandProfile.h"
#include "core/link/MeterLink.h"
#include "core/platform/SerialPort.h"
#include "support/ui/ChooserDrivers.h"
#include "support/ui/WindowRig.h"
#include "ui/dialogs/PortChooser.h"
#include "ui/main_window/MainWindow.h"
#include "ui/widgets/TrendChart.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

// Drives the main window through start-up and shutdown against an emulated meter and compares the
// exact request text that reaches the meter. A window test builds its rig first and the window
// from the rig's app second, so the window is destroyed before the app it refers to. Tests of the
// chooser go through Load, while the others open the port themselves and call
// StartupAfterPortChosen or act on the window directly. Meter values and faults are set before the
// action that should meet them, and the transcript is then compared in order. The last tests check
// brand selection and path mapping without a window.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // The whole start-up as a technician sees it: the chooser has found the meter, OK opens the
    // port, the main window comes up with its readings blank and the refresh timer running.
    void loadThroughThePortChooser() {
        WindowRig rig;
        QVERIFY(rig.StartMeter(6));
        // The saved port number matches the port the emulated meter is on, so the chooser has a
        // stored choice to preselect and OK can be clicked without selecting anything.
        rig.settings.SaveSetting("Comm Settings", "USBPort", "6");
        MainWindow window(*rig.app);
        QString caption;
        int preselected = -1;
        // The handler is registered before Load because Load does not return until the chooser is
        // dealt with. Registering it afterwards would leave nobody to click OK.
        WhenChooserReady(window, [&](PortChooser& chooser) {
            caption = chooser.windowTitle();
            preselected = chooser.SelectedPosition();
            chooser.OkButton()->click();
        });
        QVERIFY(window.Load());
        QCOMPARE(caption, QStringLiteral("NorixView Com Select 1.0.0"));
        QCOMPARE(preselected, 6);
        QCOMPARE(window.windowTitle(), QStringLiteral("NorixView Version 1.0.0"));
        QVERIFY(rig.app->MainPort().IsOpen());
        // The order tells the phases apart: R 059 belongs to the chooser's search, as the
        // two-chooser test below shows by counting it twice, and R 124 and R 23 follow once the
        // port is chosen.
        QCOMPARE(rig.Requests(), (std::vector<std::string>{"R 059", "R 124", "R 23"}));
        QVERIFY(window.tmrRefresh.isActive());

        QCOMPARE(window.Command_cal->text(), QStringLiteral("Norix CAL"));
        QCOMPARE(window.txtFlow->text(), QStringLiteral("----"));
        QCOMPARE(window.txtTotal->text(), QStringLiteral("---"));
        QCOMPARE(window.lblXAxis[0]->text(), QStringLiteral("TIME ( 400.0 secs )"));
        QCOMPARE(window.mainCharts[0]->Title(), QStringLiteral("FLOW"));
        QCOMPARE(window.mainCharts[1]->Title(), QStringLiteral("TOTAL"));
        QCOMPARE(rig.app->charts.ChartSampleTime[0], 2.0);
        QCOMPARE(rig.app->unitTables.FlowUnitNames[0], QStringLiteral("SCFM"));
    }

    void chooserCloseBoxBringsANewChooser() {
        WindowRig rig;
        QVERIFY(rig.StartMeter(3));
        rig.settings.SaveSetting("Comm Settings", "USBPort", "3");
        MainWindow window(*rig.app);
        int shown = 0;
        // The second handler is registered inside the first, after close(), so it meets the
        // replacement chooser and not the one being closed. Load is still running throughout and
        // succeeds once the second chooser is accepted.
        WhenChooserReady(window, [&](PortChooser& first) {
            ++shown;
            first.close();
            WhenChooserReady(window, [&](PortChooser& second) {
                ++shown;
                second.OkButton()->click();
            });
        });
        QVERIFY(window.Load());
        QCOMPARE(shown, 2);
        const std::vector<std::string> requests = rig.Requests();
        // One R 059 per chooser: the new chooser searches for the meter again and does not reuse
        // the first one's result.
        QCOMPARE(std::count(requests.begin(), requests.end(), "R 059"), 2);
    }

    void simulationButtonByParameter124_data() {
        QTest::addColumn<QString>("value"); // empty: the meter is silent
        QTest::addColumn<bool>("visible");
        // The button depends on the value rounded to a whole number: 0.4 becomes 0 and shows it, 3
        // hides it. A missing reply counts as zero, so a silent meter shows it too.
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("positive") << "3" << false;
        QTest::newRow("fraction rounding to zero") << "0.4" << true;
        QTest::newRow("no reply") << "" << true;
    }
    void simulationButtonByParameter124() {
        QFETCH(QString, value);
        QFETCH(bool, visible);
        WindowRig rig;
        QVERIFY(rig.StartMeter());
        if (value.isEmpty()) {
            emu::Faults faults;
            faults.silent = true;
            rig.meter->setFaults(faults);
        } else {
            rig.meter->setValue(124, value.toStdString());
        }
        QVERIFY(rig.OpenMainPort());
        MainWindow window(*rig.app);
        // A child widget reports isVisible() as true only when its ancestors are shown, so without
        // this call the rows that expect a visible button would fail.
        window.show();
        window.StartupAfterPortChosen();
        QCOMPARE(window.Command_simulation->isVisible(), visible);
    }

    // The stored text is the meter's value with one leading space, and the number is read from
    // just after the first V up to the first character that does not fit. "V5.1,3.60" therefore
    // gives 5.1, "V4.2 V5.0" gives 4.2, and "5.1" without a V gives 0 although its text is kept.
    void firmwareVersion_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::newRow("plain") << "V5.1"
                               << " V5.1" << 5.1;
        QTest::newRow("two V's: the first counts") << "V4.2 V5.0"
                                                   << " V4.2 V5.0" << 4.2;
        QTest::newRow("no V") << "5.1"
                              << " 5.1" << 0.0;
        QTest::newRow("text after the number") << "V5.1,3.60"
                                               << " V5.1,3.60" << 5.1;
    }
    void firmwareVersion() {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(double, number);
        WindowRig rig;
        QVERIFY(rig.StartMeter());
        rig.meter->setValue(23, value.toStdString());
        QVERIFY(rig.OpenMainPort());
        MainWindow window(*rig.app);
        window.StartupAfterPortChosen();
        QCOMPARE(rig.app->run.FirmwareVersionText, text);
        QCOMPARE(rig.app->run.FirmwareVersionNumber, number);
    }

    void silentMeterLeavesTheVersionEmpty() {
        WindowRig rig;
        QVERIFY(rig.StartMeter());
        emu::Faults faults;
        faults.silent = true;
        rig.meter->setFaults(faults);
        QVERIFY(rig.OpenMainPort());
        MainWindow window(*rig.app);
        window.StartupAfterPortChosen();
        QVERIFY(rig.app->run.FirmwareVersionText.isEmpty());
        QCOMPARE(rig.app->run.FirmwareVersionNumber, 0.0);
        // A missing version is not reported to the user: start-up completes with empty text and a
        // zero number.
        QVERIFY(rig.prompts.shown.isEmpty());
    }

    void exitSendsTheThreeClosingRequests_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("meter answers") << false;
        QTest::newRow("meter silent") << true;
    }
    void exitSendsTheThreeClosingRequests() {
        QFETCH(bool, silent);
        WindowRig rig;
        QVERIFY(rig.StartMeterAndOpen(5, {}));
        MainWindow window(*rig.app);
        window.show();
        // Drops what was sent while the rig was being opened, so the comparison below sees Exit's
        // requests alone.
        rig.meter->clearTranscript();
        if (silent) {
            emu::Faults faults;
            faults.silent = true;
            rig.meter->setFaults(faults);
        }
        window.Command_exit->click();
        QCOMPARE(rig.endProgramCalls, 1);
        // The order matters as well as the content: the factory password goes first, then the
        // simulation halt, and S 24 ? comes last because it locks the meter again.
        const std::vector<std::string> expected{"S 24 " + TestSecrets::FactoryPassword.toStdString(),
                                                "S 57 4", "S 24 ?"};
        std::vector<std::string> sent = rig.Requests();
        // std::unique collapses adjacent repeats and keeps the order, so twelve requests in three
        // runs of four become three. For the answering meter nothing is repeated and the list
        // stays as it is.
        sent.erase(std::unique(sent.begin(), sent.end()),
                   sent.end()); // the silent meter gets each four times
        QCOMPARE(sent, expected);
    }

    // StartMeter followed by OpenMainPort leaves the installation without a factory password,
    // unlike StartMeterAndOpen in the test above. Exit then shows one message, skips the password
    // request and still sends the other two before ending the program.
    void exitWithoutTheFactoryPasswordSaysSo() {
        WindowRig rig;
        QVERIFY(rig.StartMeter());
        QVERIFY(rig.OpenMainPort());
        MainWindow window(*rig.app);
        window.Command_exit->click();
        QCOMPARE(rig.endProgramCalls, 1);
        QCOMPARE(rig.prompts.Messages().size(), 1);
        QVERIFY(rig.prompts.Messages()[0].contains("FactoryPassword"));
        QCOMPARE(rig.Requests(), (std::vector<std::string>{"S 57 4", "S 24 ?"}));
    }

    // The close box in the middle of Exit's waits leaves the port to Exit: it is not closed under
    // Exit's next request (which would open it again), and Exit still locks the meter at its end.
    void closeBoxDuringExit() {
        WindowRig rig;
        QVERIFY(rig.StartMeterAndOpen(5, {}));
        MainWindow window(*rig.app);
        window.show();
        rig.meter->clearTranscript();
        emu::Faults silent;
        silent.silent = true; // each request waits through its four attempts
        rig.meter->setFaults(silent);
        const std::string factory = "S 24 " + TestSecrets::FactoryPassword.toStdString();
        bool closedDuringExit = false, portKept = false, windowKept = false;
        QTimer look;
        look.setInterval(5);
        // Runs from the event loop that Exit keeps turning while it waits for replies. It does
        // nothing until the factory request is in the transcript, which proves that Exit is under
        // way, and then closes the window once.
        connect(&look, &QTimer::timeout, this, [&] {
            const std::vector<std::string> sent = rig.Requests();
            if (closedDuringExit || std::find(sent.begin(), sent.end(), factory) == sent.end())
                return;
            // Set before close() so that a further tick, even one delivered during close(),
            // returns early.
            closedDuringExit = true;
            window.close();
            // Port and window are sampled here, while Exit is still waiting, because their state
            // after the click returns would not show what the close box did.
            portKept = rig.app->MainPort().IsOpen();
            windowKept = window.isVisible();
        });
        look.start();
        window.Command_exit->click();
        look.stop();

        QVERIFY(closedDuringExit);
        QVERIFY(portKept);
        QVERIFY(windowKept);
        // One call, not two: the close request during Exit does not end the program a second time.
        QCOMPARE(rig.endProgramCalls, 1);
        std::vector<std::string> sent = rig.Requests();
        sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
        QCOMPARE(sent, (std::vector<std::string>{factory, "S 57 4", "S 24 ?"}));
    }

    // The close box sends none of Exit's closing requests (a simulation keeps running), but the
    // meter does not stay at the access level the technician's password opened.
    void closeBoxOnlyLocksTheMeter() {
        WindowRig rig;
        QVERIFY(rig.StartMeterAndOpen(5, TestSecrets::MeterOptions()));
        MainWindow window(*rig.app);
        window.show();
        QString reply;
        // The user password raises the access level, which parameter 17 reports as 2. Checking
        // that first gives the later 0 its meaning, since a meter that had never been unlocked
        // would also read 0.
        QVERIFY(rig.app->Link().TransactAndSettle("S 24 " + TestSecrets::UserPassword + "\r", reply));
        QCOMPARE(rig.meter->value(17), std::string("2"));
        rig.meter->clearTranscript();
        window.close();
        QCOMPARE(rig.endProgramCalls, 1);
        QCOMPARE(rig.Requests(), (std::vector<std::string>{"S 24 ?"}));
        QCOMPARE(rig.meter->value(17), std::string("0"));
        QVERIFY(!rig.app->MainPort().IsOpen());
    }

    void activationReadsTheLogonName() {
        WindowRig rig;
        MainWindow window(*rig.app);
        window.show();
        window.activateWindow();
        // Activation arrives through the window system's events, so the name is polled for and not
        // expected straight after activateWindow().
        QTRY_COMPARE(rig.app->run.LogonUserName, QStringLiteral("technician"));
    }

    void brandProfiles_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("calWindow");
        QTest::addColumn<QString>("calLog");
        QTest::addColumn<QString>("busName");
        QTest::newRow("Tavrin") << "Tavrin"
                                << "NorixView"
                                << "NorixView CAL Menu"
                                << "c:\\Tavrin\\NorixView\\CAL_log.txt"
                                << "Norix_FLOW";
        QTest::newRow("Dunmere") << "Dunmere"
                                 << "CedroView"
                                 << "CedroView CedroCal Menu"
                                 << "c:\\Dunmere\\CedroView\\CedroCal_log.txt"
                                 << "Cedro_FLOW";
        // The word is matched with regard to case: the first row's word in lower case selects the
        // fallback profile. That profile's window caption begins with a space, which is part of
        // the expected text.
        QTest::newRow("any other word") << "tavrin"
                                        << "QM1View"
                                        << " QM1View CAL-R Menu"
                                        << "c:\\Velkmoor\\QM1View\\Cal_R_log.txt"
                                        << "QM1_FLOW";
    }
    void brandProfiles() {
        QFETCH(QString, word);
        const BrandProfile& profile = SelectBrandProfile(word);
        // QTEST compares with the named column of the current row, so these columns need no
        // QFETCH.
        QTEST(profile.ProgramName, "program");
        QTEST(profile.CalWindowCaption, "calWindow");
        QTEST(profile.CalLogFile, "calLog");
        QTEST(profile.BusDeviceName, "busName");
    }

    void profilePathsLiveInTheHomeFolder() {
        // The drive prefix is dropped, backslashes become slashes and the rest is placed under the
        // home folder: c:\a\b.xls would become a/b.xls below it.
        QCOMPARE(HostPath(QStringLiteral("c:\\Tavrin\\NorixView\\test1.xls")),
                 QDir::homePath() + QStringLiteral("/Tavrin/NorixView/test1.xls"));
    }
};

// The test class is defined in this .cpp, so the moc output included after this line has to be
// compiled here. Without it the class has no meta-object and the program does not link.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
