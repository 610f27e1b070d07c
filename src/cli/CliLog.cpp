// log: the data logger's run without its window.
#include "cli/CliCommands.h"

#include "app/AppState.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "cli/StopSignals.h"
#include "configuration/FolderProcedures.h"
#include "logger/CsvLog.h"
#include "logger/DataLogRun.h"
#include "logger/LogFormat.h"
#include "platform/SettingsStore.h"
#include "tables/NumberText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

#include <cmath>

namespace {

// 3725 seconds give "01:02:05". Hours do not wrap into days: 360000 seconds give "100:00:00".
QString ElapsedText(qint64 seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Arguments, sample time and target folder are checked before the meter is contacted, and an
// existing log is removed only after connecting and the password succeeded. The logging itself
// runs on DataLogRun; this function adds the reading rounds, the progress line and the ways to
// stop.
int RunLog(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    AppState& app = session.App();
    // Made absolute so that a bare file name also has a folder for the checks below.
    const QString path = QFileInfo(arguments.out).absoluteFilePath();
    if (!IsCsvFileName(path) && !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        PrintError(QStringLiteral("--out needs a .xlsx workbook or a .csv file"));
        return ExitUsage;
    }

    // The parameters the logger offers, by name.
    std::vector<int> chosen;
    const std::vector<int>& offered = app.parameterTables.LoggerParameters;
    // No --params means the whole offer; the loop below then has nothing to go through.
    if (arguments.params.isEmpty())
        chosen = offered;
    for (const QString& name : arguments.params) {
        // A parameter matches by its name in any letter case, or by its number written in digits.
        const auto found = std::find_if(offered.begin(), offered.end(), [&](int p) {
            return DictionaryEntry(app.parameterTables, p).Name.compare(name, Qt::CaseInsensitive) == 0 ||
                   QString::number(p) == name;
        });
        if (found == offered.end()) {
            QStringList names;
            for (int p : offered)
                names.append(DictionaryEntry(app.parameterTables, p).Name);
            PrintError(QStringLiteral("the logger offers ") + names.join(QStringLiteral(", ")) +
                       QStringLiteral("; not ") + name);
            return ExitUsage;
        }
        // A parameter named twice, or once by name and once by number, is logged once, at its
        // first place.
        if (std::find(chosen.begin(), chosen.end(), *found) == chosen.end())
            chosen.push_back(*found);
    }

    int seconds = StoredSampleSeconds(app.Settings().GetSetting(
        QStringLiteral("LogSetting"), QStringLiteral("SampleTime"), QStringLiteral("5")));
    if (arguments.every) {
        const double every = *arguments.every;
        // 2.5 is refused because its floor is 2; nothing is rounded on the quiet.
        if (every != std::floor(every) || every < 1 || every > MaxSampleSeconds) {
            PrintError(QStringLiteral("--every needs whole seconds from 1 to %1").arg(MaxSampleSeconds));
            return ExitUsage;
        }
        seconds = static_cast<int>(every);
    }
    // Reached with zero only from the stored setting, since --every has been held to at least 1.
    if (seconds <= 0) {
        PrintError(QStringLiteral("Sample Time Interval is zero, select it and try again"));
        return ExitUsage;
    }

    const QFileInfo target(path);
    // exists() follows a link, so a link whose target is gone would look like a free name;
    // isSymLink() catches it.
    if ((target.exists() || target.isSymLink()) && !arguments.force) {
        PrintError(QStringLiteral("File ") + path + QStringLiteral(" already exists; --force overwrites it"));
        return ExitRefused;
    }
    const QString folder = FolderOfPath(path);
    if (!QFileInfo(folder).isDir() || !FolderTakesTestFile(folder)) {
        PrintError(QStringLiteral("Error creating test file in folder:") + folder +
                   QStringLiteral(". Please change filename or folder."));
        return ExitRefused;
    }

    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    if (const int entered = session.EnterPassword(); entered != ExitDone)
        return entered;
    if (target.exists() && !QFile::remove(path)) {
        PrintError(QStringLiteral("File ") + path + QStringLiteral(" cannot be replaced"));
        return ExitRefused;
    }

    LoggerState& state = app.logger;
    DataLogRun& run = LoggerRun(app);
    state.LogFilename = path;
    state.SelectedParameters = chosen;
    state.SelectedCount = static_cast<int>(chosen.size());
    // One slot for each chosen parameter, in the same order. An empty slot is a value not read yet
    // and shows as "-".
    state.LatestValues.assign(chosen.size(), std::nullopt);
    run.SampleSeconds = seconds;
    run.SampleCountdown = seconds;

    // The readings run every second beside the logging tick, as the logger's grid does; the first
    // round comes before the first sample.
    bool reading = false;
    bool stopRequested = false;
    const auto readRound = [&] {
        // A tick that arrives while a round is still reading returns at once, so two rounds never
        // overlap on the link.
        if (reading)
            return;
        reading = true;
        // The first callback hands the round the current stopRequested, which finish sets.
        run.ReadSelectedParameters({[&] { return stopRequested; }, {}, {}});
        reading = false;
    };
    readRound();

    QEventLoop loop;
    StopSignals stop;
    qint64 samples = 0;

    const bool terminal = CliSession::OutputIsTerminal();
    QElapsedTimer clock;
    clock.start();
    const auto progress = [&] {
        if (!terminal)
            return;
        QString values;
        for (std::size_t i = 0; i < chosen.size() && i < state.LatestValues.size(); ++i)
            values += QLatin1Char(' ') + DictionaryEntry(app.parameterTables, chosen[i]).Name +
                      QLatin1Char('=') +
                      (state.LatestValues[i] ? PlainNumberText(*state.LatestValues[i]) : QStringLiteral("-"));
        // Whole seconds, rounded down: 4200 ms left shows 4. The max keeps a timer that is not
        // running from showing a negative number.
        const int nextSave = std::max(0, run.Timer_save_to_file.remainingTime() / 1000);
        PrintOut(QStringLiteral("\r\033[K") + ElapsedText(clock.elapsed() / 1000) +
                 QStringLiteral("  samples %1 ").arg(samples) + values +
                 QStringLiteral("  next save in %1 s").arg(nextSave));
    };
    // Each sample shows at once, so the line tells when the samples were taken.
    QObject::connect(&run, &DataLogRun::RecentLinesChanged, &loop, [&] {
        // Counts the run's line changes, not the reading rounds, which come once a second whatever
        // the sample time is.
        ++samples;
        progress();
    });

    QTimer readings;
    readings.setInterval(1000);
    QObject::connect(&readings, &QTimer::timeout, &loop, [&] {
        readRound();
        progress();
    });
    // Called by the stop signal, the time limit and the reading tick. During a round it just
    // leaves stopRequested set, so the loop is not quit under a read in progress.
    const auto finish = [&] {
        stopRequested = true;
        if (reading)
            return; // the read round ends first; the next tick finishes
        readings.stop();
        loop.quit();
    };
    QObject::connect(&stop, &StopSignals::Stop, &loop, finish);
    QTimer limit;
    limit.setSingleShot(true);
    if (arguments.forSeconds) {
        // Fractions of a second are allowed here: 1.5 becomes 1500 ms.
        limit.setInterval(static_cast<int>(std::llround(*arguments.forSeconds * 1000)));
        QObject::connect(&limit, &QTimer::timeout, &loop, finish);
        limit.start();
    }
    // Qt calls slots in the order they were connected, so this one runs after the read slot of the
    // same tick. A stop that came during that read is therefore finished as soon as the round is
    // over.
    QObject::connect(&readings, &QTimer::timeout, &loop, [&] {
        if (stopRequested)
            finish();
    });

    state.LoggingActive = true;
    // Counted before logging begins, so a message shown while connecting does not spoil the result
    // below.
    const int messagesBefore = session.Prompts().MessagesShown();
    run.BeginLogging();
    readings.start();
    progress();
    // quit() has no effect on a loop that is not running yet, so a stop that came before this
    // point has to skip exec().
    if (!stopRequested)
        loop.exec();
    run.StopLogging();
    if (terminal)
        PrintOut(QStringLiteral("\r\033[K"));

    // Judged after StopLogging, so a message shown while stopping counts too. A message box of
    // whatever kind since logging began, or a missing file, means not saved.
    const bool saved = session.Prompts().MessagesShown() == messagesBefore && QFileInfo::exists(path);
    if (arguments.json)
        PrintOut(JsonText(QJsonObject{{QStringLiteral("file"), path},
                                      {QStringLiteral("samples"), samples},
                                      {QStringLiteral("saved"), saved}}) +
                 QLatin1Char('\n'));
    else
        PrintOut(QStringLiteral("%1 samples logged to %2\n").arg(samples).arg(path));
    return saved ? ExitDone : ExitRefused;
}
