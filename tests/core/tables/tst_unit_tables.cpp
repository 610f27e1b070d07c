/*
 * Checks how the meter's unit codes become list positions, unit names and the current unit texts.
 * Flow codes have a gap: 0 to 11 are their own positions, 15 to 27 move down by three, and 12 to
 * 14 fall back to position 0. A flow code sets four texts together or, when it has no position,
 * changes nothing. Temperature and pressure codes behave differently: an unknown one is stored but
 * leaves the text as it was.
 */
#include "core/tables/UnitTables.h"

#include <QTest>

// QTest columns and QFETCH carry values by their meta type, so std::optional<int> has to be
// declared as one. The macro must stand outside any class or namespace.
Q_DECLARE_METATYPE(std::optional<int>)

class TestUnitTables : public QObject {
    Q_OBJECT

    UnitTables units;

private slots:
    void initTestCase() { FillUnitTables(units); }

    // An empty optional means that the code has no position at all. That differs from the fallback
    // to 0, which is a valid position.
    void unitCodeToPosition_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<std::optional<int>>("position");
        QTest::newRow("first") << 0 << std::optional<int>(0);
        QTest::newRow("last unshifted") << 11 << std::optional<int>(11);
        QTest::newRow("12 not offered") << 12 << std::optional<int>(0);
        QTest::newRow("13 not offered") << 13 << std::optional<int>(0);
        QTest::newRow("14 not offered") << 14 << std::optional<int>(0);
        // The first code after the gap: 15 - 3 = 12, directly after position 11. The last is 27 -
        // 3 = 24.
        QTest::newRow("first shifted") << 15 << std::optional<int>(12);
        QTest::newRow("last") << 27 << std::optional<int>(24);
        QTest::newRow("above") << 28 << std::optional<int>();
        QTest::newRow("negative") << -1 << std::optional<int>();
    }
    void unitCodeToPosition() {
        QFETCH(int, code);
        QFETCH(std::optional<int>, position);
        QCOMPARE(UnitCodeToPosition(code), position);
    }

    // The way back adds three from position 12 on, so the codes 12 to 14 are never produced.
    // Position 25 would give 28, which is no code, and yields nothing.
    void positionToUnitCode_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<std::optional<int>>("code");
        QTest::newRow("first") << 0 << std::optional<int>(0);
        QTest::newRow("last unshifted") << 11 << std::optional<int>(11);
        QTest::newRow("first shifted") << 12 << std::optional<int>(15);
        QTest::newRow("last") << 24 << std::optional<int>(27);
        QTest::newRow("unused slot") << 25 << std::optional<int>();
        QTest::newRow("negative") << -1 << std::optional<int>();
    }
    void positionToUnitCode() {
        QFETCH(int, position);
        QFETCH(std::optional<int>, code);
        QCOMPARE(PositionToUnitCode(position), code);
    }

    // What the unit list writes must read back as the same list entry.
    void everyOfferedPositionRoundTrips() {
        for (int position = 0; position < FlowUnitCount; ++position) {
            const std::optional<int> code = PositionToUnitCode(position);
            // A failed QVERIFY leaves the test function, so the optional is not read below when it
            // is empty.
            QVERIFY(code.has_value());
            QCOMPARE(UnitCodeToPosition(*code), std::optional<int>(position));
            QVERIFY(!FlowUnitName(units, position).isEmpty());
        }
    }

    // The texts are flow, total, velocity and size, in this order, and all four come from the same
    // position.
    void flowUnitCode_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("code 3 M/Min velocity") << 3 << 3 << QStringList{"NM3/Min", "NM3", "M/Min", "mm"};
        // Code 13 gets the texts of position 0, so the state no longer shows that the meter sent
        // 13.
        QTest::newRow("code 13 falls back") << 13 << 0 << QStringList{"SCFM", "SCF", "SFT/Min", "In"};
        QTest::newRow("code 15") << 15 << 12 << QStringList{"MMSCFD", "MMSCF", "MMSFPD", "In"};
        QTest::newRow("code 21 MT/Hr twice") << 21 << 18 << QStringList{"MT/Hr", "MT", "MT/Hr", "mm"};
        QTest::newRow("code 27") << 27 << 24 << QStringList{"SM3/D", "SM3", "SMPD", "mm"};
    }
    void flowUnitCode() {
        QFETCH(int, code);
        QFETCH(int, position);
        QFETCH(QStringList, texts);
        UnitState state;
        ApplyFlowUnitCode(state, units, code);
        QCOMPARE(state.FlowUnitPosition, position);
        QCOMPARE((QStringList{state.FlowUnitText, state.TotalUnitText, state.VelocityUnitText,
                              state.SizeUnitText}),
                 texts);
    }

    // First on a fresh state, then on one that already holds units. In the fresh one position 0
    // goes with empty texts, so the position alone does not tell whether a code was applied.
    void flowUnitCodeWithoutPositionChangesNothing() {
        UnitState state;
        ApplyFlowUnitCode(state, units, 28);
        QCOMPARE(state.FlowUnitPosition, 0);
        QVERIFY(state.FlowUnitText.isEmpty() && state.TotalUnitText.isEmpty() &&
                state.VelocityUnitText.isEmpty() && state.SizeUnitText.isEmpty());

        ApplyFlowUnitCode(state, units, 2);
        // 28 is just above the last code and -3 is below the first. Both must leave the position
        // and the texts of code 2 in place.
        ApplyFlowUnitCode(state, units, 28);
        ApplyFlowUnitCode(state, units, -3);
        QCOMPARE(state.FlowUnitPosition, 2);
        QCOMPARE((QStringList{state.FlowUnitText, state.TotalUnitText, state.VelocityUnitText,
                              state.SizeUnitText}),
                 (QStringList{"NM3/Hr", "NM3", "NM/Hr", "mm"}));
    }

    void temperatureAndPressureCodes() {
        UnitState state;
        ApplyTemperatureUnitCode(state, units, 1);
        ApplyPressureUnitCode(state, units, 2);
        QCOMPARE(state.TemperatureUnitText, QString("Deg C"));
        QCOMPARE(state.PressureUnitText, QString("Bara"));

        // An unknown code is kept as read; its text stays and a lookup by it shows no unit.
        ApplyTemperatureUnitCode(state, units, 5);
        ApplyPressureUnitCode(state, units, 3);
        QCOMPARE(state.TemperatureUnitCode, 5);
        QCOMPARE(state.PressureUnitCode, 3);
        QCOMPARE(state.TemperatureUnitText, QString("Deg C"));
        QCOMPARE(state.PressureUnitText, QString("Bara"));
        // After an unknown code the two ways to get a unit differ: the state still says "Deg C",
        // while a lookup by the stored code gives nothing.
        QCOMPARE(TemperatureUnitName(units, state.TemperatureUnitCode), QString());
        QCOMPARE(PressureUnitName(units, state.PressureUnitCode), QString());

        // Code 0 is a real unit and not a sign for "not set", so it must replace the kept text.
        ApplyTemperatureUnitCode(state, units, 0);
        ApplyPressureUnitCode(state, units, 0);
        QCOMPARE(state.TemperatureUnitText, QString("Deg F"));
        QCOMPARE(state.PressureUnitText, QString("mmHG"));
    }

    // Each lookup returns an empty text for a position it does not hold, below or above, so
    // callers can pass a number straight from the meter.
    void lookupsOutsideTheTables() {
        QCOMPARE(TemperatureUnitName(units, -1), QString());
        QCOMPARE(PressureUnitName(units, -1), QString());
        QCOMPARE(FlowUnitName(units, 25), QString()); // slots 25..27 stay empty
        QCOMPARE(SizeUnitName(units, 28), QString());
        QCOMPARE(TotalUnitName(units, -1), QString());
        QCOMPARE(VelocityUnitName(units, 100), QString());
        // Lookups take positions, not codes: 12 here is the entry that code 15 leads to.
        QCOMPARE(SizeUnitName(units, 12), QString("In"));
    }
};

QTEST_GUILESS_MAIN(TestUnitTables)
#include "tst_unit_tables.moc"
