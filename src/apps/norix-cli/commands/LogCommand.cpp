// log: the data logger's run without its window.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "apps/norix-cli/StopSignals.h"
#include "core/app/AppState.h"
#include "core/app/FolderProcedures.h"
#include "core/app/TypedReads.h"
#include "core/logger/CsvLog.h"
#include "core/logger/DataLogRun.h"
#include "core/logger/LogFormat.h"
#include "core/platform/SettingsStore.h"
#include "core/tables/NumberText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <cstdio>

namespace {

// Logs chosen meter parameters at a fixed interval to a workbook, a CSV file or standard output.
// RunLog settles the path, parameters and interval before it connects, then fills the logger state
// shared through AppState and starts the run inside an event loop. The run's signals redraw the
// progress line; a stop signal or the tick limit ends the loop, but a sample being read is
// finished first. After the run is stopped, its counters and its last save decide the summary and
// the exit code.
QString ElapsedText(qint64 seconds) {
    // 3725 s gives 01:02:05. Hours do not wrap at 24, and from 100 on they take more than two
    // digits.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int RunLog(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    AppState& app = session.App();
    // "--out -": the CSV rows on standard output as they are taken, and the summary on standard error.
    const bool toStdout = arguments.out == QLatin1String("-");
    const QString path = toStdout ? arguments.out : QFileInfo(arguments.out).absoluteFilePath();
    // Both would go to standard output, and the JSON result would end up among the CSV rows.
    if (toStdout && arguments.json) {
        PrintError(QStringLiteral("--out - writes CSV; it does not go with --json"));
        return ExitUsage;
    }
    if (!toStdout && !IsCsvFileName(path) && !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        PrintError(QStringLiteral("--out needs a .xlsx workbook or a .csv file"));
        return ExitUsage;
    }

    // The parameters the logger offers, by name.
    std::vector<int> chosen;
    const std::vector<int>& offered = app.parameterTables.LoggerParameters;
    // Without --params the whole offered list is taken, and the loop below has nothing to do.
    if (arguments.params.isEmpty())
        chosen = offered;
    for (const QString& name : arguments.params) {
        // A parameter matches by name in any letter case or by its number written plainly: "7"
        // finds parameter 7, "07" does not.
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
        // A parameter named twice is logged once. The order is that of the command line, not of
        // the offered list.
        if (std::find(chosen.begin(), chosen.end(), *found) == chosen.end())
            chosen.push_back(*found);
    }

    int seconds = StoredSampleSeconds(app.Settings().GetSetting(
        QStringLiteral("LogSetting"), QStringLiteral("SampleTime"), QStringLiteral("5")));
    if (arguments.everyMs) {
        const qint64 every = *arguments.everyMs;
        // 5000 ms passes and becomes 5 s; 1500 ms is refused for its remainder of 500. The upper
        // limit is tested before the value is narrowed to int.
        if (every % 1000 != 0 || every > MaxSampleSeconds * 1000LL) {
            PrintError(QStringLiteral("--every needs whole seconds from 1 to %1").arg(MaxSampleSeconds));
            return ExitUsage;
        }
        seconds = static_cast<int>(every / 1000);
    }
    // Catches a stored interval of zero as well as --every 0, which passes the whole-seconds test
    // above.
    if (seconds <= 0) {
        PrintError(QStringLiteral("Sample Time Interval is zero, select it and try again"));
        return ExitUsage;
    }

    const QFileInfo target(path);
    if (!toStdout && (target.exists() || target.isSymLink()) && !arguments.force) {
        PrintError(QStringLiteral("File ") + path + QStringLiteral(" already exists; --force overwrites it"));
        return ExitRefused;
    }
    const QString folder = toStdout ? QString() : FolderOfPath(path);
    if (!toStdout && (!QFileInfo(folder).isDir() || !FolderTakesTestFile(folder))) {
        PrintError(QStringLiteral("Error creating test file in folder:") + folder +
                   QStringLiteral(". Please change filename or folder."));
        return ExitRefused;
    }

    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    if (const int entered = session.EnterPassword(); entered != ExitDone)
        return entered;
    // The old file is removed as late as this so that a failed connection or password does not
    // cost it. With the old file gone, the existence test after the run speaks of the file this
    // run wrote.
    if (!toStdout && target.exists() && !QFile::remove(path)) {
        PrintError(QStringLiteral("File ") + path + QStringLiteral(" cannot be replaced"));
        return ExitRefused;
    }

    // The column titles carry the meter's units.
    ReadUnits(app);

    LoggerState& state = app.logger;
    DataLogRun& run = LoggerRun(app);
    state.LogFilename = path;
    // SelectedParameters, SelectedCount and LatestValues describe the same columns and are set
    // together; an empty slot in LatestValues means no value yet.
    state.SelectedParameters = chosen;
    state.SelectedCount = static_cast<int>(chosen.size());
    state.LatestValues.assign(chosen.size(), std::nullopt);
    run.SampleSeconds = seconds;
    // Cleared first, so that a run to a file has no stream and only "--out -" sets one.
    run.csvStream = nullptr;
    if (toStdout)
        run.csvStream = [](const QByteArray& line) {
            // The progress line is taken away before the row is written, so the two do not mix on
            // a terminal. The row counts as written when all its bytes went out and the flush
            // succeeded; the flush lets a reader on a pipe see each row at once.
            ClearProgress();
            return std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout) ==
                       static_cast<std::size_t>(line.size()) &&
                   std::fflush(stdout) == 0;
        };
    // The first tick counts down too: the second sample comes a whole interval after the first.
    run.SampleCountdown = seconds + 1;
    // --for S: the samples of ticks 0 to S-1 (S samples at one a second); the tick at S ends the run.
    // Ticks are counted, so no timer ever holds the whole duration.
    run.TickLimit = arguments.forMs ? (*arguments.forMs + 999) / 1000 : -1;

