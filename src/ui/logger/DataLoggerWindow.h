// The technician chooses readings, interval and workbook here, and starts and stops logging.
// Calls ReadParameterNumber for the grid, ChooseFile and CreateFolderPath; DataLogRun does the logging.
//
// The grid shows the chosen parameters' latest readings. Logging itself (the tick, the periodic save and
// the workbook) goes on whatever happens to this window.
// The window unloads itself with Exit (or the close box, refused while logging): it hides at once
// and deletes itself once none of its handlers is still waiting.
#pragma once

#include "ui/widgets/HandlerScope.h"

#include "core/logger/LogFormat.h"

#include <QTimer>
#include <QWidget>

class AppState;
class DataLogRun;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class DataLoggerWindow : public QWidget {
    Q_OBJECT
public:
    // Builds the window and loads it (caption, file, grid, status, parameters, interval); the grid
    // refresh starts at once.
    explicit DataLoggerWindow(AppState& app, QWidget* parent = nullptr);
    ~DataLoggerWindow() override;

    // The interval the lists show, in seconds.
    int SampleSeconds() const;
    // Exit was asked for; the window is gone or about to go.
    bool Unloaded() const { return unloaded; }
    bool ExitRequested() const { return exitRequested; }
    bool GridUpdating() const { return gridUpdating; }

    QGroupBox* Frame_file = nullptr;
    QPushButton* Command_excel_file_select = nullptr;
    QLineEdit* txtDataLogFilename = nullptr;
    QGroupBox* Frame_grid = nullptr;
    QTableWidget* MSFlexGrid1 = nullptr;
    QGroupBox* Frame_selection = nullptr;
    QListWidget* lstParms = nullptr;
    QGroupBox* Frame_sample_time = nullptr;
    QComboBox* Combo_hr = nullptr;
    QComboBox* Combo_min = nullptr;
    QComboBox* Combo_sec = nullptr;
    QGroupBox* Frame_log = nullptr;
    QPlainTextEdit* Text_log = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnDataLogEnable = nullptr;
    QPushButton* Command_exit = nullptr;

    QTimer tmrUpdateGrid;
    QTimer tmrShutDown;

    // The grid refresh: reads each chosen parameter and shows the readings.
    void tmrUpdateGrid_Timer();
    // The grid from the latest sample's readings, without asking the meter.
    void ShowLatestValues();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    using HandlerScope = WindowHandlerScope<DataLoggerWindow>;
    friend class WindowHandlerScope<DataLoggerWindow>;
    enum class IntervalList { Hours, Minutes, Seconds };

    void BuildLayout();
    void Load();
    void ShowStatus();
    void ShowRecentLines();
    void ResetGrid(int rows);
    void SetGridText(int row, int column, const QString& text);

    void Command_excel_file_select_Click();
    void lstParms_Click();
    void IntervalClick(IntervalList list);
    void btnDataLogEnable_Click();
    void Command_exit_Click();
    void tmrShutDown_Timer();

    void StartLogging();
    void Unload();

    AppState& app;
    DataLogRun& run;
    bool formLoading = false;
    bool exitRequested = false;
    bool gridUpdating = false;
    bool starting = false; // the start's checks are running
    bool unloaded = false;
    int handlersRunning = 0;
    IntervalPositions shownInterval; // the list positions of the last accepted interval
};
