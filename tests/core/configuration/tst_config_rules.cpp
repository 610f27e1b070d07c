// The configuration screen's decisions without a window: reply fields, alarm lines, option bits,
// gas codes and the mix check, the 4-20 mA unit, the frequency boxes, the configuration file's list.
#include "core/configuration/ConfigScreenRules.h"
#include "core/tables/ParameterDictionary.h"

#include <QTest>

// Calls the screen's decision functions with plain values and compares what they return, so
// neither a window nor a meter takes part. Replies are strings of the form "R index value", and
// several functions take such a reply whole and cut out their own part. The unit name test fills
// its own tables. The tests are independent of each other, except that the default locale is
// shared by the whole process and has to be put back after use.
class TestConfigRules : public QObject {
    Q_OBJECT
private slots:
    // The field is everything after the second blank, so later blanks stay in it. The number is
    // read from the whole field, the code from its first character: "R 249 21" gives 21 and 2.
    // What does not convert gives 0, for example the "-" in front of 10.
    void replyFields_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("code");
        QTest::newRow("number") << "R 29 0.5"
                                << "0.5" << 0.5 << 0;
        QTest::newRow("code is the first character only") << "R 249 21"
                                                          << "21" << 21.0 << 2;
        QTest::newRow("text") << "R 34 NX104233"
                              << "NX104233" << 0.0 << 0;
        QTest::newRow("text with blanks") << "R 282 Norix FLOW"
                                          << "Norix FLOW" << 0.0 << 0;
        QTest::newRow("negative") << "R 105 -10"
                                  << "-10" << -10.0 << 0;
        QTest::newRow("no reply") << ""
                                  << "" << 0.0 << 0;
        // One blank alone does not mark a value, so the index 29 must not be taken for one.
        QTest::newRow("no second space") << "R 29"
                                         << "" << 0.0 << 0;
    }
    void replyFields() {
        QFETCH(QString, reply);
        QFETCH(QString, field);
        QFETCH(double, number);
        QFETCH(int, code);
        QCOMPARE(ReplyValueField(reply), field);
        QCOMPARE(ReplyNumber(reply), number);
        QCOMPARE(ReplyCode(reply), code);
    }

    // Reads by position, not by blanks: ten characters from the sixth on. After a two-digit index
    // that is the value's first digit, after a three-digit index the blank. Of 123456789012 the
    // last two digits are cut off.
    void numberFromTheSixthCharacter_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<double>("number");
        QTest::newRow("two-digit index") << "R 37 21.11" << 21.11;
        QTest::newRow("three-digit index, blank first") << "R 105 -20" << -20.0;
        QTest::newRow("only ten characters") << "R 37 123456789012" << 1234567890.0;
        QTest::newRow("no reply") << "" << 0.0;
    }
    void numberFromTheSixthCharacter() {
        QFETCH(QString, reply);
        QFETCH(double, number);
        QCOMPARE(ReplyNumberFromSixth(reply), number);
    }

    // Each set bit gives a line, lowest bit first: 3 is bits 0 and 1, and 4352 is 4096 + 256, bits
    // 12 and 8. A zero in any spelling and "None" mean no alarms; other text that is no number is
    // reported as unknown.
    void alarmLines_data() {
        QTest::addColumn<QString>("reply"); // empty: the read failed
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("keepOthers");
        QTest::newRow("two low bits")
            << "R 106 3" << QStringList{"System Initializing", "Flow over high limit"} << false;
        QTest::newRow("bit 15") << "R 106 32768" << QStringList{"Error with Total"} << false;
        // 229376 is 32768 + 65536 + 131072. Three bits are set, but the line appears once.
        QTest::newRow("higher bits share one line")
            << "R 106 229376" << QStringList{"Error with Total"} << false; // bits 15, 16, 17
        // 255 sets eight bits; the lines of bits 6 and 7 are left out.
        QTest::newRow("six lines at most")
            << "R 106 255" << QStringList{"System Initializing",         "Flow over high limit",
                                          "Flow below low limit",        "Temperature over high limit",
                                          "Temperature below low limit", "Sensor out of range"}
            << false;
        QTest::newRow("middle bits") << "R 106 4352" << QStringList{"In simulation mode", "Meter Busy"}
                                     << false;
        QTest::newRow("zero") << "R 106 0" << QStringList{"No alarms"} << false;
        QTest::newRow("zero written otherwise") << "R 106 0.0" << QStringList{"No alarms"} << false;
        QTest::newRow("None") << "R 106 None" << QStringList{"No alarms"} << false;
        QTest::newRow("not a number") << "R 106 x12" << QStringList{"Unknown alarm"} << false;
        // The one case with keepOthers set: a failed read says nothing about the alarms, unlike a
        // reply of zero.
        QTest::newRow("no reply") << "" << QStringList{"No response"} << true;
    }
    void alarmLines() {
        QFETCH(QString, reply);
        QFETCH(QStringList, lines);
        QFETCH(bool, keepOthers);
        const ConfigAlarmList alarms = DecodeConfigAlarms(reply, !reply.isEmpty());
        QCOMPARE(alarms.lines, lines);
        QCOMPARE(alarms.keepOthers, keepOthers);
    }

    // Bit 0 shows the output frames and hides the serial button, unless bit 2 is set too: 1 hides
    // the button, 5 shows both.
    void optionBits_data() {
        QTest::addColumn<uint>("bits");
        QTest::addColumn<bool>("frames");
        QTest::addColumn<bool>("serialButton");
        QTest::newRow("0") << 0u << false << true;
        QTest::newRow("1") << 1u << true << false;
        QTest::newRow("4") << 4u << false << true;
        QTest::newRow("5") << 5u << true << true;
    }
    void optionBits() {
        QFETCH(uint, bits);
        QFETCH(bool, frames);
        QFETCH(bool, serialButton);
        const OptionVisibility shown = VisibilityForOptionBits(bits);
        QCOMPARE(shown.outputFrames, frames);
        QCOMPARE(shown.serialButton, serialButton);
    }

    // Item positions and gas codes are different numbers: items 0, 1 and 2 stand for codes 0, 3
    // and 250.
    void gasCodes() {
        QCOMPARE(GasCodeForItem(0), std::optional<int>(0));
        QCOMPARE(GasCodeForItem(1), std::optional<int>(3));
        QCOMPARE(GasCodeForItem(2), std::optional<int>(250));
        QCOMPARE(GasCodeForItem(3), std::nullopt);

        // Codes 0, 3 and 250 lead back to their items. The mapping is not one to one: 1 shares
        // item 1 with code 3, and 2 and 9 share item 2 with code 250. Unknown codes give no
        // position.
        const QList<std::pair<int, std::optional<int>>> positions{
            {0, 0}, {3, 1}, {9, 2}, {250, 2}, {1, 1}, {2, 2}, {4, std::nullopt}, {-1, std::nullopt}};
        for (const auto& [code, position] : positions)
            QVERIFY2(GasListPosition(code) == position, qPrintable(QString::number(code)));

        // The base changes between 4.9 and 5.0; a version of 0 falls on the lower side.
        QCOMPARE(GasMixBase(4.9), 184);
        QCOMPARE(GasMixBase(5.0), 496);
        QCOMPARE(GasMixBase(0), 184); // no firmware version read
    }

    // A mix is accepted when the boxes add up to 100 and no more gases are used than the limit
    // allows. A box at 0 is not counted as a gas, so 100/0 passes with a limit of 1. The list text
    // shows the sum even when the mix is refused.
    void gasMix_data() {
        QTest::addColumn<QString>("box0");
        QTest::addColumn<QString>("box1");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("listText");
        QTest::newRow("60/40, two gases") << "60.0"
                                          << "40.0" << 2 << true << "Gas in percent"
                                          << "Digester Mix (100)%";
        QTest::newRow("60/30") << "60.0"
                               << "30.0" << 2 << false << "Mix not 100 %"
                               << "Digester Mix (90)%";
        QTest::newRow("100/0, one gas") << "100.0"
                                        << "0.0" << 1 << true << "Gas in percent"
                                        << "Digester Mix (100)%";
        QTest::newRow("50/50, one gas") << "50.0"
                                        << "50.0" << 1 << false << "Only 1 gas allowed"
                                        << "Digester Mix (100)%";
        // The sum of 80 is wrong as well, but the caption has room for one reason and the gas
        // limit comes first.
        QTest::newRow("both faults: the limit is named") << "50.0"
                                                         << "30.0" << 1 << false << "Only 1 gas allowed"
                                                         << "Digester Mix (80)%";
        QTest::newRow("no limit read") << "100.0"
                                       << "0.0" << 0 << false << "Only 0 gas allowed"
                                       << "Digester Mix (100)%";
        QTest::newRow("sum rounded to two decimals") << "33.333"
                                                     << "66.667" << 2 << true << "Gas in percent"
                                                     << "Digester Mix (100)%";
        // The check and the list round differently: 99.5 is refused, while the list text rounds it
        // to a whole number and shows 100.
        QTest::newRow("99.5 is not 100") << "59.5"
                                         << "40.0" << 2 << false << "Mix not 100 %"
                                         << "Digester Mix (100)%";
    }
    void gasMix() {
        QFETCH(QString, box0);
        QFETCH(QString, box1);
        QFETCH(int, limit);
        QFETCH(bool, accepted);
        QFETCH(QString, caption);
        QFETCH(QString, listText);
        const GasMixVerdict verdict = CheckGasMixVerdict(box0, box1, limit);
        QCOMPARE(verdict.accepted, accepted);
        QCOMPARE(verdict.caption, caption);
        QCOMPARE(verdict.listText, listText);
    }

    // The names come from the tables, by flow position or temperature code; the unit texts in
    // UnitState are not set here. The first argument picks temperature instead of flow.
    void milliampUnit() {
        UnitTables tables;
        ParameterTables parameters;
        FillUnitTablesAndDictionary(tables, parameters);
        UnitState units;
        units.FlowUnitPosition = 2;
        units.TemperatureUnitCode = 1;
        QCOMPARE(MilliampUnitName(false, tables, units), QStringLiteral("NM3/Hr"));
        QCOMPARE(MilliampUnitName(true, tables, units), QStringLiteral("Deg C"));
    }

    // Mode 0 opens the first two boxes, 1 the third, and 2 the fourth. -1 is treated like 2, so
    // one box stays open even then.
    void frequencyBoxes() {
        using Boxes = std::array<bool, 4>;
        QCOMPARE(FrequencyBoxesEnabled(0), (Boxes{true, true, false, false}));
        QCOMPARE(FrequencyBoxesEnabled(1), (Boxes{false, false, true, false}));
        QCOMPARE(FrequencyBoxesEnabled(2), (Boxes{false, false, false, true}));
        QCOMPARE(FrequencyBoxesEnabled(-1), (Boxes{false, false, false, true}));
    }

    // The places are compared as well as the count, because an entry lost or added further up
    // would shift them. The indices are three digits wide, and a blank after a comma would become
    // part of an index when the list is split.
    void configurationFileList() {
        const QStringList indices = ConfigurationParameterList().split(QLatin1Char(','));
        QCOMPARE(indices.size(), 92);
        QCOMPARE(indices.mid(0, 4), (QStringList{"022", "036", "038", "025"}));
        QCOMPARE(indices.mid(30, 5), (QStringList{"231", "243", "249", "280", "436"}));
        QCOMPARE(indices.mid(73, 2), (QStringList{"475", "496"}));
        QCOMPARE(indices.last(), QStringLiteral("513"));
        QVERIFY(!ConfigurationParameterList().contains(QLatin1Char(' ')));
    }

    // The decimals are fixed, so zeros are filled in and 60.04 is rounded to 60.0. The mask has
    // one star for each character and so shows the length of the text.
    void textsForTheMeter() {
        QCOMPARE(FixedDecimalsForMeter(1200, 8), QStringLiteral("1200.00000000"));
        QCOMPARE(FixedDecimalsForMeter(-2.5, 8), QStringLiteral("-2.50000000"));
        QCOMPARE(FixedDecimalsForMeter(60.04, 1), QStringLiteral("60.0"));
        QCOMPARE(MaskedText(QStringLiteral("1111")), QStringLiteral("****"));
        QCOMPARE(PipeUnitWord(QStringLiteral("In")), QStringLiteral("in"));
        QCOMPARE(PipeUnitWord(QStringLiteral("mm")), QStringLiteral("mm"));
    }

    // The pattern writes the workstation's separator, the meter needs the point.
    void fixedDecimalsUnderACommaLocale() {
        // A default-constructed QLocale is the current default, so this keeps the setting to go
        // back to.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString text = FixedDecimalsForMeter(12, 8);
        // Restored before the comparison, because a failing QCOMPARE returns from the function and
        // would leave the German locale, with its decimal comma, to the tests that follow.
        QLocale::setDefault(before);
        QCOMPARE(text, QStringLiteral("12.00000000"));
    }
};

// Starts a QCoreApplication without GUI support, so tests added here must not create widgets.
QTEST_GUILESS_MAIN(TestConfigRules)
#include "tst_config_rules.moc"
