// The configuration screen's setting edits and its two command buttons against the emulator: what
// a click asks, what it sends and what the box shows afterwards. One screen serves every case; the
// page timer is stopped so that the meter's transcript holds only what the edit sent.
#include "ui/configuration/ConfigScreenFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// Clicks the screen's boxes and command buttons with queued answers and checks the question asked,
// the requests received and the text left in the box together. Edit is the common path: it queues
// one answer, clicks and returns the transcript gathered since init cleared it. The cases share
// one screen, meter and AppState, so a value set by one case stays for the next, and a case that
// changes a unit or a selector puts it back. init makes the meter answer again and returns to
// frequency mode 0 before it clears the transcript. MsgAnswer is declared as a meta type because a
// data table uses it as a column.
Q_DECLARE_METATYPE(MsgAnswer)

class TestConfigEdits : public QObject {
    Q_OBJECT
    ConfigScreenFixture f;

    // The data tables name the boxes by short keys, and the pairs are built on each call from the
    // screen that is open then. An unknown key gives nullptr, so a new key has to be added here
    // before a row can use it.
    QLineEdit* Box(const QString& name) {
        ConfigurationScreen& s = *f.screen;
        const QList<std::pair<QString, QLineEdit*>> boxes{{"cutoff", s.Text_cutoff},
                                                          {"pipe", s.Text_pipe_id},
                                                          {"filter", s.Text_filter},
                                                          {"kfact", s.Text_kfact},
                                                          {"hiflo", s.Text_hiflolmt},
                                                          {"loflo", s.Text_loflolmt},
                                                          {"hitmp", s.Text_hitmplmt},
                                                          {"lotmp", s.Text_lotmplmt},
                                                          {"20mA", s.Text_20maFlo},
                                                          {"4mA", s.Text_4maFlo},
                                                          {"pressure", s.Text_pressure},
                                                          {"reftemp", s.Text_ref_temp},
                                                          {"password", s.Text_pswd},
                                                          {"maxflo", s.Text_maxflo},
                                                          {"maxfreq", s.Text_maxfreq},
                                                          {"pu", s.Text_pu},
                                                          {"up", s.Text_up}};
        for (const auto& [key, box] : boxes)
            if (key == name)
                return box;
        return nullptr;
    }

    // Clicks a box with the answer queued and gives what the meter received.
    QStringList Edit(QLineEdit* box, const QString& answer) {
        // A null answer acts as a cancelled question. The transcript is read straight after the
        // click without a wait, which relies on the edit running to its end inside the click.
        f.rig->prompts.inputAnswers = {answer};
        QTest::mouseClick(box, Qt::LeftButton);
        return f.Sent();
    }

private slots:
    void initTestCase() {
        QVERIFY(f.Prepare());
        QVERIFY(f.Open());
        f.screen->tmrPage.stop();
    }
    void cleanupTestCase() { f.Close(); }
    void init() {
        f.Silence(false);
        f.rig->prompts = ScriptedPrompts();
        f.screen->cmbFrequencyOutput->setCurrentIndex(0);
        f.rig->meter->clearTranscript();
    }

