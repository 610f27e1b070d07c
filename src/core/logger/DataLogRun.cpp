#include "core/logger/DataLogRun.h"

#include "core/app/AppState.h"
#include "core/app/TypedReads.h"
#include "core/logger/CsvLog.h"
#include "core/logger/LogFormat.h"
#include "core/platform/Clock.h"
#include "core/platform/Prompts.h"
#include "core/platform/Workbook.h"
#include "core/tables/NumberText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
const CellStyle Centred{true, {}};
const CellStyle SampleTime{true, QStringLiteral("m/d/yy h:mm:ss")};

QString OverwriteQuestion(const QString& fileName) {
    return QStringLiteral("File ") + fileName +
           QStringLiteral(" already exists. Do you want to overwrite it?");
}
} // namespace

DataLogRun::DataLogRun(AppState& app) : app(app) {
    Timer_log.setInterval(1000);
    // A coarse timer may move a tick by up to a twentieth of its interval: samples stay on their
    // one-second grid.
    Timer_log.setTimerType(Qt::PreciseTimer);
    Timer_save_to_file.setInterval(30000);
    connect(&Timer_log, &QTimer::timeout, this, &DataLogRun::Timer_log_Timer);
    connect(&Timer_save_to_file, &QTimer::timeout, this, &DataLogRun::Timer_save_to_file_Timer);
}

DataLogRun::~DataLogRun() = default;

void DataLogRun::BeginLogging() {
    Timer_log.start();
    Timer_save_to_file.start();
    HeaderWritten = false;
    TickCount = 0;
    samplePending = false;
    SamplesTaken = 0;
    LostSamples = 0;
    meterAnswering = true;
    lastSave = {true, {}};
    overwriteAllowed.clear();
    emit StatusChanged();
    Timer_log_Timer();
}

void DataLogRun::Timer_log_Timer() {
    LoggerState& state = app.logger;
    if (state.SelectedCount == 0 || !state.LoggingActive)
        return;
    const qint64 tick = TickCount++;
    if (TickLimit >= 0 && tick >= TickLimit) {
        emit TickLimitReached();
        return;
    }
    if (sampling) {
        // The sample before still waits for the meter: one due now is taken right after it. One that
        // was already waiting is not taken at all, and counts as lost.
        if (SampleDue()) {
            if (samplePending)
                ++LostSamples;
            samplePending = true;
        }
        return;
    }

    if (!HeaderWritten) {
        ForceSample = true;
        if (!csvStream && QFileInfo::exists(state.LogFilename)) {
            Timer_log.stop();
            const MsgAnswer answer =
                app.Ask().MsgBox(OverwriteQuestion(state.LogFilename), MsgButtons::OkCancel);
            // Stopped while the question was open: nothing to start any more.
            if (!state.LoggingActive || stopping)
                return;
            if (answer != MsgAnswer::Ok) {
                state.LoggingActive = false;
                Timer_save_to_file.stop();
                emit StatusChanged();
                return;
            }
            Timer_log.start();
            QFile::remove(state.LogFilename);
        }
        LogRow = 10;
        ElapsedSeconds = 0;
        if (csvStream || IsCsvFileName(state.LogFilename)) {
            csv = std::make_unique<CsvLog>();
            if (csvStream)
                csv->StreamTo(csvStream);
        } else {
            workbook = std::make_shared<Workbook>();
            workbook->SetColumnWidth(1, 1, 18);
            workbook->SetColumnWidth(2, 6, 11);
        }
        WriteHeader(LogRow - 1);
        HeaderWritten = true;
    } else if (SelectionChanged) {
        LogRow += 2;
        if (csv)
            csv->AddEmptyRow();
        WriteHeader(LogRow - 1);
    }
    SelectionChanged = false;

    if (!SampleDue())
        return;
    TakeSample();
    while (samplePending && state.LoggingActive && !stopping) {
        samplePending = false;
        TakeSample();
    }
}

