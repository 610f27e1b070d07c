// The page norix-cli show prints is the screen's: the same reads in the same order, and the same
// lists.
#include "ConfigScreenFixture.h"

#include "core/configuration/ConfigPage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using Values = QMap<QString, QString>; // by parameter number or control name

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

    // Values not read: the screen shows in each box what the page's entry says, never a number or an
    // entry the meter did not give; a unit whose code was not read follows no value.
    void valuesNotReadShowAlike_data() {
        QTest::addColumn<QList<int>>("muted");
        QTest::addColumn<Values>("values");
        QTest::addColumn<Values>("shown"); // by control: a box's text, a list's index
        QTest::newRow("numbers")
            << QList<int>{29}
            << Values{{"12", "NaN"}, {"26", "-"}, {"231", "abc"}, {"30", "NaN"}, {"35", "NaN"}}
            << Values{{"Text_temp", "NaN Deg C"},          {"Text_cutoff", "no response"},
                      {"Text_4maFlo", "NaN SCFH"},         {"Text_kfact", "NaN"},
                      {"Text_maxfreq", "Max Freq=NaN Hz"}, {"Text_pressure", "NaN Psia"}};
        QTest::newRow("lists") << QList<int>{52, 249} << Values{{"28", "NaN"}, {"243", "abc"}, {"31", "-"}}
                               << Values{{"Combo_dsp1l1", "-1"},          {"Combo_namur", "-1"},
                                         {"Combo_gas_select", "-1"},      {"cmbOutputSelect", "-1"},
                                         {"Combo_420_data_select", "-1"}, {"Text_20maFlo", "100."}};
        QTest::newRow("units") << QList<int>{38} << Values{{"36", "NaN"}}
                               << Values{{"Combo_temp_unit", "-1"}, {"Combo_press_unit", "-1"},
                                         {"Combo_flo_unit", "1"},   {"Text_temp", "21.46"},
                                         {"Text_pressure", "14.7"}, {"Text_flo_eng", "123.457 SCFH"}};
        QTest::newRow("level of 64 bits, mix share NaN")
            << QList<int>{} << Values{{"17", "4294967297"}, {"28", "250"}, {"497", "NaN"}}
            << Values{{"lblPasswordLevel", "Password Level:4294967297"}, {"Text_mix_pct(1)", "NaN"}};
        QTest::newRow("level beyond 64 bits, elapsed answered NaN")
            << QList<int>{} << Values{{"17", "1e30"}, {"21", "NaN"}}
            << Values{{"lblPasswordLevel", "Password Level:NaN"}, {"Text_elapsed", "NaN Hrs"}};
    }
    void valuesNotReadShowAlike() {
        QFETCH(QList<int>, muted);
        QFETCH(Values, values);
        QFETCH(Values, shown);
        QVERIFY(f.Prepare());
        const Values pinned{{"0", "123.4567"},    {"7", "1.5"},   {"12", "21.456"}, {"15", "1.25"},
                            {"20", "98765.4321"}, {"21", "12.3"}, {"106", "0"},     {"22", "1"},
                            {"38", "1"},          {"36", "1"},    {"35", "14.7"},   {"25", "100"}};
        for (const Values& set : {pinned, values})
            for (auto it = set.cbegin(); it != set.cend(); ++it)
                f.rig->meter->setValue(it.key().toInt(), it.value().toStdString());
        f.App().run.NanDetectDisabled = true;
        QVERIFY(f.Open());
        ConfigurationScreen& s = *f.screen;
        s.tmrPage.stop();
        QTRY_VERIFY(!s.PageTickBusy);

        emu::Faults faults;
        faults.mutedParameters = std::set<int>(muted.cbegin(), muted.cend());
        f.rig->meter->setFaults(faults);
        // The units as the main window last read them, then the screen's refresh.
        RefreshUnits(f.App());
        s.updateProcessVariables();
        s.updateAlarms();
        s.UpdateCfgScreen();
        s.UpdatePasswordLevel();
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            QWidget* widget = s.NamedWidget(it.key());
            QVERIFY2(widget, qPrintable(it.key()));
            if (auto* list = qobject_cast<QComboBox*>(widget))
                QVERIFY2(list->currentIndex() == it.value().toInt(),
                         qPrintable(it.key() + ": " + list->currentText()));
            else if (auto* box = qobject_cast<QLineEdit*>(widget))
                QCOMPARE(box->text(), it.value());
            else
                QCOMPARE(qobject_cast<QLabel*>(widget)->text(), it.value());
        }

        // The page norix-cli prints says the same of every box, by construction.
        const ConfigPage page = ReadConfigPage(f.App());
        QVERIFY(!page.AllRead());
        for (const ConfigPageEntry& entry : page.entries) {
            QWidget* widget = s.NamedWidget(entry.control);
            if (auto* list = qobject_cast<QComboBox*>(widget)) {
                if (!entry.read)
                    QVERIFY2(list->currentIndex() == -1, qPrintable(entry.label));
                else if (entry.position)
                    QVERIFY2(list->currentIndex() == *entry.position, qPrintable(entry.label));
            } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
                // The gas mix check recolours and relabels, but leaves the shares' texts.
                QVERIFY2(box->text() == entry.shown,
                         qPrintable(entry.label + ": " + box->text() + " against " + entry.shown));
            } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                QVERIFY2(label->text() == entry.shown, qPrintable(entry.label));
            }
            if (!entry.read)
                QVERIFY2(!entry.number && entry.text.isEmpty(), qPrintable(entry.label));
        }
    }
};

QTEST_MAIN(TestConfigPage)
#include "tst_config_page.moc"
