// The simulation window against the emulator: what it reads at load, what Start, Halt, Exit and the
// value boxes send, and how it closes.
#include "core/simulation/SimulationMeter.h"
#include "support/ui/WindowRig.h"
#include "ui/simulation/SimulationWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using Requests = std::vector<std::string>;
// Lets the vector travel in a QVariant, as the requests column of valueBoxEditsTheMeter_data
// needs. The macro specialises a Qt template, so it stays outside the unnamed namespace.
Q_DECLARE_METATYPE(Requests)

namespace {
// The parameter number is padded to three digits here, while the main window's Exit writes it as S
// 24. Requests are compared as text, so the two spellings are not interchangeable.
const std::string FactoryWrite = "S 024 " + TestSecrets::FactoryPassword.toStdString();

// Reads a parameter as a whole number so that its bits can be tested. std::stoll stops at the
// first character that does not fit and throws if the text does not begin with a number.
long long MeterNumber(emu::MeterEmulator& meter, int parameter) {
    return std::stoll(meter.value(parameter));
}
} // namespace

// Tests the simulation window on its own, with a plain QTimer in place of the refresh timer it has
// to restart. init and cleanup run around every data row, so rows share no meter state. The window
// is held by QPointer because it deletes itself after closing: the pointer then turns null, which
// the closing tests wait for and which keeps cleanup from deleting it twice.
class TestSimulation : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowRig> rig;
    std::unique_ptr<QTimer> refresh; // stands for the main window's refresh timer
    QPointer<SimulationWindow> window;

    // Opens the window as the refresh tick does: timer stopped, load, show. The transcript then
    // starts empty.
    bool Open() {
        // Stopping the timer first gives the return value its meaning: it can be active at the end
        // only if Load or show has started it again.
        refresh->stop();
        window = new SimulationWindow(*rig->app, *refresh);
        window->Load();
        window->show();
        rig->meter->clearTranscript();
        return refresh->isActive();
    }

