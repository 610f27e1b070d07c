// The CAL window against the meter emulator: runs and their verdicts, the stop request, the
// bounds on a meter that never ends its countdown, the log file choice.
#include "core/app/BrandProfile.h"
#include "core/cal/CalLog.h"
#include "core/tables/NumberText.h"
#include "support/ui/ChooserDrivers.h"
#include "support/ui/WindowRig.h"
#include "ui/cal/CalLogViewer.h"
#include "ui/cal/CalWindow.h"
#include "ui/widgets/FittedText.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {
// Acts once the condition holds, from the event loop of whatever wait is running then (a run
// of the CAL window waits beneath the test).
void WhenTrue(std::function<bool()> condition, std::function<void()> act) {
    // Both functions are copied into the timer and into each retry. Test variables they hold by
    // reference must live until the action has run, and a condition that does not come true is
    // polled without limit.
    QTimer::singleShot(10, [condition, act] {
        if (!condition())
            return WhenTrue(condition, act);
        act();
    });
}

// The requests from the first match on, or an empty list when there is none.
std::vector<std::string> From(const std::vector<std::string>& requests, const std::string& first) {
    auto start = std::find(requests.begin(), requests.end(), first);
    return {start, requests.end()};
}

bool Contains(const std::vector<std::string>& requests, const std::string& request) {
    return std::find(requests.begin(), requests.end(), request) != requests.end();
}

// The reads that end a run with a result, in this order; the tests compare them with the last four
// requests.
const std::vector<std::string> ClosingReads{"R 270", "R 034", "R 012", "R 038"};

// A rig, a log inside its folder and a shown window. The window goes in the destructor body,
// before the rig it refers to is destroyed as a member. Through the QPointer this is harmless when
// a test has already closed the window.
struct CalFixture {
    WindowRig rig;
    QString logPath;
    QPointer<CalWindow> window;

    ~CalFixture() { delete window; }

    bool Start(emu::Options options = {}) {
        if (!rig.StartMeter(5, std::move(options)) || !rig.OpenMainPort(5))
            return false;
        logPath = rig.folder.filePath(QStringLiteral("CAL_log.txt"));
        // Stored before the window is built, so that it opens with the log in the test folder and
        // not with the default path.
        rig.settings.SaveSetting(QStringLiteral("ZRO"), QStringLiteral("Filename"), logPath);
        window = new CalWindow(*rig.app);
        window->show();
        return true;
    }
    // A run starts with "S 57 173"; cutting there leaves out what the window asked while opening.
    std::vector<std::string> RunRequests() const { return From(rig.Requests(), "S 57 173"); }
    // An empty serial number gives the last line of the log, whichever meter wrote it.
    QString Record() const { return LastCalRecord(logPath, QString()); }
};
} // namespace

// Pressing the button, or calling Zero_Check_Verify, returns when the run is over. A test that
// must act during a run therefore arranges it beforehand with WhenTrue or a timer, and checks the
// outcome afterwards.
class TestCalWindow : public QObject {
    Q_OBJECT
private slots:
    void loadShowsTheProfileAndTheDefaultLog() {
        WindowRig rig;
        // An empty stored name makes the window fall back to the default log path checked below.
        rig.settings.SaveSetting(QStringLiteral("ZRO"), QStringLiteral("Filename"), QString());
        CalWindow window(*rig.app);
        QCOMPARE(window.windowTitle(), QStringLiteral("NorixView CAL Menu 1.0.0"));
        QCOMPARE(window.Command_verify->text(), QStringLiteral("Perform CAL"));
        QCOMPARE(window.Command_certificate->text(), QStringLiteral("CAL Certificate"));
        QCOMPARE(window.Text_performed_by->text(), QStringLiteral(" "));
        QVERIFY(window.Label_result->isHidden());
        QCOMPARE(window.CalLogFilename, HostPath(QStringLiteral("c:\\Tavrin\\NorixView\\CAL_log.txt")));
        QCOMPARE(window.Text_log_filename->text(), window.CalLogFilename);
        QVERIFY(window.Text_log_filename->isReadOnly());
    }

