// The configuration screen's lists and gas selection against the emulator: what choosing an entry
// sends, what the screen shows after the meter's read-back, and the gas mix check.
#include "ui/configuration/ConfigScreenFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QWheelEvent>

#include <map>

// Drives the configuration screen's lists and gas controls against an emulated meter and checks
// the requests that went out, what the widgets show afterwards and, in places, what the meter
// still holds. A typical test puts values on the meter, opens the screen through OpenQuiet, makes
// one choice, then reads f.Sent(). Requests are plain text: "S 38 1" writes 1 to parameter 38, and
// "R 038" reads it back, with the number padded to three digits in reads only. Order matters:
// values set before opening are the ones the screen loads, and the transcript has to be cleared
// just before the action so that it holds only that action's traffic.
class TestConfigLists : public QObject {
    Q_OBJECT
    ConfigScreenFixture f;

    // Returns a bool instead of asserting, because a failing QVERIFY in a helper would leave only
    // the helper; callers wrap the call in QVERIFY so that the test itself stops.
    bool OpenQuiet() {
        if (!f.Open())
            return false;
        // The page timer is stopped before the transcript is cleared. The other way round, a tick
        // in between could leave requests that the exact comparisons would count as the test's
        // own.
        f.screen->tmrPage.stop();
        f.rig->meter->clearTranscript();
        return true;
    }

private slots:
    // QtTest runs init and cleanup around each data row, not just around each test function, so
    // every row gets its own Prepare and Close.
    void init() { QVERIFY(f.Prepare()); }
    void cleanup() { f.Close(); }

    void temperatureUnitRelabels() {
        // The unit has to be on the meter and in the application before the screen opens. Starting
        // from entry 0 also makes the later setCurrentIndex(1) a real change; selecting the
        // current entry again would emit no signal and send nothing.
        f.rig->meter->setValue(38, "0");
        RefreshUnits(f.App());
        QVERIFY(OpenQuiet());
        QCOMPARE(f.screen->Combo_temp_unit->currentText(), QStringLiteral("Deg F"));
        QVERIFY(f.screen->Text_hitmplmt->text().endsWith(" Deg F"));

        f.screen->Combo_temp_unit->setCurrentIndex(1);
        const QStringList sent = f.Sent();
        // Only the first four requests are pinned down: the write, then the reads that follow it.
        // The refresh after them is recognised by its last request, "R 247", so reads added in its
        // middle don't break this test.
        QCOMPARE(sent.mid(0, 4), (QStringList{"S 38 1", "R 022", "R 038", "R 036"}));
        QVERIFY(sent.endsWith("R 247")); // the full refresh followed
        QCOMPARE(f.App().units.TemperatureUnitCode, 1);
        for (QLineEdit* box : {f.screen->Text_hitmplmt, f.screen->Text_lotmplmt, f.screen->Text_ref_temp})
            QVERIFY2(box->text().endsWith(" Deg C"), qPrintable(box->text()));
        QCOMPARE(f.screen->Combo_temp_unit->currentText(), QStringLiteral("Deg C"));
        for (QComboBox* list :
             {f.screen->Combo_flo_unit, f.screen->Combo_temp_unit, f.screen->Combo_press_unit})
            QVERIFY(list->isEnabled());
    }

