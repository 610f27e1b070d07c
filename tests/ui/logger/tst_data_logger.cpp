// The data logger window against the emulator: load, the interval lists, the file choice, the
// start's refusals, a logging run driven tick by tick on a scripted clock (read back from the
// workbook it writes), the overwrite question, failed saves, and the run outliving its window.
#include "core/logger/DataLogRun.h"
#include "support/XlsxReadBack.h"
#include "ui/logger/DataLoggerWindow.h"

#include "core/app/FolderProcedures.h"
#include "core/platform/Workbook.h"
#include "core/tables/NumberText.h"
#include "support/ui/ChooserDrivers.h"
#include "support/ui/WindowRig.h"
#include "ui/dialogs/FileChooser.h"
#include "ui/dialogs/FileChooserWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using Requests = std::vector<std::string>;

namespace {
// The ampersand marks the access key. A button's text() returns it unstripped, so the captions
// compared by the tests must hold it too.
const QString StartCaption = QStringLiteral("St&art Data Logging");
const QString StopCaption = QStringLiteral("St&op Data Logging");

// List rows of the offered parameters.
enum Row { CsvRow = 0, FlowRow = 1, VelocityRow = 2, GasTempRow = 3, TotalRow = 4, ElapsedRow = 5 };

// Opening for writing alone empties a file that exists. A failed open or a short write both give
// false, so a caller can put the whole call in QVERIFY.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened reads as empty, so a comparison with known, non-empty content also
// fails when the file is gone.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the line a sample should leave in RecentLines. Each value in `values` brings its own two
// trailing blanks, so 12.5 and 21.46 are passed as "12.5  21.5  " and a value not read is just its
// two blanks.
QString BoxLine(double when, const QString& values) {
    return FormatDate(when, QStringLiteral("m/d/yy hh:mm:ss  ")) + values + QStringLiteral("\r\n");
}
} // namespace

