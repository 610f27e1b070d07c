// The technician runs the meter's CAL check here, logs it and makes its certificate.
// Calls Zero_Check_Verify, CreateFolderPath, EnsureFolderWritable, ChooseFile and, for the log, ScrambleLine.
//
// The run follows the meter's countdown and judges the deviation against the meter's limit.
#pragma once

#include "core/cal/CalProcedure.h"
#include "ui/widgets/HandlerScope.h"

#include <QPointer>
#include <QWidget>

class AppState;
class CalLogViewer;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CalWindow : public QWidget {
    Q_OBJECT
public:
    explicit CalWindow(AppState& app, QWidget* parent = nullptr);
    ~CalWindow() override;

    // One CAL run, or, while a run has the Close button disabled, the request that stops it.
    void Zero_Check_Verify();

    // A run is still polling the meter (also after a stop request, until the meter ends it).
    bool RunInProgress() const { return running; }
    // The run in progress was stopped by a second click: it ends without a verdict unless the
    // meter had already ended its countdown.
    bool RunStopped() const { return stopRequested; }

    // The verdict of the last run (or why it has none), in the large font as far as the label holds
    // it.
    void ShowResult(const QString& text);

    QString CalLogFilename;

    // Bounds on a run whose meter stops answering (a lost link) or never ends its countdown (a
    // fail).
    CalPollingBounds pollingBounds;

    QPushButton* Command_verify = nullptr;
    QLineEdit* Text_performed_by = nullptr;
    QLineEdit* Text_meter_tag = nullptr;
    QLineEdit* Text_comments = nullptr;
    QLabel* Label_result = nullptr;
    QPushButton* Command_filename = nullptr;
    QLineEdit* Text_log_filename = nullptr;
    QPushButton* Command_log = nullptr;
    QPushButton* Command_certificate = nullptr;
    QPushButton* Command_exit = nullptr;

    // The log viewer while it is open.
    CalLogViewer* LogViewer() const { return logViewer; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Keeps the window alive while one of its handlers waits; an unload asked for meanwhile
    // happens when the last one returns.
    using HandlerScope = WindowHandlerScope<CalWindow>;
    friend class WindowHandlerScope<CalWindow>;

    void BuildLayout();
    void Form_Load();
    void OnFilename();
    void OnLog();
    void OnCertificate();
    void OnExit();
    void EnableAfterRun(bool on);
    void Unload();

    AppState& app;
    QGroupBox* Frame_performed_by = nullptr;
    QGroupBox* Frame_meter_tag = nullptr;
    QGroupBox* Frame_comment = nullptr;
    QGroupBox* Frame_text_log_filename = nullptr;
    QPointer<CalLogViewer> logViewer;

    // Last readings of the run.
    int Countdown = 1;
    double Deviation = 0;
    int passCounter = 0;
    double Limit = 0;

    bool running = false;
    bool stopRequested = false;
    bool makingCertificate = false;
    int handlersRunning = 0;
    bool unloaded = false; // hidden; deleted when its last handler returns unless shown again
};
