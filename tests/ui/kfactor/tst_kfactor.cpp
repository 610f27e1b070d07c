// The K-factor curve window: the conversions between velocity and flow, the curve base and the
// parameter of a cell, the load against the emulator, edits, NaN points and printing.
#include "core/kfactor/KfactorCurve.h"
#include "core/kfactor/KfactorRequests.h"
#include "support/ui/WindowRig.h"
#include "ui/kfactor/KfactorWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

using Requests = std::vector<std::string>;
Q_DECLARE_METATYPE(Requests)

namespace {
// Requests are compared as exact text, so the zero in "024" matters; the reads below use unpadded
// numbers.
const std::string FactoryWrite = "S 024 " + TestSecrets::FactoryPassword.toStdString();
// A negative marker cannot clash with the table's real results, which are 0 or more.
constexpr double NoFlow = -1; // the row expects no flow

// The requests of one load: the factory password, the three settings, then every point.
Requests LoadRequests(int base, bool withPassword = true) {
    // Tests compare the whole list, so the order is part of the expectation. With the password it
    // holds 1 + 3 + 40 = 44 requests, without it 43.
    Requests requests;
    if (withPassword)
        requests.push_back(FactoryWrite);
    requests.insert(requests.end(), {"R 22", "R 41", "R 32"});
    // Each of the 20 points takes two neighbouring parameters, the velocity and then the
    // correction. From base 436 the last one read is 475.
    for (int parameter = base; parameter < base + 40; ++parameter)
        requests.push_back("R " + std::to_string(parameter));
    return requests;
}
} // namespace

// Exercises the curve code at three levels: the pure conversion and text functions, the load
// driven through callbacks, and the window operated by clicks. Every test gets a new rig with an
// open emulated meter. Window tests mostly go through Open, which waits for the first load and
// empties the transcript, so later checks see just the traffic the test itself caused.
class TestKfactor : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowRig> rig;
    // The window deletes itself after it is closed. The guarded pointer then becomes null, which
    // tests wait for and which makes the delete in cleanup harmless.
    QPointer<KfactorWindow> window;

    // Returns false when the first load does not finish within ten seconds, so callers wrap it in
    // QVERIFY. Waiting processes events, which lets the load proceed.
    bool Open() {
        window = new KfactorWindow(*rig->app);
        window->show();
        if (!QTest::qWaitFor([this] { return window->LoadsDone() == 1; }, 10000))
            return false;
        // Drops the first load's 44 requests. A test can then expect an empty list when nothing
        // was sent, or an edit's write as the first entry.
        rig->meter->clearTranscript();
        return true;
    }
    // Row 0 holds the titles, so point n is in row n.
    QString Cell(int row, int column) const { return window->Grid_curve->item(row, column)->text(); }
    void ClickCell(int row, int column) {
        QTableWidget* grid = window->Grid_curve;
        // The click goes to the viewport because visualItemRect gives viewport coordinates. It
        // passes through the grid's own mouse handling, as a user's click would.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(row, column)).center());
    }

