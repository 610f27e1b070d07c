// The configuration screen against the emulator: load, the first activation's full refresh, the
// live refresh of the page timer, the wait message, printing and the closing handshake.
#include "ui/configuration/ConfigScreenFixture.h"
#include "ui/configuration/SerialBusWindow.h"
#include "ui/kfactor/KfactorWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>

namespace {

// The reads of one full refresh of a methane meter, in order.
const QStringList FullRefreshReads{
    "R 052", "R 053", "R 054", "R 055", "R 056", "R 029", "R 032", "R 035", "R 037", "R 300", "R 043",
    "R 034", "R 391", "R 392", "R 393", "R 102", "R 103", "R 104", "R 105", "R 231", "R 031", "R 025",
    "R 026", "R 249", "R 243", "R 030", "R 044", "R 114", "R 115", "R 023", "R 042", "R 028", "R 247"};

// Eight reads, in the order one live refresh sends them. The access level, R 017, is not among
// them: a page tick reads it after these, so a whole tick sends nine lines.
const QStringList LiveReads{"R 015", "R 021", "R 007", "R 000", "R 020", "R 012", "R 013", "R 106"};

// Keeps the empty labels too, so comparing the list also shows that lines no longer in use were
// cleared.
QStringList AlarmTexts(const ConfigurationScreen& screen) {
    QStringList texts;
    for (const QLabel* label : screen.lblAlarms)
        texts << label->text();
    return texts;
}

// Finds the windows through Qt's list of top-level widgets, so one that is closed but not yet
// deleted still counts. The pointers are not owned and may dangle once events have run; callers
// keep a window in a QPointer.
QList<SerialBusWindow*> BusWindows() {
    QList<SerialBusWindow*> found;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* bus = qobject_cast<SerialBusWindow*>(window))
            found << bus;
    return found;
}

} // namespace

// A single fixture serves every test. Qt Test runs init and cleanup around each test function and
// each data row, so every row starts from a freshly prepared rig and has its screen closed
// afterwards.
class TestConfigScreen : public QObject {
    Q_OBJECT
    ConfigScreenFixture f;

private slots:
    // A failed Prepare makes Qt Test leave out the test function that follows, so the tests may
    // take the rig for granted.
    void init() { QVERIFY(f.Prepare()); }
    void cleanup() { f.Close(); }

