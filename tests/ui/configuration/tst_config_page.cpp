// The page norix-cli show prints is the screen's: the same reads in the same order, and the same
// lists.
#include "ConfigScreenFixture.h"

#include "core/configuration/ConfigPage.h"

#include <QComboBox>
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

        // The page names the entries the screen's lists show.
        const auto entry = [&](const QString& label) {
            for (const ConfigPageEntry& e : page.entries)
                if (e.label == label)
                    return e.text;
            return QString();
        };
        QCOMPARE(entry("Display 1 Line 1"), s.Combo_dsp1l1->currentText());
        QCOMPARE(entry("Output"), s.cmbOutputSelect->currentText());
        QCOMPARE(entry("Fault Action"), s.Combo_namur->currentText());
        QCOMPARE(entry("Cutoff") + " " + FlowUnitName(f.App().unitTables, f.App().units.FlowUnitPosition),
                 s.Text_cutoff->text());
        QCOMPARE(entry("Kfact"), s.Text_kfact->text());
    }
};

QTEST_MAIN(TestConfigPage)
#include "tst_config_page.moc"
