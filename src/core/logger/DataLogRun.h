// A logging run: the logging tick, the periodic save and the workbook. It belongs to the program,
// not to the logger window, so closing the window neither stops logging nor loses the workbook.
#pragma once

#include "core/app/TypedReads.h"
#include "core/platform/Workbook.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class AppState;
class CsvLog;

class DataLogRun : public QObject {
    Q_OBJECT
public:
    explicit DataLogRun(AppState& app);
    ~DataLogRun() override;

    // The sample interval chosen in the lists, and the ticks left until the next sample.
    int SampleSeconds = 5;
    int SampleCountdown = 0;

    int LogRow = 10;           // the sheet row of the next sample
    double ElapsedSeconds = 0; // the "Time (sec)" of the next sample
    bool ForceSample = false;
    bool HeaderWritten = false;
    bool SelectionChanged = false;

    QTimer Timer_log;
    QTimer Timer_save_to_file;

    // Logging ticks of this run so far; the first one, taken at the start, is tick 0.
    qint64 TickCount = 0;
    // The tick that ends the run (TickLimitReached) instead of counting; -1: none.
    qint64 TickLimit = -1;
    // The CSV rows go to this writer as they are taken, and no file is written (norix-cli's
    // "--out -"). The writer says whether the row got out.
    std::function<bool(const QByteArray&)> csvStream;
    // Rows written this run, and samples lost: rows with a value not read, and samples not taken. A
    // sample that falls due while the one before still waits for the meter is taken right after it;
    // a further one meanwhile is not taken.
    qint64 SamplesTaken = 0;
    qint64 LostSamples = 0;

    // The last step of a start, once the checks have passed: both timers run and the first tick is
    // taken at once. LoggingActive is already set.
    void BeginLogging();
    // Stops logging: the last saves, the timers and the workbook. Shows its own messages.
    void StopLogging();
    // The program is about to end while logging: one last save, so no sample taken so far is lost.
    // Shows the periodic save's message when it fails.
    void SaveBeforeProgramEnd();
    // A stop is saving; the window keeps its buttons still meanwhile.
    bool Stopping() const { return stopping; }
    // A sample's read round waits for the meter.
    bool Sampling() const { return sampling; }
    // A sample read the meter within the last second: its readings are the latest, and a second
    // round beside it would only double the load on the link.
    bool SampledLately() const { return sampleRead.isValid() && sampleRead.elapsed() < 1000; }
    // The last sample's read round got a reply to at least one of its reads.
    bool MeterAnswering() const { return meterAnswering; }
    // The outcome of the last save of the file: after a stop, whether the log is on disk.
    const WorkbookResult& LastSave() const { return lastSave; }

    void Timer_log_Timer();
    void Timer_save_to_file_Timer();

    // "Select" during a run: true when the run may write to the chosen file from its next save on.
    // A file that exists and is not the run's own is written over only after the technician said
    // so, as the first tick of a run asks.
    bool MayChangeFileTo(const QString& chosen);

    // The workbook of the run, nullptr before the first tick of a run and after the stop.
    const Workbook* ActiveWorkbook() const { return workbook.get(); }

    // A read round: each chosen parameter read into LatestValues, in selection order; the readings
    // in that order are returned. `reading` is told before each read, `read` after it; `stopped`
    // ends the round early. With `readAgain`, a parameter that answered is read once more and that
    // second reading handed to it, as the logger's grid shows it. Any of them may be empty.
    struct ReadingView {
        std::function<bool()> stopped;
        std::function<void(int row, int parameter)> reading;
        std::function<void(int row, int parameter, const Reading& reading)> read;
        std::function<void(int row, int parameter, const Reading& again)> readAgain;
    };
    std::vector<Reading> ReadSelectedParameters(const ReadingView& view);
    // A sample's read round; empty: ReadSelectedParameters. Tests that drive samples faster than a
    // meter answers hand in their own readings.
    std::function<std::vector<Reading>()> SampleReads;

signals:
    // LoggingActive or Stopping changed.
    void StatusChanged();
    // A line went into the "Data logged" box.
    void RecentLinesChanged();
    // The tick of TickLimit came; nothing was sampled on it.
    void TickLimitReached();
    // A sample's reads got no reply at all (false), or replies again after that (true).
    void MeterAnswerChanged(bool answering);

private:
    void WriteHeader(int row);
    // Counts the tick down; true when a sample is due on it.
    bool SampleDue();
    void TakeSample();
    bool PeriodicSave();
    // Shows the periodic save's message when the save failed.
    bool ReportSave(const QString& fileName, const WorkbookResult& result);

    AppState& app;
    std::shared_ptr<Workbook> workbook;
    std::unique_ptr<CsvLog> csv;           // instead of the workbook for a ".csv" log file
    std::shared_ptr<Workbook> closingBook; // the workbook a stop is saving for the last time
    bool stopping = false;
    bool sampling = false;
    bool samplePending = false; // fell due while the sample before was read
    QElapsedTimer sampleRead;   // started when a sample's read round ends
    bool meterAnswering = true;
    WorkbookResult lastSave{true, {}};
    bool timerSaveRunning = false; // a periodic save of the save timer waits for its file
    QString overwriteAllowed;      // an existing file the technician let this run write over
};

// The logging run of this state, made at the first call.
DataLogRun& LoggerRun(AppState& app);