    // Load reads the option word only; the first show refreshes everything once and shows the
    // meter's settings without writing any of them back.
    void firstActivation() {
        // From here the transcript is not cleared again: the load's single read stays in front of
        // everything the first show sends.
        f.rig->meter->clearTranscript();
        // Built by hand instead of through Open, so that the state between construction and the
        // first show can be checked.
        f.screen = new ConfigurationScreen(f.App());
        QCOMPARE(f.Sent(), QStringList{"R 247"});
        QCOMPARE(f.screen->windowTitle(), QStringLiteral("NorixView Data Select 1.0.0"));
        QCOMPARE(f.screen->Frame_gas->title(), QStringLiteral("Norix GasSelect"));
        QVERIFY(f.screen->FormLoading);
        QVERIFY(f.screen->tmrPage.isActive());
        QCOMPARE(f.screen->tmrPage.interval(), 750);

        f.screen->show();
        // Runs the event loop until the first activation has finished its refresh and cleared
        // FormLoading.
        QVERIFY(QTest::qWaitFor([&] { return !f.screen->FormLoading; }, 20000));
        QVERIFY(f.App().run.ConfigOwnsLink);
        QCOMPARE(f.screen->windowTitle(), QStringLiteral("NorixView Version 1.0.0"));
        QCOMPARE(f.screen->ParameterList.split(',').size(), 92);

        const QStringList sent = f.Sent();
        // R 247 is both the load's only read and the last read of a full refresh, so its last
        // occurrence marks the end of the refresh. Reads sent after it, such as those of a page
        // tick, are cut off. Had the refresh never run, only the load's line would be left and the
        // next comparison would fail.
        const qsizetype refreshEnd = sent.lastIndexOf("R 247");
        const QStringList activation = sent.mid(0, refreshEnd + 1);
        // Nine lines: the option word from the load, then the eight live reads, which therefore
        // come before the full refresh.
        QCOMPARE(activation.mid(0, 9), QStringList{"R 247"} + LiveReads);
        QStringList sets;
        // Lines starting with S are writes. Filling the boxes and lists from the meter must not
        // send any value back to it.
        for (const QString& line : activation)
            if (line.startsWith('S'))
                sets << line;
        QVERIFY2(sets.isEmpty(), qPrintable(sets.join(',')));
        // Joining both lists with a separator turns the check into one for an unbroken run in the
        // right order. Other reads may still stand between the live reads and this run.
        QVERIFY2(activation.join('|').contains(FullRefreshReads.join('|')), qPrintable(activation.join(',')));
        QVERIFY(!activation.contains("R 017")); // the page timer stood aside while loading

        const ConfigurationScreen& s = *f.screen;
        QCOMPARE(s.Combo_flo_unit->currentText(), QStringLiteral("SCFM"));
        QCOMPARE(s.Combo_temp_unit->currentText(), QStringLiteral("Deg C"));
        QCOMPARE(s.Combo_press_unit->currentText(), QStringLiteral("PSIA"));
        QCOMPARE(s.Text_cutoff->text(), QStringLiteral("0.5 SCFM"));
        // Whole numbers keep their decimal point in these boxes ("2.", "100.", "-10."), while the
        // frequency and pulse boxes further down show them without one ("1000", "200", "1").
        QCOMPARE(s.Text_pipe_id->text(), QStringLiteral("2. In"));
        QCOMPARE(s.Text_pressure->text(), QStringLiteral("14.696 Psia"));
        QCOMPARE(s.Text_ref_temp->text(), QStringLiteral("21.11 Deg C"));
        QCOMPARE(s.Text_filter->text(), QStringLiteral("0.5 Sec"));
        QCOMPARE(s.Text_density->text(), QStringLiteral("0.7168 Kg/M3"));
        QCOMPARE(s.Text_serial_nb->text(), QStringLiteral("NX104233"));
        QCOMPARE(s.Text_sns_sn->text(), QStringLiteral("SN31877"));
        QCOMPARE(s.Text_hiflolmt->text(), QStringLiteral("100. SCFM"));
        QCOMPARE(s.Text_lotmplmt->text(), QStringLiteral("-10. Deg C"));
        QCOMPARE(s.Combo_420_data_select->currentText(), QStringLiteral("Flow"));
        QCOMPARE(s.Text_20maFlo->text(), QStringLiteral("100. SCFM"));
        QCOMPARE(s.Combo_namur->currentText(), QStringLiteral("Not used"));
        QCOMPARE(s.cmbOutputSelect->currentText(), QStringLiteral("Frequency Output"));
        QCOMPARE(s.Combo_dsp1l2->currentText(), QStringLiteral("Total"));
        QCOMPARE(s.Text_maxfreq->text(), QStringLiteral("Max Freq=1000 Hz"));
        QCOMPARE(s.Text_maxflo->text(), QStringLiteral("Max Flow=200 SCFM"));
        QCOMPARE(s.Text_pu->text(), QStringLiteral("Pulse per Unit=1"));
        QCOMPARE(s.Text_main_version->text(), QStringLiteral("Firmware Version: V5.1,3.60"));
        QCOMPARE(s.Text_pswd->text(), QStringLiteral("****"));
        QCOMPARE(s.Combo_gas_select->currentText(), QStringLiteral("Methane"));
        QVERIFY(s.Frame_gas_mix->isHidden());
        // Live values can differ from one read to the next, so only the part after the first
        // blank, the unit, is compared.
        QCOMPARE(s.Text_flo_eng->text().section(' ', 1), QStringLiteral("SCFM"));
        QCOMPARE(s.Text_alarm->text(), QStringLiteral("Alarm:None"));
        // Mode 0 after the refresh, whatever the digital output shows.
        QCOMPARE(s.cmbFrequencyOutput->currentIndex(), 0);
        QVERIFY(s.Text_maxfreq->isEnabled());
        QVERIFY(!s.Text_pu->isEnabled());
        QVERIFY(f.rig->prompts.shown.isEmpty());
    }

    // The user password and the save/restore code both give level 2; only the visible save/restore
    // frame tells them apart.
    void accessCodes_data() {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("saveRestore");
        QTest::newRow("user password") << TestSecrets::UserPassword << "Password Level: 2" << false;
        QTest::newRow("level-1 code") << TestSecrets::Level1Code << "Password Level: 1" << false;
        QTest::newRow("save/restore code") << TestSecrets::SaveRestoreCode << "Password Level: 2" << true;
    }
    void accessCodes() {
        QFETCH(QString, entered);
        QFETCH(QString, level);
        QFETCH(bool, saveRestore);
        f.App().run.EnteredPassword = entered;
        // Level 3 is in none of the rows, so the label shows where its number came from: the
        // entered code right after opening, the meter after a tick.
        f.rig->meter->setValue(17, "3");
        QVERIFY(f.Open());
        QCOMPARE(f.screen->lblPasswordLevel->text(), level);
        QCOMPARE(f.screen->frmLevel2Password->isVisible(), saveRestore);
        // The next tick shows the meter's own level, without the blank.
        f.screen->tmrPage_Timer();
        QCOMPARE(f.screen->lblPasswordLevel->text(), QStringLiteral("Password Level:3"));
    }