    void edits_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("mode"); // frequency output mode that enables the box
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QStringList>("sent"); // the start of what is sent
        QTest::addColumn<QString>("then");     // "", "refresh" or "frequency": what follows
        QTest::addColumn<QString>("shown");
        // The reads that follow an edit of a flow or frequency setting: maximum frequency (030),
        // maximum flow (044), pulses per unit (114) and units per pulse (115).
        const QStringList frequencyReads{"R 030", "R 044", "R 114", "R 115"};
        QTest::newRow("cutoff") << "cutoff" << 0 << "0.5"
                                << "Enter Cutoff in selected flow unit" << QStringList{"S 029 0.5", "R 029"}
                                << ""
                                << "0.5 SCFM";
        // Text without a leading number is not refused: it counts as 0, and 0 is what goes to the
        // meter.
        QTest::newRow("not a number sends 0")
            << "cutoff" << 0 << "abc"
            << "Enter Cutoff in selected flow unit" << QStringList{"S 029 0", "R 029"} << ""
            << "0. SCFM";
        // Reading the number stops at the comma, so "1,5" sends 1 and not 1.5.
        QTest::newRow("leading number only")
            << "cutoff" << 0 << "1,5"
            << "Enter Cutoff in selected flow unit" << QStringList{"S 029 1", "R 029"} << ""
            << "1. SCFM";
        // The pipe size goes out with eight decimals and gets no read request of its own, so this
        // single line is the whole exchange.
        QTest::newRow("pipe in inches") << "pipe" << 0 << "3"
                                        << "Enter Pipe Id in in" << QStringList{"S 032 3.00000000"} << ""
                                        << "3. in";
        QTest::newRow("filter") << "filter" << 0 << "0.4"
                                << "filter (0.1-1.0)" << QStringList{"S 300 0.4", "R 300"} << ""
                                << "0.4 sec";
        QTest::newRow("k factor") << "kfact" << 0 << "1.02"
                                  << "Enter K factor" << QStringList{"S 231 1.02", "R 231"} << ""
                                  << "1.02";
        QTest::newRow("high flow") << "hiflo" << 0 << "150"
                                   << "Enter Hi Flow Alarm" << QStringList{"S 102 150", "R 102"} << ""
                                   << "150. SCFM";
        // The number is written afresh and not copied from the answer, so the trailing zero of
        // "2.50" is gone in the request.
        QTest::newRow("low flow, plain") << "loflo" << 0 << "2.50"
                                         << "Enter Lo Flow Alarm" << QStringList{"S 103 2.5", "R 103"} << ""
                                         << "2.5 SCFM";
        QTest::newRow("high temperature") << "hitmp" << 0 << "70"
                                          << "Enter Hi Temp Limit" << QStringList{"S 104 70", "R 104"} << ""
                                          << "70. Deg C";
        // The blank at the end of "R 105 " belongs to the request; the lines are compared exactly,
        // so it must stay.
        QTest::newRow("negative low temperature")
            << "lotmp" << 0 << "-20"
            << "Enter Lo Temp Limit" << QStringList{"S 105 -20", "R 105 "} << ""
            << "-20. Deg C";
        QTest::newRow("20 mA") << "20mA" << 0 << "150"
                               << "Enter 20 ma value for flow" << QStringList{"S 025 150", "R 025"} << ""
                               << "150. SCFM";
        QTest::newRow("4 mA") << "4mA" << 0 << "10"
                              << "Enter 4 ma value for flow" << QStringList{"S 026 10", "R 026"} << ""
                              << "10. SCFM";
        // R 052 after the read-back is the first request of the refresh that this edit sets off;
        // edits then looks for R 247 as the last one.
        QTest::newRow("reference pressure")
            << "pressure" << 0 << "14.7"
            << "Enter reference pressure" << QStringList{"S 035 14.7", "R 035", "R 052"} << "refresh"
            << "14.7 Psia";
        QTest::newRow("reference temperature")
            << "reftemp" << 0 << "20"
            << "Reference Temperature" << QStringList{"S 037 20", "R 037", "R 052"} << "refresh"
            << "20. Deg C";
        // A password is not turned into a number: "24 68" keeps its blank, where a numeric edit
        // would send 24. The box shows asterisks in place of the text.
        QTest::newRow("password as typed")
            << "password" << 0 << "24 68"
            << "Enter new password:" << QStringList{"S 042 24 68", "R 042"} << ""
            << "*****";
        // R 044 is expected twice, once as the edit's own read-back and once more among the
        // frequency reads.
        QTest::newRow("maximum flow")
            << "maxflo" << 0 << "250"
            << "Maximum flow" << QStringList{"S 044 250", "R 044"} + frequencyReads << "frequency"
            << "Max Flow=250 SCFM";
        QTest::newRow("maximum frequency")
            << "maxfreq" << 0 << "500"
            << "Enter Max Freq" << QStringList{"S 030 500", "R 030 "} + frequencyReads << "frequency"
            << "Max Freq=500 Hz";
        // No separate read-back here: the four frequency reads follow the set directly and bring
        // the new value to the box.
        QTest::newRow("pulses per unit")
            << "pu" << 1 << "2"
            << "Enter pulse per unit of flow" << QStringList{"S 114 2"} + frequencyReads << "frequency"
            << "Pulse per Unit=2";
        QTest::newRow("units per pulse")
            << "up" << 2 << "0.5"
            << "Enter units of flow per pulse" << QStringList{"S 115 0.5"} + frequencyReads << "frequency"
            << "Unit per Pulse=0.5";
    }
    void edits() {
        QFETCH(QString, box);
        QFETCH(int, mode);
        QFETCH(QString, answer);
        QFETCH(QString, prompt);
        QFETCH(QStringList, sent);
        QFETCH(QString, then);
        QFETCH(QString, shown);
        // The transcript is not cleared after this change, so the check of the first request also
        // shows that choosing the mode sent nothing.
        f.screen->cmbFrequencyOutput->setCurrentIndex(mode);
        QLineEdit* target = Box(box);
        // A disabled box asks nothing, as disabledFrequencyBoxAsksNothing shows; checking here
        // names that cause before the later comparisons fail on a missing question.
        QVERIFY(target->isEnabled());
        const QStringList received = Edit(target, answer);

        QCOMPARE(f.rig->prompts.Inputs(), QStringList{prompt});
        const ScriptedPrompts::Shown& asked = f.rig->prompts.shown.first();
        QCOMPARE(asked.title,
                 box == "password" ? QStringLiteral("Password setting") : QStringLiteral("Tavrin NorixView"));
        QCOMPARE(asked.masked, box == "password");
        // The question opens empty and does not offer the present value for editing.
        QVERIFY(asked.preset.isEmpty());
        QCOMPARE(received.mid(0, sent.size()), sent);
        // Where nothing follows the edit, one request more than expected is a failure; the other
        // rows are checked at their start, and a refresh at its end too.
        if (then.isEmpty())
            QCOMPARE(received.size(), sent.size());
        if (then == "refresh")
            QVERIFY(received.endsWith("R 247"));
        QCOMPARE(target->text(), shown);
        QVERIFY(f.rig->prompts.Messages().isEmpty());
    }

    void cancelSendsNothing_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("cutoff") << "cutoff";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("password") << "password";
        QTest::newRow("reference pressure") << "pressure";
    }
    void cancelSendsNothing() {
        QFETCH(QString, box);
        QLineEdit* target = Box(box);
        const QString before = target->text();
        QVERIFY(Edit(target, QString()).isEmpty());
        QCOMPARE(target->text(), before);
        // The question must have been asked once; without this check a box that ignored the click
        // would pass too.
        QCOMPARE(f.rig->prompts.Inputs().size(), 1);
    }

    // init has chosen mode 0, in which the pulses box is disabled, so the queued answer is never
    // used.
    void disabledFrequencyBoxAsksNothing() {
        QVERIFY(Edit(f.screen->Text_pu, "5").isEmpty());
        QVERIFY(f.rig->prompts.shown.isEmpty());
    }

    void pipeInMillimetres() {
        // The units belong to the shared AppState. They are put back before the checks, because a
        // failed check returns from the function at once and would leave millimetres to the later
        // cases.
        const int position = f.App().units.FlowUnitPosition;
        f.App().units.FlowUnitPosition = 2; // NM3/Hr: the pipe in millimetres
        const QStringList received = Edit(f.screen->Text_pipe_id, "1200");
        f.App().units.FlowUnitPosition = position;
        QCOMPARE(f.rig->prompts.Inputs(), QStringList{"Enter Pipe Id in mm"});
        // The size is sent in the selected unit without conversion: 1200 mm goes out as 1200, not
        // as inches.
        QCOMPARE(received, QStringList{"S 032 1200.00000000"});
        QCOMPARE(f.screen->Text_pipe_id->text(), QStringLiteral("1200. mm"));
    }

    void pipeWithoutReplyShowsZero() {
        f.Silence(true);
        Edit(f.screen->Text_pipe_id, "3");
        // Without a reply the box falls to 0 and does not keep the typed 3, and no message tells
        // of it.
        QCOMPARE(f.screen->Text_pipe_id->text(), QStringLiteral("0. in"));
        QVERIFY(f.rig->prompts.Messages().isEmpty());
    }

    void milliampValuesCarryTheTemperatureUnit() {
        f.screen->Combo_420_data_select->setCurrentIndex(1);
        // The selector's own set request has to be the first line; after it both boxes carry the
        // new unit without an edit of their own.
        QVERIFY(f.Sent().startsWith("S 31 1"));
        QVERIFY(f.screen->Text_20maFlo->text().endsWith(" Deg C"));
        QVERIFY(f.screen->Text_4maFlo->text().endsWith(" Deg C"));
        Edit(f.screen->Text_20maFlo, "80");
        QCOMPARE(f.screen->Text_20maFlo->text(), QStringLiteral("80. Deg C"));
        // Going back to index 0 checks that the flow unit returns and leaves the shared selector
        // as the mA rows of edits expect it.
        f.screen->Combo_420_data_select->setCurrentIndex(0);
        QVERIFY(f.screen->Text_20maFlo->text().endsWith(" SCFM"));
    }

    void typedPasswordThatCannotBeSentIsRefused_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("reason");
        // CR and LF would break the request apart. The euro sign, U+20AC, has no place among the
        // single bytes the link carries, so its reason differs.
        QTest::newRow("CR") << "12\r34"
                            << "line break";
        QTest::newRow("LF") << "1234\n"
                            << "line break";
        QTest::newRow("euro sign") << QString::fromUtf8("12\u20ac4") << "cannot be sent";
    }
    void typedPasswordThatCannotBeSentIsRefused() {
        QFETCH(QString, answer);
        QFETCH(QString, reason);
        const QString before = f.screen->Text_pswd->text();
        QVERIFY(Edit(f.screen->Text_pswd, answer).isEmpty());
        QCOMPARE(f.rig->prompts.Messages().size(), 1);
        QVERIFY(f.rig->prompts.Messages().first().contains(reason));
        // The refused text must not reach the box either: it keeps what it showed before the
        // click.
        QCOMPARE(f.screen->Text_pswd->text(), before);
    }

    void commandButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<MsgAnswer>("confirm");
        QTest::addColumn<QString>("request"); // empty: nothing is sent
        QTest::addColumn<QStringList>("messages");
        const QString question =
            "You are about to re-calculate and set the CRC for critical data.  OK to proceed ?";
        // Both buttons write parameter 57 and differ in the value, 2 for the total and 159 for the
        // CRC. The total is reset without a question, the CRC after one.
        QTest::newRow("reset total") << "total" << false << MsgAnswer::Ok << "S 57 2" << QStringList{};
        QTest::newRow("reset total, silent meter")
            << "total" << true << MsgAnswer::Ok << "S 57 2" << QStringList{"No response detected"};
        QTest::newRow("reset CRC") << "crc" << false << MsgAnswer::Ok << "S 57 159" << QStringList{question};
        // The empty request stands for an empty transcript: after Cancel the question is the one
        // trace of the click.
        QTest::newRow("reset CRC, cancelled")
            << "crc" << false << MsgAnswer::Cancel << "" << QStringList{question};
        QTest::newRow("reset CRC, silent meter")
            << "crc" << true << MsgAnswer::Ok << "S 57 159" << QStringList{question, "No response detected"};
    }
    void commandButtons() {
        QFETCH(QString, button);
        QFETCH(bool, silent);
        QFETCH(MsgAnswer, confirm);
        QFETCH(QString, request);
        QFETCH(QStringList, messages);
        f.Silence(silent);
        f.rig->prompts.messageAnswers = {confirm};
        (button == "total" ? f.screen->Command_reset_total : f.screen->Command_reset_crc)->click();
        QStringList received = f.Sent();
        received.removeDuplicates(); // a silent meter hears each request four times
        QCOMPARE(received, request.isEmpty() ? QStringList{} : QStringList{request});
        QCOMPARE(f.rig->prompts.Messages(), messages);
        // The CRC question has to offer Cancel; the total's reset shows no question whose buttons
        // could be checked.
        if (button == "crc")
            QCOMPARE(f.rig->prompts.shown.first().buttons, MsgButtons::OkCancel);
    }
};

QTEST_MAIN(TestConfigEdits)
#include "tst_config_edits.moc"
