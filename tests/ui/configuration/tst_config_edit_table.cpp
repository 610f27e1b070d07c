// The configuration page's edit table driven without a window, beside the same edit through the
// screen: both must send the meter the same requests and show the same read-back.
#include "core/configuration/ConfigEditTable.h"
#include "ui/configuration/ConfigScreenFixture.h"

#include <QComboBox>
#include <QLineEdit>

// Runs each row of the edit table twice against the emulated meter, first through RunConfigEdit
// and then by a click on the screen's box, and compares what the meter received. Both runs share
// one AppState, one meter and one open screen, so the transcript has to be cleared between them.
// Expected prompts, titles and requests come from the row itself, which keeps the cases in step
// with the table. The page timer is stopped once the screen is open, because its own requests
// would mix with those compared.
class TestConfigEditTable : public QObject {
    Q_OBJECT
    ConfigScreenFixture f;

    QLineEdit* Box(const QString& control) { return f.screen->EditBox(control); }

    // RunConfigEdit knows no widgets, so the selector's state is handed in; index 1 is the choice
    // under which the 4 and 20 mA boxes carry the temperature unit.
    bool MilliampCarriesTemperature() const { return f.screen->Combo_420_data_select->currentIndex() == 1; }

private slots:
    void initTestCase() {
        QVERIFY(f.Prepare());
        QVERIFY(f.Open());
        f.screen->tmrPage.stop();
    }
    void cleanupTestCase() { f.Close(); }
    void init() {
        f.rig->prompts = ScriptedPrompts();
        f.rig->meter->clearTranscript();
    }

    void lookups() {
        QCOMPARE(ConfigEditRows().size(), std::size_t{16});
        for (const ConfigEditRow& row : ConfigEditRows()) {
            // Compares addresses, not contents: if two rows shared a control or a label, one of
            // them would get the other's address back and fail here.
            QCOMPARE(ConfigEditRowForControl(row.control), &row);
            QCOMPARE(ConfigEditRowForLabel(row.label), &row);
            QVERIFY(row.setPrefix.startsWith(QStringLiteral("S ")));
        }
        // A label is found despite blanks around it and in lower or upper case; an unknown or
        // empty one gives nullptr, not a nearest match.
        QCOMPARE(ConfigEditRowForLabel(QStringLiteral(" cutoff ")), ConfigEditRowForControl("Text_cutoff"));
        QCOMPARE(ConfigEditRowForLabel(QStringLiteral("REF.TEMP")), ConfigEditRowForControl("Text_ref_temp"));
        QCOMPARE(ConfigEditRowForLabel(QStringLiteral("Density:")), nullptr);
        QCOMPARE(ConfigEditRowForLabel(QString()), nullptr);
        QCOMPARE(ConfigEditRowForControl(QStringLiteral("Text_pipe_id")), nullptr);
    }

    void sameAsTheScreen_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("answer");
        for (const ConfigEditRow& row : ConfigEditRows())
            QTest::newRow(qPrintable(row.control))
                << row.control << (row.sendAsTyped ? QStringLiteral("24 68") : QStringLiteral("12.5"));
    }
    void sameAsTheScreen() {
        QFETCH(QString, control);
        QFETCH(QString, answer);
        const ConfigEditRow* row = ConfigEditRowForControl(control);
        QVERIFY(row);

        const ConfigEditOutcome outcome = RunConfigEdit(f.App(), *row, answer, MilliampCarriesTemperature());
        const QStringList byCore = f.Sent();
        QCOMPARE(outcome.kind, ConfigEditOutcome::Kind::Set);
        // A row without a read-back request sends its set alone, so one line is the whole
        // exchange; otherwise there are two.
        QCOMPARE(byCore.size(), row->readBack.isEmpty() ? 1 : 2);
        QCOMPARE(byCore.first(), row->setPrefix + (row->sendAsTyped ? answer : QStringLiteral("12.5")));

        // The frequency boxes take edits only in the mode that uses them.
        const int mode = control == "Text_pu" ? 1 : control == "Text_up" ? 2 : 0;
        f.screen->cmbFrequencyOutput->setCurrentIndex(mode);
        // Drops the requests of the first run, which would otherwise stand at the head of
        // byScreen.
        f.rig->meter->clearTranscript();
        QLineEdit* box = Box(control);
        QVERIFY(box);
        f.rig->prompts.inputAnswers = {answer};
        QTest::mouseClick(box, Qt::LeftButton);
        const QStringList byScreen = f.Sent();

        QCOMPARE(f.rig->prompts.Inputs(), QStringList{row->prompt});
        QCOMPARE(f.rig->prompts.shown.first().title, row->title);
        QCOMPARE(f.rig->prompts.shown.first().masked, row->masked);
        // The screen may go on with a refresh, so the start has to match; the lengths must agree
        // as well where nothing follows the edit.
        QCOMPARE(byScreen.mid(0, byCore.size()), byCore);
        if (row->then == ConfigEditThen::Nothing)
            QCOMPARE(byScreen.size(), byCore.size());
        if (outcome.shows)
            QCOMPARE(box->text(), outcome.shownText);
    }

    void refusedTypedTextSendsNothing() {
        const ConfigEditRow* row = ConfigEditRowForControl(QStringLiteral("Text_pswd"));
        // A carriage return ends a request on the link, so this text would go out as two pieces.
        // It is refused, while a null answer counts as cancelled.
        const ConfigEditOutcome outcome =
            RunConfigEdit(f.App(), *row, QStringLiteral("24\r68"), MilliampCarriesTemperature());
        QCOMPARE(outcome.kind, ConfigEditOutcome::Kind::Refused);
        QVERIFY(!outcome.refusal.isEmpty());
        QVERIFY(f.Sent().isEmpty());
        QCOMPARE(RunConfigEdit(f.App(), *row, QString(), false).kind, ConfigEditOutcome::Kind::Cancelled);
        QVERIFY(f.Sent().isEmpty());
    }

    void pipeIdSameAsTheScreen() {
        const PipeIdOutcome outcome = RunPipeIdEdit(f.App(), QStringLiteral("3"), QStringLiteral("in"));
        const QStringList byCore = f.Sent();
        QVERIFY(outcome.set);
        f.rig->meter->clearTranscript();
        f.rig->prompts.inputAnswers = {QStringLiteral("3")};
        QTest::mouseClick(f.screen->Text_pipe_id, Qt::LeftButton);
        QCOMPARE(f.rig->prompts.Inputs(), QStringList{PipeIdPrompt(QStringLiteral("in"))});
        QCOMPARE(f.Sent(), byCore);
        QCOMPARE(f.screen->Text_pipe_id->text(), outcome.shownText);
    }
};

QTEST_MAIN(TestConfigEditTable)
#include "tst_config_edit_table.moc"
