// The configuration page's settings by name: labels, dictionary names and numbers, list entries,
// and the refusals that name the choices.
#include "core/configuration/ConfigPage.h"
#include "core/configuration/ConfigSettings.h"
#include "core/tables/ParameterDictionary.h"

#include <QtTest>

// Runs typed name and value pairs through LookUpConfigSetting and holds each answer against a
// table, then compares the page's labels with what the lookup takes. A lookup is read as either a
// setting or an error text, and names() branches on which one came back, so one table covers both
// outcomes. The second test works in two directions, from the labels to the lookup and from the
// lists of settings back to the labels. Both depend on the dictionary tables that initTestCase
// fills first.
class TestConfigSettings : public QObject {
    Q_OBJECT
    UnitTables units;
    ParameterTables tables;

private slots:
    // Qt Test calls this once, before the first test function, so the tables are filled before any
    // lookup gets them.
    void initTestCase() { FillUnitTablesAndDictionary(units, tables); }

    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // For a setting that is found this must be its whole name; for a refusal it is compared as
        // a prefix, so a row can stop before a long list of choices.
        QTest::addColumn<QString>("shown"); // the setting found, or the error's start
        // Counted from 0. It is -1 for a setting that is no list; a refused row carries -1 too,
        // but names() returns before comparing it.
        QTest::addColumn<int>("position");  // a list's entry
        QTest::newRow("label") << "Cutoff"
                               << "0.5"
                               << "Cutoff" << -1;
        // Case and the trailing colon do not matter in the typed name, yet the setting comes back
        // under the page's spelling.
        QTest::newRow("label with colon, any case") << "HIGH FLOW LIMIT:"
                                                    << "1"
                                                    << "High Flow Limit" << -1;
        QTest::newRow("dictionary name") << "zro_cutoff"
                                         << "1"
                                         << "Cutoff" << -1;
        QTest::newRow("number") << "231"
                                << "1.02"
                                << "Kfact" << -1;
        QTest::newRow("pipe by its name") << "pipe_id"
                                          << "3"
                                          << "Pipe ID" << -1;
        QTest::newRow("pipe by number") << "32"
                                        << "3"
                                        << "Pipe ID" << -1;
        QTest::newRow("mix share") << "co2"
                                   << "40"
                                   << "Co2" << -1;
        QTest::newRow("mix share by number") << "496"
                                             << "60"
                                             << "Ch4" << -1;
        QTest::newRow("negative number") << "Low Temp Limit"
                                         << "-20"
                                         << "Low Temp Limit" << -1;
        // The blank and the letters would fail a number setting; here the text passes and must
        // come back unchanged.
        QTest::newRow("meter password is a text") << "Password"
                                                  << "ab 12"
                                                  << "Password" << -1;
        QTest::newRow("flow unit entry") << "Flow Unit"
                                         << "nm3/hr"
                                         << "Flow Unit" << 2;
        QTest::newRow("flow unit by number") << "22"
                                             << "SCFM"
                                             << "Flow Unit" << 0;
        QTest::newRow("gas") << "Gas"
                             << "Digester Mix"
                             << "Gas" << 2;
        QTest::newRow("display line") << "Display 2 Line 1"
                                      << "Temperature"
                                      << "Display 2 Line 1" << 3;
        QTest::newRow("fault action") << "Fault Action"
                                      << "21 mA"
                                      << "Fault Action" << 2;
        // Entries match in any case: "temp" here and "Temp" in the next row both give position 1.
        QTest::newRow("list by the page's label") << "data select"
                                                  << "temp"
                                                  << "Data Select" << 1;
        QTest::newRow("list by its earlier name") << "4-20 mA Data"
                                                  << "Temp"
                                                  << "Data Select" << 1;
        QTest::newRow("unknown name") << "Thickness"
                                      << "1"
                                      << "no setting \"Thickness\"; the settings: Pipe ID" << -1;
        QTest::newRow("mistyped name") << "cutof"
                                       << "1"
                                       << "no setting \"cutof\"; did you mean Cutoff?" << -1;
        // The suggestion stays in the kind of name that was typed: "zro_cutof" leads to
        // zro_cutoff, although the label of that setting is Cutoff.
        QTest::newRow("mistyped dictionary name")
            << "zro_cutof"
            << "1"
            << "no setting \"zro_cutof\"; did you mean zro_cutoff?" << -1;
        // A label that is known but cannot be set gets its own refusal, not the one for an unknown
        // name. The colon and lower case are accepted here as well.
        QTest::newRow("shown but not set") << "density:"
                                           << "1"
                                           << "Density is shown on the page but cannot be set" << -1;
        QTest::newRow("a number no setting has") << "29.5"
                                                 << "1"
                                                 << "no setting" << -1;
        QTest::newRow("not a number") << "Cutoff"
                                      << "abc"
                                      << "Cutoff takes a number, not \"abc\"" << -1;
        // The whole value has to be a number; the leading 0.5 is not taken on its own.
        QTest::newRow("number and text") << "Filter"
                                         << "0.5s"
                                         << "Filter takes a number" << -1;
        QTest::newRow("empty value") << "Filter"
                                     << ""
                                     << "Filter takes a number" << -1;
        // The refusal names the entries in list order, so reordering or renaming them changes this
        // text.
        QTest::newRow("not an entry") << "Temperature Unit"
                                      << "Kelvin"
                                      << "Temperature Unit takes one of: Deg F, Deg C" << -1;
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(int, position);
        const ConfigSettingLookup lookup = LookUpConfigSetting(tables, name, value);
        // A failed lookup is judged by its error text alone. A row that expects a setting but gets
        // an error fails here too, because the error does not start with the setting's name.
        if (!lookup.setting) {
            QVERIFY2(lookup.error.startsWith(shown), qPrintable(lookup.error));
            return;
        }
        QVERIFY(lookup.error.isEmpty());
        QCOMPARE(lookup.setting->name, shown);
        // The value is kept as typed even for a list: "nm3/hr" gives position 2 and still comes
        // back as "nm3/hr".
        QCOMPARE(lookup.setting->value, value);
        QCOMPARE(lookup.setting->position, position);
        // Kind and position must agree: a list has a position of 0 or more, anything else has -1.
        QCOMPARE(lookup.setting->kind == ConfigSetting::Kind::List, position >= 0);
    }

    // Every label the page shows is a name set takes, or one it refuses as a box no edit changes;
    // each setting set takes is on the page under its name.
    void theLabelsOfThePage() {
        for (const QString& label : ConfigPageLabels()) {
            // The value "1" suits number and text settings, so those labels must be found. A list
            // without an entry "1" answers with its choices instead, which still shows that its
            // label is known.
            const ConfigSettingLookup lookup = LookUpConfigSetting(tables, label, QStringLiteral("1"));
            if (lookup.setting)
                QCOMPARE(lookup.setting->name, label);
            else
                QVERIFY2(lookup.error.startsWith(label + " is shown on the page but cannot be set") ||
                             lookup.error.startsWith(label + " takes one of"),
                         qPrintable(lookup.error));
        }
        // These three are named by hand and join the labels of the edit rows and the names of the
        // lists. A setting added outside those two sources has to be added here to be covered.
        QStringList settings{QStringLiteral("Pipe ID"), QStringLiteral("Ch4"), QStringLiteral("Co2")};
        for (const ConfigEditRow& row : ConfigEditRows())
            settings << row.label;
        for (const ConfigList& list : ConfigLists())
            settings << list.name;
        // The comparison is exact, case included, unlike the lookup of a typed name.
        for (const QString& setting : settings)
            QVERIFY2(ConfigPageLabels().contains(setting), qPrintable(setting));
    }
};

QTEST_MAIN(TestConfigSettings)
#include "tst_config_settings.moc"