    // List position and meter code differ from position 12 on, because codes 12 to 14 have no
    // entry of their own. Position 2 sends code 2, but position 12 sends 12 + 3 = 15 and position
    // 24 sends 24 + 3 = 27.
    void flowUnitSendsTheMetersCode_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("unit");
        QTest::newRow("third entry") << 2 << "S 22 2"
                                     << "NM3/Hr";
        QTest::newRow("after the unoffered codes") << 12 << "S 22 15"
                                                   << "MMSCFD";
        QTest::newRow("last entry") << 24 << "S 22 27"
                                    << "SM3/D";
    }
    void flowUnitSendsTheMetersCode() {
        QFETCH(int, position);
        QFETCH(QString, request);
        QFETCH(QString, unit);
        QVERIFY(OpenQuiet());
        f.screen->Combo_flo_unit->setCurrentIndex(position);
        QCOMPARE(f.Sent().first(), request);
        // FlowUnitPosition holds the list position, not the meter's code: after "S 22 15" it has
        // to be 12.
        QCOMPARE(f.App().units.FlowUnitPosition, position);
        QCOMPARE(f.screen->Combo_flo_unit->currentIndex(), position);
        // section(' ', 1) returns everything after the first space, so the cutoff text must be one
        // word followed by exactly the unit. section(' ', -1) takes just the last word, so the
        // maximum flow text may have more words before its unit.
        QCOMPARE(f.screen->Text_cutoff->text().section(' ', 1), unit);
        QCOMPARE(f.screen->Text_maxflo->text().section(' ', -1), unit);
    }

    // A wheel turned over a list the technician has not clicked or tabbed into goes on to the page
    // (which scrolls): the list keeps its entry and nothing is sent. In a focused list the wheel
    // chooses as before.
    void wheelChangesOnlyAFocusedList_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("flow unit") << "flow unit";
        QTest::newRow("4-20 mA") << "4-20 mA";
        QTest::newRow("display line") << "display line";
        QTest::newRow("gas") << "gas";
    }
    void wheelChangesOnlyAFocusedList() {
        QFETCH(QString, list);
        QVERIFY(OpenQuiet());
        // The rows carry names instead of pointers because QtTest runs the _data function before
        // init, when this row's screen does not exist yet. The names are resolved here, once the
        // screen is open.
        const std::map<QString, QComboBox*> lists{{"flow unit", f.screen->Combo_flo_unit},
                                                  {"4-20 mA", f.screen->Combo_420_data_select},
                                                  {"display line", f.screen->Combo_dsp1l1},
                                                  {"gas", f.screen->Combo_gas_select}};
        QComboBox* box = lists.at(list);
        QVERIFY(box->isEnabled());
        const int before = box->currentIndex();
        // Towards the list's other end, so the wheel has an entry to move to.
        const int notch = before + 1 < box->count() ? -120 : 120;
        // A negative angle delta moves a combo box to the next entry, a positive one to the
        // previous, and 120 is one wheel notch. sendEvent delivers the event before it returns, so
        // the accepted flag can be read straight away.
        const auto turnWheel = [box, notch] {
            const QPointF middle = QRectF(box->rect()).center();
            QWheelEvent wheel(middle, box->mapToGlobal(middle), QPoint(), QPoint(0, notch), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
            return wheel.isAccepted();
        };

        // The first half means nothing if the list already has focus after opening, so this is
        // checked rather than assumed.
        QVERIFY(!box->hasFocus());
        const bool taken = turnWheel();
        QCOMPARE(box->currentIndex(), before);
        QCOMPARE(f.Sent(), QStringList());
        QVERIFY(!taken); // handed on to the page
        // A wheel over it never gives it focus either.
        QCOMPARE(box->focusPolicy(), Qt::StrongFocus);

        // A widget gets keyboard focus only in the active window, and activation is asynchronous
        // on some platforms. Hence the wait before setFocus and the retrying check after it.
        f.screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.screen));
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        turnWheel();
        QVERIFY(box->currentIndex() != before);
        QVERIFY(!f.Sent().isEmpty());
    }

    // The screen showing the meter's units is not a choice: a flow code the list shows as SCFM
    // (12 to 14) stays on the meter through every refresh.
    void refreshNeverWritesTheUnitsBack() {
        // Both units start at entry 1 so that the refresh below really moves both lists to entry
        // 0. Without that move no change signal would fire, and the test would pass even if the
        // handlers wrote to the meter.
        f.rig->meter->setValue(22, "1");
        f.rig->meter->setValue(38, "1");
        RefreshUnits(f.App());
        QVERIFY(OpenQuiet());
        QCOMPARE(f.screen->Combo_flo_unit->currentIndex(), 1);
        // Code 13 is shown as entry 0. If that selection were treated as a choice, the entry's own
        // code would overwrite the 13 on the meter, which the last check would catch.
        f.rig->meter->setValue(22, "13");
        f.rig->meter->setValue(38, "0");
        RefreshUnits(f.App());
        f.rig->meter->clearTranscript();
        f.screen->UpdateCfgScreen();
        QCOMPARE(f.screen->Combo_flo_unit->currentIndex(), 0);
        QCOMPARE(f.screen->Combo_temp_unit->currentIndex(), 0);
        for (const QString& request : f.Sent())
            QVERIFY2(!request.startsWith("S 22") && !request.startsWith("S 38"), qPrintable(request));
        QCOMPARE(f.rig->meter->value(22), std::string("13"));
    }

    // A flaky cable must not reconfigure the meter's outputs: a list whose read fails shows no entry
    // (not the first, nor the one it showed before), the mA values then carry no unit, and no
    // selection the refresh makes is written back, in the first activation or later.
    void failedReadsSelectNothing_data() {
        // The two rows differ in what the lists hold when the reads fail: in an open screen they
        // already show valid entries that must be cleared, while in the first activation they have
        // never been filled from the meter.
        QTest::addColumn<bool>("firstActivation");
        QTest::newRow("refresh of an open screen") << false;
        QTest::newRow("first activation") << true;
    }
    void failedReadsSelectNothing() {
        QFETCH(bool, firstActivation);
        // None of these values is 0, so a first entry selected by mistake and written back would
        // change the meter and fail the comparison at the end.
        const std::map<int, std::string> settings{{52, "3"}, {53, "1"}, {54, "2"},  {55, "4"},
                                                  {56, "1"}, {31, "1"}, {249, "2"}, {243, "2"}};
        for (const auto& [parameter, value] : settings)
            f.rig->meter->setValue(parameter, value);
        // Confirms that a real entry was showing, so that the -1 expected later is a selection
        // taken away and not one that was never made.
        if (!firstActivation) {
            QVERIFY(OpenQuiet());
            QCOMPARE(f.screen->Combo_dsp1l1->currentIndex(), 3);
        }

        emu::Faults flaky;
        // Just the parameters in the settings table are muted; the faults are set after the
        // values, and after the opening in the open-screen row, so that its lists load normally
        // first.
        for (const auto& [parameter, value] : settings)
            flaky.mutedParameters.insert(parameter);
        f.rig->meter->setFaults(flaky);
        f.rig->meter->clearTranscript();
        if (firstActivation)
            QVERIFY(f.Open(60000));
        else
            f.screen->UpdateCfgScreen();

        const ConfigurationScreen& s = *f.screen;
        for (QComboBox* list : {s.Combo_dsp1l1, s.Combo_dsp1l2, s.Combo_dsp2l1, s.Combo_dsp2l2,
                                s.Combo_dsp_alt, s.Combo_420_data_select, s.Combo_namur, s.cmbOutputSelect})
            QCOMPARE(list->currentIndex(), -1);
        // Nor does the fault action's design text, the first entry's, stand in for the value.
        QVERIFY(s.Combo_namur->placeholderText().isEmpty());
        const QStringList sent = f.Sent();
        // Guards the loop below, which would also pass on an empty transcript if the refresh had
        // not run at all.
        QVERIFY(sent.contains("R 249")); // the refresh did ask
        for (const QString& request : sent)
            QVERIFY2(!request.startsWith("S "), qPrintable(request));
        for (const auto& [parameter, value] : settings)
            QCOMPARE(f.rig->meter->value(parameter), value);
        // Neither the flow nor the temperature unit: what the output carries is not known.
        QVERIFY2(!s.Text_20maFlo->text().contains(' '), qPrintable(s.Text_20maFlo->text()));
    }

    // A list read answered with something that is no value selects no entry either; a value beyond
    // the list leaves the list as it was.
    void listValuesThatAreNoEntry_data() {
        // The index column is what the list must show after the bad reply. Text that is no number
        // gives -1, and so does " 2", although lenient parsing would accept it as 2. The "7" is a
        // proper number without an entry, so the fault action stays at the 2 it showed before.
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("index");
        QTest::newRow("display line NaN") << 52 << "NaN" << -1;
        QTest::newRow("display line dash") << 53 << "-" << -1;
        QTest::newRow("display line blank first") << 54 << " 2" << -1;
        QTest::newRow("output letters") << 243 << "abc" << -1;
        QTest::newRow("fault action beyond the list") << 249 << "7" << 2;
        QTest::newRow("gas NaN") << 28 << "NaN" << -1;
    }
    void listValuesThatAreNoEntry() {
        QFETCH(int, parameter);
        QFETCH(QString, reply);
        QFETCH(int, index);
        // A valid value is loaded first, so that clearing the selection and keeping it give
        // different results. For parameter 28 this is a gas code and not a position: "3" is Air,
        // at index 1.
        const QMap<int, QString> shownBefore{{52, "3"},  {53, "1"},  {54, "2"},
                                             {243, "2"}, {249, "2"}, {28, "3"}};
        f.rig->meter->setValue(parameter, shownBefore.value(parameter).toStdString());
        QVERIFY(OpenQuiet());
        ConfigurationScreen& s = *f.screen;
        const QMap<int, QComboBox*> lists{{52, s.Combo_dsp1l1}, {53, s.Combo_dsp1l2},
                                          {54, s.Combo_dsp2l1}, {243, s.cmbOutputSelect},
                                          {249, s.Combo_namur}, {28, s.Combo_gas_select}};
        QComboBox* list = lists.value(parameter);
        QVERIFY(list->currentIndex() >= 0);
        f.rig->meter->setValue(parameter, reply.toStdString());
        f.rig->meter->clearTranscript();
        s.UpdateCfgScreen();
        QCOMPARE(list->currentIndex(), index);
        for (const QString& request : f.Sent())
            QVERIFY2(!request.startsWith("S "), qPrintable(request));
    }

    // The whole transcript is compared, not just its start: unlike the units and the fault action,
    // a display line sends a single write, with no read-back and no refresh. The value sent is the
    // list index itself.
    void displayLineWritesOnlyItself() {
        QVERIFY(OpenQuiet());
        f.screen->Combo_dsp2l2->setCurrentIndex(4);
        QCOMPARE(f.Sent(), QStringList{"S 55 4"});
        f.rig->meter->clearTranscript();
        f.screen->Combo_dsp_alt->setCurrentIndex(1);
        QCOMPARE(f.Sent(), QStringList{"S 56 1"});
        QVERIFY(f.screen->Combo_dsp_alt->isEnabled());
    }

    // The fault action is followed by a full refresh, so the text checked at the end is the one
    // shown after the meter was read again.
    void faultActionWritesAndRefreshes() {
        QVERIFY(OpenQuiet());
        f.screen->Combo_namur->setCurrentIndex(2);
        const QStringList sent = f.Sent();
        QCOMPARE(sent.first(), QStringLiteral("S 249 2"));
        QVERIFY(sent.endsWith("R 247"));
        QCOMPARE(f.screen->Combo_namur->currentText(), QStringLiteral("21 mA"));
    }

    // While loading, the screen's own selections write nothing.
    void nothingWrittenWhileLoading() {
        // The screen is constructed directly instead of through f.Open, which leaves it in its
        // loading state; stopping the timer keeps it there. It is stored in f.screen so that
        // cleanup's Close can reach it.
        f.screen = new ConfigurationScreen(f.App());
        f.screen->tmrPage.stop();
        f.rig->meter->clearTranscript();
        for (QComboBox* list : {f.screen->Combo_flo_unit, f.screen->Combo_temp_unit,
                                f.screen->Combo_press_unit, f.screen->Combo_dsp1l1, f.screen->Combo_dsp_alt,
                                f.screen->cmbOutputSelect, f.screen->cmbFrequencyOutput})
            list->setCurrentIndex(1);
        QVERIFY(f.Sent().isEmpty());
    }

    void digitalOutput() {
        QVERIFY(OpenQuiet());
        ConfigurationScreen& s = *f.screen;
        // The order of this array is the order of the enabled flags compared at the end, where
        // index 2 is Text_pu.
        const std::array<QLineEdit*, 4> boxes{s.Text_maxfreq, s.Text_maxflo, s.Text_pu, s.Text_up};

        // An alarm output has no use for the frequency settings, so the mode list and its four
        // boxes are disabled. The output list must stay enabled, or there would be no way back to
        // the frequency output.
        s.cmbOutputSelect->setCurrentIndex(2); // "High Flow Alarm"
        const QStringList sent = f.Sent();
        QCOMPARE(sent.first(), QStringLiteral("S 243 2"));
        QVERIFY(sent.endsWith("R 247"));
        QVERIFY(!s.cmbFrequencyOutput->isEnabled());
        for (QLineEdit* box : boxes)
            QVERIFY(!box->isEnabled());
        QVERIFY(s.cmbOutputSelect->isEnabled());

        // Back to the frequency output: the mode list decides, and writes nothing.
        s.cmbOutputSelect->setCurrentIndex(1);
        QVERIFY(s.cmbFrequencyOutput->isEnabled());
        f.rig->meter->clearTranscript();
        s.cmbFrequencyOutput->setCurrentIndex(1); // "Pulses per Unit"
        QVERIFY(f.Sent().isEmpty());
        // In "Pulses per Unit" mode only Text_pu may be edited. Comparing all four flags at once
        // also catches a box left enabled from another mode.
        QCOMPARE((std::array<bool, 4>{boxes[0]->isEnabled(), boxes[1]->isEnabled(), boxes[2]->isEnabled(),
                                      boxes[3]->isEnabled()}),
                 (std::array<bool, 4>{false, false, true, false}));
    }

    // The caption depends on two checks. The percentages must add up to 100: 60 + 30 gives "(90)%"
    // and "Mix not 100 %". Both gases must also be permitted: 50 + 50 adds up, but with a limit of
    // 1 the caption is "Only 1 gas allowed" while the list still shows "(100)%".
    void gasMix_data() {
        QTest::addColumn<double>("firmware");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("methane");
        QTest::addColumn<QString>("co2");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("listText");
        QTest::newRow("60/40, limit 2") << 5.1 << "250"
                                        << "60.0"
                                        << "40.0"
                                        << "2"
                                        << "Gas in percent"
                                        << "Digester Mix (100)%";
        QTest::newRow("older mix code 9") << 5.1 << "9"
                                          << "60.0"
                                          << "40.0"
                                          << "2"
                                          << "Gas in percent"
                                          << "Digester Mix (100)%";
        QTest::newRow("60/30") << 5.1 << "250"
                               << "60.0"
                               << "30.0"
                               << "2"
                               << "Mix not 100 %"
                               << "Digester Mix (90)%";
        QTest::newRow("50/50, limit 1") << 5.1 << "250"
                                        << "50.0"
                                        << "50.0"
                                        << "1"
                                        << "Only 1 gas allowed"
                                        << "Digester Mix (100)%";
        QTest::newRow("firmware 4.2") << 4.2 << "250"
                                      << "70.0"
                                      << "30.0"
                                      << "2"
                                      << "Gas in percent"
                                      << "Digester Mix (100)%";
    }
    void gasMix() {
        QFETCH(double, firmware);
        QFETCH(QString, code);
        QFETCH(QString, methane);
        QFETCH(QString, co2);
        QFETCH(QString, limit);
        QFETCH(QString, caption);
        QFETCH(QString, listText);
        f.App().run.FirmwareVersionNumber = firmware;
        // The two percentages sit in neighbouring parameters whose place depends on the firmware:
        // 184 and 185 below version 5, 496 and 497 from 5 on. The 4.2 row covers the first pair
        // and the 5.1 rows the second.
        const int base = firmware < 5 ? 184 : 496;
        f.rig->meter->setValue(28, code.toStdString());
        f.rig->meter->setValue(base, methane.toStdString());
        f.rig->meter->setValue(base + 1, co2.toStdString());
        f.rig->meter->setValue(222, limit.toStdString());
        QVERIFY(OpenQuiet());

        // Called directly after OpenQuiet has emptied the transcript, so exactly four reads are
        // expected: the gas code, both percentages, then the limit.
        f.screen->Display_gas_selection();
        QCOMPARE(f.Sent(), (QStringList{"R 028", QStringLiteral("R %1").arg(base),
                                        QStringLiteral("R %1").arg(base + 1), "R 222"}));
        const ConfigurationScreen& s = *f.screen;
        QCOMPARE(s.Combo_gas_select->currentIndex(), 2);
        // isHidden looks at the widget's own flag, whereas isVisible would also be false whenever
        // a parent is not shown.
        QVERIFY(!s.Frame_gas_mix->isHidden());
        QCOMPARE(s.Text_mix_pct[0]->text(), methane);
        QCOMPARE(s.Text_mix_pct[1]->text(), co2);
        QCOMPARE(s.Frame_gas_mix->title(), caption);
        QCOMPARE(s.Combo_gas_select->currentText(), listText);
        const QColor background = s.Text_mix_pct[0]->palette().color(QPalette::Base);
        // Compares two conditions, so it works both ways: the boxes are red when the caption
        // reports a problem and must not be red when the mix is accepted.
        QCOMPARE(background == QColor(255, 128, 128), caption != QStringLiteral("Gas in percent"));
        QCOMPARE(s.Text_mix_pct[1]->palette().color(QPalette::Base), background);
        QVERIFY(!s.GasDisplayBusy);
    }

    void percentEdit() {
        f.rig->meter->setValue(28, "250");
        QVERIFY(OpenQuiet());
        // The answer has to be queued before the click, because mouseClick runs the handler,
        // prompt included, before it returns.
        f.rig->prompts.inputAnswers = {"70"};
        QTest::mouseClick(f.screen->Text_mix_pct[1], Qt::LeftButton);
        QCOMPARE(f.rig->prompts.Inputs(), QStringList{"Enter Gas Percent"});
        QCOMPARE(f.rig->prompts.shown.first().title, QStringLiteral("Tavrin NorixView"));
        const QStringList sent = f.Sent();
        // The typed "70" is sent with one decimal as "70.0", then read back, and the limit is read
        // again for the mix check. The box must show the value read back. With 60 in the first box
        // the sum is 60 + 70 = 130, which gives the caption and list text below.
        QCOMPARE(sent.mid(0, 3), (QStringList{"S 497 70.0", "R 497", "R 222"}));
        QVERIFY(sent.endsWith("R 247"));
        QCOMPARE(f.screen->Text_mix_pct[1]->text(), QStringLiteral("70.0"));
        QCOMPARE(f.screen->Frame_gas_mix->title(), QStringLiteral("Mix not 100 %"));
        QCOMPARE(f.screen->Combo_gas_select->currentText(), QStringLiteral("Digester Mix (130)%"));
    }

    void choosingAirHidesTheMix() {
        f.rig->meter->setValue(28, "250");
        QVERIFY(OpenQuiet());
        // The mix has to be showing first, or finding it hidden after the choice would prove
        // nothing.
        QVERIFY(!f.screen->Frame_gas_mix->isHidden());
        f.screen->Combo_gas_select->setCurrentIndex(1);
        const QStringList sent = f.Sent();
        // As with the flow units, the list sends the meter's code and not the position: entry 1 is
        // code 3.
        QCOMPARE(sent.first(), QStringLiteral("S 28 3"));
        QVERIFY(sent.endsWith("R 247"));
        QVERIFY(f.screen->Frame_gas_mix->isHidden());
        QCOMPARE(f.screen->Combo_gas_select->currentText(), QStringLiteral("Air"));
    }

    // A well-formed code without an entry keeps the selection, unlike the "NaN" reply above, which
    // clears it. The display also stops after the first read: neither the percentages nor the
    // limit are asked for.
    void unknownGasCodeKeepsTheSelection() {
        QVERIFY(OpenQuiet());
        f.rig->meter->setValue(28, "7");
        f.screen->Display_gas_selection();
        QCOMPARE(f.screen->Combo_gas_select->currentText(), QStringLiteral("Methane"));
        QVERIFY(f.screen->Frame_gas_mix->isHidden());
        QCOMPARE(f.Sent(), QStringList{"R 028"});
    }
};

// QTEST_MAIN supplies a main with a QApplication, which widgets need. The .moc include must come
// after the class, since Q_OBJECT is used in a source file and the generated code needs the full
// definition.
QTEST_MAIN(TestConfigLists)
#include "tst_config_lists.moc"