    void runJudgesTheMetersDeviation_data() {
        QTest::addColumn<QString>("deviation");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("verify");
        QTest::addColumn<QString>("word");
        QTest::newRow("pass") << "0.12"
                              << "2"
                              << "CAL Pass (0.12)"
                              << "0.12%"
                              << "CAL PASS ";
        // The sign does not matter for the verdict: -0.75 is a warning, not a pass for being below
        // the limit.
        QTest::newRow("warning") << "-0.75"
                                 << "2"
                                 << "CAL Warning (-0.75)"
                                 << "-0.75%"
                                 << "CAL WARNING ";
        // Reaching the limit is already a fail: 1.5 against 1.5. The label shows the meter's own
        // number, "1.5", while the log has two decimals, "1.50%".
        QTest::newRow("fail at the limit") << "1.5"
                                           << "1.5"
                                           << "CAL Fail (1.5)"
                                           << "1.50%"
                                           << "CAL FAIL ";
    }
    void runJudgesTheMetersDeviation() {
        QFETCH(QString, deviation);
        QFETCH(QString, limit);
        QFETCH(QString, result);
        QFETCH(QString, verify);
        QFETCH(QString, word);
        CalFixture f;
        emu::Options options;
        options.calSeconds = 3; // long enough for the deviation read on the fourth pass
        QVERIFY(f.Start(options));
        // The meter answers parameter 266 with the deviation and 270 with the limit, so both are
        // set before the run reads them.
        f.rig.meter->setValue(266, deviation.toStdString());
        f.rig.meter->setValue(270, limit.toStdString());
        f.window->Text_performed_by->setText(QStringLiteral("A. Tech"));
        // An emptied tag must be recorded as one blank, and the comment below must lose its
        // leading blank.
        f.window->Text_meter_tag->clear();
        f.window->Text_comments->setText(QStringLiteral(" stack 3"));

        f.window->Command_verify->click();

        QCOMPARE(f.window->Label_result->text(), result);
        QVERIFY(f.window->Label_result->isVisible());
        QVERIFY(TextFitsLabel(*f.window->Label_result));
        // After a run the caption has a blank on either side, unlike the "Perform CAL" of a
        // freshly opened window.
        QCOMPARE(f.window->Command_verify->text(), QStringLiteral(" Perform CAL "));
        QVERIFY(f.window->Command_exit->isEnabled() && f.window->Command_log->isEnabled() &&
                f.window->Command_certificate->isEnabled());
        QVERIFY(!f.window->RunInProgress());

        const std::vector<std::string> requests = f.RunRequests();
        // This check also makes the next one valid: three different reads after "S 57 173" mean at
        // least four requests, so stepping back four from the end stays inside the list.
        QVERIFY(Contains(requests, "R 268") && Contains(requests, "R 106") && Contains(requests, "R 266"));
        QVERIFY(std::equal(ClosingReads.begin(), ClosingReads.end(), requests.end() - 4));

        const QString record = f.Record();
        // The date and time come from the rig's clock, which is what makes 12:00:00 predictable.
        // The verdict keeps its trailing blank and the temperature its leading one.
        const QStringList expected{QStringLiteral("NX104233"),
                                   FormatDate(f.rig.clock.now, QStringLiteral("mmmm dd yyyy")),
                                   QStringLiteral("12:00:00"),
                                   verify,
                                   word,
                                   QStringLiteral(" 21.4 C"),
                                   QStringLiteral("A. Tech"),
                                   QStringLiteral(" "),
                                   QStringLiteral("stack 3")};
        QCOMPARE(record.split(QLatin1Char('\t')), expected);
        // The blank is put into the box as well, not just into the record.
        QCOMPARE(f.window->Text_meter_tag->text(), QStringLiteral(" "));

        f.window->Command_log->click();
        QVERIFY(f.window->LogViewer() && f.window->LogViewer()->isVisible());
        const QStringList shown = f.window->LogViewer()->Text_log->toPlainText().split(QLatin1Char('\n'));
        // Header, two empty lines and the one record of this run.
        QCOMPARE(shown.size(), 4);
        QVERIFY(shown[3].startsWith(QStringLiteral("NX104233 ")));
    }

