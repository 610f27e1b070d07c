/*
 * Builds the data logger window and ties its widgets to the shared logger state and to the
 * DataLogRun that samples. Load restores file name, selection and interval; later clicks write to
 * app.logger, run and the settings store, while signals from run bring status and recent lines
 * back. A one-second timer refreshes the grid, from the latest sample or by asking the meter.
 * Prompts and meter reads can let other events in, so gridUpdating, starting and exitRequested
 * keep handlers from overlapping. Closing passes through Command_exit_Click and Unload, which puts
 * off deletion while a handler runs.
 */
#include "ui/logger/DataLoggerWindow.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/app/FolderProcedures.h"
#include "core/logger/DataLogRun.h"
#include "core/platform/AppInfo.h"
#include "core/platform/Prompts.h"
#include "core/platform/SettingsStore.h"
#include "core/tables/NumberText.h"
#include "ui/dialogs/FileChooser.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {
// The ampersand marks the shortcut letter: Alt+A starts and Alt+O stops. ShowStatus swaps the two
// captions on the same button.
const QString StartCaption = QStringLiteral("St&art Data Logging");
const QString StopCaption = QStringLiteral("St&op Data Logging");

// The last value is included, so TwoDigitEntries(24) gives 25 entries, "00" to "24". Each entry's
// position equals its number, which lets the interval code use a list index directly as hours,
// minutes or seconds.
QStringList TwoDigitEntries(int last) {
    QStringList entries;
    for (int value = 0; value <= last; ++value)
        entries << QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    return entries;
}

// Each column as wide as drawn, or wider where a heading or a reading needs it: a cut heading ("In...")
// tells the technician nothing.
void FitGridColumns(QTableWidget& grid) {
    // In twips, for the Index, Name and Value columns. A column beyond these would start from 0
    // and take its width from its texts alone.
    constexpr std::array<int, 3> drawnWidths{500, 1400, 1500};
    constexpr int padding = 12; // the cell's text margins and the grid line
    const QFontMetrics metrics(grid.font());
    for (int column = 0; column < grid.columnCount(); ++column) {
        int width = column < static_cast<int>(drawnWidths.size())
                        ? TwipsToPixels(drawnWidths[static_cast<std::size_t>(column)])
                        : 0;
        // Row 0 is measured too, because the headings are ordinary cells there. The width is
        // worked out afresh on each call, so a column also shrinks again when a long text goes.
        for (int row = 0; row < grid.rowCount(); ++row) {
            if (const QTableWidgetItem* item = grid.item(row, column))
                width = std::max(width, metrics.horizontalAdvance(item->text()) + padding);
        }
        // This runs after each change of a cell, so columns that already fit are left alone.
        if (grid.columnWidth(column) != width)
            grid.setColumnWidth(column, width);
    }
}
} // namespace

DataLoggerWindow::DataLoggerWindow(AppState& app, QWidget* parent)
    : QWidget(parent, Qt::Window), app(app), run(LoggerRun(app)) {
    // The widgets must exist before Load fills them and before a signal from run reaches
    // ShowStatus or ShowRecentLines. The run is held by reference and outlives the window; Qt
    // drops the connections when the window is destroyed.
    BuildLayout();
    tmrUpdateGrid.setInterval(1000);
    tmrShutDown.setInterval(1000);
    connect(&tmrUpdateGrid, &QTimer::timeout, this, &DataLoggerWindow::tmrUpdateGrid_Timer);
    connect(&tmrShutDown, &QTimer::timeout, this, &DataLoggerWindow::tmrShutDown_Timer);
    connect(&run, &DataLogRun::StatusChanged, this, &DataLoggerWindow::ShowStatus);
    connect(&run, &DataLogRun::RecentLinesChanged, this, &DataLoggerWindow::ShowRecentLines);
    Load();
}

DataLoggerWindow::~DataLoggerWindow() = default;