    // With default settings in place of the fixture's codes, entering the save/restore code still
    // shows level 2 but must not open the save/restore frame.
    void missingCodesNeverMatch() {
        f.rig->installation = InstallationSettings();
        f.App().run.EnteredPassword = TestSecrets::SaveRestoreCode;
        QVERIFY(f.Open());
        QCOMPARE(f.screen->lblPasswordLevel->text(), QStringLiteral("Password Level: 2"));
        QVERIFY(!f.screen->frmLevel2Password->isVisible());
    }

    // Leaves the work to the running timer instead of calling its handler; 3000 ms covers four of
    // its 750 ms intervals.
    void pageTimerShowsTheMetersLevel() {
        f.rig->meter->setValue(17, "2");
        QVERIFY(f.Open());
        QTRY_COMPARE_WITH_TIMEOUT(f.screen->lblPasswordLevel->text(), QStringLiteral("Password Level:2"),
                                  3000);
    }

    // Bit 0 of the word shows the two frames. The serial button is hidden only when bit 0 is set
    // without bit 2: word 1 hides it, while 5 (4 + 1) shows both frames and button. A silent meter
    // gives the same result as word 0.
    void optionBits_data() {
        QTest::addColumn<QString>("word"); // empty: the meter is silent
        QTest::addColumn<bool>("frames");
        QTest::addColumn<bool>("serialButton");
        QTest::newRow("0") << "0" << false << true;
        QTest::newRow("1") << "1" << true << false;
        QTest::newRow("4") << "4" << false << true;
        QTest::newRow("5") << "5" << true << true;
        QTest::newRow("silent meter") << "" << false << true;
    }
    void optionBits() {
        QFETCH(QString, word);
        QFETCH(bool, frames);
        QFETCH(bool, serialButton);
        if (word.isEmpty())
            f.Silence(true);
        else
            f.rig->meter->setValue(247, word.toStdString());
        f.screen = new ConfigurationScreen(f.App());
        // The window is never shown here, so isVisible would be false for every child. isHidden
        // tells whether the control itself was hidden.
        QCOMPARE(!f.screen->Frame_frequency->isHidden(), frames);
        QCOMPARE(!f.screen->Frame_output_select->isHidden(), frames);
        QCOMPARE(!f.screen->Command_rs485->isHidden(), serialButton);
    }

