// A fault soak: the main window polling, the data logger logging, the chart windows and the
// configuration screen opened and closed, all against a meter that drops, corrupts, splits and
// pads its replies, answers "NaN" for the temperature and is unplugged and plugged in again once.
// Afterwards the windows must recover, the workbook must hold every sample, and every request the
// meter received must have been well formed. Runs on the real clock for about a minute.
#include "core/link/Frames.h"
#include "core/logger/DataLogRun.h"
#include "core/platform/Clock.h"
#include "support/XlsxReadBack.h"
#include "support/ui/WindowRig.h"
#include "ui/charts/ChartWindow.h"
#include "ui/configuration/ConfigurationScreen.h"
#include "ui/logger/DataLoggerWindow.h"
#include "ui/main_window/MainWindow.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int FaultSeconds = 40;
constexpr int UnplugAtSecond = 20;
constexpr int UnpluggedMs = 2000;
constexpr int SaveIntervalMs = 4000;

// Log list rows of the offered parameters.
enum Row { FlowRow = 1, GasTempRow = 3, TotalRow = 4 };

// The longest time between two ticks of a fast timer: how long the event loop was held up.
class StallWatch : public QObject {
public:
    StallWatch() {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [this] { longest = std::max(longest, sinceLast.restart()); });
    }
    void Start() {
        longest = 0;
        sinceLast.start();
        timer.start();
    }
    qint64 LongestMs() const { return longest; }

private:
    QTimer timer;
    QElapsedTimer sinceLast;
    qint64 longest = 0;
};

// The sample rows of a workbook the logger wrote, checked for holes: row 10 onwards, each with its
// time stamp and its "Time (sec)" one sample interval after the previous one. -1 when the file does
// not open as a workbook or a row is broken.
int CompleteSampleRows(const QString& path, QString* why) {
    const std::optional<xlsx::Sheet> sheet = xlsx::ReadSheet(path);
    if (!sheet) {
        *why = QStringLiteral("not a readable workbook");
        return -1;
    }
    int rows = 0;
    for (int row : sheet->Rows()) {
        if (row < 10)
            continue;
        const QString n = QString::number(row);
        if (row != 10 + rows || !sheet->Has(QStringLiteral("A") + n) ||
            !sheet->Has(QStringLiteral("B") + n) || sheet->Number(QStringLiteral("B") + n) != rows) {
            *why = QStringLiteral("row %1 is broken or out of order").arg(row);
            return -1;
        }
        ++rows;
    }
    return rows;
}

// A frame with its control characters visible, for a failure message.
QString Printable(QString frame) {
    return frame.replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}
} // namespace

class TestFaultSoak : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowRig> rig;
    std::unique_ptr<MainWindow> window;
    SystemClock wallClock;
    StallWatch stalls;
    QString logPath;

    AppState& App() { return *rig->app; }
    DataLogRun& Run() { return LoggerRun(App()); }

    // Keeps the program running for a while, with the windows and timers working.
    void RunFor(int ms) { QTest::qWait(ms); }

    void StartLogging() {
        rig->settings.SaveSetting(QStringLiteral("LogSetting"), QStringLiteral("SampleTime"),
                                  QStringLiteral("1"));
        rig->settings.SaveSetting(QStringLiteral("Log_Setting"), QStringLiteral("Filename"), logPath);
        rig->prompts.inputAnswers << TestSecrets::UserPassword;
        window->OnDataLog();
        QVERIFY(window->logRecorder);
        DataLoggerWindow& logger = *window->logRecorder;
        for (int row : {FlowRow, GasTempRow, TotalRow})
            logger.lstParms->item(row)->setSelected(true);
        logger.btnDataLogEnable->click();
        QVERIFY(App().logger.LoggingActive);
        // Saves come often, so several land while the meter misbehaves.
        Run().Timer_save_to_file.setInterval(SaveIntervalMs);
    }

    void OpenAndCloseConfiguration() {
        window->OnConfigure();
        QVERIFY(window->configScreen);
        QPointer<ConfigurationScreen> screen = window->configScreen;
        QVERIFY(QTest::qWaitFor([&] { return screen.isNull() || !screen->FormLoading; }, 60000));
        QVERIFY(screen);
        QVERIFY(App().run.ConfigOwnsLink);
        RunFor(3000); // its page refresh runs against the faulty meter
        screen->Command_exit->click();
        QVERIFY(QTest::qWaitFor([&] { return screen.isNull(); }, 30000));
        QVERIFY(!App().run.ConfigOwnsLink);
    }

    // Mid-run, the workbook on disk is always a whole one: the last save's, or none yet.
    void CheckWorkbookOnDisk() {
        if (!QFileInfo::exists(logPath))
            return;
        QString why;
        QVERIFY2(CompleteSampleRows(logPath, &why) >= 0, qPrintable(why));
    }

    void CheckTranscript() {
        static const QRegularExpression shape(QStringLiteral("^[RS] \\d{1,3}( [^\\r\\n]*)?\\r[0-9A-F]{2}$"));
        int frames = 0;
        for (const emu::TranscriptEntry& entry : rig->meter->transcript()) {
            if (entry.direction != emu::TranscriptEntry::Direction::Received)
                continue;
            ++frames;
            const QString frame = QString::fromLatin1(entry.bytes);
            QVERIFY2(shape.match(frame).hasMatch(),
                     qPrintable(QStringLiteral("malformed: ") + Printable(frame)));
            const std::string upToCr = entry.bytes.substr(0, entry.bytes.size() - 2);
            QVERIFY2(emu::Checksum(upToCr) == entry.bytes.substr(entry.bytes.size() - 2),
                     qPrintable(QStringLiteral("bad checksum: ") + Printable(frame)));
            QVERIFY(RequestParameterNumber(frame.left(frame.size() - 2)).has_value());
        }
        QVERIFY(frames > 200);
    }

