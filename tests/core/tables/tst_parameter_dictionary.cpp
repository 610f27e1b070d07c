/*
 * Checks the parameter dictionary, the display channels and the logger's parameter list against
 * known entries. One set of tables is filled before the first test and shared by the later ones,
 * so no test may change it. Lookups go by number, and a number outside a table gives an empty
 * entry. The unit of a value comes from its unit kind: either a text held in the unit state or the
 * literal text passed along.
 */
#include "core/tables/NumberText.h"
#include "core/tables/ParameterDictionary.h"

#include <QLocale>
#include <QTest>

class TestParameterDictionary : public QObject {
    Q_OBJECT

    UnitTables units;
    // Filled once in initTestCase and then only looked at, so the tests can run in any order or
    // alone.
    ParameterTables parameters;

private slots:
    void initTestCase() {
        // Formatted numbers follow the default locale. The C locale keeps "21.5 Deg C" the same on
        // every machine.
        QLocale::setDefault(QLocale::c());
        FillUnitTablesAndDictionary(units, parameters);
    }

    // Unit text is filled just for the rows of kind 6. For the other kinds it is empty, because
    // their unit, if any, depends on the meter's current settings.
    void rows_data() {
        QTest::addColumn<int>("parameter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("formatCode");
        QTest::addColumn<int>("unitKind");
        QTest::addColumn<QString>("unitText");
        QTest::newRow("0 flow") << 0 << "Flow"
                                << "%f" << 1 << "";
        QTest::newRow("8 literal m/hr") << 8 << "FloVel_mhr"
                                        << "%f" << 6 << "m/hr";
        QTest::newRow("12 temperature") << 12 << "Gas_temp"
                                        << "%f" << 3 << "";
        QTest::newRow("20 total") << 20 << "Total"
                                  << "%f" << 2 << "";
        QTest::newRow("23 text") << 23 << "Soft.Version"
                                 << "%s" << 0 << "";
        QTest::newRow("35 pressure") << 35 << "ref_press"
                                     << "%f" << 7 << "";
        QTest::newRow("41 Kelvin") << 41 << "gas_max_temp"
                                   << "%f" << 6 << "Kelvin";
        // From 60 to 99 volts and flow points alternate: volt n is at 58 + 2n and flow n at 59 +
        // 2n, so volt 20 is 98 and flow 20 is 99. Checking both ends of the run shows a row that
        // was left out or added.
        QTest::newRow("60 volt") << 60 << "volt 1"
                                 << "%f" << 6 << "volt";
        QTest::newRow("61 flow point") << 61 << "flow 1"
                                       << "%f" << 6 << "M/Hr";
        QTest::newRow("98 last volt") << 98 << "volt 20"
                                      << "%f" << 6 << "volt";
        QTest::newRow("99 last flow point") << 99 << "flow 20"
                                            << "%f" << 6 << "M/Hr";
        QTest::newRow("106 signed") << 106 << "Status"
                                    << "%d" << 0 << "";
        QTest::newRow("109 ohm") << 109 << "RtdHiRes"
                                 << "%f" << 6 << "ohm";
        QTest::newRow("111 Deg F") << 111 << "RtdHiTemp_F"
                                   << "%f" << 6 << "Deg F";
        QTest::newRow("113 ohm") << 113 << "Rx"
                                 << "%f" << 6 << "ohm";
        // An empty format code does not make a parameter text: 128 and 129 are missing from the
        // list in textParameters.
        QTest::newRow("128 empty format") << 128 << "RTD_ratio"
                                          << "" << 0 << "";
        QTest::newRow("129 empty format") << 129 << "ADC24_cnt"
                                          << "" << 0 << "";
        QTest::newRow("137 last") << 137 << "K Factor %"
                                  << "%f" << 0 << "";
        QTest::newRow("138 end marker") << 138 << "END"
                                        << "" << 0 << "";
        QTest::newRow("139 empty slot") << 139 << ""
                                        << "" << 0 << "";
        // Slot 279 exists but is empty, and 280 is past the end. Both look the same to a caller,
        // so an empty name cannot tell them apart.
        QTest::newRow("279 last slot") << 279 << ""
                                       << "" << 0 << "";
        QTest::newRow("280 outside") << 280 << ""
                                     << "" << 0 << "";
        QTest::newRow("negative outside") << -1 << ""
                                          << "" << 0 << "";
    }
    void rows() {
        QFETCH(int, parameter);
        QFETCH(QString, name);
        QFETCH(QString, formatCode);
        QFETCH(int, unitKind);
        QFETCH(QString, unitText);
        const DictionaryRow& row = DictionaryEntry(parameters, parameter);
        QCOMPARE(row.Name, name);
        QCOMPARE(row.FormatCode, formatCode);
        QCOMPARE(row.UnitKind, unitKind);
        QCOMPARE(row.UnitText, unitText);
    }

    // The text parameters are shown as the meter sent them; any other slot is numeric.
    void textParameters() {
        QList<int> texts;
        // The loop goes one step past each end of the table, so it also shows that numbers outside
        // it do not count as text.
        for (int parameter = -1; parameter <= 280; ++parameter) {
            if (IsTextParameter(parameters, parameter)) {
                texts << parameter;
            }
        }
        // The complete list in rising order: a parameter that turns into text, or stops being
        // text, fails here.
        QCOMPARE(texts, (QList<int>{13, 16, 23, 33, 34, 39, 42, 47, 59}));
    }

    // The pattern is meant for FormatNumber, where an empty one gives plain text, such as "12.5"
    // for 12.5.
    void channels_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("unitKind");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("0 flow") << 0 << 1 << "0.###";
        // Nine optional decimals keep very small values visible: 0.0000001 would be just "0." with
        // three.
        QTest::newRow("7 velocity nine decimals") << 7 << 6 << "0.#########";
        QTest::newRow("8 total") << 8 << 2 << "0.###";
        QTest::newRow("10 gas temperature") << 10 << 3 << "0.0";
        QTest::newRow("13 plain") << 13 << 0 << "";
        QTest::newRow("14 elapsed time") << 14 << 6 << "0.#";
        QTest::newRow("17 plain literal") << 17 << 6 << "";
        QTest::newRow("20 last filled") << 20 << 6 << "0.###";
        QTest::newRow("21 empty") << 21 << 0 << "";
        QTest::newRow("30 empty") << 30 << 0 << "";
        QTest::newRow("31 outside") << 31 << 0 << "";
    }
    void channels() {
        QFETCH(int, channel);
        QFETCH(int, unitKind);
        QFETCH(QString, pattern);
        const DisplayChannel& row = DisplayChannelEntry(parameters, channel);
        QCOMPARE(row.UnitKind, unitKind);
        QCOMPARE(row.FormatPattern, pattern);
    }