    // Texts fill the six lines from the top, whatever the bit's position: 3 sets bits 0 and 1 and
    // takes two lines, while 32768 sets only bit 15 and still lands on the first.
    void alarmWord_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("0x0003") << "3"
                                << QStringList{"System Initializing", "Flow over high limit", "", "", "", ""};
        QTest::newRow("0x8000") << "32768" << QStringList{"Error with Total", "", "", "", "", ""};
        QTest::newRow("R 106 0") << "0" << QStringList{"No alarms", "", "", "", "", ""};
    }
    void alarmWord() {
        QFETCH(QString, word);
        QFETCH(QStringList, lines);
        // 255 sets eight bits, more than there are lines, so every line holds text that the next
        // tick has to replace or clear.
        f.rig->meter->setValue(106, "255"); // six lines full before
        QVERIFY(f.Open());
        QCOMPARE(AlarmTexts(*f.screen).last(), QStringLiteral("Sensor out of range"));
        f.rig->meter->setValue(106, word.toStdString());
        f.screen->tmrPage_Timer();
        QCOMPARE(AlarmTexts(*f.screen), lines);
        if (word != "0") // "R 106 0" says no alarm without a word to keep
            QCOMPARE(f.screen->AlarmWord, static_cast<std::uint32_t>(word.toUInt()));
    }

    void silentMeterInTheLiveRefresh() {
        QVERIFY(f.Open());
        const QString temperatureUnit = f.screen->Text_temp->text().section(' ', 1);
        QCOMPARE(temperatureUnit, QStringLiteral("Deg C"));
        // Puts text on the second alarm line before the meter falls silent. The failed read then
        // overwrites the first line only, and "Flow over high limit" stays below it.
        f.rig->meter->setValue(106, "3");
        f.screen->tmrPage_Timer();
        f.Silence(true);
        f.screen->tmrPage_Timer();
        QCOMPARE(f.screen->Text_alarm->text(), QStringLiteral("Alarm=no response"));
        QCOMPARE(f.screen->Text_csv->text(), QStringLiteral("no response"));
        QCOMPARE(f.screen->Text_total->text(), QStringLiteral("no response"));
        // The elapsed box keeps its unit behind the failed read, whereas the CSV and total boxes
        // show the bare words.
        QCOMPARE(f.screen->Text_elapsed->text(), QStringLiteral("no_resp/ Hrs"));
        QCOMPARE(AlarmTexts(*f.screen).mid(0, 2), (QStringList{"No response", "Flow over high limit"}));
        QCOMPARE(f.screen->lblPasswordLevel->text(), QStringLiteral("Password Level:no response"));
        QVERIFY(f.rig->prompts.shown.isEmpty());
    }

    // The unit follows only a total that reads as a number: "1234.5" gains " SCF", "ovf" stays
    // alone.
    void totalThatIsNotANumberIsShownAsItCame() {
        QVERIFY(f.Open());
        f.rig->meter->setValue(20, "1234.5");
        f.screen->updateProcessVariables();
        QCOMPARE(f.screen->Text_total->text(), QStringLiteral("1234.5 SCF"));
        f.rig->meter->setValue(20, "ovf");
        f.screen->updateProcessVariables();
        QCOMPARE(f.screen->Text_total->text(), QStringLiteral("ovf"));
    }

    // Exit pressed while a tick waits for the meter: the screen stays until the tick has read the
    // access level, then clears ConfigOwnsLink and goes.
    void exitDuringATick() {
        QVERIFY(f.Open());
        emu::Faults slow;
        // The delay stretches the tick, so the 2 ms watcher gets its turn while PageTickBusy is
        // set. The watcher can run at all because the tick handles events as it waits.
        slow.delayMs = 20;
        f.rig->meter->setFaults(slow);
        f.rig->meter->clearTranscript();

        bool pressed = false;
        qsizetype sentAtPress = -1;
        QTimer watcher;
        watcher.setInterval(2);
        connect(&watcher, &QTimer::timeout, this, [&] {
            // The flag allows one press only, and the pointer is tested first because the screen
            // may be gone by the time the watcher fires.
            if (!pressed && f.screen && f.screen->PageTickBusy) {
                pressed = true;
                sentAtPress = f.Sent().size();
                f.screen->Command_exit->click();
            }
        });
        QStringList sentAtClose;
        // Starts as true, so the later check fails if the destroyed handler never ran.
        bool ownedAtClose = true;
        // By the time destroyed is emitted the screen's own members are gone, so the handler reads
        // the fixture only.
        connect(f.screen.data(), &QObject::destroyed, this, [&] {
            sentAtClose = f.Sent();
            ownedAtClose = f.App().run.ConfigOwnsLink;
        });
        watcher.start();
        QTRY_VERIFY_WITH_TIMEOUT(f.screen.isNull(), 10000);
        QVERIFY(pressed);
        QVERIFY(!ownedAtClose);
        QVERIFY(!f.App().run.ConfigOwnsLink);
        // The tick under way at the press ran to its end: its last read is the access level.
        QVERIFY(sentAtPress < 9);
        // A tick sends nine lines, so fewer than nine at the press places it inside the first one.
        // Searching only what was sent after the press shows that the level was read later, and
        // the next check that nothing followed it.
        QVERIFY(sentAtClose.mid(sentAtPress).contains("R 017"));
        QCOMPARE(sentAtClose.last(), QStringLiteral("R 017"));
    }

    void closeBoxGoesThroughTheHandshake() {
        QVERIFY(f.Open());
        // The close is refused and only recorded in ExitRequested; the screen is deleted later,
        // once events run.
        QVERIFY(!f.screen->close());
        QVERIFY(f.screen);
        QVERIFY(f.screen->ExitRequested);
        QTRY_VERIFY_WITH_TIMEOUT(f.screen.isNull(), 5000);
        QVERIFY(!f.App().run.ConfigOwnsLink);
    }

    void exitWhileLoadingWaitsForTheRefresh() {
        f.screen = new ConfigurationScreen(f.App());
        f.screen->show();
        // Pressed straight after show, without waiting for FormLoading to clear; the long limit
        // below leaves room for the whole refresh.
        f.screen->Command_exit->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.screen.isNull(), 20000);
        QVERIFY(!f.App().run.ConfigOwnsLink);
    }

    void kfactorButtonInServiceModeOnly() {
        f.App().run.ServiceMode = true;
        QVERIFY(f.Open());
        QVERIFY(f.screen->Command_kfactor->isVisible());
        f.Close();
        // Preparing again gives a run state without ServiceMode, so the second screen opens with
        // the button hidden.
        QVERIFY(f.Prepare());
        QVERIFY(f.Open());
        QVERIFY(!f.screen->Command_kfactor->isVisible());
    }

    // The serial bus and K-factor windows open beside the screen and close with it.
    void windowsOpenedFromHereCloseWithIt() {
        f.App().run.ServiceMode = true;
        QVERIFY(f.Open());
        f.screen->Command_rs485->click();
        f.screen->Command_rs485->click(); // the open one comes to the front
        f.screen->Command_kfactor->click();
        // These pointers turn null only when the window is deleted, so the last check would not
        // accept windows that were merely hidden.
        QPointer<SerialBusWindow> bus;
        QPointer<KfactorWindow> kfactor;
        int busWindows = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<SerialBusWindow*>(window)) {
                bus = found;
                ++busWindows;
            }
            if (auto* found = qobject_cast<KfactorWindow*>(window))
                kfactor = found;
        }
        QCOMPARE(busWindows, 1);
        QVERIFY(bus && bus->isVisible());
        QVERIFY(kfactor && kfactor->isVisible());
        f.screen->Command_exit->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.screen.isNull() && bus.isNull() && kfactor.isNull(), 20000);
    }

    // Closed while its load waits for a silent meter, the serial bus window is on its way out:
    // "Serial COM Settings" opens a fresh one, which loads once the meter answers.
    void serialBusWindowClosedWhileItWaits() {
        QVERIFY(f.Open());
        // Without this, page ticks would start waits of their own on the silent meter and mix with
        // the one under test.
        f.screen->tmrPage.stop();
        f.Silence(true);
        f.screen->Command_rs485->click();
        const QPointer<SerialBusWindow> first = BusWindows().value(0);
        QVERIFY(first);
        QPointer<SerialBusWindow> second;
        bool clicked = false;
        // The first events handled are those of the load's wait for the meter.
        QTimer::singleShot(0, [&] {
            // This runs inside the first window's wait, so the close arrives in the middle of its
            // load. The meter must answer again before the second click, or the new window would
            // be stuck in the same way.
            first->close();
            f.Silence(false);
            f.screen->Command_rs485->click();
            // The closed window can still be listed until its load has unwound, so the fresh one
            // is picked out by not being the first.
            for (SerialBusWindow* window : BusWindows())
                if (window != first)
                    second = window;
            clicked = true;
        });
        QTRY_VERIFY(clicked);
        QVERIFY(second && second->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(second->Loaded(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 10000);
        QVERIFY(second->isVisible());
        QCOMPARE(BusWindows().size(), 1);
    }

    void waitMessageFlashes() {
        f.screen = new ConfigurationScreen(f.App());
        ConfigurationScreen& s = *f.screen;
        QVERIFY(s.lbl_wait_msg->isHidden());
        QCOMPARE(s.FlashOnTime, 1000);
        // The arguments are the times shown and hidden. The timer handler is called by hand: the
        // first call hides the message for 500 ms, the second shows it for 1000 ms.
        s.EnableWaitFlashMessage(1000, 500);
        QVERIFY(!s.lbl_wait_msg->isHidden());
        QVERIFY(s.tmrFlash.isActive());
        s.tmrFlash_Timer();
        QVERIFY(s.lbl_wait_msg->isHidden());
        QCOMPARE(s.tmrFlash.interval(), 500);
        s.tmrFlash_Timer();
        QVERIFY(!s.lbl_wait_msg->isHidden());
        QCOMPARE(s.tmrFlash.interval(), 1000);
        // Called while the message is showing, so it has to hide it as well as stop the timer.
        s.DisableWaitFlashMessage();
        QVERIFY(s.lbl_wait_msg->isHidden());
        QVERIFY(!s.tmrFlash.isActive());
        QCOMPARE(s.lbl_wait_msg->text(), QStringLiteral("Please Wait..."));
    }

    void printsAPictureOfTheWindow() {
        f.screen = new ConfigurationScreen(f.App());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = f.rig->folder.filePath("screen.pdf");
        printer.setOutputFileName(file);
        QVERIFY(PrintWindowImage(*f.screen, printer));
        QVERIFY(QFileInfo(file).size() > 1000);

        // The message is expected only where no default printer exists. Skipping elsewhere keeps
        // the test from printing on paper, and the PDF part has been checked by then.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("a default printer is installed here; printing to it is not tried");
        f.screen->Command_print->click();
        QCOMPARE(f.rig->prompts.Messages(),
                 QStringList{"No printer is installed: the screen cannot be printed."});
    }
};

// Supplies a main with the application object that widgets need. The moc include must follow
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestConfigScreen)
#include "tst_config_screen.moc"
