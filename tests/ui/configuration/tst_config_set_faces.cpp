// Every edit and list of the configuration page through the screen and through norix-cli set, each
// against a meter of its own: both must send the same requests for the setting and show the same
// read-back.
#include "core/configuration/ConfigSettings.h"
#include "support/CliRig.h"
#include "ui/configuration/ConfigScreenFixture.h"

#include <QComboBox>
#include <QLineEdit>

class TestConfigSetFaces : public QObject {
    Q_OBJECT
    ConfigScreenFixture f;
    CliRig cliRig;

    QLineEdit* Box(const QString& name) {
        // The pipe ID and the mix shares by their names in the command line's table.
        if (name == QLatin1String("Pipe ID"))
            return f.screen->Text_pipe_id;
        if (name == QLatin1String("Ch4") || name == QLatin1String("Co2"))
            return f.screen->Text_mix_pct[name == QLatin1String("Ch4") ? 0 : 1];
        return f.screen->EditBox(name);
    }
    QComboBox* List(int parameter) {
        ConfigurationScreen& s = *f.screen;
        const QMap<int, QComboBox*> lists{
            {22, s.Combo_flo_unit}, {38, s.Combo_temp_unit},  {36, s.Combo_press_unit},
            {52, s.Combo_dsp1l1},   {53, s.Combo_dsp1l2},     {54, s.Combo_dsp2l1},
            {55, s.Combo_dsp2l2},   {56, s.Combo_dsp_alt},    {31, s.Combo_420_data_select},
            {249, s.Combo_namur},   {243, s.cmbOutputSelect}, {28, s.Combo_gas_select}};
        return lists.value(parameter);
    }
    QStringList CliSent() const {
        QStringList lines;
        for (const std::string& line : cliRig.rig.Requests())
            lines << QString::fromStdString(line);
        return lines;
    }

private slots:
    void initTestCase() {
        QVERIFY(cliRig.Install(CliRig::MeterOptions()));
        QVERIFY(f.Prepare());
        QVERIFY(f.Open());
        f.screen->tmrPage.stop();
    }
    void cleanupTestCase() { f.Close(); }

    // The lists set takes are the screen's, entry for entry.
    void listsAreTheScreens() {
        for (const ConfigList& list : ConfigLists()) {
            QComboBox* combo = List(list.parameter);
            QVERIFY(combo);
            QStringList entries;
            for (int i = 0; i < combo->count(); ++i)
                entries << combo->itemText(i);
            QCOMPARE(entries, list.entries);
        }
    }

    void sameRequestsAsTheScreen_data() {
        QTest::addColumn<QString>("box");    // the screen's box, empty for a list
        QTest::addColumn<int>("parameter");  // the list's
        QTest::addColumn<QString>("name");   // as set takes it
        QTest::addColumn<QString>("value");  // typed, or the list's entry
        QTest::addColumn<int>("requests");   // the setting's own requests on the screen
        QTest::addColumn<bool>("readAgain"); // set reads the setting once more for its verdict
        for (const ConfigEditRow& row : ConfigEditRows())
            QTest::newRow(qPrintable(row.control))
                << row.control << 0 << row.label << (row.sendAsTyped ? QString("7531") : QString("12.5"))
                << (row.readBack.isEmpty() ? 1 : 2) << row.readBack.isEmpty();
        QTest::newRow("pipe id") << "Pipe ID" << 0 << "pipe_id"
                                 << "3" << 1 << false;
        QTest::newRow("ch4") << "Ch4" << 0 << "Ch4"
                             << "60" << 2 << false;
        QTest::newRow("co2") << "Co2" << 0 << "497"
                             << "40" << 2 << false;
        for (const ConfigList& list : ConfigLists()) {
            const bool unit = list.parameter == 22 || list.parameter == 38 || list.parameter == 36;
            // The set, and for a unit the three unit reads that follow it on the screen.
            QTest::newRow(qPrintable(list.name))
                << QString() << list.parameter << list.name << QString() << (unit ? 4 : 1) << !unit;
        }
    }
    void sameRequestsAsTheScreen() {
        QFETCH(QString, box);
        QFETCH(int, parameter);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(int, requests);
        QFETCH(bool, readAgain);

        f.rig->prompts = ScriptedPrompts();
        QLineEdit* edit = nullptr;
        if (!box.isEmpty()) {
            // The frequency boxes take edits only in the mode that uses them.
            f.screen->cmbFrequencyOutput->setCurrentIndex(box == "Text_pu" ? 1 : box == "Text_up" ? 2 : 0);
            edit = Box(box);
            QVERIFY(edit);
            f.rig->meter->clearTranscript();
            f.rig->prompts.inputAnswers = {value};
            QTest::mouseClick(edit, Qt::LeftButton);
        } else {
            // An entry other than the one shown, so the choice is a change.
            QComboBox* list = List(parameter);
            const int position = (std::max(list->currentIndex(), 0) + 1) % list->count();
            value = list->itemText(position);
            f.rig->meter->clearTranscript();
            list->setCurrentIndex(position);
        }
        const QStringList byScreen = f.Sent();
        QVERIFY(byScreen.size() >= requests);

        cliRig.rig.meter->clearTranscript();
        const bool masked = box == "Text_pswd";
        const CliRun run =
            cliRig.Cli({"--port", "5", "--password-stdin", "set", name, masked ? QString("-") : value},
                       CliRig::Password() + (masked ? value + "\n" : QString()));
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        // The setting's own requests: after the access password and its level, before the lock.
        QStringList byCli = CliSent();
        const qsizetype level = byCli.indexOf("R 017");
        QVERIFY(level >= 0);
        byCli = byCli.mid(level + 1);
        QCOMPARE(byCli.takeLast(), QString("S 24 ?"));

        QCOMPARE(byCli.size(), requests + (readAgain ? 1 : 0));
        QCOMPARE(byCli.mid(0, requests), byScreen.mid(0, requests));
        if (readAgain)
            QVERIFY(byCli.last().startsWith("R "));
        // set writes the read-back as the page does: what the box shows once the screen is read
        // again, without the box's own prefix ("Max Freq="), with the mix share's unit.
        if (edit) {
            f.screen->UpdateCfgScreen();
            QString shown = edit->text().section('=', -1);
            if (box == "Ch4" || box == "Co2")
                shown += " %";
            QCOMPARE(run.out.trimmed().section(": ", 1), shown);
        } else {
            QCOMPARE(run.out, name + ": " + value + "\n");
        }
    }
};

QTEST_MAIN(TestConfigSetFaces)
#include "tst_config_set_faces.moc"