bool DataLogRun::SampleDue() {
    if (SampleCountdown == 0)
        SampleCountdown = SampleSeconds;
    if (SampleCountdown > 0) {
        --SampleCountdown;
        if (SampleCountdown != 0 && !ForceSample)
            return false;
    }
    return true;
}

void DataLogRun::WriteHeader(int row) {
    const LoggerState& state = app.logger;
    QStringList titles{QStringLiteral("Time Stamp"), QStringLiteral("Time (sec)")};
    for (int i = 0; i < state.SelectedCount && i < static_cast<int>(state.SelectedParameters.size()); ++i)
        titles.append(LogColumnTitle(app.parameterTables, app.units,
                                     state.SelectedParameters[static_cast<std::size_t>(i)]));
    if (csv)
        csv->AddRow(titles);
    else if (workbook)
        for (int column = 1; column <= titles.size(); ++column)
            workbook->SetText(row, column, titles[column - 1], Centred);
}

void DataLogRun::TakeSample() {
    LoggerState& state = app.logger;
    const double now = app.platform.clock->Now();
    ForceSample = false;

    // The row holds the readings of its own tick: copying the latest ones of a read round running
    // beside the tick could write the second before's values under this second's time.
    sampling = true;
    const std::vector<Reading> readings = SampleReads ? SampleReads() : ReadSelectedParameters({});
    sampling = false;
    sampleRead.start();
    // Stopped while the meter was asked: the run's file is closed already.
    if (!state.LoggingActive || (!workbook && !csv))
        return;
    bool answered = false;
    bool complete = true;
    std::vector<std::optional<double>> values;
    for (const Reading& reading : readings) {
        values.push_back(reading.value);
        answered |= reading.answered;
        complete &= reading.value.has_value();
    }
    ++SamplesTaken;
    if (!complete)
        ++LostSamples;
    if (answered != meterAnswering) {
        meterAnswering = answered;
        emit MeterAnswerChanged(answered);
    }

    if (workbook) {
        workbook->SetNumber(LogRow, 1, now, SampleTime);
        workbook->SetNumber(LogRow, 2, ElapsedSeconds, Centred);
    }
    if (csv) {
        QStringList row{FormatDate(now, QStringLiteral("m/d/yy hh:mm:ss")), PlainNumberText(ElapsedSeconds)};
        for (const std::optional<double>& value : values)
            row.append(value ? PlainNumberText(*value) : QString());
        csv->AddRow(row);
    }
    ElapsedSeconds += SampleSeconds;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (workbook && values[i])
            workbook->SetNumber(LogRow, static_cast<int>(i) + 3, *values[i], Centred);

    AddRecentLine(state, LogBoxLine(now, values));
    ++LogRow;
    emit RecentLinesChanged();
}

void DataLogRun::Timer_save_to_file_Timer() {
    // A save that outlasts the interval (a huge log) is not joined by another one, and its message
    // is never stacked on itself.
    if (timerSaveRunning)
        return;
    timerSaveRunning = true;
    PeriodicSave();
    timerSaveRunning = false;
}

bool DataLogRun::PeriodicSave() {
    const LoggerState& state = app.logger;
    if (state.LoggingActive && csv)
        return ReportSave(state.LogFilename, csv->Save(state.LogFilename));
    if (!state.LoggingActive || !workbook)
        return true;
    std::shared_ptr<Workbook> book = workbook; // a stop may let go of it while this save waits
    const QString fileName = state.LogFilename;
    const bool exists = QFileInfo::exists(fileName);
    // A long sample interval leaves most saves with nothing new to write.
    if (exists && !book->Modified() && book->FileName() == fileName)
        return true;
    // An existing file other than the run's own is written over only with the technician's word;
    // otherwise the workbook goes on in its own file (or, before its first save, is not saved).
    const bool mayWrite = !exists || book->FileName() == fileName || fileName == overwriteAllowed;
    return ReportSave(fileName, mayWrite ? book->SaveAs(fileName) : book->Save());
}