    // A second click stops the meter's test and frees the Close button at once; the run goes on
    // until the meter reports the end, and a Close meanwhile unloads the window only afterwards.
    void secondClickStopsAndCloseWaitsForTheRun() {
        CalFixture f;
        emu::Options options;
        options.calSeconds = 60;
        QVERIFY(f.Start(options));
        CalWindow* window = f.window;
        QString caption;
        // Noted during the run and checked after it, because a failed QVERIFY inside the callback
        // would leave the callback alone and let the test go on.
        bool exitDisabled = false, refusedClose = false, stopFreedExit = false, verifyHeld = false,
             certificateHeld = false, hiddenByClose = false;
        WhenTrue(
            [window] { return window->Command_verify->text().startsWith(QStringLiteral("  Verifying")); },
            [&] {
                caption = window->Command_verify->text();
                exitDisabled = !window->Command_exit->isEnabled();
                // Before the stop a close is refused and the window stays visible. After the stop
                // the same wish, through Exit, hides it at once.
                window->close();
                refusedClose = window->isVisible();
                window->Command_verify->click();
                stopFreedExit = window->Command_exit->isEnabled() && window->Command_log->isEnabled();
                // The stopped run is still polling the meter, so "Perform CAL" stays disabled and
                // no second run can start on top of it.
                verifyHeld = !window->Command_verify->isEnabled() && window->RunInProgress();
                certificateHeld = !window->Command_certificate->isEnabled();
                window->Command_exit->click();
                hiddenByClose = !window->isVisible();
            });

        // Returns when the run has ended; the callback above fires in one of its waits.
        window->Zero_Check_Verify();

        QVERIFY2(
            QRegularExpression(QStringLiteral("^  Verifying   0\\.     0[56]\\d$")).match(caption).hasMatch(),
            qPrintable(caption));
        QVERIFY(exitDisabled);
        QVERIFY(refusedClose);
        QVERIFY(stopFreedExit);
        QVERIFY(verifyHeld);
        QVERIFY(certificateHeld); // not while the stopped run still polls
        QVERIFY(hiddenByClose);
        QVERIFY(!f.window.isNull()); // still there until its run has returned
        // The deferred deletion needs the event loop. From here on the plain window pointer is
        // dangling, and the checks go through the fixture.
        QTRY_VERIFY(f.window.isNull());

        // A stopped run judges nothing and leaves no record.
        const std::vector<std::string> requests = f.RunRequests();
        QVERIFY(Contains(requests, "S 57 174"));
        // The limit is read for a verdict, so a stopped run must not ask for it.
        QVERIFY(!Contains(requests, "R 270"));
        QVERIFY(!QFileInfo::exists(f.logPath));
        // Closing during the run still stores the log file name.
        QCOMPARE(f.rig.settings.GetSetting(QStringLiteral("ZRO"), QStringLiteral("Filename")), f.logPath);
    }

    // A stop that comes after the meter reported the end of its countdown (in the run's last wait)
    // finds the test finished: the result stands and is recorded.
    void stopAfterTheCountdownEndedKeepsTheResult() {
        CalFixture f;
        emu::Options options;
        // One second brings the countdown to its end quickly, and the caption ending in 000 marks
        // the moment to click.
        options.calSeconds = 1;
        QVERIFY(f.Start(options));
        f.rig.meter->setValue(266, "0.75");
        f.rig.meter->setValue(270, "2");
        CalWindow* window = f.window;
        bool stopFreedExit = false;
        WhenTrue([window] { return window->Command_verify->text().endsWith(QStringLiteral("000")); },
                 [&] {
                     window->Command_verify->click();
                     stopFreedExit = window->Command_exit->isEnabled();
                 });

        window->Zero_Check_Verify();

        QVERIFY(stopFreedExit);
        const std::vector<std::string> requests = f.RunRequests();
        // The stop request is still sent, but the closing reads follow it, which shows that the
        // run went on to its verdict.
        QVERIFY(Contains(requests, "S 57 174"));
        QVERIFY(std::equal(ClosingReads.begin(), ClosingReads.end(), requests.end() - 4));
        QVERIFY(window->Label_result->text().startsWith(QStringLiteral("CAL ")));
        QVERIFY(window->Label_result->text() != QStringLiteral("CAL Stopped"));
        QVERIFY(window->Command_exit->isEnabled() && window->Command_verify->isEnabled());
        QVERIFY(!f.Record().isEmpty());
    }

