// The page norix-cli show prints is the screen's: the same reads in the same order, and the same
// lists.
#include "ConfigScreenFixture.h"

#include "core/configuration/ConfigPage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

class TestConfigPage : public QObject {
    Q_OBJECT

    ConfigScreenFixture f;

private slots:
    void cleanup() { f.Close(); }

    // The screen's live refresh, full refresh and access level against ReadConfigPage, which reads
    // the unit codes first as the screen had them read before it opened.
    void pageReadsAsTheScreen_data() {
        QTest::addColumn<int>("gasCode");
        QTest::newRow("methane") << 0;
        QTest::newRow("digester mix") << 250;
    }
    void pageReadsAsTheScreen() {
        QFETCH(int, gasCode);
        QVERIFY(f.Prepare());
        f.rig->meter->setValue(28, std::to_string(gasCode));
        // Pinned: the live values must read the same for the screen and for the page.
        for (const int live : {0, 7, 12, 15, 20, 21, 106})
            f.rig->meter->setValue(live, f.rig->meter->value(live));
        f.rig->meter->setValue(31, "1");
        QVERIFY(f.Open());
        ConfigurationScreen& s = *f.screen;
        s.tmrPage.stop();
        QTRY_VERIFY(!s.PageTickBusy);

        f.rig->meter->clearTranscript();
        s.updateProcessVariables();
        s.updateAlarms();
        s.UpdateCfgScreen();
        s.UpdatePasswordLevel();
        const QStringList screenRequests = f.Sent();

        f.rig->meter->clearTranscript();
        const ConfigPage page = ReadConfigPage(f.App());
        QVERIFY(page.AllRead());
        QCOMPARE(f.Sent(), QStringList({"R 022", "R 038", "R 036"}) + screenRequests);
        QCOMPARE(screenRequests.contains("R 496"), gasCode == 250);

        // Every box shows what the page prints: the value, a space and the unit, behind the box's own
        // prefix where it has one.
        const auto shown = [&](const QString& label) {
            for (const ConfigPageEntry& e : page.entries)
                if (e.label == label)
                    return e.unit.isEmpty() ? e.text : e.text + " " + e.unit;
            return QString("(no entry " + label + ")");
        };
        const std::vector<std::pair<QString, QString>> boxes{
            {"CSV", s.Text_csv->text()},
            // The channel's pattern leaves a blank of its own before the screen's unit.
            {"Elapsed Time", s.Text_elapsed->text().simplified()},
            {"Massflow", s.Text_vel->text()},
            {"Flow", s.Text_flo_eng->text()},
            {"Total", s.Text_total->text()},
            {"Temperature", s.Text_temp->text()},
            {"Alarm", s.Text_alarm->text().mid(6)},
            {"Alarms", s.lblAlarms[0]->text()},
            {"Cutoff", s.Text_cutoff->text()},
            {"Pipe ID", s.Text_pipe_id->text()},
            {"Ref.Pressure", s.Text_pressure->text()},
            {"Ref.Temp", s.Text_ref_temp->text()},
            {"Filter", s.Text_filter->text()},
            {"Density", s.Text_density->text()},
            {"Serial Nb.", s.Text_serial_nb->text()},
            {"main sn.", s.Text_mb_sn->text()},
            {"bridge sn.", s.Text_bb_sn->text()},
            {"Sensor sn.", s.Text_sns_sn->text()},
            {"Kfact", s.Text_kfact->text()},
            {"High Flow Limit", s.Text_hiflolmt->text()},
            {"Low Flow Limit", s.Text_loflolmt->text()},
            {"High Temp Limit", s.Text_hitmplmt->text()},
            {"Low Temp Limit", s.Text_lotmplmt->text()},
            {"Flow Unit", s.Combo_flo_unit->currentText()},
            {"Temperature Unit", s.Combo_temp_unit->currentText()},
            {"Display 1 Line 1", s.Combo_dsp1l1->currentText()},
            {"Display 1 Line 2", s.Combo_dsp1l2->currentText()},
            {"Display 2 Line 1", s.Combo_dsp2l1->currentText()},
            {"Display 2 Line 2", s.Combo_dsp2l2->currentText()},
            {"Alternate", s.Combo_dsp_alt->currentText()},
            {"Data Select", s.Combo_420_data_select->currentText()},
            {"20 mA", s.Text_20maFlo->text()},
            {"4 mA", s.Text_4maFlo->text()},
            {"Fault Action", s.Combo_namur->currentText()},
            {"Output", s.cmbOutputSelect->currentText()},
            {"Max Freq", s.Text_maxfreq->text().mid(9)},
            {"Max Flow", s.Text_maxflo->text().mid(9)},
            {"Pulse per Unit", s.Text_pu->text().mid(15)},
            {"Unit per Pulse", s.Text_up->text().mid(15)},
            {"Firmware Version", s.Text_main_version->text().mid(18)},
            {"Password", s.Text_pswd->text()},
            {"Password Level", s.lblPasswordLevel->text().mid(15)},
        };
        for (const auto& [label, text] : boxes)
            QVERIFY2(shown(label) == text, qPrintable(label + ": " + shown(label) + " against " + text));
        if (gasCode == 250) {
            QCOMPARE(shown("Ch4"), s.Text_mix_pct[0]->text() + " %");
            QCOMPARE(shown("Co2"), s.Text_mix_pct[1]->text() + " %");
        }
    }
};

QTEST_MAIN(TestConfigPage)
#include "tst_config_page.moc"