// Each test gets a fresh rig (application, emulated meter, settings, scripted prompts and clock)
// and opens the window itself. The logging state and the run are reached through the rig's
// application, not through the window, so a test can delete the window and still look at both.
class TestDataLogger : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowRig> rig;
    // Turns null by itself when the window is destroyed, which is how the tests see that a closed
    // window has really gone and why cleanup may delete it without asking.
    QPointer<DataLoggerWindow> window;
    // Ends in a slash and is not created by init, so a start meets a missing folder unless the
    // test makes it first.
    QString logFolder;
    QString logPath;

    // Belongs to the application, so the selection and the recent lines are still there for the
    // next window.
    LoggerState& State() { return rig->app->logger; }
    DataLogRun& Run() { return LoggerRun(*rig->app); }

    // Has to run before the window is built, which takes the interval and the file name from the
    // settings. The two section names differ by an underscore, and a value stored under the wrong
    // one would not be found.
    void Configure(const QString& sampleTime, const QString& fileName) {
        rig->settings.SaveSetting(QStringLiteral("LogSetting"), QStringLiteral("SampleTime"), sampleTime);
        rig->settings.SaveSetting(QStringLiteral("Log_Setting"), QStringLiteral("Filename"), fileName);
    }
    // Opens the window with its grid refresh held, so the test drives every read.
    void Open() {
        // The settings must be in place by now. The refresh timer is stopped before any event loop
        // can fire it, and the transcript is emptied last, so that Requests() lists just what the
        // test itself causes.
        window = new DataLoggerWindow(*rig->app);
        window->tmrUpdateGrid.stop();
        window->show();
        rig->meter->clearTranscript();
    }
    // Adds to the selection and leaves earlier rows selected; loggingRun relies on this when it
    // adds Total to Flow and Gas_temp.
    void Choose(std::initializer_list<int> rows) {
        for (int row : rows)
            window->lstParms->item(row)->setSelected(true);
    }
    // setCurrentIndex does not emit activated(), which Qt keeps for a user's choice, so the signal
    // is sent by hand to reach the window's handler.
    void ClickList(QComboBox* list, int index) {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    QStringList ListTexts() const {
        return {window->Combo_hr->currentText(), window->Combo_min->currentText(),
                window->Combo_sec->currentText()};
    }
    // Logging started from the window into logPath, on `rows` read once, at `sampleTime` seconds.
    void StartLogging(const QString& sampleTime, std::initializer_list<int> rows) {
        // The order matters: settings before the window, the selection before the refresh that
        // reads it, and the refresh before the click. The start takes a first sample, so one line
        // and one workbook row exist when this returns.
        Configure(sampleTime, logPath);
        Open();
        Choose(rows);
        window->tmrUpdateGrid_Timer();
        window->btnDataLogEnable->click();
    }
    // The logging timers are driven by hand from here on.
    void HoldLoggingTimers() {
        // Stopped so that real time can't add a sample or a save between two checks. The tests
        // then call the timer procedures directly, and the scripted clock is the one source of
        // time.
        Run().Timer_log.stop();
        Run().Timer_save_to_file.stop();
    }
    void Tick() {
        // The clock moves before the procedure runs, so a sample taken in this tick is stamped
        // with the new second and a test can read its time from rig->clock.now afterwards.
        rig->clock.AdvanceSeconds(1);
        Run().Timer_log_Timer();
    }
    void VerifyLoggingOff() {
        // A failed check in a helper returns from the helper, not from the calling test; the test
        // is still marked as failed, but its later lines run.
        QVERIFY(!State().LoggingActive);
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Logging: Off"));
        QCOMPARE(window->btnDataLogEnable->text(), StartCaption);
        QVERIFY(window->btnDataLogEnable->isEnabled());
        QVERIFY(window->Command_exit->isEnabled());
        QVERIFY(!Run().Timer_log.isActive());
        QVERIFY(!Run().Timer_save_to_file.isActive());
    }
    // Leaves the two run timers out, because callers such as theRunOutlivesTheWindow have already
    // held them. A test that cares checks them itself before HoldLoggingTimers.
    void VerifyLoggingOn() {
        QVERIFY(State().LoggingActive);
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Logging: On"));
        QCOMPARE(window->btnDataLogEnable->text(), StopCaption);
        QVERIFY(!window->Command_exit->isEnabled());
    }

private slots:
    void init() {
        // A new rig for each test keeps settings, prompts and files of one test out of the next.
        // The meter has to be up before the port is opened to it.
        rig = std::make_unique<WindowRig>();
        QVERIFY(rig->StartMeter());
        QVERIFY(rig->OpenMainPort());
        // The unit texts set below end up in the grid names and the column headers, such as "Flow
        // [SCFM]" and "Total [SCF]".
        FillUnitTablesAndDictionary(rig->app->unitTables, rig->app->parameterTables);
        rig->app->units.FlowUnitText = QStringLiteral("SCFM");
        rig->app->units.TotalUnitText = QStringLiteral("SCF");
        rig->app->units.TemperatureUnitText = QStringLiteral("Deg C");
        // The numbers are the meter's parameter numbers, not list rows: 0 is Flow, 12 Gas_temp and
        // 20 Total. They come back in the transcript as "R 0", "R 12" and "R 20".
        rig->meter->setValue(0, "12.5");
        rig->meter->setValue(12, "21.46");
        rig->meter->setValue(20, "100");
        logFolder = rig->folder.filePath(QStringLiteral("logs")) + QLatin1Char('/');
        logPath = logFolder + QStringLiteral("run.xlsx");
    }
    void cleanup() {
        // The window holds a reference to the rig's application, so it must go first. Deleting a
        // null pointer does nothing, which covers tests whose window has already closed itself.
        delete window.data();
        rig.reset();
    }

    void loadShowsTheWindow() {
        // Built directly instead of through Open(), which would stop the refresh timer checked
        // next. No settings are stored either, so the defaults show.
        window = new DataLoggerWindow(*rig->app);
        QVERIFY(window->tmrUpdateGrid.isActive());
        QCOMPARE(window->windowTitle(), QStringLiteral("NorixView Data Logger 1.0.0"));
        // Just the end is compared, since the folder in front of it depends on the machine and the
        // user.
        QVERIFY(window->txtDataLogFilename->text().endsWith(QStringLiteral("/Tavrin/NorixView/test1.xlsx")));
        QVERIFY(!window->txtDataLogFilename->isEnabled());
        QCOMPARE(State().LogFilename, window->txtDataLogFilename->text());
        QStringList names;
        for (int row = 0; row < window->lstParms->count(); ++row)
            names << window->lstParms->item(row)->text();
        // The same order as the Row enum; a change here has to be made there too, or Choose would
        // select other parameters.
        QCOMPARE(names, (QStringList{"Csv", "Flow", "FloVel_mhr", "Gas_temp", "Total", "ElapsedTime[Hrs]"}));
        QCOMPARE(window->MSFlexGrid1->rowCount(), 1);
        QCOMPARE(window->MSFlexGrid1->item(0, 0)->text(), QStringLiteral("Index"));
        QCOMPARE(window->MSFlexGrid1->item(0, 1)->text(), QStringLiteral("Name"));
        QCOMPARE(window->MSFlexGrid1->item(0, 2)->text(), QStringLiteral("Value"));
        // The lists start at 00 and include their last number: 0 to 24 makes 25 hours, and 0 to 60
        // makes 61 minutes or seconds.
        QCOMPARE(window->Combo_hr->count(), 25);
        QCOMPARE(window->Combo_min->itemText(60), QStringLiteral("60"));
        QCOMPARE(window->Combo_sec->count(), 61);
        QCOMPARE(ListTexts(), (QStringList{"00", "00", "05"}));
        VerifyLoggingOff();
        QVERIFY(rig->prompts.shown.isEmpty());
    }

    // The stored interval is one number of seconds, split over the three lists: 3599 is 59 * 60 +
    // 59, so it shows as 00, 59, 59. One second more carries into the hours.
    void intervalLoad_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("countdown");
        QTest::newRow("45") << "45" << QStringList{"00", "00", "45"} << 45 << 45;
        QTest::newRow("3599") << "3599" << QStringList{"00", "59", "59"} << 3599 << 3599;
        QTest::newRow("3600") << "3600" << QStringList{"01", "00", "00"} << 3600 << 3600;
        // The lists and the interval are raised to 1, while the countdown starts from the stored
        // 0; hence the separate column for it.
        QTest::newRow("0 becomes 1") << "0" << QStringList{"00", "00", "01"} << 1 << 0;
        // Falls back to the five seconds that a window without any stored setting shows.
        QTest::newRow("beyond the lists") << "40000" << QStringList{"00", "00", "05"} << 5 << 5;
    }
    void intervalLoad() {
        QFETCH(QString, stored);
        QFETCH(QStringList, lists);
        QFETCH(int, seconds);
        QFETCH(int, countdown);
        Configure(stored, logPath);
        Open();
        QCOMPARE(ListTexts(), lists);
        QCOMPARE(window->SampleSeconds(), seconds);
        QCOMPARE(Run().SampleSeconds, seconds);
        QCOMPARE(Run().SampleCountdown, countdown);
        QVERIFY(rig->prompts.shown.isEmpty());
    }

    // The fourth position names the list that is clicked: 0 for hours, 1 for minutes, 2 for
    // seconds. It matters because the same three zeros give 1 second after a click on the seconds
    // and 0 after a click on the minutes.
    void intervalLists_data() {
        QTest::addColumn<QList<int>>("positions"); // hours, minutes, seconds; then the list clicked
        QTest::addColumn<int>("seconds");          // -1: refused
        QTest::addColumn<QStringList>("lists");
        QTest::newRow("seconds 00 selects 01")
            << QList<int>{0, 0, 0, 2} << 1 << QStringList{"00", "00", "01"};
        QTest::newRow("minutes 00 leaves zero")
            << QList<int>{0, 0, 0, 1} << 0 << QStringList{"00", "00", "00"};
        QTest::newRow("one hour of minutes")
            << QList<int>{0, 60, 60, 1} << 3660 << QStringList{"00", "60", "60"};
        // 9 * 3600 + 6 * 60 + 7 = 32767 is the largest interval taken. The next row is 32768 and
        // must be refused with the lists put back to the stored 45.
        QTest::newRow("longest") << QList<int>{9, 6, 7, 0} << 32767 << QStringList{"09", "06", "07"};
        QTest::newRow("one second more") << QList<int>{9, 6, 8, 2} << -1 << QStringList{"00", "00", "45"};
        QTest::newRow("10 hours") << QList<int>{10, 0, 45, 0} << -1 << QStringList{"00", "00", "45"};
        QTest::newRow("24 hours") << QList<int>{24, 0, 0, 0} << -1 << QStringList{"00", "00", "45"};
    }
    void intervalLists() {
        QFETCH(QList<int>, positions);
        QFETCH(int, seconds);
        QFETCH(QStringList, lists);
        Configure(QStringLiteral("45"), logPath);
        Open();
        // Setting the index alone does not reach the window's handler, so the three positions are
        // in place before the single click that makes the window add them up.
        QComboBox* boxes[] = {window->Combo_hr, window->Combo_min, window->Combo_sec};
        for (int i = 0; i < 3; ++i)
            boxes[i]->setCurrentIndex(positions[i]);
        // The fourth position picks the list, and that list's own position is the index sent with
        // the click.
        ClickList(boxes[positions[3]], positions[positions[3]]);

        QCOMPARE(ListTexts(), lists);
        QCOMPARE(Run().SampleSeconds, seconds < 0 ? 45 : seconds);
        if (seconds < 0) {
            QCOMPARE(rig->prompts.Messages().size(), 1);
            QCOMPARE(rig->prompts.shown[0].icon, MsgIcon::Warning);
            // The next click is counted from the interval that was kept.
            ClickList(window->Combo_min, 1);
            // 1 minute and the kept 45 seconds make 105. Had the refused positions stayed behind
            // in the lists, the sum would be another.
            QCOMPARE(Run().SampleSeconds, 105);
        } else {
            QVERIFY(rig->prompts.shown.isEmpty());
        }
    }

    // The ending is compared with its case, so "NEXT.XLS" is refused while "next.xls" is taken.
    // Cancel counts as a name without the right ending and gets the same message.
    void selectWantsAnExcelName_data() {
        QTest::addColumn<QString>("answer"); // "" : Cancel
        QTest::addColumn<bool>("taken");
        QTest::newRow("xlsx") << "next.xlsx" << true;
        QTest::newRow("xls") << "next.xls" << true;
        QTest::newRow("text file") << "next.txt" << false;
        QTest::newRow("capitals") << "NEXT.XLS" << false;
        QTest::newRow("cancel") << "" << false;
    }
    void selectWantsAnExcelName() {
        QFETCH(QString, answer);
        QFETCH(bool, taken);
        Configure(QStringLiteral("5"), logPath);
        Open();
        const QString chosen = answer.isEmpty() ? QString() : rig->folder.filePath(answer);
        // Queued before the click, because the click does not return until the chooser is
        // answered. The zero timer fires inside the chooser's own event loop, when there is a
        // chooser to find.
        QTimer::singleShot(0, this, [this, chosen] {
            FileChooserWindow* chooser = CurrentFileChooser(*rig->app);
            QVERIFY(chooser);
            if (chosen.isEmpty()) {
                chooser->CancelButton()->click();
            } else {
                chooser->PathBox()->setText(chosen);
                chooser->OkButton()->click();
            }
        });
        window->Command_excel_file_select->click();

        // A refusal must leave the old path in all three places: the state, the text box and the
        // stored setting.
        const QString expected = taken ? chosen : logPath;
        QCOMPARE(State().LogFilename, expected);
        QCOMPARE(window->txtDataLogFilename->text(), expected);
        QCOMPARE(rig->settings.GetSetting(QStringLiteral("Log_Setting"), QStringLiteral("Filename")),
                 expected);
        QCOMPARE(rig->prompts.Messages(),
                 taken ? QStringList()
                       : QStringList{QStringLiteral("Log Filename needs to be an Excel type")});
    }

    void gridShowsTheReadings() {
        Configure(QStringLiteral("5"), logPath);
        rig->meter->setValue(8, "0.125");
        Open();
        Choose({FlowRow, VelocityRow, GasTempRow});
        window->tmrUpdateGrid_Timer();
        // One refresh asks for each selected parameter twice, in list order. loggingRun counts on
        // the same pairs when it tells the grid's requests from the run's.
        QCOMPARE(rig->Requests(), (Requests{"R 0", "R 0", "R 8", "R 8", "R 12", "R 12"}));
        // One entry for each selected row, in list order and with all its decimals; rounding is
        // left to the text box.
        QCOMPARE(State().LatestValues, (std::vector<std::optional<double>>{12.5, 0.125, 21.46}));
        QTableWidget* grid = window->MSFlexGrid1;
        QCOMPARE(grid->rowCount(), 4);
        // The Index column shows the meter's parameter number, not the list row: Gas_temp is row 3
        // of the list but has index 12.
        const QStringList expected[] = {{"Index", "Name", "Value"},
                                        {"0", "Flow [SCFM]", "12.5"},
                                        {"8", "FloVel_mhr [m/hr]", "0.125"},
                                        {"12", "Gas_temp [Deg C]", "21.46"}};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                QCOMPARE(grid->item(row, column)->text(), expected[row][column]);

        // A read without a valid reply is "not read", never a number; the grid keeps the last value.
        emu::Faults silent;
        silent.silent = true;
        rig->meter->setFaults(silent);
        window->lstParms->item(VelocityRow)->setSelected(false);
        window->tmrUpdateGrid_Timer();
        // The header and two parameters. With velocity deselected, Gas_temp moves up from grid row
        // 3 to row 2.
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(State().LatestValues, (std::vector<std::optional<double>>{std::nullopt, std::nullopt}));
        QCOMPARE(grid->item(1, 2), nullptr);
        QCOMPARE(grid->item(2, 1)->text(), QStringLiteral("Gas_temp [Deg C]"));
    }

    // The rows follow the start's checks in order: selection, interval, folder, then a test file
    // in the folder. The first check that fails ends the start, so the first two rows expect no
    // folder question although the folder is missing.
    void startRefusals_data() {
        QTest::addColumn<QString>("fileName"); // "logs": the test's missing folder
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("zeroInterval");
        QTest::addColumn<bool>("createFolder");
        QTest::addColumn<QString>("message");
        QTest::addColumn<MsgIcon>("icon");
        QTest::addColumn<QString>("title");
        QTest::newRow("no parameter")
            << "logs" << false << false << true << "Please choose at least one parameter to log"
            << MsgIcon::Warning << "Note";
        QTest::newRow("zero interval")
            << "logs" << true << true << true << "Sample Time Interval is zero, select it and try again"
            << MsgIcon::None << "";
        QTest::newRow("folder answered No") << "logs" << true << false << false << "" << MsgIcon::None << "";
        // "afile" is an ordinary file, so no folder can be made beneath it even after the answer
        // Yes.
        QTest::newRow("folder cannot be made") << "afile/sub/run.xlsx" << true << false << true
                                               << "Error creating folder, Err = 0003" << MsgIcon::None << "";
        // /proc exists, so there is no folder question, but it takes no new files. That brings the
        // start as far as its test file and fails it there.
        QTest::newRow("unwritable folder")
            << "/proc/run.xlsx" << true << false << true
            << "Error creating test file in folder:/proc/.\r Please change filename or folder."
            << MsgIcon::Error << "Error";
    }
    void startRefusals() {
        QFETCH(QString, fileName);
        QFETCH(bool, choose);
        QFETCH(bool, zeroInterval);
        QFETCH(bool, createFolder);
        QFETCH(QString, message);
        QFETCH(MsgIcon, icon);
        QFETCH(QString, title);
        QFile blocker(rig->folder.filePath(QStringLiteral("afile")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Three kinds of name: the missing log folder, an absolute path taken as it is, and a path
        // below the rig's temporary folder.
        const QString path = fileName == QStringLiteral("logs")      ? logPath
                             : fileName.startsWith(QLatin1Char('/')) ? fileName
                                                                     : rig->folder.filePath(fileName);
        // 60 seconds shows as 00, 01, 00, so a single click on minutes 00 brings the interval to
        // zero. A click on seconds 00 would not do, since it jumps to 01.
        Configure(QStringLiteral("60"), path);
        Open();
        if (choose)
            Choose({FlowRow});
        if (zeroInterval)
            ClickList(window->Combo_min, 0);
        rig->prompts.messageAnswers << (createFolder ? MsgAnswer::Yes : MsgAnswer::No);
        window->btnDataLogEnable->click();

        QStringList expected;
        // Keeps the closing slash, as the expected "/proc/." in the message and the "junk.txt"
        // joined on below both need.
        const QString folder = FolderOfPath(path);
        // The question is expected when the folder is missing, and only once selection and
        // interval have passed. /proc is a folder already, so its row skips it.
        if (!QFileInfo(folder).isDir() || fileName == QStringLiteral("logs"))
            if (choose && !zeroInterval)
                expected << QStringLiteral("Directory :") + folder +
                                QStringLiteral(" does not exist.?\rDo you wish to create it?");
        if (!message.isEmpty())
            expected << message;
        QCOMPARE(rig->prompts.Messages(), expected);
        // With No as the answer nothing follows the question, so the last box is the question
        // itself and its Yes and No buttons are checked instead.
        const ScriptedPrompts::Shown& last = rig->prompts.shown.last();
        if (!message.isEmpty()) {
            QCOMPARE(last.icon, icon);
            QCOMPARE(last.title, title);
            QCOMPARE(last.buttons, zeroInterval ? MsgButtons::OkCancel : MsgButtons::Ok);
        } else {
            QCOMPARE(last.buttons, MsgButtons::YesNo);
        }
        VerifyLoggingOff();
        // A refused start leaves nothing behind: no open workbook, no log, no test file, no new
        // folder and no line in the box.
        QCOMPARE(Run().ActiveWorkbook(), nullptr);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("junk.txt")));
        if (fileName == QStringLiteral("logs"))
            QVERIFY(!QFileInfo::exists(logFolder));
        QCOMPARE(State().RecentLineCount, 0);
    }

    void loggingRun() {
        Configure(QStringLiteral("3"), logPath);
        Open();
        Choose({FlowRow, GasTempRow});
        window->tmrUpdateGrid_Timer();
        QCOMPARE(State().LatestValues, (std::vector<std::optional<double>>{12.5, 21.46}));
        // The refresh above has sent its own requests. Emptying the transcript here makes the list
        // compared later begin with the run's first sample.
        rig->meter->clearTranscript();

        // The first sample is written at once, in a folder made on request.
        std::vector<double> sampleTimes{rig->clock.now};
        // The sample time is noted before the click because the start samples at once, at the
        // clock's present second.
        window->btnDataLogEnable->click();
        QCOMPARE(rig->prompts.Messages(),
                 QStringList{QStringLiteral("Directory :") + logFolder +
                             QStringLiteral(" does not exist.?\rDo you wish to create it?")});
        QVERIFY(QFileInfo(logFolder).isDir());
        VerifyLoggingOn();
        QVERIFY(Run().Timer_log.isActive());
        QVERIFY(Run().Timer_save_to_file.isActive());
        // Both timers have to be seen running first; from here they stay stopped and Tick() takes
        // their place.
        HoldLoggingTimers();
        QCOMPARE(State().RecentLineCount, 1);
        // The box rounds to one decimal, so 21.46 shows as 21.5. The workbook keeps 21.46, which
        // is checked at D10.
        QCOMPARE(State().RecentLines[0], BoxLine(sampleTimes[0], QStringLiteral("12.5  21.5  ")));

        // Then one sample every third tick.
        Tick();
        QCOMPARE(State().RecentLineCount, 1);
        Tick();
        // The second sample comes two ticks after the click, the later ones three apart. Column B
        // does not follow the clock here but steps by the interval, so B11 is expected to be 3.
        QCOMPARE(State().RecentLineCount, 2);
        sampleTimes.push_back(rig->clock.now);

        // A new selection: an empty row, a new header, its samples under it.
        Choose({TotalRow});
        // Reads the new selection once for the grid. This is the source of the six paired requests
        // in the middle of the expected list.
        window->tmrUpdateGrid_Timer();
        QCOMPARE(State().LatestValues, (std::vector<std::optional<double>>{12.5, 21.46, 100}));
        while (sampleTimes.size() < 9) {
            // The count stops growing at eight, so near the end it can't show that a sample was
            // taken. The request list and the workbook rows below prove that.
            const int before = State().RecentLineCount;
            Tick();
            Tick();
            QCOMPARE(State().RecentLineCount, before);
            Tick();
            sampleTimes.push_back(rig->clock.now);
        }
        // Each sample reads its parameters at its own tick, once; between them only the grid refresh
        // read.
        Requests expected{"R 0", "R 12", "R 0", "R 12", "R 0", "R 0", "R 12", "R 12", "R 20", "R 20"};
        // Samples 2 to 8, seven in all, each with one read of the three parameters. With the four
        // requests of the first two samples and the grid's six, that makes 31.
        for (int sample = 2; sample < 9; ++sample)
            expected.insert(expected.end(), {"R 0", "R 12", "R 20"});
        QCOMPARE(rig->Requests(), expected);

        // The box keeps the last eight lines, oldest first.
        QCOMPARE(State().RecentLineCount, 8);
        // Nine samples were taken, so sample 0 has dropped out and the oldest line is sample 1. It
        // still has two values, because it came before Total was chosen.
        QCOMPARE(State().RecentLines[0], BoxLine(sampleTimes[1], QStringLiteral("12.5  21.5  ")));
        QCOMPARE(State().RecentLines[7], BoxLine(sampleTimes[8], QStringLiteral("12.5  21.5  100.0  ")));
        QVERIFY(State().RecentLines[8].isEmpty());
        // The text widget gives its lines back with a bare line feed, so the carriage return is
        // put on again before comparing with the stored line.
        const QStringList shown =
            window->Text_log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(shown.size(), 8);
        QCOMPARE(shown[0] + QStringLiteral("\r\n"), State().RecentLines[0]);

        window->btnDataLogEnable->click();
        VerifyLoggingOff();
        // Still just the folder question: a stop that saves well shows no box.
        QCOMPARE(rig->prompts.Messages().size(), 1);
        QCOMPARE(Run().ActiveWorkbook(), nullptr);

        const std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(logPath);
        QVERIFY(sheet);
        // Row 9 is the first header, with samples in 10 and 11. Row 12 stays empty, 13 is the
        // second header, and the seven later samples fill 14 to 20.
        QCOMPARE(sheet->Rows(), (QList<int>{9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20}));
        QCOMPARE(sheet->Text("A9"), QStringLiteral("Time Stamp"));
        QCOMPARE(sheet->Text("B9"), QStringLiteral("Time (sec)"));
        QCOMPARE(sheet->Text("C9"), QStringLiteral("Flow [SCFM]"));
        QCOMPARE(sheet->Text("D9"), QStringLiteral("Gas_temp [Deg C]"));
        QVERIFY(!sheet->Has("E9"));
        QVERIFY(sheet->cells["C9"].centred);
        const xlsx::Cell first = sheet->cells["A10"];
        // The time stamp is stored as a number with a date format, so it can be compared exactly
        // with the clock value noted at the sample.
        QCOMPARE(first.number, sampleTimes[0]);
        QCOMPARE(first.numberFormat, QStringLiteral("m/d/yy h:mm:ss"));
        QVERIFY(first.centred);
        QCOMPARE(sheet->Number("B10"), 0.0);
        QCOMPARE(sheet->Number("C10"), 12.5);
        QCOMPARE(sheet->Number("D10"), 21.46);
        QVERIFY(sheet->cells["D10"].centred);
        QCOMPARE(sheet->Number("B11"), 3.0);
        QCOMPARE(sheet->Text("A13"), QStringLiteral("Time Stamp"));
        QCOMPARE(sheet->Text("E13"), QStringLiteral("Total [SCF]"));
        QCOMPARE(sheet->Number("A14"), sampleTimes[2]);
        QCOMPARE(sheet->Number("B14"), 6.0);
        QCOMPARE(sheet->Number("E14"), 100.0);
        // Column B runs on across the new header: the ninth sample is 8 intervals of 3 seconds
        // after the first, hence 24.
        QCOMPARE(sheet->Number("B20"), 24.0);
        QVERIFY(sheet->columnWidths.value(1) >= 18 && sheet->columnWidths.value(1) < 19);
        QVERIFY(sheet->columnWidths.value(6) >= 11 && sheet->columnWidths.value(6) < 12);
        // Nothing but the workbook is left, so the start's test file has been removed again.
        QCOMPARE(QDir(logFolder).entryList(QDir::Files), QStringList{QStringLiteral("run.xlsx")});
    }

    // A row holds what the meter said at its own tick, not the grid's reading of the second before.
    void aRowHoldsTheReadingsOfItsTick() {
        // With an interval of one second, every tick takes a sample. The start's own sample is in
        // row 10, so the tick below lands in row 11.
        StartLogging(QStringLiteral("1"), {FlowRow});
        HoldLoggingTimers();
        window->tmrUpdateGrid_Timer();
        QCOMPARE(State().LatestValues, (std::vector<std::optional<double>>{12.5}));
        // Changed after the refresh, so LatestValues still holds 12.5. A row built from that would
        // show 12.5 and not the 13.5 the meter has at the tick.
        rig->meter->setValue(0, "13.5");
        Tick();
        QCOMPARE(State().RecentLines[1], BoxLine(rig->clock.now, QStringLiteral("13.5  ")));
        window->btnDataLogEnable->click();
        const std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(logPath);
        QVERIFY(sheet);
        QCOMPARE(sheet->Number("C11"), 13.5);
    }

    // A value not read (a "NaN" reply, no reply) leaves its cell or field empty and makes the sample
    // a lost one; the other values of the row are written.
    void valuesNotReadAreEmpty_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("nan"); // else muted
        QTest::newRow("workbook, NaN") << "run.xlsx" << true;
        QTest::newRow("workbook, no reply") << "run.xlsx" << false;
        QTest::newRow("csv, NaN") << "run.csv" << true;
        QTest::newRow("csv, no reply") << "run.csv" << false;
    }
    void valuesNotReadAreEmpty() {
        QFETCH(QString, file);
        QFETCH(bool, nan);
        // The ending of the name decides between workbook and text file, so it has to be set
        // before StartLogging stores it.
        logPath = logFolder + file;
        QVERIFY(QDir().mkpath(logFolder));
        emu::Faults faults;
        (nan ? faults.nanParameters : faults.mutedParameters) = {12};
        // Set before the start, so the first sample is the one that misses Gas_temp (12). Flow
        // still answers, which shows that one missing value does not cost the whole row.
        rig->meter->setFaults(faults);
        StartLogging(QStringLiteral("1"), {FlowRow, GasTempRow});
        HoldLoggingTimers();
        QCOMPARE(State().LatestValues, (std::vector<std::optional<double>>{12.5, std::nullopt}));
        // Four blanks: two behind 12.5, then two behind the empty field, so later values would
        // keep their place.
        QCOMPARE(State().RecentLines[0], BoxLine(rig->clock.now, QStringLiteral("12.5    ")));
        // Default faults are none, so the next tick reads both values and gives a complete row to
        // compare with.
        rig->meter->setFaults({});
        Tick();
        window->btnDataLogEnable->click();
        VerifyLoggingOff();
        // A lost sample is still counted as taken: two taken, one of them lost.
        QCOMPARE(Run().SamplesTaken, qint64(2));
        QCOMPARE(Run().LostSamples, qint64(1));

        if (file.endsWith(QStringLiteral(".csv"))) {
            const QStringList lines =
                QString::fromLatin1(ReadAll(logPath)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 3);
            // Zero seconds, then 12.5, then nothing behind the last comma. The comma is kept so
            // that the columns stay lined up; lines[0] is the header.
            QVERIFY2(lines[1].endsWith(QStringLiteral(",0,12.5,")), qPrintable(lines[1]));
            QVERIFY2(lines[2].endsWith(QStringLiteral(",1,12.5,21.46")), qPrintable(lines[2]));
        } else {
            const std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(logPath);
            QVERIFY(sheet);
            QCOMPARE(sheet->Number("C10"), 12.5);
            // The cell must be absent, since a zero would read as a real temperature.
            QVERIFY(!sheet->Has("D10"));
            QCOMPARE(sheet->Number("D11"), 21.46);
        }
    }

    void overwriteQuestion_data() {
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("OK") << MsgAnswer::Ok;
        QTest::newRow("Cancel") << MsgAnswer::Cancel;
    }
    void overwriteQuestion() {
        QFETCH(MsgAnswer, answer);
        QVERIFY(QDir().mkpath(logFolder));
        // Plain text and not a workbook, so any trace of the old file left after an overwrite
        // would make the read back fail.
        QVERIFY(WriteAll(logPath, "an earlier log"));
        // The start's test file is one of its own, never a file of the technician's.
        const QString junk = logFolder + QStringLiteral("junk.txt");
        QVERIFY(WriteAll(junk, "the technician's notes"));
        Configure(QStringLiteral("5"), logPath);
        Open();
        Choose({FlowRow});
        window->tmrUpdateGrid_Timer();
        rig->prompts.messageAnswers << answer;
        window->btnDataLogEnable->click();

        QCOMPARE(rig->prompts.Messages(),
                 QStringList{QStringLiteral("File ") + logPath +
                             QStringLiteral(" already exists. Do you want to overwrite it?")});
        QCOMPARE(rig->prompts.shown[0].buttons, MsgButtons::OkCancel);
        QCOMPARE(ReadAll(junk), QByteArray("the technician's notes"));
        if (answer == MsgAnswer::Cancel) {
            // Hidden files are listed as well, so that a test file with a hidden name would be
            // noticed if it stayed behind.
            QCOMPARE(QDir(logFolder).entryList(QDir::Files | QDir::Hidden),
                     (QStringList{QStringLiteral("junk.txt"), QStringLiteral("run.xlsx")}));
            VerifyLoggingOff();
            QCOMPARE(State().RecentLineCount, 0);
            QCOMPARE(ReadAll(logPath), QByteArray("an earlier log"));
            return;
        }
        VerifyLoggingOn();
        QVERIFY(Run().Timer_log.isActive());
        HoldLoggingTimers();
        // After OK the old file goes at once, and the new one appears with the first save. In
        // between there is no file under that name, although one sample is already held.
        QVERIFY(!QFileInfo::exists(logPath));
        QCOMPARE(State().RecentLineCount, 1);
        window->btnDataLogEnable->click();
        VerifyLoggingOff();
        const std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(logPath);
        QVERIFY(sheet);
        QCOMPARE(sheet->Number("C10"), 12.5);
    }

    // "Select" during a run, before the run's first save: a workbook that exists already is written
    // over only after the same question the first tick asks.
    void selectDuringARunAsksBeforeOverwriting_data() { overwriteQuestion_data(); }
    void selectDuringARunAsksBeforeOverwriting() {
        QFETCH(MsgAnswer, answer);
        StartLogging(QStringLiteral("5"), {FlowRow});
        VerifyLoggingOn();
        HoldLoggingTimers();
        const QString other = rig->folder.filePath(QStringLiteral("kept.xlsx"));
        // Written after the start, outside the log folder, so the start itself had no reason to
        // ask about it.
        QVERIFY(WriteAll(other, "the technician's workbook"));

        // Drops the folder question of the start, so that the overwrite question is the only
        // message counted from here.
        rig->prompts.shown.clear();
        rig->prompts.messageAnswers << answer;
        // Prepared before the click, which does not return until the chooser has been answered.
        AnswerFileChooser(window, *rig->app, other);
        window->Command_excel_file_select->click();
        QCOMPARE(rig->prompts.Messages(),
                 QStringList{QStringLiteral("File ") + other +
                             QStringLiteral(" already exists. Do you want to overwrite it?")});
        QCOMPARE(rig->prompts.shown[0].buttons, MsgButtons::OkCancel);
        const QString logged = answer == MsgAnswer::Ok ? other : logPath;
        QCOMPARE(State().LogFilename, logged);
        QCOMPARE(window->txtDataLogFilename->text(), logged);

        // The answer given at the selection holds for the save too: the message count stays at
        // one. After Cancel the save goes to the old path.
        Run().Timer_save_to_file_Timer();
        QCOMPARE(rig->prompts.Messages().size(), 1);
        const std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(logged);
        QVERIFY(sheet);
        QCOMPARE(sheet->Number("C10"), 12.5);
        if (answer == MsgAnswer::Cancel) {
            QCOMPARE(ReadAll(other), QByteArray("the technician's workbook"));
        } else {
            // The run had not saved before the name changed, so nothing was ever written under the
            // first name.
            QVERIFY(!QFileInfo::exists(logPath));
        }
        window->btnDataLogEnable->click();
        VerifyLoggingOff();
    }

    // The program ends at once after its last save; a stop's own last save still being written
    // beneath that moment is waited for, so no half-written file is left beside the workbook.
    void programEndWaitsForTheStopsLastSave() {
        StartLogging(QStringLiteral("1"), {FlowRow});
        HoldLoggingTimers();

        // A sample arrives while the stop's periodic save is written, so the stop saves once more.
        QTimer::singleShot(0, this, [this] { Tick(); });
        std::optional<xlsx::Sheet> atProgramEnd;
        bool ended = false;
        QTimer end;
        // A timer of zero fires on each turn of the event loop, so it looks in between the steps
        // of the stop while the click below is still running.
        end.setInterval(0);
        connect(&end, &QTimer::timeout, this, [&] {
            // Waits for the narrow moment when logging is already off but the stop is still busy
            // saving, and acts in it once.
            if (ended || State().LoggingActive || !Run().Stopping())
                return;
            // Set before the save, because the save may run the event loop and this timer would
            // then come in again.
            ended = true;
            Run().SaveBeforeProgramEnd();
            // Read at once, as the program would end here; reading after the click had returned
            // would prove nothing about this moment.
            atProgramEnd = xlsx::ReadSheet(logPath);
        });
        end.start();
        // Both timers do their work inside this click. It returns when the stop is complete.
        window->btnDataLogEnable->click();
        end.stop();

        QVERIFY(ended);
        QVERIFY(atProgramEnd);
        // The header, the start's sample and the one that arrived during the save; row 11 shows
        // that the late sample was not lost.
        QCOMPARE(atProgramEnd->Rows(), (QList<int>{9, 10, 11}));
        VerifyLoggingOff();
    }

    void failedSavesAreReportedAndLoggingGoesOn() {
        StartLogging(QStringLiteral("1"), {FlowRow});
        HoldLoggingTimers();
        // Removes the start's folder question, so that an empty list below means the save raised
        // no message.
        rig->prompts.shown.clear();

        // The periodic save writes the file under its name.
        Run().Timer_save_to_file_Timer();
        QVERIFY(rig->prompts.shown.isEmpty());
        std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(logPath);
        QVERIFY(sheet);
        QCOMPARE(sheet->Rows(), (QList<int>{9, 10}));

        // The folder goes away: every save fails, the samples go on.
        QVERIFY(QDir(logFolder).removeRecursively());
        Tick();
        Run().Timer_save_to_file_Timer();
        const QString notSaved =
            logPath + QStringLiteral(" was not saved.\r\rPossible cause is insufficient "
                                     "permission or file is read-only.\rPlease try changing "
                                     "folder or file name.");
        // One message for one failed save, and the run stays on: the next tick still adds a line.
        QCOMPARE(rig->prompts.Messages(), QStringList{notSaved});
        QVERIFY(State().LoggingActive);
        Tick();
        QCOMPARE(State().RecentLineCount, 3);

        window->btnDataLogEnable->click();
        // The stop tries a last save, which fails like the one before, and then reports the close.
        // Logging still ends and the workbook is let go, so the technician is not stuck in a run
        // that can't be saved.
        QCOMPARE(rig->prompts.Messages(),
                 (QStringList{notSaved, notSaved, QStringLiteral("Error closing file ")}));
        QCOMPARE(rig->prompts.shown.last().icon, MsgIcon::Warning);
        QCOMPARE(rig->prompts.shown.last().title, QStringLiteral("Error"));
        VerifyLoggingOff();
        QCOMPARE(Run().ActiveWorkbook(), nullptr);
    }

    void theRunOutlivesTheWindow() {
        StartLogging(QStringLiteral("1"), {FlowRow, TotalRow});
        HoldLoggingTimers();

        // The close box and Exit are refused while logging.
        QVERIFY(!window->close());
        window->Command_exit->click();
        QVERIFY(window->isVisible());
        QVERIFY(!window->Unloaded());

        // The window goes with its owner; the run goes on without it.
        delete window.data();
        Tick();
        Tick();
        QCOMPARE(State().RecentLineCount, 3);
        // Saves without any window, as at the end of the program. The header and three samples are
        // in the file afterwards, and the run itself is not stopped.
        Run().SaveBeforeProgramEnd();
        const std::optional<xlsx::Sheet> saved = xlsx::ReadSheet(logPath);
        QVERIFY(saved);
        QCOMPARE(saved->Rows(), (QList<int>{9, 10, 11, 12}));
        QCOMPARE(saved->Number("D12"), 100.0);

        Open();
        // The new window has to take over the run as it finds it: caption and status from the
        // state, the selection in the list and the three earlier lines in the box.
        VerifyLoggingOn();
        QVERIFY(window->lstParms->item(FlowRow)->isSelected());
        QVERIFY(window->lstParms->item(TotalRow)->isSelected());
        QVERIFY(!window->lstParms->item(GasTempRow)->isSelected());
        QCOMPARE(window->Text_log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3);

        // Stopped and closed with Exit, the window keeps the interval and goes.
        window->btnDataLogEnable->click();
        VerifyLoggingOff();
        // The interval was one second, so hours and minutes are at zero and 30 on the seconds list
        // is the whole interval.
        ClickList(window->Combo_sec, 30);
        window->Command_exit->click();
        QVERIFY(window->Unloaded());
        // Exit marks the window unloaded at once but it is destroyed later from the event loop, so
        // this has to wait instead of checking straight away.
        QTRY_VERIFY(window.isNull());
        QCOMPARE(rig->settings.GetSetting(QStringLiteral("LogSetting"), QStringLiteral("SampleTime")),
                 QStringLiteral("30"));

        // A third window after the run has stopped: the selection and the lines come from the
        // state, the interval from the setting that Exit stored.
        Open();
        VerifyLoggingOff();
        QVERIFY(window->lstParms->item(FlowRow)->isSelected());
        QVERIFY(window->lstParms->item(TotalRow)->isSelected());
        QCOMPARE(ListTexts(), (QStringList{"00", "00", "30"}));
        QCOMPARE(window->Text_log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3);
        QVERIFY(xlsx::ReadSheet(logPath));
    }

    // Exit while the grid refresh waits for the meter: the refresh ends early and the window goes
    // only after it.
    void exitWhileTheGridWaits() {
        Configure(QStringLiteral("5"), logPath);
        Open();
        Choose({FlowRow, GasTempRow, TotalRow});
        emu::Faults slow;
        slow.delayMs = 300;
        rig->meter->setFaults(slow);
        // Open() stopped this timer. It has to run here, or the later check that Exit stops it
        // would pass without meaning anything.
        window->tmrUpdateGrid.start();
        // Fires after 100 ms, while the first reply is still 200 ms away, so Exit arrives in the
        // middle of a read. It reaches the window because the refresh lets events through while it
        // waits.
        QTimer::singleShot(100, window, [this] { window->Command_exit->click(); });
        window->tmrUpdateGrid_Timer();

        QVERIFY(window->ExitRequested());
        QVERIFY(!window->GridUpdating());
        QVERIFY(!window->tmrUpdateGrid.isActive());
        QVERIFY(window->tmrShutDown.isActive());
        // The refresh is still on the call stack when Exit is clicked, so the window can't be
        // destroyed there. A timer finishes the job after the refresh has returned.
        QVERIFY(!window->Unloaded());
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
        const Requests sent = rig->Requests();
        // Flow was being read when Exit came. Gas_temp and Total were next, and their absence
        // shows that the refresh gave up the rest of the list.
        QVERIFY(std::find(sent.begin(), sent.end(), "R 12") == sent.end());
        QVERIFY(std::find(sent.begin(), sent.end(), "R 20") == sent.end());
    }
};

// Supplies main() with the application object that widgets need, and runs each private slot
// between init and cleanup, once for every row of its _data function.
QTEST_MAIN(TestDataLogger)
#include "tst_data_logger.moc"