    QEventLoop loop;
    StopSignals stop;
    // Remembers a stop that cannot take effect at once, either because a sample is being read or
    // because the loop is not running yet.
    bool stopRequested = false;

    QElapsedTimer clock;
    clock.start();
    const auto progress = [&] {
        QString values;
        for (std::size_t i = 0; i < chosen.size() && i < state.LatestValues.size(); ++i)
            values += QLatin1Char(' ') + DictionaryEntry(app.parameterTables, chosen[i]).Name +
                      QLatin1Char('=') +
                      (state.LatestValues[i] ? PlainNumberText(*state.LatestValues[i]) : QStringLiteral("-"));
        // The remaining milliseconds are cut to whole seconds, 7900 showing as 7, and a negative
        // value shows as 0.
        const int nextSave = std::max(0, run.Timer_save_to_file.remainingTime() / 1000);
        ShowProgress(ElapsedText(clock.elapsed() / 1000) +
                     QStringLiteral("  samples %1 ").arg(run.SamplesTaken) + values +
                     QStringLiteral("  next save in %1 s").arg(nextSave));
    };
    // Can be called more than once. During a sample it just sets the flag; the handler of
    // RecentLinesChanged calls it again, and the call that finds no sample running quits the loop.
    const auto finish = [&] {
        stopRequested = true;
        if (run.Sampling())
            return; // the sample's reads end first; its row finishes the run
        loop.quit();
    };
    // Each sample shows at once, so the line tells when the samples were taken.
    QObject::connect(&run, &DataLogRun::RecentLinesChanged, &loop, [&] {
        progress();
        if (stopRequested)
            finish();
    });
    // The loop is the context object of these connections, so they end with it when RunLog
    // returns. The run outlives this function and must not call lambdas that refer to its locals.
    QObject::connect(&run, &DataLogRun::MeterAnswerChanged, &loop, PrintMeterAnswering);
    QObject::connect(&stop, &StopSignals::Stop, &loop, finish);
    QObject::connect(&run, &DataLogRun::TickLimitReached, &loop, finish);