    // A literal-unit channel takes its unit from the dictionary slot of the channel's own number,
    // which is empty for every such channel: the value is followed by a blank and nothing else.
    void literalChannelsFindNoUnitText() {
        int literalChannels = 0;
        for (int channel = 0; channel < static_cast<int>(parameters.DisplayChannels.size()); ++channel) {
            // The kind has to be tested first. Dictionary slot 8 does hold a unit text, "m/hr",
            // but channel 8 is of kind 2 and takes the total unit.
            if (DisplayChannelEntry(parameters, channel).UnitKind == UnitKindLiteral) {
                ++literalChannels;
                QVERIFY2(DictionaryEntry(parameters, channel).UnitText.isEmpty(),
                         qPrintable(QString::number(channel)));
            }
        }
        // Without this count the test would also pass if no channel had a literal unit.
        QCOMPARE(literalChannels, 8);
    }

    // Follows one value through all the tables: code 1 puts "Deg C" into the state, channel 10
    // supplies pattern "0.0" and kind 3, and 21.46 rounds to 21.5. The literal text can stay empty
    // because kind 3 does not use it.
    void gasTemperatureChannelText() {
        UnitState state;
        ApplyTemperatureUnitCode(state, units, 1);
        const DisplayChannel& channel = DisplayChannelEntry(parameters, 10);
        QCOMPARE(FormatNumber(21.46, channel.FormatPattern) + ' ' +
                     UnitTextForKind(channel.UnitKind, state, {}),
                 QString("21.5 Deg C"));
    }

    void loggerParameters() {
        // The order counts as well as the content. The logging run of the durability child takes
        // the first four entries, 15, 0, 8 and 12, and fails when there are fewer.
        QCOMPARE(parameters.LoggerParameters, (std::vector<int>{15, 0, 8, 12, 20, 21}));
        QStringList names;
        for (const int parameter : parameters.LoggerParameters) {
            names << DictionaryEntry(parameters, parameter).Name;
        }
        QCOMPARE(names, (QStringList{"Csv", "Flow", "FloVel_mhr", "Gas_temp", "Total", "ElapsedTime[Hrs]"}));
    }

    // Each text in the state is a different word, so a kind that picks the wrong field shows up at
    // once. Kinds outside 0 to 7 give no text, the same as kind 0.
    void unitTextForKind_data() {
        QTest::addColumn<int>("unitKind");
        QTest::addColumn<QString>("text");
        QTest::newRow("0 none") << 0 << "";
        QTest::newRow("1 flow") << 1 << "flow";
        QTest::newRow("2 total") << 2 << "total";
        QTest::newRow("3 temperature") << 3 << "temperature";
        QTest::newRow("4 velocity") << 4 << "velocity";
        QTest::newRow("5 size") << 5 << "size";
        QTest::newRow("6 literal") << 6 << "literal";
        QTest::newRow("7 pressure") << 7 << "pressure";
        QTest::newRow("8 unknown") << 8 << "";
        QTest::newRow("negative unknown") << -1 << "";
    }
    void unitTextForKind() {
        QFETCH(int, unitKind);
        QFETCH(QString, text);
        UnitState state;
        state.FlowUnitText = "flow";
        state.TotalUnitText = "total";
        state.TemperatureUnitText = "temperature";
        state.VelocityUnitText = "velocity";
        state.SizeUnitText = "size";
        state.PressureUnitText = "pressure";
        QCOMPARE(UnitTextForKind(unitKind, state, "literal"), text);
    }

    // One call has to fill both sets of tables. One entry from each of three unit tables is enough
    // to show that the unit part was not skipped.
    void unitTablesFilledToo() {
        QCOMPARE(FlowUnitName(units, 3), QString("NM3/Min"));
        QCOMPARE(VelocityUnitName(units, 3), QString("M/Min"));
        QCOMPARE(PressureUnitName(units, 1), QString("Psia"));
    }
};

QTEST_GUILESS_MAIN(TestParameterDictionary)
#include "tst_parameter_dictionary.moc"