    // Every text the result label can show fits it in full.
    void resultTextsFitTheLabel_data() {
        QTest::addColumn<QString>("text");
        for (const char* text :
             {"No Answer Detected", "CAL Stopped", "CAL Warning (0.75)", "CAL Warning (-99.99)",
              "CAL Fail (-123.45)", "CAL Fail (10000.)", "CAL Pass (-0.5)"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void resultTextsFitTheLabel() {
        QFETCH(QString, text);
        WindowRig rig;
        CalWindow window(*rig.app);
        window.show();
        // Called directly, so each text can be tried without a run that would produce it.
        window.ShowResult(text);
        QCOMPARE(window.Label_result->text(), text);
        QVERIFY2(TextFitsLabel(*window.Label_result),
                 qPrintable(QStringLiteral("%1 at %2 pt in %3 px")
                                .arg(text)
                                .arg(window.Label_result->font().pointSize())
                                .arg(window.Label_result->width())));
        // A long text may be set in a smaller font to fit, but not below 9 points.
        QVERIFY(window.Label_result->font().pointSize() >= 9);
    }

    // Whoever destroys the window while its run waits, the run ends there without touching it.
    void windowDestroyedDuringARun() {
        CalFixture f;
        emu::Options options;
        options.calSeconds = 60;
        QVERIFY(f.Start(options));
        // A QPointer, so the test sees the deletion as null. The condition is not asked again once
        // the action has run, so it does not touch the deleted window.
        QPointer<CalWindow> window = f.window;
        WhenTrue(
            [window] { return window->Command_verify->text().startsWith(QStringLiteral("  Verifying")); },
            [window] { delete window.data(); });

        // The object is destroyed while its own method waits; coming back from this call without a
        // crash is the main thing tested.
        window->Zero_Check_Verify();

        QVERIFY(window.isNull());
        QVERIFY(!QFileInfo::exists(f.logPath));
    }

    // A countdown that does not end is the meter's failure: the run sends the stop itself, skips
    // the limit and still records CAL FAIL. A stop by the technician, in contrast, leaves no
    // record.
    void meterThatNeverEndsIsAFail() {
        CalFixture f;
        emu::Options options;
        options.calSeconds = 1;
        const auto frozen = std::chrono::steady_clock::now();
        // The emulator gets the same instant at each call, so its countdown stands still while it
        // goes on answering.
        options.clock = [frozen] { return frozen; }; // the countdown never moves
        QVERIFY(f.Start(options));
        // Small bounds let the run give up soon; they belong to the window and can be set once
        // Start has made it.
        f.window->pollingBounds = {3, 1};

        f.window->Command_verify->click();

        QVERIFY2(f.window->Label_result->text().startsWith(QStringLiteral("CAL Fail (")),
                 qPrintable(f.window->Label_result->text()));
        QVERIFY(f.window->Command_exit->isEnabled());
        const std::vector<std::string> requests = f.RunRequests();
        QVERIFY(Contains(requests, "S 57 174"));
        // The fail is decided without comparing the deviation with the limit.
        QVERIFY(!Contains(requests, "R 270"));
        const QString record = f.Record();
        QCOMPARE(GetTabField(record, 1), QStringLiteral("NX104233"));
        QCOMPARE(GetTabField(record, 5), QStringLiteral("CAL FAIL "));
        // The temperature is read even when the run gives up, so the record is complete.
        QCOMPARE(GetTabField(record, 6), QStringLiteral(" 21.4 C"));
    }

    // A run stopped by the technician, or whose meter stopped answering, says nothing about the
    // meter: no verdict, no record, and the window is free again.
    void runWithoutAVerdict_data() {
        QTest::addColumn<QString>("fault"); // what happens once the countdown shows
        QTest::addColumn<QString>("result");
        QTest::newRow("stopped") << "click"
                                 << "CAL Stopped";
        QTest::newRow("meter silent") << "silent"
                                      << "No Answer Detected";
        QTest::newRow("meter unplugged") << "unplug"
                                         << "No Answer Detected";
        QTest::newRow("no limit read") << "mute 270"
                                       << "No Answer Detected";
    }
    void runWithoutAVerdict() {
        QFETCH(QString, fault);
        QFETCH(QString, result);
        CalFixture f;
        emu::Options options;
        // The limit is read after the countdown, so its case needs a short one that ends. The
        // other faults must strike while the countdown is still running, and 60 seconds leaves
        // room for that.
        options.calSeconds = fault == QLatin1String("mute 270") ? 1 : 60;
        QVERIFY(f.Start(options));
        f.window->pollingBounds = {3, 1};
        CalWindow* window = f.window;
        emu::MeterEmulator& meter = *f.rig.meter;
        // This fault can be set before the run, because the meter goes on answering everything
        // except parameter 270. The callback below then matches no branch and does nothing.
        if (fault == QLatin1String("mute 270")) {
            emu::Faults faults;
            faults.mutedParameters = {270};
            meter.setFaults(faults);
        }
        WhenTrue(
            [window] { return window->Command_verify->text().startsWith(QStringLiteral("  Verifying")); },
            [&] {
                if (fault == QLatin1String("click")) {
                    window->Command_verify->click();
                } else if (fault == QLatin1String("silent")) {
                    emu::Faults faults;
                    faults.silent = true;
                    meter.setFaults(faults);
                } else if (fault == QLatin1String("unplug")) {
                    meter.unplug();
                }
            });

        window->Zero_Check_Verify();

        QCOMPARE(window->Label_result->text(), result);
        QVERIFY(window->Label_result->isVisible());
        QVERIFY(TextFitsLabel(*window->Label_result));
        QVERIFY(window->Command_exit->isEnabled() && window->Command_verify->isEnabled());
        QVERIFY(!window->RunInProgress());
        QVERIFY(!QFileInfo::exists(f.logPath));
        // The meter that was unplugged is plugged in again before the fixture takes the rig down.
        if (fault == QLatin1String("unplug"))
            QVERIFY(meter.replug());
    }

    void unusableFolderSendsNothing() {
        CalFixture f;
        QVERIFY(f.Start());
        // Set on the open window, past the stored setting, so the run itself is the first to meet
        // the missing folder.
        f.window->CalLogFilename = f.rig.folder.filePath(QStringLiteral("missing/CAL_log.txt"));
        f.rig.prompts.messageAnswers = {MsgAnswer::No};
        // Requests from opening the window are dropped, so an empty transcript afterwards proves
        // that the run sent nothing.
        f.rig.meter->clearTranscript();

        f.window->Command_verify->click();

        QCOMPARE(f.rig.prompts.Messages(),
                 QStringList{QStringLiteral("Directory Does Dot Exist, Create a new one?")});
        // Declining the new folder ends the run before the meter is touched, so no test is started
        // whose result could not be recorded.
        QVERIFY(f.rig.Requests().empty());
        QVERIFY(f.window->Command_exit->isEnabled());
        QVERIFY(f.window->Label_result->isHidden());
    }

    // The certificate itself is tested on its own; here only that the button reaches it. The
    // rig has no certificate passwords, so it ends in a message and gives the button back.
    void certificateButtonMakesTheCertificate() {
        CalFixture f;
        QVERIFY(f.Start());
        f.rig.meter->clearTranscript();

        f.window->Command_certificate->click();

        // The first request shows that the click reached the certificate, and the single message
        // shows that it stopped there once.
        QCOMPARE(f.rig.Requests().front(), std::string("R 034"));
        QCOMPARE(f.rig.prompts.Messages().size(), 1);
        QVERIFY(f.window->Command_certificate->isEnabled());
    }

    // While the certificate is made, "Perform CAL" is disabled and starts nothing.
    void noRunDuringTheCertificate() {
        CalFixture f;
        emu::Options options;
        options.calSeconds = 1;
        QVERIFY(f.Start(options));
        f.rig.meter->clearTranscript();
        CalWindow* window = f.window;
        // Starts as true, so the test also fails if the timer below does not fire during the
        // certificate.
        bool verifyEnabled = true;
        // The first events handled are those of the certificate's wait for the meter.
        QTimer::singleShot(0, [&] {
            verifyEnabled = window->Command_verify->isEnabled();
            // Qt ignores click() on a disabled button; the missing "S 57 173" afterwards confirms
            // that no run began.
            window->Command_verify->click();
        });

        window->Command_certificate->click();

        QVERIFY(!verifyEnabled);
        QVERIFY(!Contains(f.rig.Requests(), "S 57 173"));
        QVERIFY(!window->RunInProgress());
        QVERIFY(window->Command_verify->isEnabled() && window->Command_certificate->isEnabled());
    }

    void changeChoosesTheLogFile_data() {
        QTest::addColumn<QString>("chosen"); // inside the test folder; empty: Cancel
        QTest::addColumn<bool>("create");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("folderExists");
        const QString ask = QStringLiteral("Directory Does Dot Exist, Create a new one?");
        // Cancel gives an empty path, which is reported as invalid, and the stored name stays in
        // use.
        QTest::newRow("cancelled") << QString() << false
                                   << QStringList{QStringLiteral(
                                          "Invalid or Write Protected Path Selected, Try Again")}
                                   << true;
        QTest::newRow("folder with files") << "other.txt" << false << QStringList() << true;
        // Both missing levels, "new" and "deeper", are made after a single question.
        QTest::newRow("new folder created") << "new/deeper/CAL.txt" << true << QStringList{ask} << true;
        // Declining leaves the folder unmade, yet the chosen name is still taken over; the next
        // run asks about the folder again.
        QTest::newRow("new folder declined") << "new/CAL.txt" << false << QStringList{ask} << false;
    }
    void changeChoosesTheLogFile() {
        QFETCH(QString, chosen);
        QFETCH(bool, create);
        QFETCH(QStringList, messages);
        QFETCH(bool, folderExists);
        WindowRig rig;
        const QString stored = rig.folder.filePath(QStringLiteral("CAL_log.txt"));
        rig.settings.SaveSetting(QStringLiteral("ZRO"), QStringLiteral("Filename"), stored);
        QPointer<CalWindow> window = new CalWindow(*rig.app);
        window->show();
        const QString path = chosen.isEmpty() ? QString() : rig.folder.filePath(chosen);
        rig.prompts.messageAnswers = {create ? MsgAnswer::Yes : MsgAnswer::No};
        // Scheduled before the click, because the click does not return until the chooser has been
        // answered.
        AnswerFileChooser(window, *rig.app, path);

        window->Command_filename->click();

        QCOMPARE(rig.prompts.Messages(), messages);
        const QString expected = path.isEmpty() ? stored : path;
        QCOMPARE(window->CalLogFilename, expected);
        QCOMPARE(window->Text_log_filename->text(), expected);
        QCOMPARE(QDir(QFileInfo(expected).path()).exists(), folderExists);
        // Kept only by Close.
        QCOMPARE(rig.settings.GetSetting(QStringLiteral("ZRO"), QStringLiteral("Filename")), stored);
        // Exit writes the name to the settings; until then the change lives in the window alone.
        window->Command_exit->click();
        QCOMPARE(rig.settings.GetSetting(QStringLiteral("ZRO"), QStringLiteral("Filename")), expected);
        QTRY_VERIFY(window.isNull());
    }
};

QTEST_MAIN(TestCalWindow)
#include "tst_cal_window.moc"