    state.LoggingActive = true;
    // Comes after the connections, so signals sent from the very start already reach their
    // handlers.
    run.BeginLogging();
    progress();
    // quit() on a loop that is not running has no lasting effect, so after an early stop exec()
    // would wait on; the flag is asked instead.
    if (!stopRequested)
        loop.exec();
    // The counters and the last save are read after this call, so they include what stopping still
    // does.
    run.StopLogging();
    ClearProgress();

    const qint64 samples = run.SamplesTaken;
    const qint64 lost = run.LostSamples;
    const bool meterLost = !run.MeterAnswering();
    // For a file, a good last save is not enough: the file must also exist. Standard output has no
    // file to look for.
    const bool saved = run.LastSave().ok && (toStdout || QFileInfo::exists(path));
    const QString reason =
        !run.LastSave().ok ? run.LastSave().reason : QStringLiteral("the file was not written");
    if (arguments.json) {
        QJsonObject result{{QStringLiteral("file"), path},
                           {QStringLiteral("samples"), samples},
                           {QStringLiteral("lost"), lost},
                           {QStringLiteral("saved"), saved}};
        if (!saved)
            result.insert(QStringLiteral("reason"), reason);
        PrintOut(JsonText(result) + QLatin1Char('\n'));
    } else if (saved && toStdout) {
        // Standard output already carries the CSV rows, so the summary must not be printed there.
        PrintNote(QStringLiteral("%1 samples logged").arg(samples));
    } else if (saved) {
        PrintOut(QStringLiteral("%1 samples logged to %2\n").arg(samples).arg(path));
    }
    if (!saved)
        PrintError(QStringLiteral("%1 samples taken, not saved: %2").arg(samples).arg(reason));
    if (lost > 0)
        PrintError(QStringLiteral(
                       "%1 samples lost: a value not read, or the meter still busy with the sample before")
                       .arg(lost));
    // A meter that no longer answers outranks the other results, even when the samples were saved.
    // Otherwise a single lost sample is enough for ExitRefused, although the file was written.
    if (meterLost)
        return ExitNoMeter;
    return saved && lost == 0 ? ExitDone : ExitRefused;
}

QString CheckLog(const CliArguments& arguments) {
    if (const QString fault = NoOperands(arguments); !fault.isEmpty())
        return fault;
    if (arguments.out.isEmpty())
        return QStringLiteral("log needs --out FILE");
    return {};
}

} // namespace

// The range in the --every text is written out, while RunLog tests against MaxSampleSeconds; the
// two have to be kept equal by hand.
CliCommand LogCommand() {
    return {
        .name = QStringLiteral("log"),
        .synopsis = QStringLiteral("log --out FILE [--every S] [--for S] [--params NAME...] [--force]"),
        .about = QStringLiteral("the data logger: FILE.xlsx (workbook) or FILE.csv (text), saved every\n"
                                "30 s; Ctrl+C, SIGTERM or SIGHUP stops and saves. Each sample reads the\n"
                                "meter at its own time; a value not read is an empty cell, and a sample\n"
                                "with one is lost"),
        .options =
            {{QStringLiteral("--out"), QStringLiteral("the workbook or text file; - writes the CSV rows on\n"
                                                      "standard output as they are taken")},
             {QStringLiteral("--every"), QStringLiteral("whole seconds 1..32767 (default: the logger's\n"
                                                        "stored interval)")},
             {QStringLiteral("--for"), QStringLiteral("log the samples of the first S seconds")},
             {QStringLiteral("--params"), QStringLiteral("the parameters logged (default: the logger's)")},
             {QStringLiteral("--force"), QStringLiteral("replace an existing FILE")}},
        .examples = QStringLiteral(
            "norix-cli --port 3 log --out run.xlsx --every 5 --for 3600 --params Flow Gas_temp Total\n"
            "norix-cli --port 3 --password-stdin log --out - --every 1 < password | tee run.csv"),
        .check = CheckLog,
        .run = RunLog,
    };
}
