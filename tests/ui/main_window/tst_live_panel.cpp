// The refresh timer's panel, the alarm lines and the guarded commands against the emulator.
#include "core/app/AccessPassword.h"
#include "core/app/Alarms.h"
#include "core/link/MeterLink.h"
#include "support/ui/WindowRig.h"
#include "ui/cal/CalLogViewer.h"
#include "ui/cal/CalWindow.h"
#include "ui/configuration/ConfigurationScreen.h"
#include "ui/logger/DataLoggerWindow.h"
#include "ui/main_window/MainWindow.h"
#include "ui/simulation/SimulationWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

class TestLivePanel : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowRig> rig;
    std::unique_ptr<MainWindow> window;
    AppState& App() { return *rig->app; }

    // One refresh tick one clock second later.
    void TickAfterOneSecond() {
        rig->clock.AdvanceSeconds(1);
        window->OnRefreshTick();
    }

private slots:
    void init() {
        rig = std::make_unique<WindowRig>();
        QVERIFY(rig->StartMeterAndOpen());
        window = std::make_unique<MainWindow>(App());
        window->StartupAfterPortChosen();
        window->tmrRefresh.stop(); // ticks are driven by hand with the scripted clock
        rig->meter->clearTranscript();
    }
    void cleanup() {
        window.reset();
        rig.reset();
    }

    void alarmLines_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("keepOthers");
        QTest::newRow("no alarms") << "R 106 0" << true << QStringList{"No alarms"} << false;
        QTest::newRow("None") << "R 106 None" << true << QStringList{"No alarms"} << false;
        QTest::newRow("two bits") << "R 106 6" << true
                                  << QStringList{"Flow is over high limit", "Flow is below low limit"}
                                  << false;
        QTest::newRow("total error") << "R 106 32769" << true
                                     << QStringList{"System Initializing", "Error Detected with Total"}
                                     << false;
        QTest::newRow("only four lines")
            << "R 106 65535" << true
            << QStringList{"System Initializing", "Flow is over high limit", "Flow is below low limit",
                           "Temperature is over high limit"}
            << false;
        QTest::newRow("not a number") << "R 106 abc" << true << QStringList{"Unknown alarm"} << false;
        QTest::newRow("zero written otherwise") << "R 106 0.0" << true << QStringList{"No alarms"} << false;
        QTest::newRow("only the sign bit")
            << "R 106 -2147483648" << true << QStringList{"Error Detected with Total"} << false;
        QTest::newRow("no reply") << "" << false << QStringList{"No response"} << true;
    }
    void alarmLines() {
        QFETCH(QString, reply);
        QFETCH(bool, read);
        const AlarmPanel panel = DecodeStatusReply(reply, read);
        QTEST(panel.lines, "lines");
        QTEST(panel.keepOthers, "keepOthers");
    }

    void panelShowsTheReadings() {
        rig->meter->setValue(0, "50.1234");
        rig->meter->setValue(12, "21.46");
        rig->meter->setValue(20, "1234.567");
        rig->meter->setValue(21, "12.34");
        rig->meter->setValue(22, "0");
        rig->meter->setValue(38, "1");
        rig->meter->setValue(106, "6");
        TickAfterOneSecond();
        QCOMPARE(window->txtFlow->text(), QStringLiteral("50.123 SCFM"));
        QCOMPARE(window->txtTemperature->text(), QStringLiteral("21.5 Deg C"));
        QCOMPARE(window->txtTotal->text(), QStringLiteral("1234.6 SCF"));
        QCOMPARE(window->txtElapsed->text(), QStringLiteral("12.3  Hr"));
        QCOMPARE(window->lblAlarms[0]->text(), QStringLiteral("Flow is over high limit"));
        QCOMPARE(window->lblAlarms[1]->text(), QStringLiteral("Flow is below low limit"));
        QCOMPARE(window->lblAlarms[2]->text(), QString());
        const std::vector<std::string> panelReads{"R 022", "R 038", "R 036", "R 000",
                                                  "R 012", "R 020", "R 021", "R 106"};
        const std::vector<std::string> sent = rig->Requests();
        QVERIFY(sent.size() >= panelReads.size());
        QCOMPARE(std::vector<std::string>(sent.begin(), sent.begin() + 8), panelReads);

        // A new flow unit on the meter shows at the next refresh.
        rig->meter->setValue(22, "1");
        TickAfterOneSecond();
        QCOMPARE(window->txtFlow->text(), QStringLiteral("50.123 SCFH"));
    }

    // With the one-second clock the panel refreshes twice in each second, without catch-up.
    void panelRefreshesTwiceASecond() {
        int refreshes = 0;
        for (int second = 0; second < 4; ++second) {
            rig->clock.AdvanceSeconds(1);
            for (int tick = 0; tick < 5; ++tick) {
                rig->meter->clearTranscript();
                window->OnRefreshTick();
                for (const std::string& r : rig->Requests())
                    refreshes += r == "R 106" ? 1 : 0;
            }
        }
        QCOMPARE(refreshes, 7); // once in the first second after start-up, then twice a second
    }

    // Each box is written as soon as its own reading is in: an unanswered temperature holds back
    // only the boxes after it.
    void eachBoxIsWrittenAfterItsOwnRead() {
        rig->meter->setValue(0, "50.1234");
        rig->meter->setValue(22, "0");
        emu::Faults muted;
        muted.mutedParameters = {12};
        rig->meter->setFaults(muted);
        window->txtFlow->clear();
        window->txtTemperature->clear();
        std::vector<std::string> sentWhenFlowShown;
        QString temperatureWhenFlowShown = QStringLiteral("not yet");
        const QMetaObject::Connection shown = connect(window->txtFlow, &QLineEdit::textChanged, this, [&] {
            sentWhenFlowShown = rig->Requests();
            temperatureWhenFlowShown = window->txtTemperature->text();
        });
        TickAfterOneSecond();
        disconnect(shown);
        QCOMPARE(window->txtFlow->text(), QStringLiteral("50.123 SCFM"));
        QVERIFY(!sentWhenFlowShown.empty());
        QCOMPARE(sentWhenFlowShown.back(), std::string("R 000"));
        QCOMPARE(temperatureWhenFlowShown, QString());
        // The temperature's failure text comes after its four attempts, as before.
        const std::vector<std::string> sent = rig->Requests();
        QCOMPARE(std::count(sent.begin(), sent.end(), std::string("R 012")), 4L);
        QCOMPARE(window->txtTemperature->text(), QStringLiteral("no_resp/ Deg C"));
    }

    // A value the meter did not give is never shown as a number: once the NaN question was answered
    // (or before it is), the box names what came instead of a zero.
    void valuesNotReadAreNotNumbers_data() {
        QTest::addColumn<bool>("nan"); // else muted
        QTest::addColumn<QString>("shown");
        QTest::newRow("NaN reply") << true << "NaN Deg C";
        QTest::newRow("no reply") << false << "no_resp/ Deg C";
    }
    void valuesNotReadAreNotNumbers() {
        QFETCH(bool, nan);
        QFETCH(QString, shown);
        App().run.NanDetectDisabled = true;
        emu::Faults faults;
        (nan ? faults.nanParameters : faults.mutedParameters) = {12};
        rig->meter->setFaults(faults);
        TickAfterOneSecond();
        QCOMPARE(window->txtTemperature->text(), shown);
        QVERIFY(rig->prompts.Messages().isEmpty());
    }

    void configurationScreenOwnsTheLink() {
        App().run.ConfigOwnsLink = true;
        TickAfterOneSecond();
        TickAfterOneSecond();
        QVERIFY(rig->Requests().empty());
        for (QLineEdit* box : {window->txtFlow, window->txtTemperature, window->txtTotal, window->txtElapsed})
            QCOMPARE(box->text(), QStringLiteral("      "));
    }

    void silentMeterShowsFailureTexts() {
        emu::Faults silent;
        silent.silent = true;
        rig->meter->setFaults(silent);
        window->lblAlarms[1]->setText(QStringLiteral("Flow is below low limit"));
        TickAfterOneSecond();
        QCOMPARE(rig->prompts.Messages(), QStringList{"Error in updating unit string"});
        QCOMPARE(window->txtFlow->text(), QStringLiteral("no_resp/ "));
        QCOMPARE(window->txtElapsed->text(), QStringLiteral("no_resp/ Hr"));
        QCOMPARE(window->lblAlarms[0]->text(), QStringLiteral("No response"));
        QCOMPARE(window->lblAlarms[1]->text(), QStringLiteral("Flow is below low limit"));
    }

    void wrongPasswordAsksAgain() {
        rig->prompts.inputAnswers = {QStringLiteral("9999"), TestSecrets::UserPassword};
        window->Command_reset_total->click();
        QCOMPARE(rig->prompts.Messages(), QStringList{"Wrong password"});
        QCOMPARE(App().run.EnteredPassword, QStringLiteral("-"));
        QCOMPARE(rig->prompts.shown[0].title, QStringLiteral("Norix Password Entry"));
        QCOMPARE(rig->prompts.shown[0].text, QStringLiteral("Enter Password:"));
        QVERIFY(rig->prompts.shown[0].masked);

        window->Command_reset_total->click();
        QCOMPARE(rig->prompts.Inputs().size(), 2);
        QCOMPARE(App().run.AccessLevel, 2);
        const std::vector<std::string> sent = rig->Requests();
        QCOMPARE(sent.back(), std::string("S 57 2"));
        QVERIFY2(std::stod(rig->meter->value(20)) < 5,
                 rig->meter->value(20).c_str()); // counting again from 0

        // Accepted once: later guarded commands neither ask nor talk to the meter.
        rig->meter->clearTranscript();
        window->Command_simulation->click();
        QVERIFY(App().run.SimulationRequested);
        QCOMPARE(rig->prompts.Inputs().size(), 2);
        QVERIFY(rig->Requests().empty());
    }

    // Every guarded button: a refused password opens nothing, and a click while a check still waits
    // for the (slow) meter does nothing either, whatever that check will decide.
    void guardedButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Configure") << "Configure";
        QTest::newRow("Data Log") << "Data Log";
        QTest::newRow("Reset Total and Elapsed Time") << "Reset Total and Elapsed Time";
        QTest::newRow("Simulation") << "Simulation";
        QTest::newRow("Norix CAL") << "Norix CAL";
    }
    void guardedButtons() {
        QFETCH(QString, button);
        const QMap<QString, QPushButton*> guarded{
            {"Configure", window->Command_configure},
            {"Data Log", window->Command_data_log},
            {"Reset Total and Elapsed Time", window->Command_reset_total},
            {"Simulation", window->Command_simulation},
            {"Norix CAL", window->Command_cal}};
        QPushButton* clicked = guarded.value(button);
        QVERIFY2(clicked, qPrintable(button));
        const auto nothingOpened = [&] {
            const std::vector<std::string> sent = rig->Requests();
            return !window->configScreen && !window->logRecorder && !window->calWindow &&
                   !App().run.SimulationRequested &&
                   std::find(sent.begin(), sent.end(), std::string("S 57 2")) == sent.end();
        };

        rig->prompts.inputAnswers = {QStringLiteral("9999")};
        clicked->click();
        QCOMPARE(rig->prompts.Messages(), QStringList{"Wrong password"});
        QVERIFY(nothingOpened());

        // The wrong password again, on a meter that answers slowly; the button is clicked while the
        // meter is still being asked.
        emu::Faults slow;
        slow.delayMs = 60; // within one reply attempt, so the check takes about 0.3 s
        rig->meter->setFaults(slow);
        rig->prompts = ScriptedPrompts();
        rig->prompts.inputAnswers = {QStringLiteral("9999"), TestSecrets::UserPassword};
        bool clickedDuringCheck = false;
        QTimer::singleShot(0, clicked, [&] {
            clickedDuringCheck = App().run.PasswordCheckRunning;
            clicked->click();
        });
        QPushButton* first =
            clicked == window->Command_reset_total ? window->Command_data_log : window->Command_reset_total;
        first->click();
        QVERIFY(clickedDuringCheck);
        QCOMPARE(rig->prompts.Inputs().size(), 1); // the click during the check asked nothing
        QCOMPARE(rig->prompts.Messages(), QStringList{"Wrong password"});
        QCOMPARE(App().run.EnteredPassword, QStringLiteral("-"));
        QVERIFY(nothingOpened());
    }

    void serviceCodeSendsTheFactoryPassword() {
        rig->prompts.inputAnswers = {TestSecrets::ServiceCode};
        QVERIFY(EnterAndCheckPassword(App()));
        QVERIFY(App().run.ServiceMode);
        QCOMPARE(App().run.EnteredPassword, TestSecrets::FactoryPassword);
        const std::vector<std::string> sent = rig->Requests();
        QCOMPARE(sent.front(), "S 024 " + TestSecrets::FactoryPassword.toStdString());
        for (const std::string& r : sent)
            QVERIFY(r.find(TestSecrets::ServiceCode.toStdString()) == std::string::npos);
    }

    void cancelledOrUnansweredPassword() {
        QVERIFY(!PassGuard(App())); // cancelled: nothing sent, no message
        QVERIFY(rig->Requests().empty());
        QVERIFY(rig->prompts.Messages().isEmpty());

        emu::Faults silent;
        silent.silent = true;
        rig->meter->setFaults(silent);
        rig->prompts.inputAnswers = {TestSecrets::UserPassword};
        QVERIFY(!PassGuard(App()));
        QCOMPARE(rig->prompts.Messages(), QStringList{"No Answer Detected"});
        QCOMPARE(App().run.EnteredPassword, QStringLiteral("-"));
    }

    // The access level is a 64-bit number: one beyond 32 bits opens the command as it is, one beyond
    // 64 bits is no level and ends the check with the program's error message, opening nothing.
    void accessLevelOfSixtyFourBits_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<qlonglong>("accessLevel");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("beyond 32 bits") << "4294967297" << true << 4294967297LL << QStringList();
        QTest::newRow("2^32, whose low 32 bits are 0")
            << "4294967296" << true << 4294967296LL << QStringList();
        QTest::newRow("beyond 64 bits")
            << "1e30" << false << 0LL << QStringList{"NorixView has encountered an error: Overflow"};
        QTest::newRow("no number") << "NaN" << false << 0LL << QStringList{"Wrong password"};
    }
    void accessLevelOfSixtyFourBits() {
        QFETCH(QString, level);
        QFETCH(bool, granted);
        QFETCH(qlonglong, accessLevel);
        QFETCH(QStringList, messages);
        // The meter takes the password without changing the level it reports.
        emu::Faults faults;
        faults.keptParameters = {24};
        rig->meter->setFaults(faults);
        rig->meter->setValue(17, level.toStdString());
        rig->prompts.inputAnswers = {TestSecrets::UserPassword};
        QCOMPARE(EnterAndCheckPassword(App()), granted);
        QCOMPARE(App().run.AccessLevel, accessLevel);
        QCOMPARE(rig->prompts.Messages(), messages);
        QCOMPARE(App().run.EnteredPassword, granted ? TestSecrets::UserPassword : QStringLiteral("-"));
    }

    // A password the link cannot carry is never sent: the prompt says why instead of blaming the
    // meter, and the next guarded command asks again.
    void unsendablePassword_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("outside Latin-1")
            << QStringLiteral("pass\u20AC1")
            << "The value contains a character that cannot be sent to the meter (only the letters, digits "
               "and signs of Western European text can be). Nothing was sent.";
        QTest::newRow("line end") << QStringLiteral("pass\n1")
                                  << "The value contains a line break, which the meter cannot take. "
                                     "Nothing was sent.";
    }
    void unsendablePassword() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        rig->prompts.inputAnswers = {typed, TestSecrets::UserPassword};
        QVERIFY(!PassGuard(App()));
        QCOMPARE(rig->prompts.Messages(), QStringList{message});
        QVERIFY(rig->Requests().empty());
        QCOMPARE(App().run.EnteredPassword, QStringLiteral("-"));

        QVERIFY(PassGuard(App()));
        QCOMPARE(App().run.EnteredPassword, TestSecrets::UserPassword);
    }

    // The Simulation button asks the refresh timer to open the window; the timer stands aside while
    // the window loads and runs again afterwards.
    void simulationOpensFromTheTick() {
        App().run.EnteredPassword = TestSecrets::UserPassword; // accepted earlier
        window->Command_simulation->click();
        QVERIFY(App().run.SimulationRequested);
        window->OnRefreshTick();
        QVERIFY(!App().run.SimulationRequested);
        QVERIFY(window->simulationWindow);
        QVERIFY(window->simulationWindow->isVisible());
        QCOMPARE(window->simulationWindow->windowTitle(), QStringLiteral("NorixView Simulation Menu 1.0.0"));
        QVERIFY(window->tmrRefresh.isActive());
        const std::vector<std::string> sent = rig->Requests();
        QCOMPARE(sent.front(), "S 024 " + TestSecrets::FactoryPassword.toStdString());

        // Asked again while open: the same window comes forward.
        QPointer<SimulationWindow> first = window->simulationWindow;
        window->Command_simulation->click();
        window->OnRefreshTick();
        QCOMPARE(window->simulationWindow, first);
        QVERIFY(window->tmrRefresh.isActive());
        window->tmrRefresh.stop();
    }

    // With the factory password (after the service code) the button says "Please Wait" until the
    // screen has shown the meter's settings; the screen owns the link while it is open.
    void configureOpensTheConfigurationScreen() {
        App().run.EnteredPassword = TestSecrets::FactoryPassword;
        window->Command_configure->click();
        QVERIFY(window->configScreen);
        QCOMPARE(window->Command_configure->text(), QStringLiteral("Please Wait"));
        QTRY_VERIFY_WITH_TIMEOUT(App().run.ConfigOwnsLink, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(window->Command_configure->text(), QStringLiteral("Configure"), 15000);
        QPointer<ConfigurationScreen> first = window->configScreen;
        window->Command_configure->click();
        QCOMPARE(window->configScreen, first);
        first->close();
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 10000);
        QVERIFY(!App().run.ConfigOwnsLink);
    }

    // The screen's load reads the option word with clicks handled; a second Configure meanwhile
    // opens nothing more.
    void configureWhileTheScreenLoads() {
        App().run.EnteredPassword = TestSecrets::UserPassword; // accepted earlier
        emu::Faults silent;
        silent.silent = true;
        rig->meter->setFaults(silent);
        bool clickedDuringLoad = false;
        QTimer::singleShot(0, window.get(), [&] {
            clickedDuringLoad = !window->configScreen;
            window->Command_configure->click();
        });
        window->Command_configure->click();
        QVERIFY(clickedDuringLoad);
        QVERIFY(window->configScreen);
        const auto screens = [] {
            int count = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                count += qobject_cast<ConfigurationScreen*>(widget) ? 1 : 0;
            return count;
        };
        QCOMPARE(screens(), 1);
        rig->meter->setFaults({});
        QPointer<ConfigurationScreen> screen = window->configScreen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen->FormLoading, 20000);
        screen->close();
        QTRY_VERIFY_WITH_TIMEOUT(screen.isNull(), 10000);
        QCOMPARE(screens(), 0);
        QVERIFY(!App().run.ConfigOwnsLink);
    }

    void dataLogOpensTheLogger() {
        App().run.EnteredPassword = TestSecrets::UserPassword; // accepted earlier
        window->Command_data_log->click();
        QVERIFY(window->logRecorder);
        QVERIFY(window->logRecorder->isVisible());
        QCOMPARE(window->logRecorder->windowTitle(), QStringLiteral("NorixView Data Logger 1.0.0"));
    }

    void calButtonOpensTheCalWindow() {
        App().run.EnteredPassword = TestSecrets::UserPassword; // accepted earlier
        window->Command_cal->click();
        QVERIFY(window->calWindow);
        QVERIFY(window->calWindow->isVisible());
        QCOMPARE(window->calWindow->windowTitle(), QStringLiteral("NorixView CAL Menu 1.0.0"));
        QPointer<CalWindow> first = window->calWindow;
        window->Command_cal->click();
        QCOMPARE(window->calWindow, first);
    }

    void resetWithoutReply() {
        App().run.EnteredPassword = TestSecrets::UserPassword; // accepted earlier
        emu::Faults silent;
        silent.silent = true;
        rig->meter->setFaults(silent);
        window->Command_reset_total->click();
        QCOMPARE(rig->prompts.Messages(), QStringList{"No response detected"});
    }
};

QTEST_MAIN(TestLivePanel)
#include "tst_live_panel.moc"
