// The program's own save procedures run in a loop, for the durability test to kill at any moment.
//
//   durability_child log <folder> <round>
//     A logging run into <folder>/log.xlsx that starts with twenty thousand samples, takes about a
//     thousand a second and is saved by the logger's periodic-save handler four times a second.
//     Prints "saving <rows>" when a save begins and "saved <rows>" once it is complete, <rows>
//     being the samples that save holds.
//   durability_child config <folder> <round>
//     The configuration screen against the meter emulator, its "Save Config to File" clicked again
//     and again for <folder>/config.txt. Before save <n> the meter's parameter 102 becomes
//     <round> * 1000 + <n>; prints "saving <n>" and "saved <n>".
//
// Both print "failed <reason>" and end when something goes wrong. The settings file lives in
// <folder> too, so whatever a killed run leaves there meets the next run.
#include "core/app/FolderProcedures.h"
#include "core/logger/DataLogRun.h"
#include "core/platform/SettingsStore.h"
#include "core/platform/Workbook.h"
#include "core/tables/ParameterDictionary.h"
#include "support/TestRig.h"
#include "support/ui/ChooserDrivers.h"
#include "ui/configuration/ConfigScreenFixture.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

// Samples every logging run starts with, so that each save takes a noticeable time.
constexpr int InitialSamples = 20000;
constexpr int SamplesPerTick = 20;
constexpr int SampleTickMs = 20;
constexpr int SaveTickMs = 250;
// A run the parent forgot about ends by itself.
constexpr int LongestRunMs = 120000;

void Say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const QString& reason) {
    Say(QStringLiteral("failed ") + reason);
    std::_Exit(2);
}

// What the logged parameters read at a sheet row: each row's values tell which row they belong to.
double LoggedValue(int row, int column) {
    return row * 10.0 + column;
}

class LoggingLoop : public QObject {
public:
    LoggingLoop(TestRig& rig, const QString& folder) : rig(rig), app(*rig.app), run(LoggerRun(*rig.app)) {
        FillUnitTablesAndDictionary(app.unitTables, app.parameterTables);
        LoggerState& state = app.logger;
        const std::vector<int>& offered = app.parameterTables.LoggerParameters;
        if (offered.size() < 4)
            Fail(QStringLiteral("fewer than four loggable parameters"));
        state.SelectedParameters.assign(offered.begin(), offered.begin() + 4);
        state.SelectedCount = 4;
        state.LogFilename = QDir(folder).filePath(QStringLiteral("log.xlsx"));
        run.SampleSeconds = 1;
        // Each sample logs the values set for its row, thousands a second, without a meter.
        run.SampleReads = [&state] {
            std::vector<Reading> readings;
            for (const std::optional<double>& value : state.LatestValues)
                readings.push_back({true, value});
            return readings;
        };
    }

    void Start() {
        // As the start button does it once its checks have passed.
        if (!FolderTakesTestFile(FolderOfLog()))
            Fail(QStringLiteral("the log folder takes no file"));
        app.logger.LoggingActive = true;
        SetValuesFor(run.LogRow);
        run.BeginLogging();
        // The logging and save handlers are driven from here instead, faster than their timers.
        run.Timer_log.stop();
        run.Timer_save_to_file.stop();
        if (!run.ActiveWorkbook())
            Fail(QStringLiteral("logging did not start: ") + rig.prompts.Messages().join(QLatin1Char('|')));
        for (int i = 1; i < InitialSamples; ++i)
            Sample();

        connect(&sampleTimer, &QTimer::timeout, this, [this] {
            for (int i = 0; i < SamplesPerTick; ++i)
                Sample();
        });
        connect(&saveTimer, &QTimer::timeout, this, [this] { Save(); });
        sampleTimer.start(SampleTickMs);
        saveTimer.start(SaveTickMs);
    }

private:
    QString FolderOfLog() const { return QFileInfo(app.logger.LogFilename).absolutePath(); }

    void SetValuesFor(int row) {
        app.logger.LatestValues.clear();
        for (int i = 0; i < app.logger.SelectedCount; ++i)
            app.logger.LatestValues.emplace_back(LoggedValue(row, i + 3));
    }