private slots:
    void init() {
        rig = std::make_unique<WindowRig>();
        QVERIFY(rig->StartMeterAndOpen(5, {}));
        refresh = std::make_unique<QTimer>();
        refresh->setInterval(100);
        refresh->start();
    }
    void cleanup() {
        // The window goes first because it was built from references to the timer and the rig's
        // app. If it has already deleted itself the pointer is null and delete does nothing.
        delete window.data();
        refresh.reset();
        rig.reset();
    }

    void runningBitOfTheStatusReply_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("running");
        // Running is bit 7, worth 128, in the number after the parameter: 134 is 128 + 6, so it is
        // running, while 6 alone is not. The value is rounded before the bit is tested, so 127.5
        // becomes 128 and counts as running. Text that is no number, or an empty reply, counts as
        // not running.
        QTest::newRow("flow and temperature, running") << "R 100 134" << true;
        QTest::newRow("selection only") << "R 100 6" << false;
        QTest::newRow("rounds up into bit 7") << "R 100 127.5" << true;
        QTest::newRow("not a number") << "R 100 abc" << false;
        QTest::newRow("failed read") << "" << false;
    }
    void runningBitOfTheStatusReply() {
        QFETCH(QString, reply);
        QFETCH(bool, running);
        QCOMPARE(SimulationRunningInReply(reply), running);
    }

    void loadShowsTheMeter_data() {
        QTest::addColumn<QString>("status"); // empty: the meter is silent
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("temperature");
        QTest::addColumn<QString>("button");
        QTest::newRow("not simulating") << "6"
                                        << "12.5"
                                        << "40"
                                        << "&Start Simulation";
        QTest::newRow("simulating") << "134"
                                    << "80"
                                    << "-5.5"
                                    << "&Halt Simulation";
        QTest::newRow("silent meter") << ""
                                      << ""
                                      << ""
                                      << "&Start Simulation";
    }
    void loadShowsTheMeter() {
        QFETCH(QString, status);
        QFETCH(QString, flow);
        QFETCH(QString, temperature);
        QFETCH(QString, button);
        if (status.isEmpty()) {
            emu::Faults faults;
            faults.silent = true;
            rig->meter->setFaults(faults);
        } else {
            rig->meter->setValue(100, status.toStdString());
            rig->meter->setValue(45, flow.toStdString());
            rig->meter->setValue(46, temperature.toStdString());
        }
        rig->meter->clearTranscript();
        refresh->stop();
        // Built by hand and not through Open, because Open clears the transcript and this test
        // compares the requests that Load sends.
        window = new SimulationWindow(*rig->app, *refresh);
        window->Load();

        QCOMPARE(window->windowTitle(), QStringLiteral("NorixView Simulation Menu 1.0.0"));
        QCOMPARE(window->Text_flow->text(), flow);
        QCOMPARE(window->Text_temp->text(), temperature);
        QCOMPARE(window->Command_start->text(), button);
        // The expected state is taken from the row's button caption: while the meter simulates,
        // the selection boxes are locked.
        const bool running = button == QStringLiteral("&Halt Simulation");
        QCOMPARE(window->Check_flow_sim->isEnabled(), !running);
        QCOMPARE(window->Check_temp_sim->isEnabled(), !running);
        QVERIFY(refresh->isActive());
        const Requests sent = rig->Requests();
        QVERIFY(!sent.empty());
        // The password write comes first in every row. The full sequence is compared just for the
        // answering meter, since a silent one is sent repeats.
        QCOMPARE(sent.front(), FactoryWrite);
        if (!status.isEmpty())
            QCOMPARE(sent, (Requests{FactoryWrite, "R 045", "R 046", "R 100"}));
        QVERIFY(rig->prompts.shown.isEmpty());
    }

    void loadWithoutTheFactoryPasswordSaysSoAndGoesOn() {
        // A default-constructed installation carries no factory password. Load then shows one
        // message, leaves out the password write and still makes its three reads, so the running
        // state is recognised from 134 as usual.
        rig->installation = InstallationSettings();
        rig->meter->setValue(100, "134");
        rig->meter->clearTranscript();
        refresh->stop();
        window = new SimulationWindow(*rig->app, *refresh);
        window->Load();
        QCOMPARE(rig->prompts.Messages().size(), 1);
        QVERIFY(rig->prompts.Messages()[0].contains("FactoryPassword"));
        QCOMPARE(rig->Requests(), (Requests{"R 045", "R 046", "R 100"}));
        QCOMPARE(window->Command_start->text(), QStringLiteral("&Halt Simulation"));
        QVERIFY(refresh->isActive());
    }

    void startSendsTheSelection_data() {
        QTest::addColumn<bool>("flow");
        QTest::addColumn<bool>("temperature");
        QTest::addColumn<int>("selection");
        QTest::newRow("none") << false << false << 0;
        QTest::newRow("flow") << true << false << 2;
        QTest::newRow("temperature") << false << true << 4;
        // Flow contributes 2 and temperature 4, so both together give 6.
        QTest::newRow("both") << true << true << 6;
    }
    void startSendsTheSelection() {
        QFETCH(bool, flow);
        QFETCH(bool, temperature);
        QFETCH(int, selection);
        rig->meter->setValue(45, "37.5");
        QVERIFY(Open());
        window->Check_flow_sim->setChecked(flow);
        window->Check_temp_sim->setChecked(temperature);
        window->Command_start->click();

        // The selection has to reach the meter before S 57 3 starts the simulation, or the start
        // would run with the previous selection.
        QCOMPARE(rig->Requests(), (Requests{"S 100 " + std::to_string(selection), "S 57 3"}));
        QCOMPARE(window->Command_start->text(), QStringLiteral("&Halt Simulation"));
        QVERIFY(!window->Check_flow_sim->isEnabled());
        QVERIFY(!window->Check_temp_sim->isEnabled());
        // The meter simulates what was chosen and says so in its status word.
        QCOMPARE(MeterNumber(*rig->meter, 100), 128 + selection);
        QVERIFY(MeterNumber(*rig->meter, 106) & 256);
        // With flow selected, parameter 0 takes the 37.5 stored in parameter 45. Otherwise it
        // keeps the emulator's own reading, which lies above 45 and so cannot be mistaken for the
        // simulated value.
        if (flow)
            QCOMPARE(std::stod(rig->meter->value(0)), 37.5);
        else
            QVERIFY(std::stod(rig->meter->value(0)) > 45);
    }

    void haltStopsTheSimulation() {
        rig->meter->setValue(100, "134");
        QVERIFY(Open());
        QCOMPARE(window->Command_start->text(), QStringLiteral("&Halt Simulation"));
        window->Command_start->click();
        // After the halt the window reads parameter 100 back, and the button and boxes follow.
        QCOMPARE(rig->Requests(), (Requests{"S 57 4", "R 100"}));
        QCOMPARE(window->Command_start->text(), QStringLiteral("&Start Simulation"));
        QVERIFY(window->Check_flow_sim->isEnabled());
        QVERIFY(window->Check_temp_sim->isEnabled());
        // The halt clears the running bit alone: 134 - 128 leaves the selection 6.
        QCOMPARE(MeterNumber(*rig->meter, 100), 6);

        // The next start sends the selection again.
        rig->meter->clearTranscript();
        // The next request is S 100 4 although the meter still holds 6, so the selection comes
        // from the boxes and the flow box was not ticked from the meter's value.
        window->Check_temp_sim->setChecked(true);
        window->Command_start->click();
        QCOMPARE(rig->Requests(), (Requests{"S 100 4", "S 57 3"}));
    }

    void exitHaltsAndCloses_data() {
        QTest::addColumn<QString>("status");
        QTest::newRow("simulating") << "134";
        QTest::newRow("not simulating") << "0";
    }
    void exitHaltsAndCloses() {
        QFETCH(QString, status);
        rig->meter->setValue(100, status.toStdString());
        QVERIFY(Open());
        // Open has just shown the timer to be running, so it is stopped again to prove that Exit
        // restarts it.
        refresh->stop();
        window->Command_exit->click();
        // The halt is sent even in the row where nothing is being simulated.
        QCOMPARE(rig->Requests(), (Requests{"S 57 4"}));
        QVERIFY(!window->isVisible());
        QCOMPARE(window->Command_start->text(), QStringLiteral("&Start Simulation"));
        QVERIFY(window->Check_flow_sim->isEnabled());
        QVERIFY(refresh->isActive());
        QCOMPARE(MeterNumber(*rig->meter, 100) & 128, 0);
        // Deletion is deferred to the event loop, so the window still exists right after the click
        // and can be examined above.
        QTRY_VERIFY(window.isNull());
    }

    void closeBoxSendsNothing() {
        rig->meter->setValue(100, "134");
        QVERIFY(Open());
        refresh->stop();
        window->close();
        QVERIFY(refresh->isActive());
        QTRY_VERIFY(window.isNull());
        // Checked after the window has been deleted, so a request sent during its destruction
        // would be caught as well.
        QVERIFY(rig->Requests().empty());
        QVERIFY(MeterNumber(*rig->meter, 106) & 256); // the meter goes on simulating
    }

    void valueBoxEditsTheMeter_data() {
        QTest::addColumn<bool>("temperatureBox");
        QTest::addColumn<QString>("answer"); // empty: cancelled
        QTest::addColumn<QString>("shown");
        QTest::addColumn<Requests>("requests");
        QTest::newRow("flow") << false << "12.5"
                              << "12.5" << Requests{"S 045 12.5", "R 045"};
        QTest::newRow("temperature") << true << "-3"
                                     << "-3" << Requests{"S 046 -3", "R 046"};
        // The unit is sent along unchanged, and the box then shows the 7.25 that the meter reads
        // back, not the typed text.
        QTest::newRow("sent as typed; the read-back is the verdict")
            << false << "7.25 SCFM"
            << "7.25" << Requests{"S 045 7.25 SCFM", "R 045"};
        // The box keeps what Load read, here the emulator's own 25.0 for flow and 30.0 for
        // temperature, since no value was set before Open.
        QTest::newRow("flow cancelled") << false << ""
                                        << "25.0" << Requests{};
        QTest::newRow("temperature cancelled") << true << ""
                                               << "30.0" << Requests{};
        // Refused with a message before anything is sent.
        QTest::newRow("a line break") << false << "5\rS 57 2"
                                      << "25.0" << Requests{};
        QTest::newRow("a character beyond single-byte text")
            << true << QString::fromUtf8("5\u20ac") << "30.0" << Requests{};
    }
    void valueBoxEditsTheMeter() {
        QFETCH(bool, temperatureBox);
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QFETCH(Requests, requests);
        QVERIFY(Open());
        // An answer is queued before the click because the prompt is answered while the click is
        // being handled. Queuing none makes the prompt count as cancelled.
        if (!answer.isEmpty())
            rig->prompts.inputAnswers << answer;
        QLineEdit* box = temperatureBox ? window->Text_temp : window->Text_flow;
        QTest::mouseClick(box, Qt::LeftButton);

        QCOMPARE(rig->prompts.Inputs().size(), 1);
        // A refusal is a row with an answer but no requests. A cancelled row has neither, so it
        // expects no message.
        const bool refused = !answer.isEmpty() && requests.empty();
        QCOMPARE(rig->prompts.Messages().size(), refused ? 1 : 0);
        const ScriptedPrompts::Shown& prompt = rig->prompts.shown[0];
        QVERIFY(prompt.isInput);
        QVERIFY(prompt.preset.isEmpty());
        QCOMPARE(prompt.text, temperatureBox ? QStringLiteral("Enter Temperature simulation value:")
                                             : QStringLiteral("Enter Flow simulation value:"));
        QCOMPARE(prompt.title, temperatureBox ? QStringLiteral("Temperature Simulation")
                                              : QStringLiteral("Flow Simulation"));
        QCOMPARE(rig->Requests(), requests);
        QCOMPARE(box->text(), shown);
    }

    // The window is closed while Start waits for the meter's answer to the selection: the start goes
    // no further, and the window is deleted only once the handler has returned.
    void closedWhileStartWaits_data() {
        QTest::addColumn<bool>("byExit");
        QTest::newRow("close box") << false;
        QTest::newRow("Exit") << true;
    }
    void closedWhileStartWaits() {
        QFETCH(bool, byExit);
        QVERIFY(Open());
        // The fault is set after Open, so loading still gets its answers and the wait happens in
        // Start alone.
        emu::Faults faults;
        faults.silent = true; // Start waits the whole reply time
        rig->meter->setFaults(faults);
        QPointer<SimulationWindow> target = window;
        // The zero timer cannot fire before the event loop turns, and that first happens inside
        // Start's wait, so the window closes in the middle of the handler. The lambda holds its
        // own guarded pointer, and the window as context cancels the call if it is gone.
        QTimer::singleShot(0, window, [target, byExit] {
            if (byExit)
                target->Command_exit->click();
            else
                target->close();
        });
        window->Command_start->click();
        // The window must outlive its own click handler, so after the click it is unloaded but not
        // yet deleted.
        QVERIFY(!window.isNull());
        QVERIFY(window->Unloaded());
        QVERIFY(refresh->isActive());
        const Requests sent = rig->Requests();
        // Neither box is ticked, so the selection sent is 0.
        QCOMPARE(sent.front(), "S 100 0");
        QCOMPARE(std::count(sent.begin(), sent.end(), "S 57 3"), 0);
        // The silent meter gets the halt once per attempt.
        if (byExit)
            QCOMPARE(sent.back(), "S 57 4");
        else
            QCOMPARE(sent.size(), 1u);
        // Once control is back in the event loop, the deferred deletion can take place.
        QTRY_VERIFY(window.isNull());
    }
};

QTEST_MAIN(TestSimulation)
#include "tst_simulation.moc"
