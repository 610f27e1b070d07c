// Typed reads and the unit refresh against the emulator.
#include "core/app/TypedReads.h"
#include "core/tables/ParameterDictionary.h"
#include "support/TestRig.h"

#include <QTest>

// Sets values or faults on an emulated meter, reads them through the application's read functions
// and compares the returned text or number, the requests the meter received and the message boxes
// shown. The rig holds the meter, the application state and the recorded prompts. It is rebuilt
// for each test and data row, so units and the NaN answer do not carry over. The two formatting
// tests call the number-to-text functions directly.
class TestTypedReads : public QObject {
    Q_OBJECT

    std::unique_ptr<TestRig> rig;
    AppState& App() { return *rig->app; }

private slots:
    // Qt Test calls this before each test function and each data row. A failed QVERIFY returns at
    // once, leaving the tables unfilled, and Qt Test then skips that test function.
    void init() {
        rig = std::make_unique<TestRig>();
        QVERIFY(rig->StartMeter());
        QVERIFY(rig->OpenMainPort());
        FillUnitTablesAndDictionary(App().unitTables, App().parameterTables);
    }
    void cleanup() { rig.reset(); }

    // Above 1 the text has five significant digits: 12345.6 gets no decimals, 1234.56 one, 567.891
    // two, 50.1236 three and 5.123456 four. The remaining rows get five decimals, trailing zeros
    // included.
    void formatScaled_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("above 10000") << 12345.6 << "12346";
        QTest::newRow("above 1000") << 1234.56 << "1234.6";
        QTest::newRow("above 100") << 567.891 << "567.89";
        QTest::newRow("above 10") << 50.1236 << "50.124";
        QTest::newRow("above 1") << 5.123456 << "5.1235";
        QTest::newRow("one half") << 0.5 << "0.50000";
        // The sign counts when the decimals are chosen: -3.0 is not above 1, so it gets five
        // decimals instead of four.
        QTest::newRow("negative") << -3.0 << "-3.00000";
        QTest::newRow("failed read") << 0.0 << "0.00000";
    }
    void formatScaled() {
        QFETCH(double, value);
        QTEST(FormatScaled(value), "text");
    }

    // Decimals are optional digits here: trailing zeros are dropped but the point stays, so 50.0
    // becomes "50." and not "50" or "50.000".
    void formatByMagnitude_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("above 10000 keeps the point") << 12345.6 << "12346.";
        QTest::newRow("above 1000") << 1234.56 << "1234.6";
        QTest::newRow("above 100") << 150.456 << "150.46";
        // From two decimals above 100 the count goes to four, so 12.345678 gives 12.3457.
        // FormatScaled gives three at this size.
        QTest::newRow("two more decimals after 100") << 12.345678 << "12.3457";
        QTest::newRow("whole number keeps the point") << 50.0 << "50.";
        QTest::newRow("above 1") << 2.1234567 << "2.12346";
        QTest::newRow("small") << 0.05 << "0.05";
        QTest::newRow("negative") << -5.0 << "-5.";
    }
    void formatByMagnitude() {
        QFETCH(double, value);
        QTEST(FormatByMagnitude(value), "text");
    }

    void readText_data() {
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("text");
        QTest::newRow("flow with its unit") << 0 << "50.1236" << 0 << "50.124 SCFM";
        QTest::newRow("temperature one decimal") << 12 << "21.46" << 10 << "21.5 Deg C";
        // The blank before the unit is written although no unit follows; the kind 0 row below ends
        // right after the number.
        QTest::newRow("elapsed time: one blank") << 21 << "123.45" << 14 << "123.5 ";
        QTest::newRow("literal kind reads the channel's row") << 8 << "0.25" << 7 << "0.25 ";
        QTest::newRow("kind 0: no blank") << 101 << "294.6" << 15 << "294.6";
        // The characters are returned unconverted, so the leading blank and the final zero
        // survive. In the next row 12.50 loses its zero.
        QTest::newRow("text parameter as sent") << 23 << "5.10" << 0 << " 5.10";
        QTest::newRow("no pattern: plain text") << 9 << "12.50" << 11 << "12.5";
        QTest::newRow("Nan") << 0 << "Nan" << 0 << "NaN";
        QTest::newRow("nan") << 12 << "nan" << 10 << "NaN";
    }
    void readText() {
        QFETCH(int, parameter);
        QFETCH(QString, value);
        QFETCH(int, channel);
        // Parameters 22 and 38 hold the flow and temperature unit codes; 0 gives SCFM and 1 gives
        // Deg C. Set them before RefreshUnits, which stores the unit texts.
        rig->meter->setValue(22, "0");
        rig->meter->setValue(38, "1");
        RefreshUnits(App());
        rig->meter->setValue(parameter, value.toStdString());
        QTEST(ReadParameterText(App(), parameter, channel), "text");
        QVERIFY(rig->prompts.shown.isEmpty()); // "Nan" does not raise the NaN question
    }

    // Each read answers a silent meter in its own way: a marker text, the NoReading value, or the
    // text of 0, which looks the same as a real zero.
    void failedReads() {
        emu::Faults silent;
        silent.silent = true;
        rig->meter->setFaults(silent);
        QCOMPARE(ReadParameterText(App(), 0, 0), QStringLiteral("no_resp/"));
        QCOMPARE(ReadParameterNumber(App(), 0), NoReading);
        QCOMPARE(ReadParameterScaled(App(), 0, 0), QStringLiteral("0.00000"));
    }

    // The number read sends the bare index, "R 20"; the scaled read pads it to three digits, "R
    // 020".
    void readNumberUsesNoLeadingZeros() {
        rig->meter->setValue(20, "1234.5");
        rig->meter->clearTranscript();
        QCOMPARE(ReadParameterNumber(App(), 20), 1234.5);
        QCOMPARE(rig->Requests(), std::vector<std::string>{"R 20"});
        QCOMPARE(ReadParameterScaled(App(), 20, 8), QStringLiteral("1234.5"));
        QCOMPARE(rig->Requests().back(), std::string("R 020"));
    }

    // "NaN" replies ask once per reply until the technician answers Yes; then they read silently.
    void nanQuestion() {
        emu::Faults faults;
        faults.nanParameters = {0};
        rig->meter->setFaults(faults);
        // No leaves the detection on, so the next NaN reply, here through ReadParameterText, asks
        // again and the count reaches 2. After Yes it stays at 2.
        rig->prompts.messageAnswers = {MsgAnswer::No};
        QCOMPARE(ReadParameterNumber(App(), 0), 0.0);
        QCOMPARE(
            rig->prompts.Messages(),
            QStringList{"Invalid value detected (NaN), Index =0     Do you want to disable Nan Detect ?"});
        QCOMPARE(rig->prompts.shown[0].buttons, MsgButtons::YesNo);
        rig->prompts.messageAnswers = {MsgAnswer::Yes};
        ReadParameterText(App(), 0, 0);
        QCOMPARE(rig->prompts.Messages().size(), 2);
        QVERIFY(App().run.NanDetectDisabled);
        ReadParameterNumber(App(), 0);
        QCOMPARE(rig->prompts.Messages().size(), 2);
        // Read silently, but never as a number.
        QCOMPARE(ReadParameterText(App(), 0, 0), QStringLiteral("NaN"));
    }

    // A reply read while the question is open (the refresh timer goes on) does not stack a second box.
    void nanQuestionDoesNotStack() {
        emu::Faults faults;
        faults.nanParameters = {12};
        rig->meter->setFaults(faults);
        // Lets just the first box start a nested read. Without the counter a second box would run
        // the callback again and recurse instead of failing the count below.
        int nested = 0;
        rig->prompts.whileMessageOpen = [&](const QString&) {
            if (nested++ == 0)
                ReadParameterNumber(App(), 12);
        };
        rig->prompts.messageAnswers = {MsgAnswer::No};
        ReadParameterNumber(App(), 12);
        QCOMPARE(rig->prompts.Messages().size(), 1);
    }

    // The flow code also decides the total, velocity and size texts: no size code is requested,
    // yet 15 brings In and 21 brings mm.
    void refreshUnits_data() {
        QTest::addColumn<QString>("flowCode");
        QTest::addColumn<QString>("temperatureCode");
        QTest::addColumn<QString>("pressureCode");
        QTest::addColumn<QStringList>("texts"); // flow, total, velocity, size, temperature, pressure
        QTest::newRow("code 15") << "15"
                                 << "1"
                                 << "2" << QStringList{"MMSCFD", "MMSCF", "MMSFPD", "In", "Deg C", "Bara"};
        QTest::newRow("code 13 is SCFM")
            << "13"
            << "0"
            << "0" << QStringList{"SCFM", "SCF", "SFT/Min", "In", "Deg F", "mmHG"};
        QTest::newRow("code 21: MT/Hr twice")
            << "21"
            << "1"
            << "1" << QStringList{"MT/Hr", "MT", "MT/Hr", "mm", "Deg C", "Psia"};
        // The texts of the first refresh stay, but TemperatureUnitCode still takes the 7 as read.
        QTest::newRow("out-of-range codes keep the texts")
            << "28"
            << "7"
            << "9" << QStringList{"NM3/Hr", "NM3", "NM/Hr", "mm", "Deg C", "Psia"};
    }
    void refreshUnits() {
        QFETCH(QString, flowCode);
        QFETCH(QString, temperatureCode);
        QFETCH(QString, pressureCode);
        QFETCH(QStringList, texts);
        // Start from NM3/Hr, Deg C, Psia.
        rig->meter->setValue(22, "2");
        rig->meter->setValue(38, "1");
        rig->meter->setValue(36, "1");
        RefreshUnits(App());
        rig->meter->setValue(22, flowCode.toStdString());
        rig->meter->setValue(38, temperatureCode.toStdString());
        rig->meter->setValue(36, pressureCode.toStdString());
        // Cleared after the first refresh, so the request check covers exactly one refresh and its
        // order: flow, temperature, pressure.
        rig->meter->clearTranscript();
        RefreshUnits(App());
        const UnitState& u = App().units;
        QCOMPARE((QStringList{u.FlowUnitText, u.TotalUnitText, u.VelocityUnitText, u.SizeUnitText,
                              u.TemperatureUnitText, u.PressureUnitText}),
                 texts);
        QCOMPARE(u.TemperatureUnitCode, temperatureCode.toInt());
        QCOMPARE(rig->Requests(), (std::vector<std::string>{"R 022", "R 038", "R 036"}));
    }

    // A refresh started while the error box is open must add no second box; the callback has no
    // counter, so another box would recurse. SCFH, from code 1, stays in place.
    void silentMeterKeepsUnitsAndSaysSoOnce() {
        rig->meter->setValue(22, "1");
        RefreshUnits(App());
        emu::Faults silent;
        silent.silent = true;
        rig->meter->setFaults(silent);
        rig->prompts.whileMessageOpen = [&](const QString&) { RefreshUnits(App()); };
        RefreshUnits(App());
        QCOMPARE(rig->prompts.Messages(), QStringList{"Error in updating unit string"});
        QCOMPARE(App().units.FlowUnitText, QStringLiteral("SCFH"));
    }
};

QTEST_MAIN(TestTypedReads)
#include "tst_typed_reads.moc"