bool DataLogRun::ReportSave(const QString& fileName, const WorkbookResult& result) {
    lastSave = result;
    if (!result.ok)
        app.Ask().MsgBox(
            fileName + QStringLiteral(" was not saved.") + QStringLiteral("\r\r") +
                QStringLiteral("Possible cause is insufficient permission or file is read-only.") +
                QStringLiteral("\r") + QStringLiteral("Please try changing folder or file name."),
            MsgButtons::Ok, MsgIcon::None, {}, result.reason);
    return result.ok;
}

bool DataLogRun::MayChangeFileTo(const QString& chosen) {
    if (!QFileInfo::exists(chosen) || (workbook && workbook->FileName() == chosen) ||
        chosen == overwriteAllowed)
        return true;
    if (app.Ask().MsgBox(OverwriteQuestion(chosen), MsgButtons::OkCancel) != MsgAnswer::Ok)
        return false;
    overwriteAllowed = chosen;
    return true;
}

void DataLogRun::StopLogging() {
    if (stopping || !app.logger.LoggingActive)
        return;
    stopping = true;
    emit StatusChanged();

    PeriodicSave();
    app.logger.LoggingActive = false;
    Timer_log.stop();
    Timer_save_to_file.stop();

    // The workbook is let go of even when its last save fails: the next run starts a new one.
    const std::shared_ptr<Workbook> book = std::move(workbook);
    workbook.reset();
    WorkbookResult closed{true, {}};
    if (book && (book->Modified() || book->FileName().isEmpty())) {
        closingBook = book;
        closed = book->Save();
        closingBook.reset();
        lastSave = closed;
    }
    csv.reset();
    if (!closed.ok)
        app.Ask().MsgBox(QStringLiteral("Error closing file "), MsgButtons::Ok, MsgIcon::Warning,
                         QStringLiteral("Error"), closed.reason);
    stopping = false;
    emit StatusChanged();
}

void DataLogRun::SaveBeforeProgramEnd() {
    PeriodicSave();
    // A stop's last save may be written beneath this: the program ends only once it is in place,
    // so no half-written file is left beside the workbook.
    if (const std::shared_ptr<Workbook> book = closingBook)
        book->AwaitSaves();
}

std::vector<Reading> DataLogRun::ReadSelectedParameters(const ReadingView& view) {
    LoggerState& state = app.logger;
    const int count = state.SelectedCount;
    std::vector<Reading> readings;
    for (int i = 1; i <= count; ++i) {
        if (view.stopped && view.stopped())
            break;
        // The selection may change while a read waits.
        if (i > static_cast<int>(state.SelectedParameters.size()))
            break;
        const int parameter = state.SelectedParameters[static_cast<std::size_t>(i - 1)];
        if (view.reading)
            view.reading(i, parameter);
        const Reading reading = ReadParameterReading(app, parameter);
        readings.push_back(reading);
        const auto place =
            std::find(state.SelectedParameters.begin(), state.SelectedParameters.end(), parameter);
        if (place != state.SelectedParameters.end()) {
            const auto index = static_cast<std::size_t>(place - state.SelectedParameters.begin());
            if (state.LatestValues.size() < state.SelectedParameters.size())
                state.LatestValues.resize(state.SelectedParameters.size());
            state.LatestValues[index] = reading.value;
        }
        if (view.read)
            view.read(i, parameter, reading);
        if (view.readAgain && reading.answered && !(view.stopped && view.stopped()))
            view.readAgain(i, parameter, ReadParameterReading(app, parameter));
    }
    return readings;
}

DataLogRun& LoggerRun(AppState& app) {
    if (!app.logger.Run)
        app.logger.Run = std::make_shared<DataLogRun>(app);
    return *app.logger.Run;
}