void DataLoggerWindow::BuildLayout() {
    resize(TwipsToPixels(9600), TwipsToPixels(7800));

    Frame_file = new QGroupBox(QStringLiteral("Excel Filename"), this);
    Command_excel_file_select = new QPushButton(QStringLiteral("Select"), Frame_file);
    txtDataLogFilename = new QLineEdit(Frame_file);
    // Disabled for typing: the name changes through the Select button, which checks it first.
    // StartLogging reads the name back from this box.
    txtDataLogFilename->setEnabled(false);
    auto* fileLayout = new QHBoxLayout(Frame_file);
    fileLayout->addWidget(Command_excel_file_select);
    fileLayout->addWidget(txtDataLogFilename, 1);

    Frame_grid = new QGroupBox(QStringLiteral("Data Selected"), this);
    MSFlexGrid1 = new QTableWidget(1, 3, Frame_grid);
    // Row 0 holds the headings, as the grid's fixed row.
    MSFlexGrid1->horizontalHeader()->hide();
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    auto* gridLayout = new QVBoxLayout(Frame_grid);
    gridLayout->addWidget(MSFlexGrid1);
    // A change to a cell's text or a new item emits dataChanged, so callers of SetGridText need
    // not refit the columns. Setting a column width does not emit it, so the refit cannot trigger
    // itself.
    connect(MSFlexGrid1->model(), &QAbstractItemModel::dataChanged, this,
            [this] { FitGridColumns(*MSFlexGrid1); });

    Frame_selection = new QGroupBox(QStringLiteral("Data Selection"), this);
    lstParms = new QListWidget(Frame_selection);
    // In this mode a click toggles one row and leaves the others as they are.
    lstParms->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* selectionLayout = new QVBoxLayout(Frame_selection);
    selectionLayout->addWidget(lstParms);

    Frame_sample_time = new QGroupBox(QStringLiteral("Sample Time"), this);
    Combo_hr = new QComboBox(Frame_sample_time);
    Combo_min = new QComboBox(Frame_sample_time);
    Combo_sec = new QComboBox(Frame_sample_time);
    auto* timeLayout = new QGridLayout(Frame_sample_time);
    timeLayout->addWidget(new QLabel(QStringLiteral("Hrs"), Frame_sample_time), 0, 0);
    timeLayout->addWidget(new QLabel(QStringLiteral("Min"), Frame_sample_time), 0, 1);
    timeLayout->addWidget(new QLabel(QStringLiteral("Sec"), Frame_sample_time), 0, 2);
    timeLayout->addWidget(Combo_hr, 1, 0);
    timeLayout->addWidget(Combo_min, 1, 1);
    timeLayout->addWidget(Combo_sec, 1, 2);

    Frame_log = new QGroupBox(QStringLiteral("Data logged"), this);
    Text_log = new QPlainTextEdit(Frame_log);
    Text_log->setReadOnly(true);
    Text_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* logLayout = new QVBoxLayout(Frame_log);
    logLayout->addWidget(Text_log);

    lblStatus = new QLabel(QStringLiteral("Logging: Off"), this);
    QFont large = lblStatus->font();
    large.setPointSize(14);
    large.setBold(true);
    lblStatus->setFont(large);
    btnDataLogEnable = new QPushButton(StartCaption, this);
    Command_exit = new QPushButton(QStringLiteral("E&xit"), this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Frame_file, 0, 0, 1, 2);
    layout->addWidget(Frame_grid, 1, 0);
    layout->addWidget(Frame_selection, 1, 1);
    layout->addWidget(Frame_log, 2, 0);
    layout->addWidget(Frame_sample_time, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(btnDataLogEnable);
    buttons->addWidget(Command_exit);
    layout->addLayout(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);

    // On a screen too small for the window, it scrolls rather than squeeze the grid and the lists.
    ScrollPage(*this, size(), PageSize::FollowsWindow);

    connect(Command_excel_file_select, &QPushButton::clicked, this,
            &DataLoggerWindow::Command_excel_file_select_Click);
    connect(lstParms, &QListWidget::itemSelectionChanged, this, &DataLoggerWindow::lstParms_Click);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex. That is
    // why Load calls IntervalClick itself, and why IntervalClick can move the lists back without
    // being entered again.
    connect(Combo_hr, &QComboBox::activated, this, [this] { IntervalClick(IntervalList::Hours); });
    connect(Combo_min, &QComboBox::activated, this, [this] { IntervalClick(IntervalList::Minutes); });
    connect(Combo_sec, &QComboBox::activated, this, [this] { IntervalClick(IntervalList::Seconds); });
    connect(btnDataLogEnable, &QPushButton::clicked, this, &DataLoggerWindow::btnDataLogEnable_Click);
    connect(Command_exit, &QPushButton::clicked, this, &DataLoggerWindow::Command_exit_Click);
}

void DataLoggerWindow::Load() {
    LoggerState& state = app.logger;
    // Restoring the selection below emits itemSelectionChanged. Without this flag lstParms_Click
    // would overwrite SelectedParameters half way: with {5, 9} stored, selecting 5 would store
    // {5}, and 9 would then no longer be found and restored.
    formLoading = true;
    setWindowTitle(VersionCaption(CurrentBrandProfile().LoggerCaption));
    state.LogFilename = app.Settings().GetSetting(QStringLiteral("Log_Setting"), QStringLiteral("Filename"),
                                                  DefaultLogFilename());
    txtDataLogFilename->setText(state.LogFilename);

    ResetGrid(1);
    FitGridColumns(*MSFlexGrid1);

    ShowStatus();
    ShowRecentLines();

    lstParms->clear();
    // Rows are added in the order of LoggerParameters; lstParms_Click relies on this to turn a row
    // number back into a parameter.
    for (const int parameter : app.parameterTables.LoggerParameters) {
        lstParms->addItem(DictionaryEntry(app.parameterTables, parameter).Name);
        const bool chosen = std::find(state.SelectedParameters.begin(), state.SelectedParameters.end(),
                                      parameter) != state.SelectedParameters.end();
        lstParms->item(lstParms->count() - 1)->setSelected(chosen);
    }

    exitRequested = false;
    tmrUpdateGrid.start();

    // SampleCountdown only carries the stored interval to the lists here; the IntervalClick calls
    // below set SampleSeconds from the list positions.
    run.SampleCountdown = StoredSampleSeconds(app.Settings().GetSetting(
        QStringLiteral("LogSetting"), QStringLiteral("SampleTime"), QStringLiteral("5")));
    Combo_hr->clear();
    Combo_hr->addItems(TwoDigitEntries(24));
    Combo_min->clear();
    Combo_min->addItems(TwoDigitEntries(60));
    Combo_sec->clear();
    Combo_sec->addItems(TwoDigitEntries(60));
    // Each selection counts as a click, so a stored 0 ends as "01" by the seconds list's rule.
    shownInterval = {};
    // The seconds come last because only the seconds list raises 0 to 1. While hours and minutes
    // are set the total may still be 0, and that must not be corrected yet.
    const IntervalPositions stored = IntervalPositionsOf(run.SampleCountdown);
    Combo_hr->setCurrentIndex(stored.hours);
    IntervalClick(IntervalList::Hours);
    Combo_min->setCurrentIndex(stored.minutes);
    IntervalClick(IntervalList::Minutes);
    Combo_sec->setCurrentIndex(stored.seconds);
    IntervalClick(IntervalList::Seconds);

    formLoading = false;
}

// An index of -1, an empty list, counts as 0. When the positions give no acceptable interval, the
// last accepted one in run.SampleSeconds is returned instead.
int DataLoggerWindow::SampleSeconds() const {
    return SampleSecondsOfLists(std::max(0, Combo_hr->currentIndex()), std::max(0, Combo_min->currentIndex()),
                                std::max(0, Combo_sec->currentIndex()))
        .value_or(run.SampleSeconds);
}

void DataLoggerWindow::ShowStatus() {
    const bool stopping = run.Stopping();
    const bool active = app.logger.LoggingActive;
    // LoggingActive is already true while StartLogging runs its checks, so it is not enough by
    // itself to show "On". During the checks the label says "Off" and both buttons are disabled;
    // during a stop it is the same.
    const bool shownOn = active && !starting && !stopping;
    btnDataLogEnable->setText(shownOn ? StopCaption : StartCaption);
    lblStatus->setText(shownOn ? QStringLiteral("Logging: On") : QStringLiteral("Logging: Off"));
    btnDataLogEnable->setEnabled(!starting && !stopping);
    // Exit stays disabled for as long as logging is active, which matches the refusals in
    // Command_exit_Click and closeEvent.
    Command_exit->setEnabled(!active && !stopping);
}

void DataLoggerWindow::ShowRecentLines() {
    // The text is built from the logger state and replaces the whole box, so a window opened
    // during a run can show lines logged before it existed.
    QString text = RecentLinesText(app.logger);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text_log->setPlainText(text);
}

// The row count includes the heading row: three parameters need 4. It must be at least 1, because
// clearContents removes the headings too and SetGridText would drop them if row 0 were absent.
void DataLoggerWindow::ResetGrid(int rows) {
    MSFlexGrid1->clearContents();
    MSFlexGrid1->setRowCount(rows);
    SetGridText(0, 0, QStringLiteral("Index"));
    SetGridText(0, 1, QStringLiteral("Name"));
    SetGridText(0, 2, QStringLiteral("Value"));
}

void DataLoggerWindow::SetGridText(int row, int column, const QString& text) {
    // lstParms_Click can enlarge the selection without resizing the grid, so until the next
    // refresh a row may lie past the end. Such text is dropped.
    if (row >= MSFlexGrid1->rowCount())
        return;
    // An existing item is reused; a new one is owned by the table after setItem.
    if (QTableWidgetItem* item = MSFlexGrid1->item(row, column))
        item->setText(text);
    else
        MSFlexGrid1->setItem(row, column, new QTableWidgetItem(text));
}

void DataLoggerWindow::Command_excel_file_select_Click() {
    if (unloaded)
        return;
    // The scope counts this handler as running, so a window closed while the chooser is open is
    // not deleted under it. After each call that may wait, Gone is asked before the members are
    // used again.
    HandlerScope scope(*this);
    LoggerState& state = app.logger;
    const QString chosen = ChooseFile(app, state.LogFilename);
    if (scope.Gone())
        return;
    // A refused name returns before anything is stored, so state, box and setting keep the
    // previous file.
    if (!IsSpreadsheetFileName(chosen)) {
        app.Ask().MsgBox(QStringLiteral("Log Filename needs to be an Excel type"));
        return;
    }
    // During a run the next periodic save writes under the new name.
    if (state.LoggingActive && !run.MayChangeFileTo(chosen))
        return;
    if (scope.Gone())
        return;
    // The three copies must stay equal: the run's state holds the name, StartLogging takes it from
    // the box, and Load takes it from the setting at the next opening.
    state.LogFilename = chosen;
    txtDataLogFilename->setText(chosen);
    app.Settings().SaveSetting(QStringLiteral("Log_Setting"), QStringLiteral("Filename"), chosen);
}

void DataLoggerWindow::lstParms_Click() {
    if (formLoading)
        return;
    LoggerState& state = app.logger;
    // Collected in list order, not in the order of the clicks. The second bound keeps the row
    // within the offered parameters.
    std::vector<int> chosen;
    const std::vector<int>& offered = app.parameterTables.LoggerParameters;
    for (int row = 0; row < lstParms->count() && row < static_cast<int>(offered.size()); ++row)
        if (lstParms->item(row)->isSelected())
            chosen.push_back(offered[static_cast<std::size_t>(row)]);

    // Readings follow their parameter to its new place; a newly chosen one has none yet.
    std::vector<std::optional<double>> values(chosen.size());
    // SelectedParameters and LatestValues are parallel: the same index means the same parameter.
    // If {3, 7} has readings {1.5, 2.0} and 5 is chosen between them, the result is {3, 5, 7} with
    // {1.5, none, 2.0}.
    for (std::size_t i = 0; i < chosen.size(); ++i)
        for (std::size_t old = 0; old < state.SelectedParameters.size() && old < state.LatestValues.size();
             ++old)
            if (state.SelectedParameters[old] == chosen[i])
                values[i] = state.LatestValues[old];

    state.SelectedParameters = std::move(chosen);
    state.LatestValues = std::move(values);
    state.SelectedCount = static_cast<int>(state.SelectedParameters.size());
    // While this is set, tmrUpdateGrid_Timer asks the meter instead of showing a sample that was
    // taken for the old selection.
    run.SelectionChanged = true;
}

void DataLoggerWindow::IntervalClick(IntervalList list) {
    const IntervalPositions clicked{std::max(0, Combo_hr->currentIndex()),
                                    std::max(0, Combo_min->currentIndex()),
                                    std::max(0, Combo_sec->currentIndex())};
    const std::optional<int> seconds = SampleSecondsOfLists(clicked.hours, clicked.minutes, clicked.seconds);
    // With 9 hours, 6 minutes and 7 seconds the total is 32400 + 360 + 7 = 32767, the longest
    // allowed; one second more ends here. The lists go back before the message opens, so they
    // already show the valid interval behind it.
    if (!seconds) {
        // The tick counts in 16 bits: a longer interval is refused and the lists show the last one.
        Combo_hr->setCurrentIndex(shownInterval.hours);
        Combo_min->setCurrentIndex(shownInterval.minutes);
        Combo_sec->setCurrentIndex(shownInterval.seconds);
        app.Ask().MsgBox(
            QStringLiteral("Sample Time Interval cannot be longer than 9 Hrs 6 Min 7 Sec (32767 sec)"),
            MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    run.SampleSeconds = *seconds;
    // Only a click in the seconds list turns 0 into 1. Going from 01:00:00 to 00 hours leaves an
    // interval of 0, so that minutes or seconds can still be chosen; StartLogging refuses it if it
    // stays.
    if (list == IntervalList::Seconds && *seconds == 0) {
        Combo_sec->setCurrentIndex(1);
        run.SampleSeconds = 1;
    }
    // Read back from the lists rather than copied from clicked, so that the correction to "01" is
    // remembered as well.
    shownInterval = {Combo_hr->currentIndex(), Combo_min->currentIndex(), Combo_sec->currentIndex()};
}

void DataLoggerWindow::ShowLatestValues() {
    const LoggerState& state = app.logger;
    // Grid row n shows element n - 1, as row 0 holds the headings. Both the count and the vector's
    // size limit the loop.
    for (int row = 1; row <= state.SelectedCount && row <= static_cast<int>(state.SelectedParameters.size());
         ++row) {
        const int parameter = state.SelectedParameters[static_cast<std::size_t>(row - 1)];
        SetGridText(row, 0, QString::number(parameter));
        SetGridText(row, 1, LogColumnTitle(app.parameterTables, app.units, parameter));
        const std::size_t index = static_cast<std::size_t>(row - 1);
        if (index < state.LatestValues.size() && state.LatestValues[index])
            SetGridText(row, 2, PlainNumberText(*state.LatestValues[index]));
    }
}

void DataLoggerWindow::tmrUpdateGrid_Timer() {
    // Exit has been asked for: stopping the timer here is the sign tmrShutDown_Timer waits for.
    if (exitRequested) {
        tmrUpdateGrid.stop();
        return;
    }
    // The previous refresh still waits for the meter.
    if (gridUpdating)
        return;
    HandlerScope scope(*this);
    LoggerState& state = app.logger;
    // Set before the first meter request. Command_exit_Click also looks at it, to decide whether
    // it can unload at once or must wait for this refresh to end.
    gridUpdating = true;

    const int count = state.SelectedCount;
    // Reset only when the number of rows changes, so that readings already shown do not vanish
    // every second.
    if (MSFlexGrid1->rowCount() != count + 1)
        ResetGrid(count + 1);
    DataLogRun::ReadingView view;
    // Lets the read round end early once Exit is pressed, instead of going through the remaining
    // parameters.
    view.stopped = [this] { return exitRequested; };
    view.reading = [this](int row, int parameter) {
        SetGridText(row, 0, QString::number(parameter));
        SetGridText(row, 1, LogColumnTitle(app.parameterTables, app.units, parameter));
    };
    // The cell shows the second read of a parameter that answered; it keeps its last reading when
    // a read fails.
    view.readAgain = [this](int row, int, const Reading& again) {
        if (again.value && !exitRequested)
            SetGridText(row, 2, PlainNumberText(*again.value));
    };
    // While logging, a sample's own read round is the refresh: the grid shows its readings instead
    // of asking the meter again in the same second (unless the selection changed since).
    if (state.LoggingActive && !run.SelectionChanged && (run.Sampling() || run.SampledLately()))
        ShowLatestValues();
    else
        run.ReadSelectedParameters(view);

    // Cleared before the timer is stopped for an exit that came during the reads. The window still
    // exists here, because Unload does not delete it while a handler is counted.
    gridUpdating = false;
    if (exitRequested)
        tmrUpdateGrid.stop();
}

void DataLoggerWindow::btnDataLogEnable_Click() {
    // The button is also disabled in two of these cases; the test covers a click that arrives all
    // the same, for instance while a prompt of StartLogging is open.
    if (unloaded || starting || run.Stopping())
        return;
    HandlerScope scope(*this);
    if (!app.logger.LoggingActive)
        StartLogging();
    else
        run.StopLogging();
}

// LoggingActive is set before the checks so that Exit and the close box are refused while a prompt
// is open. Each check that fails must therefore call refuse and return, or the window would stay
// locked as if a run were active.
void DataLoggerWindow::StartLogging() {
    LoggerState& state = app.logger;
    state.LoggingActive = true;
    starting = true;
    ShowStatus();
    // Both flags are cleared before ShowStatus, which reads them to enable the buttons again.
    auto refuse = [this, &state] {
        state.LoggingActive = false;
        starting = false;
        ShowStatus();
    };

    if (state.SelectedCount == 0) {
        app.Ask().MsgBox(QStringLiteral("Please choose at least one parameter to log"), MsgButtons::Ok,
                         MsgIcon::Warning, QStringLiteral("Note"));
        refuse();
        return;
    }
    run.SampleSeconds = SampleSeconds();
    if (run.SampleSeconds == 0) {
        app.Ask().MsgBox(QStringLiteral("Sample Time Interval is zero, select it and try again"),
                         MsgButtons::OkCancel);
        refuse();
        return;
    }

    state.LogFilename = txtDataLogFilename->text();
    const QString folder = FolderOfPath(state.LogFilename);
    // An empty folder, from a name without a path, is treated like a missing one and leads to the
    // same question.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        const MsgAnswer answer =
            app.Ask().MsgBox(QStringLiteral("Directory :") + folder + QStringLiteral(" does not exist.?") +
                                 QStringLiteral("\r") + QStringLiteral("Do you wish to create it?"),
                             MsgButtons::YesNo);
        if (answer != MsgAnswer::Yes) {
            run.Timer_log.stop();
            run.Timer_save_to_file.stop();
            refuse();
            return;
        }
        // Code 0 means the folder is there; other codes go to the message as text.
        const int code = CreateFolderPath(folder);
        if (code != 0) {
            app.Ask().MsgBox(QStringLiteral("Error creating folder, Err = ") + FolderCodeText(code));
            refuse();
            return;
        }
    }
    // Tried for existing and newly created folders alike, since a folder can exist and still
    // refuse new files. Finding out now spares the technician a run whose first save fails.
    if (!FolderTakesTestFile(folder)) {
        app.Ask().MsgBox(QStringLiteral("Error creating test file in folder:") + folder +
                             QStringLiteral(".") + QStringLiteral("\r") +
                             QStringLiteral(" Please change filename or folder."),
                         MsgButtons::Ok, MsgIcon::Error, QStringLiteral("Error"));
        refuse();
        return;
    }

    // Cleared first, so that a status change announced from within BeginLogging is shown as "On".
    starting = false;
    run.BeginLogging();
}

void DataLoggerWindow::Command_exit_Click() {
    if (unloaded || exitRequested || app.logger.LoggingActive || run.Stopping())
        return;
    // Set ahead of the rest: it makes a second Exit return early, ends a running read round, and
    // keeps late readings out of the grid.
    exitRequested = true;
    app.Settings().SaveSetting(QStringLiteral("LogSetting"), QStringLiteral("SampleTime"),
                               QString::number(run.SampleSeconds));
    if (gridUpdating) {
        // The refresh still waits for the meter; it stops its timer when it is done.
        tmrShutDown.start();
        return;
    }
    tmrUpdateGrid.stop();
    Unload();
}

void DataLoggerWindow::tmrShutDown_Timer() {
    // An active refresh timer means the last refresh has not ended yet; this timer looks again a
    // second later.
    if (tmrUpdateGrid.isActive())
        return;
    tmrShutDown.stop();
    Unload();
}

void DataLoggerWindow::closeEvent(QCloseEvent* event) {
    // The close is never accepted directly. It is turned into an Exit, so the interval is saved
    // and a waiting refresh can finish before the window goes.
    event->ignore();
    // Logging goes on until it is stopped here: the window stays while it runs.
    if (app.logger.LoggingActive || run.Stopping() || starting) {
        QApplication::beep();
        return;
    }
    Command_exit_Click();
}

void DataLoggerWindow::Unload() {
    if (unloaded)
        return;
    unloaded = true;
    tmrShutDown.stop();
    hide();
    // With handlers still running, deletion is left to the last of them. deleteLater is needed
    // even without any, since this is called from a slot of the window's own button or timer.
    if (handlersRunning == 0)
        deleteLater();
}