private slots:
    // Qt Test calls this before every test function and every data row, so changed settings,
    // faults or meter values do not carry over.
    void init() {
        rig = std::make_unique<WindowRig>();
        emu::Options options;
        // The emulator has to know the same password that the load writes in its first request.
        options.passwords[TestSecrets::FactoryPassword.toStdString()] = 3;
        QVERIFY(rig->StartMeterAndOpen(5, options));
        // The curve base is derived from this text; with 3.60 it is 436. A test for other firmware
        // replaces it before its window loads.
        rig->app->run.FirmwareVersionText = QStringLiteral(" V5.1,3.60"); // as the emulator's start-up gives
    }
    void cleanup() {
        // The window refers to the rig's application, so it has to go before the rig does.
        delete window.data();
        rig.reset();
    }

    void velocityToFlow_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("pipeSize"); // as the meter holds it
        QTest::addColumn<double>("divisor");
        QTest::addColumn<double>("area");
        QTest::addColumn<double>("flowOfUnitVelocity");
        // 2 in = 50.8 mm; 50 mm; pi is the meter's 3.14159.
        QTest::newRow("SCFM, pipe in inches") << 0 << 2.0 << 1.0 << 0.0020268282044 << 4.294605842216094;
        // The area is 3.14159 * 0.025 * 0.025 = 0.00196349375 square metres. At 1 m/s that is
        // 7.0685775 cubic metres an hour, and the divisor 2 halves it to 3.53428875.
        QTest::newRow("NM3/HR, pipe in mm, divisor") << 2 << 50.0 << 2.0 << 0.00196349375 << 3.53428875;
        // The result is the undivided 7.0685775, which shows that the divisor 7 played no part.
        QTest::newRow("KG/HR is mass: no divisor") << 4 << 50.0 << 7.0 << 0.00196349375 << 7.0685775;
        QTest::newRow("LBS/HR, mass and inches") << 7 << 2.0 << 7.0 << 0.0020268282044 << 16.086208717180366;
        // A factor of 0 still yields a flow, namely 0. That differs from the two rows below, where
        // no flow exists.
        QTest::newRow("code 12 has factor 0") << 12 << 50.0 << 1.0 << 0.00196349375 << 0.0;
        QTest::newRow("code 28 is unknown") << 28 << 50.0 << 1.0 << 0.00196349375 << NoFlow;
        // A volume unit would be divided by 0, so the result is absent instead of infinite.
        QTest::newRow("volume unit, divisor 0") << 2 << 50.0 << 0.0 << 0.00196349375 << NoFlow;
    }
    void velocityToFlow() {
        QFETCH(int, code);
        QFETCH(double, pipeSize);
        QFETCH(double, divisor);
        QFETCH(double, area);
        QFETCH(double, flowOfUnitVelocity);
        // The unit code also tells whether the pipe size is in inches or millimetres, so the size
        // is converted with it before the area is formed.
        const CurveConversion conversion{code, divisor, PipeArea(PipeSizeMillimetres(pipeSize, code))};
        // The tolerance is tight enough to notice a more exact pi: for the 2 in pipe that would
        // shift the area by about 1.7e-9.
        QVERIFY(std::abs(conversion.pipeArea - area) < 1e-15);
        const std::optional<double> flow = FlowFromVelocity(1.0, conversion);
        if (flowOfUnitVelocity == NoFlow) {
            QVERIFY(!flow);
            // Where no flow can be shown, none can be entered, and the refusal must carry a text
            // for the user.
            QVERIFY(!FlowEditRefusal(conversion).isEmpty());
            return;
        }
        QVERIFY(flow);
        QVERIFY(std::abs(*flow - flowOfUnitVelocity) < 1e-9);
        // With factor 0 every velocity gives flow 0, so there is no way back from a flow to a
        // velocity.
        if (flowOfUnitVelocity == 0) {
            QVERIFY(!FlowEditRefusal(conversion).isEmpty());
            QVERIFY(!VelocityFromFlow(10, conversion));
            return;
        }
        // An entered flow goes back to the velocity it came from.
        const std::optional<double> velocity =
            VelocityFromFlow(*FlowFromVelocity(2.5, conversion), conversion);
        QVERIFY(velocity);
        // Converting there and back multiplies and divides in floating point, so the result is
        // compared with a small tolerance.
        QVERIFY(std::abs(*velocity - 2.5) < 1e-12);
    }

    void flowEditsNeedAConversion_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("divisor");
        QTest::addColumn<double>("area");
        QTest::addColumn<bool>("refused");
        QTest::newRow("SCFM") << 0 << 1.0 << 0.002 << false;
        QTest::newRow("mass unit ignores a divisor of 0") << 4 << 0.0 << 0.002 << false;
        // These include a unit with factor 0 (12), an unknown one (28) and a negative code. All
        // must be refused in the same way.
        for (int code : {12, 13, 14, 28, -1})
            QTest::addRow("code %d", code) << code << 1.0 << 0.002 << true;
        // Turning a flow into a velocity divides by the area, so a pipe size of 0 leaves no usable
        // answer.
        QTest::newRow("pipe size 0") << 0 << 1.0 << 0.0 << true;
    }
    void flowEditsNeedAConversion() {
        QFETCH(int, code);
        QFETCH(double, divisor);
        QFETCH(double, area);
        QFETCH(bool, refused);
        const CurveConversion conversion{code, divisor, area};
        QCOMPARE(!FlowEditRefusal(conversion).isEmpty(), refused);
        // The refusal text and the missing velocity must agree. Otherwise the window could ask for
        // a flow that it cannot convert.
        QCOMPARE(!VelocityFromFlow(10, conversion).has_value(), refused);
    }

    void curveBaseAndCellParameter_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("parameter");
        QTest::newRow("3.60, first velocity") << " V5.1,3.60" << 1 << 0 << 436;
        QTest::newRow("3.60, first correction") << " V5.1,3.60" << 1 << 1 << 437;
        // Firmware 3.50 already uses base 436: row 20 adds 2 * 19 and the correction column 1,
        // giving 475.
        QTest::newRow("3.50, last correction") << " V5.1,3.50" << 20 << 1 << 475;
        QTest::newRow("3.40, first velocity") << " V5.1,3.40" << 1 << 0 << 416;
        // Row 3 lies two points after the first, so 416 + 2 * 2 + 0 = 420.
        QTest::newRow("3.40, row 3 flow") << " V5.1,3.40" << 3 << 0 << 420;
        QTest::newRow("3.40, row 3 correction") << " V5.1,3.40" << 3 << 1 << 421;
        // Without a version text the older base 416 is used.
        QTest::newRow("no version text") << "" << 1 << 0 << 416;
    }
    void curveBaseAndCellParameter() {
        QFETCH(QString, version);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, parameter);
        // The base comes from the version; each row after the first adds 2, and the correction
        // column adds 1.
        QCOMPARE(CurveParameter(CurveBaseOf(version), row, column), parameter);
    }

    void cellTexts_data() {
        QTest::addColumn<bool>("correction");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text"); // "NaN message": the correction is reported instead
        // 0.5 m/s times 4.294606 SCFM per m/s is 2.147303, shown as 2.1473.
        QTest::newRow("flow") << false << "R 458 0.5"
                              << "Flow12 = 2.1473";
        QTest::newRow("flow NaN") << false << "R 458 NaN"
                                  << "Flow12 NaN";
        // The cell repeats the reply's own spelling of NaN, so upper and lower case must both be
        // recognised and kept.
        QTest::newRow("flow nan in lower case") << false << "R 458 nan"
                                                << "Flow12 nan";
        // An empty reply shows dashes, so a point that was not read cannot be taken for a real 0.
        QTest::newRow("flow, no reply") << false << ""
                                        << "Flow12 = -----";
        QTest::newRow("correction") << true << "R 459 -1.5"
                                    << "Corr12 = -1.5";
        QTest::newRow("correction, four decimals") << true << "R 459 0.12344"
                                                   << "Corr12 = 0.1234";
        QTest::newRow("correction, no reply") << true << ""
                                              << "Corr12 = -----";
        // The value is recognised even when nothing separates it from the parameter number.
        QTest::newRow("correction NaN without second blank") << true << "R 459NaN"
                                                             << "NaN message";
        QTest::newRow("correction NaN") << true << "R 459 nan"
                                        << "NaN message";
    }
    void cellTexts() {
        QFETCH(bool, correction);
        QFETCH(QString, reply);
        QFETCH(QString, text);
        if (!correction) {
            const CurveConversion scfmTwoInch{0, 1.0, 0.0020268282044};
            QCOMPARE(FlowCellText(12, reply, scfmTwoInch), text);
            return;
        }
        // A correction comes back as a text plus a flag, because NaN leads to a message and not to
        // a cell text. A flow has its NaN written straight into the cell.
        const CorrectionCell cell = CorrectionCellOf(12, reply);
        QCOMPARE(cell.notANumber, text == QStringLiteral("NaN message"));
        if (!cell.notANumber)
            QCOMPARE(cell.text, text);
    }

    // The value goes to the meter as text with at most three decimals here: 2.328502 lies just
    // above the half step and becomes 2.329.
    void velocityIsWrittenWithThePoint() {
        QCOMPARE(VelocityText(2.328502397519168), QStringLiteral("2.329"));
        // German writes a decimal comma. The meter's command needs a point whatever the user's
        // locale is.
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(VelocityText(2.5), QStringLiteral("2.5"));
        // The default locale belongs to the whole process, so it is set back for the tests that
        // follow.
        QLocale::setDefault(QLocale::c());
    }

    void loadShowsTheCurve_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("base");
        QTest::addColumn<QString>("flow1");
        QTest::addColumn<QString>("corr1");
        // The emulator's curves: 0.5 m/s at -1.5 % from 436, 0.6 m/s at -1.2 % from 416; SCFM, 2 in pipe.
        QTest::newRow("firmware 3.60") << " V5.1,3.60" << 436 << "Flow1 = 2.1473"
                                       << "Corr1 = -1.5";
        // 0.6 m/s times 4.294606 is 2.576764, shown with six significant digits as 2.57676.
        QTest::newRow("firmware 3.40") << " V5.1,3.40" << 416 << "Flow1 = 2.57676"
                                       << "Corr1 = -1.2";
    }
    void loadShowsTheCurve() {
        QFETCH(QString, version);
        QFETCH(int, base);
        QFETCH(QString, flow1);
        QFETCH(QString, corr1);
        rig->app->run.FirmwareVersionText = version;
        // The window is created here without Open, because Open would clear the very requests this
        // test compares.
        window = new KfactorWindow(*rig->app);
        QCOMPARE(window->windowTitle(), QStringLiteral("K factor curve data 1.0.0"));
        // One title row and 20 points.
        QCOMPARE(window->Grid_curve->rowCount(), 21);
        QCOMPARE(window->Grid_curve->columnCount(), 2);
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(window->LoadsDone() == 1, 10000);

        QCOMPARE(rig->Requests(), LoadRequests(base));
        QCOMPARE(Cell(0, 0), QStringLiteral("  Flow [SCFM]"));
        QCOMPARE(Cell(0, 1), QStringLiteral("  Correction [%]"));
        QCOMPARE(Cell(1, 0), flow1);
        QCOMPARE(Cell(1, 1), corr1);
        // Past the meter's last point every value is 0.
        QCOMPARE(Cell(20, 0), QStringLiteral("Flow20 = 0."));
        QCOMPARE(Cell(20, 1), QStringLiteral("Corr20 = 0."));
        QVERIFY(rig->prompts.shown.isEmpty());
    }

    // The load driven without a window sends what the screen sends, and stops at once when its
    // screen goes away, touching nothing more.
    void loadWithoutAWindow_data() {
        QTest::addColumn<int>("goneAfterPoint"); // 0: the screen stays
        QTest::addColumn<int>("requestsSent");
        QTest::newRow("whole curve") << 0 << 44;
        // Four opening requests and two reads for each of three points make 10.
        QTest::newRow("screen gone after point 3") << 3 << 4 + 6;
    }
    void loadWithoutAWindow() {
        QFETCH(int, goneAfterPoint);
        QFETCH(int, requestsSent);
        CurveConversion conversion;
        QStringList flows;
        QStringList corrections;
        KfactorLoadView view;
        // A point's correction is read after its flow, so the count reaches the limit exactly when
        // that point is complete. With 0 the screen never counts as gone.
        view.gone = [&] { return goneAfterPoint > 0 && corrections.size() >= goneAfterPoint; };
        // QFAIL leaves just this callback; the failure is recorded while the load itself carries
        // on.
        view.factoryPasswordMissing = [] { QFAIL("the test installation has a factory password"); };
        view.conversionRead = [](const CurveConversion&) {};
        view.flowRead = [&](int, const QString& text) { flows << text; };
        view.correctionRead = [&](int, const CorrectionCell& cell) { corrections << cell.text; };

        const KfactorLoadOutcome outcome = LoadKfactorCurve(*rig->app, conversion, view);

        Requests expected = LoadRequests(436);
        // An abandoned load must have sent the beginning of the full sequence, so the expected
        // list is cut to that length. For the whole curve the length is 44 and nothing is cut.
        expected.resize(static_cast<std::size_t>(requestsSent));
        QCOMPARE(rig->Requests(), expected);
        QCOMPARE(outcome, goneAfterPoint == 0 ? KfactorLoadOutcome::Loaded : KfactorLoadOutcome::Abandoned);
        QCOMPARE(flows.size(), goneAfterPoint == 0 ? CurvePoints : goneAfterPoint);
        QCOMPARE(flows.front(), QStringLiteral("Flow1 = 2.1473"));
        QCOMPARE(corrections.front(), QStringLiteral("Corr1 = -1.5"));
        // The load fills in the conversion passed to it; 0 is the emulator's unit, SCFM.
        QCOMPARE(conversion.flowUnitCode, 0);
    }

    void loadWithoutTheFactoryPasswordSaysSoAndGoesOn() {
        // A default-built installation holds no factory password. It replaces the rig's own before
        // the window loads.
        rig->installation = InstallationSettings();
        window = new KfactorWindow(*rig->app);
        // Load is called directly and has finished when it returns, so the results can be checked
        // without waiting or showing the window.
        window->Load();
        QCOMPARE(rig->prompts.Messages(),
                 QStringList{rig->installation.MissingMessage(InstallationKey::FactoryPassword)});
        // Only the password write is left out. The settings and all 40 parameters are still read.
        QCOMPARE(rig->Requests(), LoadRequests(436, false));
        QCOMPARE(Cell(1, 1), QStringLiteral("Corr1 = -1.5"));
    }

    void unitsWithoutAConversion_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("flow1");
        QTest::newRow("code 12, factor 0") << "12"
                                           << "  Flow [----]"
                                           << "Flow1 = 0.";
        QTest::newRow("code 30, no entry") << "30"
                                           << "  Flow [----]"
                                           << "Flow1 = -----";
    }
    void unitsWithoutAConversion() {
        QFETCH(QString, code);
        QFETCH(QString, header);
        QFETCH(QString, flow1);
        // Parameter 22 holds the flow unit code. It is changed before Open, so the first load
        // already picks it up.
        rig->meter->setValue(22, code.toStdString());
        QVERIFY(Open());
        QCOMPARE(Cell(0, 0), header);
        // Factor 0 still calculates a flow of 0, while a code without an entry has no flow and
        // shows dashes. The title has dashes in both cases.
        QCOMPARE(Cell(1, 0), flow1);
        QCOMPARE(Cell(1, 1), QStringLiteral("Corr1 = -1.5"));

        // An answer is waiting, so a prompt opened by mistake would go on to a write and show up
        // in the requests.
        rig->prompts.inputAnswers << QStringLiteral("10");
        ClickCell(1, 0);
        QVERIFY(rig->prompts.Inputs().isEmpty());
        QCOMPARE(rig->prompts.Messages().size(), 1);
        QVERIFY(rig->prompts.Messages()[0].contains(code));
        QVERIFY(rig->Requests().empty());
    }

    void editWritesThePointAndReloads_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("correction, row 3") << 3 << 1 << "0.55"
                                           << "Enter correction value:"
                                           << "Enter correction[%] value"
                                           << "S 441 0.55"
                                           << "Corr3 = 0.55";
        // 10 SCFM through a 2 in pipe is 2.3285 m/s.
        QTest::newRow("flow, row 3") << 3 << 0 << "10"
                                     << "Enter flow value:"
                                     << "Enter flow value"
                                     << "S 440 2.329"
                                     << "Flow3 = 10.0021";
    }
    // For the flow row, 10 / 4.294606 is about 2.3285 and is sent as 2.329. Read back, 2.329 *
    // 4.294606 = 10.002137, so the cell shows 10.0021 and not the 10 that was entered.
    void editWritesThePointAndReloads() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, answer);
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QFETCH(QString, sent);
        QFETCH(QString, shown);
        QVERIFY(Open());
        rig->prompts.inputAnswers << answer;
        // The click returns after the prompt, the write and the reload are done, so no wait is
        // needed before the checks.
        ClickCell(row, column);

        QCOMPARE(rig->prompts.Inputs(), QStringList{prompt});
        QCOMPARE(rig->prompts.shown.first().title, title);
        // The single write comes first, followed by a complete load that sends the password again:
        // 45 requests in total.
        Requests expected{sent.toStdString()};
        const Requests reload = LoadRequests(436);
        expected.insert(expected.end(), reload.begin(), reload.end());
        QCOMPARE(rig->Requests(), expected);
        QCOMPARE(window->LoadsDone(), 2);
        QCOMPARE(Cell(row, column), shown);
    }

    void editsThatWriteNothing_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("messages");
        // An empty answer counts as cancelling, so it ends the edit without a message.
        QTest::newRow("cancelled flow") << 2 << 0 << "" << 0;
        QTest::newRow("cancelled correction") << 2 << 1 << "" << 0;
        // A carriage return ends a command, so this answer would reach the meter as two. It is
        // refused with a message before anything is sent.
        QTest::newRow("line break in a correction") << 2 << 1 << "1\rS 57 2" << 1;
        // The euro sign has no place in Latin-1, so the text cannot be sent one byte per
        // character.
        QTest::newRow("a character beyond single-byte text in a correction")
            << 2 << 1 << QString::fromUtf8("1\u20ac") << 1;
        // The title row belongs to no point; clicking it does nothing and gives no message.
        QTest::newRow("title row") << 0 << 1 << "5" << 0;
    }
    void editsThatWriteNothing() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, answer);
        QFETCH(int, messages);
        QVERIFY(Open());
        rig->prompts.inputAnswers << answer;
        ClickCell(row, column);
        QCOMPARE(rig->prompts.Messages().size(), messages);
        QVERIFY(rig->Requests().empty());
        // The count stays at the first load, so the edit did not start a reload either.
        QCOMPARE(window->LoadsDone(), 1);
    }

    void nanPointsAreReportedOncePerLoad() {
        emu::Faults faults;
        // From base 436, 437 is the correction of point 1 and 438 the velocity of point 2. One of
        // each kind shows that only the correction raises a message.
        faults.nanParameters = {437, 438};
        // Set before Open, because the first load has to meet the faults.
        rig->meter->setFaults(faults);
        QVERIFY(Open());
        QCOMPARE(rig->prompts.Messages(), QStringList{QStringLiteral(" value is set to NaN for point:1")});
        QCOMPARE(Cell(1, 1), QString()); // left as it was
        QCOMPARE(Cell(2, 0), QStringLiteral("Flow2 NaN"));
        // The rest of point 2 is still read, so a NaN does not stop the load.
        QCOMPARE(Cell(2, 1), QStringLiteral("Corr2 = -0.9"));

        // The reload after an edit reports it again, once.
        rig->prompts.inputAnswers << QStringLiteral("0.4");
        // Point 3 is edited because its own values are valid; the message then comes from the
        // reload.
        ClickCell(3, 1);
        QCOMPARE(rig->prompts.Messages().size(), 2);
        QCOMPARE(rig->prompts.Messages()[1], QStringLiteral(" value is set to NaN for point:1"));
    }

    void printProducesAPage() {
        QVERIFY(Open());
        const QString file = rig->folder.filePath(QStringLiteral("kfactor.pdf"));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        QVERIFY(window->PrintForm(printer));
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // The lookahead skips "/Type /Pages", the node that groups the pages, so just the pages
        // themselves are counted.
        const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
        QCOMPARE(QString::fromLatin1(bytes).count(page), 1);
        QVERIFY(bytes.contains("/Subtype /Image")); // the grid's picture
        QVERIFY(rig->prompts.shown.isEmpty());
        // Printing uses what the grid already holds and asks the meter for nothing.
        QVERIFY(rig->Requests().empty());
    }

    // Closed during the print's wait, the window prints nothing: no page with the title alone.
    void closingDuringThePrintCancelsIt() {
        QVERIFY(Open());
        const QString file = rig->folder.filePath(QStringLiteral("kfactor.pdf"));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // The first events handled are those of the print's wait.
        QTimer::singleShot(0, window.data(), &QWidget::close);
        // The close is queued before this call and runs when PrintForm processes events. PrintForm
        // must notice it, return false and leave no file behind.
        QVERIFY(!window->PrintForm(printer));
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(rig->prompts.shown.isEmpty());
        // Deletion follows the close through the event loop, so the test waits for the pointer to
        // become null.
        QTRY_VERIFY(window.isNull());
    }

    void printWithoutAPrinterSaysSo() {
        // With a default printer the click below would not reach the message this test expects, so
        // the test is skipped.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a default printer");
        QVERIFY(Open());
        window->Command_print->click();
        QCOMPARE(rig->prompts.Messages().size(), 1);
        QVERIFY(rig->prompts.Messages()[0].contains(QStringLiteral("printer")));
    }

    void exitClosesWithoutWriting() {
        QVERIFY(Open());
        window->Command_exit->click();
        QTRY_VERIFY(window.isNull());
        // The transcript was emptied after the load, so any request here would have been caused by
        // closing the window.
        QVERIFY(rig->Requests().empty());
    }
};

QTEST_MAIN(TestKfactor)
#include "tst_kfactor.moc"