    void Sample() {
        SetValuesFor(run.LogRow);
        rig.clock.AdvanceSeconds(run.SampleSeconds);
        run.Timer_log_Timer();
    }

    void Save() {
        // The save waits with the event loop running; this timer comes back meanwhile.
        if (saving)
            return;
        saving = true;
        // The save's snapshot is taken before its first wait: it holds every sample taken so far.
        const int rows = run.LogRow - 10;
        const qsizetype messages = rig.prompts.shown.size();
        Say(QStringLiteral("saving %1").arg(rows));
        run.Timer_save_to_file_Timer();
        if (rig.prompts.shown.size() != messages)
            Fail(QStringLiteral("save: ") + rig.prompts.shown.last().text + QLatin1Char(' ') +
                 rig.prompts.shown.last().detail);
        const Workbook* book = run.ActiveWorkbook();
        if (book == nullptr || book->FileName() != app.logger.LogFilename)
            Fail(QStringLiteral("the workbook was not saved under its name"));
        Say(QStringLiteral("saved %1").arg(rows));
        saving = false;
    }

    TestRig& rig;
    AppState& app;
    DataLogRun& run;
    QTimer sampleTimer;
    QTimer saveTimer;
    bool saving = false;
};

class ConfigSaveLoop : public QObject {
public:
    ConfigSaveLoop(SettingsStore& settings, const QString& folder, int round)
        : settings(settings), path(QDir(folder).filePath(QStringLiteral("config.txt"))), round(round) {}

    void Start() {
        if (!f.Prepare())
            Fail(QStringLiteral("the meter emulator did not start"));
        f.App().platform.settings = &settings;
        // The save and restore buttons are shown for the save/restore code.
        f.App().run.EnteredPassword = TestSecrets::SaveRestoreCode;
        if (!f.Open(60000))
            Fail(QStringLiteral("the configuration screen did not load"));
        QTimer::singleShot(0, this, [this] { SaveOnce(); });
    }

private:
    void SaveOnce() {
        TestRig& rig = *f.rig;
        ++saves;
        rig.meter->setValue(102, std::to_string(round * 1000 + saves));
        rig.prompts.shown.clear();
        rig.prompts.messageAnswers = {MsgAnswer::Ok};
        AnswerFileChooser(this, f.App(), path);
        Say(QStringLiteral("saving %1").arg(saves));
        // The screen's own button: the chooser, the confirmation, then every parameter into the file.
        f.screen->Command_save_config->click();
        const QStringList expected{QStringLiteral("Saving configuration to ") + path + QStringLiteral(" ?")};
        if (rig.prompts.Messages() != expected)
            Fail(QStringLiteral("save: ") + rig.prompts.Messages().join(QLatin1Char('|')));
        Say(QStringLiteral("saved %1").arg(saves));
        QTimer::singleShot(0, this, [this] { SaveOnce(); });
    }

    ConfigScreenFixture f;
    SettingsStore& settings;
    QString path;
    int round = 0;
    int saves = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4 || !QFileInfo(arguments[2]).isDir())
        Fail(QStringLiteral("usage: durability_child log|config <folder> <round>"));
    const QString mode = arguments[1];
    const QString folder = arguments[2];
    const int round = arguments[3].toInt();

    SettingsStore settings(QDir(folder).filePath(QStringLiteral("settings.ini")));
    QTimer::singleShot(LongestRunMs, &application, [] { Fail(QStringLiteral("never killed")); });

    if (mode == QLatin1String("log")) {
        TestRig rig;
        rig.app->platform.settings = &settings;
        LoggingLoop logging(rig, folder);
        QTimer::singleShot(0, &logging, [&logging] { logging.Start(); });
        return application.exec();
    }
    if (mode != QLatin1String("config"))
        Fail(QStringLiteral("unknown mode ") + mode);
    ConfigSaveLoop configuration(settings, folder, round);
    QTimer::singleShot(0, &configuration, [&configuration] { configuration.Start(); });
    return application.exec();
}
