// norix-cli show, params and config diff: the configuration page as the screen formats it, the
// parameter dictionary without a meter, and the meter against a saved file, reading only.
#include "support/CliRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Values = QMap<int, QString>;

// Runs the command-line program against the emulated meter and judges it by three things: its exit
// code, its output, and the requests that the meter recorded. init() puts the meter into a known
// state before every data row, so the expected texts can be written out in full. A test then
// changes single values or mutes parameters, runs show, params or config diff, and compares.
// Across the tests, exit 0 stands for a complete or equal result, 1 for a missing value, a
// difference or a refused file, 2 for wrong arguments and 3 for a meter that answers nothing.
class TestCliShow : public QObject {
    Q_OBJECT

    CliRig cliRig;
    // A shorthand into cliRig, which must stay declared first because members are initialised in
    // that order.
    TestRig& rig = cliRig.rig;

    QString Path(const QString& name) const { return cliRig.Path(name); }
    // What the meter was asked since init() cleared the transcript, as QStrings. Tests use it to
    // prove that the commands send nothing but reads, or nothing at all.
    QStringList Requests() const {
        QStringList lines;
        for (const std::string& request : rig.Requests())
            lines << QString::fromStdString(request);
        return lines;
    }
    // Replaces the whole fault setting instead of adding to it, so an empty list makes every
    // parameter answer again and a NaN fault set earlier is dropped.
    void Mute(const QList<int>& parameters) {
        emu::Faults faults;
        faults.mutedParameters = std::set<int>(parameters.begin(), parameters.end());
        rig.meter->setFaults(faults);
    }
    // The page's entry of this label in show --json.
    static QJsonObject JsonEntry(const QString& out, const QString& label) {
        // Returns the first entry with the label, or an empty object if there is none. The value
        // of an empty object is undefined and not null, so a missing label cannot pass an isNull()
        // check.
        for (const QJsonValue& value : QJsonDocument::fromJson(out.toUtf8()).array())
            if (value.toObject().value("label").toString() == label)
                return value.toObject();
        return {};
    }

private slots:
    void initTestCase() { QVERIFY(cliRig.Install(CliRig::MeterOptions())); }

    // Runs before every data row. setValue outlasts a test, so this also undoes changes such as
    // the flow unit and gas codes set by showJsonListsGiveCodeAndEntry. The codes pinned for 22
    // and 38 are the ones shown as SCFH and Deg C.
    void init() {
        rig.meter->setFaults(emu::Faults());
        // Pinned: the emulator's live values change between runs.
        for (const auto& [parameter, value] : std::map<int, std::string>{{0, "123.4567"},
                                                                         {12, "21.456"},
                                                                         {20, "98765.4321"},
                                                                         {22, "1"},
                                                                         {38, "1"},
                                                                         {36, "1"},
                                                                         {28, "0"},
                                                                         {31, "0"},
                                                                         {42, "9753"},
                                                                         {39, "NXM-100"},
                                                                         {106, "0"}})
            rig.meter->setValue(parameter, value);
        // Last, so that a test's transcript starts empty.
        rig.meter->clearTranscript();
    }