private slots:
    void init() {
        rig = std::make_unique<WindowRig>();
        QVERIFY(rig->StartMeterAndOpen());
        App().platform.clock = &wallClock;
        logPath = rig->folder.filePath(QStringLiteral("logs/soak.xlsx"));
    }
    void cleanup() {
        window.reset();
        rig.reset();
    }

    void windowsSurviveAFaultyMeter() {
        window = std::make_unique<MainWindow>(App());
        window->StartupAfterPortChosen();
        window->show();
        QVERIFY(window->tmrRefresh.isActive());
        StartLogging();
        window->OnCharts();
        QVERIFY(window->chartWindows[0] && window->chartWindows[1]);

        emu::Faults faults;
        faults.dropRate = 0.3;
        faults.corruptRate = 0.1;
        faults.splitRate = 0.2;
        faults.junkRate = 0.1;
        faults.nanParameters = {12};
        rig->meter->clearTranscript();
        rig->meter->setFaults(faults);
        stalls.Start();
        QElapsedTimer soak;
        soak.start();

        RunFor(2000);
        OpenAndCloseConfiguration();
        if (QTest::currentTestFailed())
            return;
        while (soak.elapsed() < UnplugAtSecond * 1000) {
            RunFor(1000);
            CheckWorkbookOnDisk();
        }
        rig->meter->unplug();
        RunFor(UnpluggedMs);
        QVERIFY(rig->meter->replug());
        while (soak.elapsed() < FaultSeconds * 1000) {
            RunFor(1000);
            CheckWorkbookOnDisk();
        }
        if (QTest::currentTestFailed())
            return;

        // The faults stop: new readings show in every live box within three seconds.
        rig->meter->setFaults({});
        rig->meter->setValue(0, "77.777");
        rig->meter->setValue(12, "33.3");
        rig->meter->setValue(20, "4321.5");
        rig->meter->setValue(21, "9.87");
        rig->meter->setValue(106, "6");
        QTRY_VERIFY_WITH_TIMEOUT(
            window->txtFlow->text().startsWith(QStringLiteral("77.777 ")) &&
                window->txtTemperature->text().startsWith(QStringLiteral("33.3 ")) &&
                window->txtTotal->text().startsWith(QStringLiteral("4321.5 ")) &&
                window->txtElapsed->text().startsWith(QStringLiteral("9.9 ")) &&
                window->lblAlarms[0]->text() == QStringLiteral("Flow is over high limit") &&
                window->lblAlarms[1]->text() == QStringLiteral("Flow is below low limit"),
            3000);
        QVERIFY(App().logger.LoggingActive);
        QTRY_VERIFY_WITH_TIMEOUT(
            App().logger.LatestValues.size() == 3 && App().logger.LatestValues[0] == 77.777 &&
                App().logger.LatestValues[1] == 33.3 && App().logger.LatestValues[2] == 4321.5,
            3000);
        const qint64 longestStall = stalls.LongestMs();
        qInfo("longest event loop stall: %lld ms; messages shown: %s", static_cast<long long>(longestStall),
              qPrintable(rig->prompts.Messages().join(QStringLiteral(" | "))));

        // The stop's last save holds every sample taken.
        window->logRecorder->btnDataLogEnable->click();
        QVERIFY(QTest::qWaitFor([&] { return !App().logger.LoggingActive && !Run().Stopping(); }, 30000));
        QString why;
        const int rows = CompleteSampleRows(logPath, &why);
        QVERIFY2(rows >= 0, qPrintable(why));
        QCOMPARE(rows, Run().LogRow - 10);
        // Each sample reads the meter at its own tick: under these faults some seconds go without
        // one, and those are counted as lost.
        QVERIFY2(rows > FaultSeconds / 2 && rows + Run().LostSamples >= FaultSeconds,
                 qPrintable(QStringLiteral("%1 rows, %2 lost").arg(rows).arg(Run().LostSamples)));

        CheckTranscript();
        QVERIFY2(longestStall < 500,
                 qPrintable(QStringLiteral("the windows stood still for %1 ms").arg(longestStall)));
    }
};

QTEST_MAIN(TestFaultSoak)
#include "tst_fault_soak.moc"
