// norix-cli set: every pair checked before anything is sent, each setting told by the meter's
// read-back, the meter password never on the command line, and the meter locked at the end.
#include "support/CliRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestCliSet : public QObject {
    Q_OBJECT

    CliRig cliRig;
    TestRig& rig = cliRig.rig;

    QStringList Requests() const {
        QStringList lines;
        for (const std::string& request : rig.Requests())
            lines << QString::fromStdString(request);
        return lines;
    }
    CliRun Set(const QStringList& pairs, const QString& input = CliRig::Password(), bool json = false) {
        QStringList arguments{"--port", "5", "--password-stdin"};
        if (json)
            arguments << "--json";
        return cliRig.Cli(arguments + QStringList{"set"} + pairs, input);
    }

private slots:
    void initTestCase() { QVERIFY(cliRig.Install(CliRig::MeterOptions())); }

    void init() {
        rig.meter->setFaults(emu::Faults());
        rig.meter->clearTranscript();
    }

    // A wrong name, a value the setting cannot take or a pair short of its value: nothing is sent,
    // not even the pairs before it.
    void refusedPairsSendNothing_data() {
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QString>("why");
        QTest::newRow("unknown name") << QStringList{"Cutoff", "1", "Thickness", "3"}
                                      << "no setting \"Thickness\"; the settings: Pipe ID, Cutoff, Filter";
        QTest::newRow("mistyped name") << QStringList{"Cutoff", "1", "Hgh Flow Limit", "3"}
                                       << "no setting \"Hgh Flow Limit\"; did you mean High Flow Limit?";
        QTest::newRow("shown but not set")
            << QStringList{"Cutoff", "1", "Density", "3"} << "Density is shown on the page but cannot be set";
        QTest::newRow("not a number") << QStringList{"Cutoff", "1", "High Flow Limit", "abc"}
                                      << "High Flow Limit takes a number, not \"abc\"";
        QTest::newRow("number with text") << QStringList{"Pipe ID", "12 mm"} << "Pipe ID takes a number";
        QTest::newRow("not an entry") << QStringList{"Cutoff", "1", "Flow Unit", "furlongs"}
                                      << "Flow Unit takes one of: SCFM, SCFH, NM3/hr";
        QTest::newRow("value missing")
            << QStringList{"Cutoff", "1", "Filter"} << "set needs NAME VALUE pairs";
        QTest::newRow("password typed on the command line")
            << QStringList{"Password", "9999"} << "Password is never taken from the command line";
        QTest::newRow("mix share not this meter's")
            << QStringList{"184", "60"} << "in parameter 496, not 184";
    }
    void refusedPairsSendNothing() {
        QFETCH(QStringList, pairs);
        QFETCH(QString, why);
        const CliRun run = Set(pairs);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(why), qPrintable(run.err));
        QVERIFY(!run.err.contains("9999"));
        const QStringList sets = Requests().filter(QRegularExpression("^S "));
        QVERIFY2(sets.isEmpty(), qPrintable(sets.join(", ")));
    }

    // By label (any case, with its colon), dictionary name and number, lists by their entries; the
    // read-backs printed, the meter locked again.
    void setsByEveryName() {
        rig.meter->setValue(22, "0"); // SCFM
        const CliRun run = Set({"high flow limit:", "77", "zro_cutoff", "0.5", "103", "2", "Temperature Unit",
                                "deg c", "gas", "Air"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QCOMPARE(run.out, QString("High Flow Limit: 77. SCFM\nCutoff: 0.5 SCFM\nLow Flow Limit: 2. SCFM\n"
                                  "Temperature Unit: Deg C\nGas: Air\n"));
        const QStringList sets = Requests().filter(QRegularExpression("^S (?!24 |024 )"));
        QCOMPARE(sets, (QStringList{"S 102 77", "S 029 0.5", "S 103 2", "S 38 1", "S 28 3"}));
        QCOMPARE(Requests().last(), QString("S 24 ?"));
        QCOMPARE(rig.meter->value(17), std::string("0"));
        QVERIFY(!run.out.contains(TestSecrets::UserPassword) && !run.err.contains(TestSecrets::UserPassword));
    }

    // The labels show prints are the names set takes, and set writes the read-back as show does.
    void takesTheLabelsShowPrints() {
        rig.meter->setValue(22, "0");
        const CliRun shown = cliRig.Cli({"--port", "5", "show"});
        const QStringList pairs{"Data Select", "Temp",     "Alternate", "Alternate = On", "Output",
                                "None",        "Max Flow", "12.5",      "Pipe ID",        "2"};
        for (qsizetype i = 0; i < pairs.size(); i += 2)
            QVERIFY2(shown.out.contains("  " + pairs[i] + ": "), qPrintable(pairs[i]));
        const CliRun run = Set(pairs);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QCOMPARE(run.out, QString("Data Select: Temp\nAlternate: Alternate = On\nOutput: None\n"
                                  "Max Flow: 12.5 SCFM\nPipe ID: 2. In\n"));
        // The names set took before still go.
        QCOMPARE(Set({"4-20 mA Data", "Flow", "Digital Output Select", "Frequency Output"}).exitCode, 0);
    }

    void jsonGivesNumbersAndUnits() {
        rig.meter->setValue(22, "0");
        const CliRun run = Set({"Cutoff", "1.25", "Display 1 Line 1", "Total"}, CliRig::Password(), true);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QJsonArray entries = QJsonDocument::fromJson(run.out.toUtf8()).array();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].toObject()["value"].toDouble(), 1.25);
        QCOMPARE(entries[0].toObject()["unit"].toString(), QString("SCFM"));
        QCOMPARE(entries[0].toObject()["confirmed"].toBool(), true);
        QCOMPARE(entries[1].toObject()["value"].toString(), QString("Total"));
    }

    // A read-back that does not hold the value sent, or none at all: exit status 1, and the settings
    // after it still go.
    void unconfirmedExitsOne_data() {
        QTest::addColumn<int>("parameter");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<QString>("line");
        QTest::newRow("meter keeps another value")
            << 102 << false << "High Flow Limit: 5. SCFM (not confirmed)";
        QTest::newRow("no reply") << 102 << true << "High Flow Limit: no reply, not confirmed";
    }
    void unconfirmedExitsOne() {
        QFETCH(int, parameter);
        QFETCH(bool, mute);
        QFETCH(QString, line);
        rig.meter->setValue(22, "0");
        rig.meter->setValue(parameter, "5");
        emu::Faults faults;
        (mute ? faults.mutedParameters : faults.keptParameters) = {parameter};
        rig.meter->setFaults(faults);
        const CliRun run = Set({"High Flow Limit", "77", "Cutoff", "0.75"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.startsWith(line + "\n"), qPrintable(run.out));
        QVERIFY2(run.out.contains("Cutoff: 0.75 SCFM\n"), qPrintable(run.out));
        QCOMPARE(Requests().last(), QString("S 24 ?"));
    }

    // The meter password comes from the line after the access password, never the command line, and
    // is never printed.
    void meterPasswordIsAsked() {
        const CliRun run = Set({"Password", "-"}, CliRig::Password() + "8642\n");
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out, QString("Password: ****\n"));
        QVERIFY(Requests().contains("S 042 8642"));
        QVERIFY(!run.out.contains("8642") && !run.err.contains("8642"));
        const CliRun refused = Set({"Password", "-"}, CliRig::Password() + "\n");
        QCOMPARE(refused.exitCode, 2);
    }
};

QTEST_MAIN(TestCliSet)
#include "tst_cli_set.moc"