    // Each box as the screen writes it, under its frame; a read that fails is "-" and exit 1, the
    // rest of the page still printed.
    void showPrintsThePage_data() {
        // Each row gives the parameters to mute, the values to change on top of init(), the pieces
        // of text the page must contain and the exit code. A piece that spans several lines also
        // fixes their order and that nothing stands between them.
        QTest::addColumn<QList<int>>("muted");
        QTest::addColumn<Values>("values");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("exitCode");
        // The pinned values show the formats: 123.4567 becomes "123.457", 21.456 becomes "21.46"
        // and 98765.4321 becomes "98765." with its point kept.
        QTest::newRow("all answered")
            << QList<int>() << Values()
            << QStringList{"Process Variables\n  CSV: ", "  Flow: 123.457 SCFH\n", "  Total: 98765. SCF\n",
                           "  Temperature: 21.46 Deg C\n", "Meter Settings\n", "  Cutoff: 0.5 SCFH\n",
                           "  Ref.Temp: 21.11 Deg C\n", "  Filter: 0.5 Sec\n", "  Density: 0.7168 Kg/M3\n",
                           "  Serial Nb.: NX104233\n", "Alarm Limits\n  High Flow Limit: 100. SCFH\n",
                           // The unit lists' own entries, as the screen's lists show them.
                           "Unit Select\n  Flow Unit: SCFH\n  Temperature Unit: Deg C\n  Pressure Unit: "
                           "PSIA\n",
                           "Display\n  Display 1 Line 1: Flow\n  Display 1 Line 2: Total\n",
                           "4-20 mA Outputs\n  Data Select: Flow\n  20 mA: 100. SCFH\n",
                           "Fault Action\n  Fault Action: Not used\n",
                           "Digital Output Select\n  Output: Frequency Output\n",
                           "Frequency Output Configuration\n  Max Freq: 1000 Hz\n  Max Flow: 200 SCFH\n",
                           "  Gas: Methane\n", "  Firmware Version: V5.1,3.60\n  Password: ****\n",
                           "  Password Level: 0\n"}
            << 0;
        // Setting 31 to 1 selects the temperature, and the 4 and 20 mA limits change their unit
        // from SCFH to Deg C with it. Gas code 250 is the digester mix, which adds the two shares
        // read from 496 and 497.
        QTest::newRow("temperature output, digester mix")
            << QList<int>() << Values{{31, "1"}, {28, "250"}, {496, "61.5"}, {497, "38.5"}}
            << QStringList{"  Data Select: Temp\n  20 mA: 100. Deg C\n  4 mA: 0. Deg C\n",
                           "  Gas: Digester Mix\n  Ch4: 61.5 %\n  Co2: 38.5 %\n  Gas Limit: 2\n"}
            << 0;
        // Three muted parameters give three dashes, while Pipe ID is still printed: a failed read
        // does not end the page.
        QTest::newRow("reads unanswered")
            << QList<int>{29, 34, 0} << Values()
            << QStringList{"  Flow: -\n", "  Cutoff: -\n", "  Serial Nb.: -\n", "  Pipe ID: 2. In\n"} << 1;
        // Covers four kinds of answer that are no value: silence, "NaN", other text and "-". With
        // Data Select unknown, the 20 mA limit keeps its number but loses its unit, since the unit
        // follows from that choice.
        QTest::newRow("lists and numbers without a value")
            << QList<int>{52} << Values{{28, "NaN"}, {243, "abc"}, {26, "-"}, {31, "-"}}
            << QStringList{"  Display 1 Line 1: -\n", "  Gas: -\n",  "  Output: -\n",
                           "  Data Select: -\n",      "  4 mA: -\n", "  20 mA: 100.\n"}
            << 1;
        // Without the flow unit code the temperature unit is given as "-" too, although 38 itself
        // is not muted. The numbers are still printed, with no unit rather than a guessed one.
        QTest::newRow("flow unit code not read")
            << QList<int>{22} << Values()
            << QStringList{"  Flow Unit: -\n  Temperature Unit: -\n", "  Flow: 123.457\n", "  Cutoff: 0.5\n",
                           "  Temperature: 21.46\n", "  Total: 98765.\n"}
            << 1;
        // The reverse case is narrower: a missing temperature unit takes the unit from the
        // temperatures only, and the flow keeps SCFH.
        QTest::newRow("temperature unit code answered NaN")
            << QList<int>() << Values{{38, "NaN"}}
            << QStringList{"  Temperature Unit: -\n", "  Temperature: 21.46\n", "  Flow: 123.457 SCFH\n",
                           "  Ref.Temp: 21.11\n"}
            << 1;
        QList<int> everything; // but the model the connection asks for
        for (int parameter = 0; parameter <= 800; ++parameter)
            if (parameter != 59)
                everything << parameter;
        // Parameter 59 still answers, so the connection succeeds and the page is printed with
        // dashes. With no page value read at all, the exit code is 3 instead of 1.
        QTest::newRow("meter gone") << everything << Values()
                                    << QStringList{"  Flow: -\n", "  Gas: -\n", "  Password Level: -\n"} << 3;
    }
    void showPrintsThePage() {
        QFETCH(QList<int>, muted);
        QFETCH(Values, values);
        QFETCH(QStringList, lines);
        QFETCH(int, exitCode);
        // Some rows change parameters that init() does not pin, such as 496 and 243. Their old
        // values are kept here and put back before the first check, because a failing QVERIFY
        // leaves the function at once.
        std::map<int, std::string> before;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            before[it.key()] = rig.meter->value(it.key());
            rig.meter->setValue(it.key(), it.value().toStdString());
        }
        Mute(muted);
        const CliRun run = cliRig.Cli({"show", "--port", "5"});
        // The meter as the other tests know it.
        for (const auto& [parameter, value] : before)
            rig.meter->setValue(parameter, value);
        // Both outputs go into the failure message, so a wrong exit code can be understood without
        // running the command again.
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        for (const QString& line : lines)
            QVERIFY2(run.out.contains(line), qPrintable(line + "\nnot in\n" + run.out));
        // The meter's user password never leaves it in clear.
        QVERIFY(!run.out.contains("9753"));
        // Ties the two together in both directions: a complete page leaves standard error empty,
        // and an incomplete one must say something there.
        QCOMPARE(run.err.isEmpty(), exitCode == 0);
        // Looks at every request of the run: show must read only, so one that does not begin with
        // "R " fails.
        for (const QString& request : Requests())
            QVERIFY2(request.startsWith("R "), qPrintable(request));
    }

    // A number box the meter answers with "NaN" is not read: "-" and null, never the screen's 0,
    // and exit 1.
    void showNaNIsNoValue() {
        emu::Faults faults;
        // The temperature and the cutoff. These parameters do answer, unlike muted ones, so the
        // NaN itself has to be recognised as no value.
        faults.nanParameters = {12, 29};
        rig.meter->setFaults(faults);
        const CliRun run = cliRig.Cli({"show", "--port", "5"});
        const CliRun json = cliRig.Cli({"--json", "show", "--port", "5"});
        // Cleared as soon as both runs are done, before the checks that could end the function
        // early.
        rig.meter->setFaults({});
        QVERIFY2(run.exitCode == 1, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains("  Temperature: -\n"), qPrintable(run.out));
        QVERIFY2(run.out.contains("  Cutoff: -\n"), qPrintable(run.out));
        QCOMPARE(json.exitCode, 1);
        // Passes only if the entry exists and holds an explicit null, since a missing key would be
        // undefined.
        QVERIFY(JsonEntry(json.out, "Temperature").value("value").isNull());
        QVERIFY(JsonEntry(json.out, "Cutoff").value("value").isNull());
    }

    // Numbers as numbers with full precision, the unit apart, null for a value not read.
    void showJson_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QJsonValue>("value");
        // A default QJsonValue is null. In this column it stands for "no unit", which showJson
        // translates, while in the value column it is the null expected in the output.
        QTest::addColumn<QJsonValue>("unit");
        QTest::newRow("number with unit") << "Flow" << QJsonValue(123.4567) << QJsonValue("SCFH");
        QTest::newRow("number without unit") << "Kfact" << QJsonValue(1.0) << QJsonValue();
        QTest::newRow("text") << "Serial Nb." << QJsonValue("NX104233") << QJsonValue();
        // The entry's value is the meter's numeric code, not the text "Frequency Output" that the
        // page prints.
        QTest::newRow("list") << "Output" << QJsonValue(1.0) << QJsonValue();
        // The cutoff is muted, yet its unit is still known from the flow unit code.
        QTest::newRow("not read") << "Cutoff" << QJsonValue() << QJsonValue("SCFH");
        QTest::newRow("password masked") << "Password" << QJsonValue("****") << QJsonValue();
    }
    void showJson() {
        QFETCH(QString, label);
        QFETCH(QJsonValue, value);
        QFETCH(QJsonValue, unit);
        // The same parameter is muted for every row, which is why exit code 1 is expected even
        // where the row looks at a value that was read.
        Mute({29});
        const CliRun run = cliRig.Cli({"--json", "show", "--port", "5"});
        QCOMPARE(run.exitCode, 1);
        const QJsonObject entry = JsonEntry(run.out, label);
        QVERIFY2(!entry.isEmpty(), qPrintable(run.out));
        QCOMPARE(entry.value("value"), value);
        // An entry without a unit must leave the key out, and a lookup then gives undefined. The
        // table's null is turned into that here, because QJsonValue treats null and undefined as
        // different.
        QCOMPARE(entry.value("unit"), unit.isNull() ? QJsonValue(QJsonValue::Undefined) : unit);
        QVERIFY(!run.out.contains("9753"));
    }

    // A list gives the meter's code as its value and the entry as its text; not read, both are null.
    void showJsonListsGiveCodeAndEntry_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QJsonValue>("text");
        QTest::newRow("flow unit") << "Flow Unit" << QJsonValue(15) << QJsonValue("MMSCFD");
        QTest::newRow("gas") << "Gas" << QJsonValue(3) << QJsonValue("Air");
        QTest::newRow("display line") << "Display 1 Line 2" << QJsonValue(1) << QJsonValue("Total");
        QTest::newRow("not read") << "Fault Action" << QJsonValue() << QJsonValue();
    }
    void showJsonListsGiveCodeAndEntry() {
        QFETCH(QString, label);
        QFETCH(QJsonValue, value);
        QFETCH(QJsonValue, text);
        // Codes other than those of init(), so the texts must come from looking up the code: 15
        // gives MMSCFD and 3 gives Air.
        rig.meter->setValue(22, "15");
        rig.meter->setValue(28, "3");
        rig.meter->setValue(53, "1");
        // Parameter 249 is the Fault Action list. One unread list makes the exit code 1 for all
        // four rows.
        Mute({249});
        const CliRun run = cliRig.Cli({"--json", "show", "--port", "5"});
        QCOMPARE(run.exitCode, 1);
        const QJsonObject entry = JsonEntry(run.out, label);
        // Compared with a null value, an absent key fails, so an unread list must still print both
        // value and text.
        QCOMPARE(entry.value("value"), value);
        QCOMPARE(entry.value("text"), text);
    }

    // show reads the meter's user password as the screen does: never in clear in a transcript either.
    void showKeepsThePasswordOutOfTheTranscript() {
        const QString transcript = Path("show-transcript.log");
        const CliRun run = cliRig.Cli({"show", "--port", "5", "--transcript", transcript});
        QCOMPARE(run.exitCode, 0);
        const QString frames = CliRig::ReadFile(transcript);
        // Shows that the password's parameter was requested and recorded. Without this, the next
        // check would also pass if the transcript were empty or the read left out.
        QVERIFY(frames.contains("R 042"));
        QVERIFY(!frames.contains("9753"));
    }

    // The dictionary with no meter and no port: a port that cannot be opened changes nothing.
    void paramsListsTheDictionary() {
        // The port does not exist, so a command that tried to open it could not end with 0.
        const CliRun run = cliRig.Cli({"params", "--port", "/dev/null-no-such"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith("0\tFlow\tflow\n"));
        // The newline before the 6 ties the match to the start of a line, so 16 or 106 cannot
        // satisfy it. A parameter without a unit has the kind "none".
        QVERIFY(run.out.contains("\n6\tDsp ComCheck\tnone\n"));
        QVERIFY(run.out.contains("\n34\t"));
        QVERIFY(!run.out.contains("Not used"));
        QVERIFY(Requests().isEmpty());
        const CliRun json = cliRig.Cli({"params", "--json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8()).array();
        // One text line for each JSON entry, so both forms must list the same number of
        // parameters.
        QCOMPARE(list.size(), run.out.count('\n'));
        // Compares the whole object, so an additional key would fail as well.
        QCOMPARE(list.first().toObject(),
                 (QJsonObject{{"parameter", 0}, {"name", "Flow"}, {"unitKind", "flow"}}));
    }

    // Each line read with the recall's read-back request and compared as the read-back compares;
    // no set request goes out, whatever the outcome.
    void configDiff_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<int>>("muted");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        // 100 in the meter against 100.5 in the file is half a percent apart and counts as the
        // same. The blank line at the end is not counted as a setting.
        QTest::newRow("same, numbers within 1 %")
            << QByteArray("R 102 100.5\r\nR 39 NXM-100\r\nR 29 0.5\r\n\r\n") << QList<int>() << 0
            << "3 settings compared, 0 differ\n";
        // 120 against 100 is well beyond 1 %, and text must match as it stands. Differences are
        // listed in the order of the file, then summed up.
        QTest::newRow("number and text differ")
            << QByteArray("R 102 120\r\nR 39 NXM-200\r\nR 29 0.5\r\n") << QList<int>() << 1
            << "HiFloLmt (102): meter 100, file 120\nloop_id (39): meter NXM-100, file NXM-200\n"
               "3 settings compared, 2 differ\n";
        // No reply counts as a difference. The meter answered the other line, so this is exit 1
        // and not a lost meter.
        QTest::newRow("read unanswered")
            << QByteArray("R 102 100\r\nR 103 5\r\n") << QList<int>{103} << 1
            << "LoFloLmt (103): meter (no reply), file 5\n2 settings compared, 1 differ\n";
        // The same file with both lines unanswered: nothing was read, so the exit code rises to 3.
        QTest::newRow("meter gone")
            << QByteArray("R 102 100\r\nR 103 5\r\n") << QList<int>{102, 103} << 3
            << "HiFloLmt (102): meter (no reply), file 100\n"
               "LoFloLmt (103): meter (no reply), file 5\n2 settings compared, 2 differ\n";
    }
    void configDiff() {
        QFETCH(QByteArray, file);
        QFETCH(QList<int>, muted);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        const QString path = Path("diff.txt");
        QVERIFY(CliRig::WriteFile(path, file));
        Mute(muted);
        const CliRun run = cliRig.Cli({"config", "diff", path, "--port", "5"});
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        QCOMPARE(run.out, out);
        const QStringList requests = Requests();
        // Without this the loop below would pass on an empty list and prove nothing.
        QVERIFY(!requests.isEmpty());
        for (const QString& request : requests)
            QVERIFY2(request.startsWith("R "), qPrintable(request));
    }

    // Numbers come out as JSON numbers and text as strings, in the order of the file. 102 is
    // pinned nowhere here: its 100 is the emulator's starting value.
    void configDiffJson() {
        const QString path = Path("diff.json.txt");
        QVERIFY(CliRig::WriteFile(path, "R 102 120\r\nR 39 NXM-200\r\n"));
        const CliRun run = cliRig.Cli({"config", "diff", path, "--port", "5", "--json"});
        QCOMPARE(run.exitCode, 1);
        const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(result.value("same"), QJsonValue(false));
        const QJsonArray differences = result.value("differences").toArray();
        QCOMPARE(differences.size(), 2);
        QCOMPARE(differences[0].toObject().value("meter"), QJsonValue(100.0));
        QCOMPARE(differences[0].toObject().value("file"), QJsonValue(120.0));
        QCOMPARE(differences[1].toObject().value("meter"), QJsonValue("NXM-100"));
    }

    // A file the recall would refuse is not compared: nothing is read.
    void configDiffRefusesWhatTheRecallRefuses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("exitCode");
        // The first line is acceptable, but the one for parameter 24 rejects the whole file before
        // any read. The value 1234 on it must not be repeated in the error text.
        QTest::newRow("access password line") << QStringList() << QByteArray("R 22 1\r\nR 24 1234\r\n") << 1;
        QTest::newRow("empty file") << QStringList() << QByteArray() << 1;
        // The file is good here, but a second name follows it: wrong arguments give 2, where a
        // refused file gives 1.
        QTest::newRow("no file") << QStringList{"extra"} << QByteArray("R 22 1\r\n") << 2;
    }
    void configDiffRefusesWhatTheRecallRefuses() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, file);
        QFETCH(int, exitCode);
        const QString path = Path("diff-bad.txt");
        QVERIFY(CliRig::WriteFile(path, file));
        const CliRun run = cliRig.Cli(QStringList{"config", "diff", path, "--port", "5"} + arguments);
        QCOMPARE(run.exitCode, exitCode);
        // No request at all, so the file and the arguments are checked before the meter is asked
        // anything.
        QVERIFY(Requests().isEmpty());
        QVERIFY(!run.err.contains("1234"));
    }
};

// Runs on a QCoreApplication and so without a display. The .moc include has to follow, since the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCliShow)
#include "tst_cli_show.moc"
