/*
 * Shows the meter's live readings, alarms and two trend charts, and opens the other windows. Load
 * repeats the port chooser until a port is open, then prepares the charts and starts one 100 ms
 * timer. OnRefreshTick does the periodic work by comparing the clock with due-times kept in
 * app.run, and sends no requests of its own while the configuration owns the link. Reads may let
 * further ticks and clicks in, so due-times move before reading. Both ways out, Shutdown and
 * closeEvent, share the ending flag and save the log before the program ends.
 */
#include "ui/main_window/MainWindow.h"

#include "core/app/AccessPassword.h"
#include "core/app/Alarms.h"
#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/app/ChartSettingsIo.h"
#include "core/app/LiveReadings.h"
#include "core/app/MeterCommands.h"
#include "core/app/TypedReads.h"
#include "core/link/MeterLink.h"
#include "core/logger/DataLogRun.h"
#include "core/platform/AppInfo.h"
#include "core/platform/Clock.h"
#include "core/platform/EventWait.h"
#include "core/platform/InstallationSettings.h"
#include "core/platform/Prompts.h"
#include "core/platform/SerialPort.h"
#include "core/platform/SettingsStore.h"
#include "core/tables/NumberText.h"
#include "ui/dialogs/PortChooser.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/TrendChart.h"
#include "ui/widgets/Twips.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Due-times are sums of periods while the clock is read afresh; a difference below a millisecond is
// rounding, not lateness.
bool IsLater(double t, double due) {
    // Times are in days, so 1e-8 is about 0.86 ms (86400 x 1e-8 s). Equal times do not count as
    // later.
    return t - due > 1e-8;
}

// The style hint makes Qt choose another sans serif font where the named one is not installed.
QFont FormFont(double pointSize) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

// A framed, read-only, centred reading box.
QLineEdit* ReadingFrame(QWidget* parent, const QString& caption, const QRect& place, const QString& firstText,
                        QGroupBox** frameOut = nullptr) {
    // The parent owns the frame, and the frame owns the box, so callers keep plain pointers. Only
    // those that need the frame's position pass frameOut.
    auto* frame = new QGroupBox(caption, parent);
    frame->setGeometry(place);
    auto* box = new QLineEdit(firstText, frame);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(FormFont(13.5));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(6, 2, 6, 6);
    layout->addWidget(box);
    if (frameOut != nullptr)
        *frameOut = frame;
    return box;
}

} // namespace

MainWindow::MainWindow(AppState& app, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), app(app) {
    // The refresh timer is only prepared here; StartupAfterPortChosen starts it, once a port is
    // open and the due-times are set.
    BuildLayout();
    tmrRefresh.setInterval(100);
    connect(&tmrRefresh, &QTimer::timeout, this, &MainWindow::OnRefreshTick);
}

// The last port chooser stays behind hidden after start-up; it goes with the main window.
MainWindow::~MainWindow() {
    // Load creates the chooser without passing a parent, so no Qt parent deletes it. The pointer
    // is null if the chooser has already gone, and deleting null does nothing.
    delete chooser;
}

PortChooser* MainWindow::CurrentPortChooser() const {
    return chooser.data();
}

void MainWindow::BuildLayout() {
    setFont(FormFont(9.75));
    // Positions and sizes are given in twips and converted to pixels. The window size is fixed, so
    // no layout moves the parts placed by hand.
    setFixedSize(TwipsToPixels(12720), TwipsToPixels(9060));

    txtFlow =
        ReadingFrame(this, QStringLiteral("Flow"), TwipsRect(120, 240, 2655, 972), QStringLiteral("----"));
    txtTemperature = ReadingFrame(this, QStringLiteral("Temperature"), TwipsRect(3240, 240, 2655, 972),
                                  QStringLiteral("----"));
    txtTotal = ReadingFrame(this, QStringLiteral("Total"), TwipsRect(6720, 240, 2535, 972),
                            QStringLiteral("---"), &Frame_total);
    txtElapsed = ReadingFrame(this, QStringLiteral("Elapsed Time"), TwipsRect(9720, 240, 2535, 972),
                              QStringLiteral("----"), &Frame_elapsed);

    Command_reset_total = new QPushButton(QStringLiteral("Reset Total and Elapsed Time"), this);
    Command_reset_total->setGeometry(TwipsRect(7800, 1320, 3495, 495));

    mainCharts[0] = new TrendChart(this);
    mainCharts[0]->setGeometry(TwipsRect(120, 1800, 6375, 3495));
    mainCharts[1] = new TrendChart(this);
    mainCharts[1]->setGeometry(TwipsRect(6600, 1920, 5895, 3375));
    const std::array<QPoint, 2> labelPlaces{QPoint(2040, 5280), QPoint(6600, 5280)};
    for (int i = 0; i < 2; ++i) {
        lblXAxis[i] = new QLabel(QStringLiteral("TIME (secs)"), this);
        lblXAxis[i]->setGeometry(TwipsRect(labelPlaces[i].x(), labelPlaces[i].y(), 3375, 300));
    }

    auto* alarms = new QGroupBox(QStringLiteral("Alarms"), this);
    alarms->setGeometry(TwipsRect(120, 5760, 6492, 2055));
    auto* alarmLayout = new QVBoxLayout(alarms);
    // The loop variable is a reference to the pointer, so the new label is stored in lblAlarms
    // itself. The labels stand from top to bottom in array order, the order ShowAlarms fills them
    // in.
    for (QLabel*& line : lblAlarms) {
        line = new QLabel(alarms);
        alarmLayout->addWidget(line);
    }

    const int buttonWidth = 1575;
    const int buttonHeight = 612;
    Command_charts = new QPushButton(QStringLiteral("Charts"), this);
    Command_charts->setGeometry(TwipsRect(120, 8160, buttonWidth, buttonHeight));
    Command_data_log = new QPushButton(QStringLiteral("Data Log"), this);
    Command_data_log->setGeometry(TwipsRect(1800, 8160, buttonWidth, buttonHeight));
    Command_configure = new QPushButton(QStringLiteral("Configure"), this);
    Command_configure->setGeometry(TwipsRect(3480, 8160, buttonWidth, buttonHeight));
    Command_simulation = new QPushButton(QStringLiteral("Simulation"), this);
    Command_simulation->setGeometry(TwipsRect(5280, 8160, buttonWidth, buttonHeight));

    auto* calFrame = new QGroupBox(CalFrameCaption, this);
    calFrame->setGeometry(TwipsRect(6960, 7860, 3975, 1080));
    // The button's parent is the window, not the frame around it, so its position uses window
    // coordinates. It is created after the frame and therefore lies on top of it. Load sets its
    // caption from the brand profile.
    Command_cal = new QPushButton(this);
    Command_cal->setGeometry(TwipsRect(7080, 8160, 3735, buttonHeight));

    Command_exit = new QPushButton(QStringLiteral("E&xit"), this);
    Command_exit->setGeometry(TwipsRect(11280, 8160, 1092, 612));
    Command_exit->setStyleSheet(QStringLiteral("QPushButton { background-color: #FFC0C0; }"));
    connect(Command_exit, &QPushButton::clicked, this, &MainWindow::Shutdown);
    connect(Command_reset_total, &QPushButton::clicked, this, &MainWindow::OnResetTotal);
    connect(Command_charts, &QPushButton::clicked, this, &MainWindow::OnCharts);
    connect(Command_data_log, &QPushButton::clicked, this, &MainWindow::OnDataLog);
    connect(Command_configure, &QPushButton::clicked, this, &MainWindow::OnConfigure);
    connect(Command_simulation, &QPushButton::clicked, this, &MainWindow::OnSimulation);
    connect(Command_cal, &QPushButton::clicked, this, &MainWindow::OnCal);

    // The four lines that join the Total and Elapsed Time frames to their reset button.
    const int buttonTop = Command_reset_total->geometry().top();
    for (const QGroupBox* frame : {Frame_total, Frame_elapsed}) {
        const QRect place = frame->geometry();
        // One line at a third and one at two thirds of the frame's width: a frame at x = 100 that
        // is 300 wide gets them at 200 and 300.
        for (const int x : {place.left() + place.width() / 3, place.left() + 2 * place.width() / 3}) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Plain);
            // QRect's bottom() is the last row inside the frame, hence the + 1 and - 1. With
            // bottom 80 and the button at 88, the line starts at 81 and is 7 high, filling 81 to
            // 87.
            line->setGeometry(x, place.bottom() + 1, 1, buttonTop - place.bottom() - 1);
        }
    }

    ScrollPage(*this, size());
}

// Returns false when the user leaves through the chooser; the refresh timer has then not been
// started. True means that a port is open and the periodic refresh is running.
bool MainWindow::Load() {
    const BrandProfile& profile = CurrentBrandProfile();
    Command_cal->setText(profile.CalButtonCaption);
    setWindowTitle(ApplicationTitle() + QStringLiteral(" Version ") + VersionText());

    SerialPort& port = app.MainPort();
    // The port is closed before its settings are changed; the chooser opens it again.
    if (port.IsOpen())
        port.Close();
    port.SetSettings(QStringLiteral("9600,n,8,1"));

    // The chooser either opens the port or ends the program; its close box brings a new one.
    for (;;) {
        chooser = new PortChooser(app);
        // The chooser must survive its own closing, because ExitChosen and PortOpened are asked
        // after it has disappeared from the screen.
        chooser->setAttribute(Qt::WA_DeleteOnClose, false);
        chooser->Load();
        // The wait works on its own guarded pointer, which turns null if the chooser is destroyed.
        // The wait then ends instead of looking at a deleted window.
        const QPointer<PortChooser> shown = chooser;
        WaitUntil([shown] { return shown.isNull() || !shown->isVisible(); });
        if (chooser.isNull() || chooser->ExitChosen())
            return false;
        if (chooser->PortOpened())
            break;
        // Reached when the chooser was closed without opening a port or choosing Exit. It is
        // deleted later by the event loop, and the next pass makes a new one.
        chooser->deleteLater();
    }

    StartupAfterPortChosen();
    return true;
}

void MainWindow::StartupAfterPortChosen() {
    if (ReadStartupFacts(app).simulationBarred)
        Command_simulation->hide();

    // The charts, tables and due-times are set up before the timer starts, since the first tick
    // already uses them.
    initMainCharts(0);
    initMainCharts(1);
    FillUnitTablesAndDictionary(app.unitTables, app.parameterTables);
    initUpdateRates();
    tmrRefresh.start();
}

void MainWindow::initUpdateRates() {
    for (int chart = 0; chart < 2; ++chart) {
        const double sampleTime =
            ChartNumberSetting(app.Settings(), QStringLiteral("ChartSampleTime") + QString::number(chart), 2);
        app.charts.ChartSampleTime[chart] = sampleTime;
        app.run.ChartWindowSampleTime[chart] = sampleTime;
    }
    app.run.PanelRefreshPeriod = 0.5;
    // One reading of the clock serves all the due-times, so both charts and the panel count from
    // the same moment. Seconds are divided by SecondsPerDay because the clock counts in days: 20 s
    // become about 0.00023.
    const double now = app.platform.clock->Now();
    for (int chart = 0; chart < 2; ++chart)
        app.run.MainChartNextRefresh[chart] = now + app.charts.ChartSampleTime[chart] / SecondsPerDay;
    app.run.NextPanelRefresh = now + app.run.PanelRefreshPeriod / SecondsPerDay;
}

void MainWindow::OnRefreshTick() {
    RunState& run = app.run;
    // Read once for the whole tick, so the panel and all charts are judged against the same time
    // however long the reads take.
    const double t = app.platform.clock->Now();

    // Due-times move before any reading starts: a tick that runs inside this one's waits finds
    // only what is due again by then.
    if (IsLater(t, run.NextPanelRefresh)) {
        // Moves on by one period from the old due-time, not from now, so small delays do not add
        // up. After a longer delay the panel is due on successive ticks until it has caught up.
        run.NextPanelRefresh += run.PanelRefreshPeriod / SecondsPerDay;
        // The configuration is using the link, so the boxes are blanked rather than left with
        // readings that are no longer refreshed.
        if (run.ConfigOwnsLink) {
            for (QLineEdit* box : {txtFlow, txtTemperature, txtTotal, txtElapsed})
                box->setText(QStringLiteral("      "));
        } else {
            RefreshPanel();
        }
    }

    for (int chart = 0; chart < 2; ++chart) {
        if (!IsLater(t, run.MainChartNextRefresh[chart]))
            continue;
        run.MainChartNextRefresh[chart] += app.charts.ChartSampleTime[chart] / SecondsPerDay;
        // Unlike the panel, a chart does not make up for missed samples. In seconds: due at 10
        // with a period of 2, a tick at 17 gives 12, which is past, so 17 is set. The next tick
        // takes one more sample and the following one is due at 19.
        if (!IsLater(run.MainChartNextRefresh[chart], t))
            run.MainChartNextRefresh[chart] = t;
        if (!run.ConfigOwnsLink)
            UpdateMainChart(chart);
    }

    for (int chart = 0; chart < 2; ++chart) {
        if (!run.ChartWindowOpen[chart] || !IsLater(t, run.ChartWindowNextRefresh[chart]))
            continue;
        // The same rule as for the main charts, but with the chart window's own sample time. The
        // due-time moves even while the configuration owns the link, so no backlog builds up.
        run.ChartWindowNextRefresh[chart] += run.ChartWindowSampleTime[chart] / SecondsPerDay;
        if (!IsLater(run.ChartWindowNextRefresh[chart], t))
            run.ChartWindowNextRefresh[chart] = t;
        if (!run.ConfigOwnsLink) {
            // False exactly while the chart window's update is running, so that other code can
            // tell an update in progress from a waiting window.
            run.ChartWindowIdle[chart] = false;
            UpdateChartWindow(chart);
            run.ChartWindowIdle[chart] = true;
        }
    }

    if (run.SimulationRequested) {
        // The flag is cleared and the timer stopped before the window opens, so a later tick
        // cannot open it a second time.
        run.SimulationRequested = false;
        tmrRefresh.stop();
        ShowSimulationWindow();
    }
}

void MainWindow::RefreshPanel() {
    // Each box as soon as its own reading is in: a slow parameter holds back only those after it.
    LiveReadingsView view;
    view.read = [this](LiveBox box, const LiveReading& reading) {
        // The order must match the numbering of LiveBox, whose value is used directly as the
        // index.
        QLineEdit* const boxes[] = {txtFlow, txtTemperature, txtTotal, txtElapsed};
        boxes[static_cast<int>(box)]->setText(reading.text);
    };
    view.alarms = [this](const AlarmPanel& alarms) { ShowAlarms(alarms); };
    ReadLiveReadings(app, view);
}

// Reads the alarms alone, outside the panel refresh, and shows them in the same way.
void MainWindow::DecodeAlarms() {
    ShowAlarms(ReadAlarms(app));
}

void MainWindow::ShowAlarms(const AlarmPanel& panel) {
    for (int line = 0; line < static_cast<int>(lblAlarms.size()); ++line) {
        // With two lines in the panel, the first two labels take them; the others are cleared, or
        // keep their text when keepOthers is set. Lines beyond the number of labels are not shown.
        if (line < panel.lines.size())
            lblAlarms[static_cast<std::size_t>(line)]->setText(panel.lines[line]);
        else if (!panel.keepOthers)
            lblAlarms[static_cast<std::size_t>(line)]->clear();
    }
}

void MainWindow::OnConfigure() {
    if (!PassGuard(app))
        return;
    ShowConfiguration();
}

void MainWindow::OnDataLog() {
    if (PassGuard(app))
        ShowDataLogger();
}

void MainWindow::OnResetTotal() {
    if (!PassGuard(app))
        return;
    // Only a missing answer is reported; other outcomes of the reset pass without a message.
    if (ResetTotal(app.Link()) == ResetTotalOutcome::NoResponse)
        app.Ask().MsgBox(QStringLiteral("No response detected"));
}

void MainWindow::OnSimulation() {
    // Only leaves a request. The tick opens the window after its own reads, so it does not start
    // in the middle of them.
    if (PassGuard(app))
        app.run.SimulationRequested = true;
}

void MainWindow::OnCal() {
    if (PassGuard(app))
        ShowCalWindow();
}

void MainWindow::Shutdown() {
    if (ending)
        return;
    // Set before the first request, because a second click or the close box may arrive while the
    // meter is answering. The timer stops next, so that no refresh mixes with the closing
    // requests.
    ending = true;
    tmrRefresh.stop();
    // When the password cannot be sent for lack of an installation entry, the user is told and the
    // shutdown still goes on.
    if (!SendFactoryPassword(app))
        app.Ask().MsgBox(app.platform.installation->MissingMessage(InstallationKey::FactoryPassword),
                         MsgButtons::Ok, MsgIcon::Warning);
    EndMeterSession(app.Link());
    SaveLogBeforeEnd();
    app.platform.endProgram();
}

// The program ends at once, but samples logged since the last periodic save are not thrown away.
void MainWindow::SaveLogBeforeEnd() {
    // Without a run there is nothing to save.
    if (app.logger.Run)
        app.logger.Run->SaveBeforeProgramEnd();
}

void MainWindow::changeEvent(QEvent* event) {
    // Activation changes also arrive when the window loses focus, hence the isActiveWindow test.
    // The name is read again at each activation; userName may be unset, and the last name then
    // stays.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && app.platform.userName)
        app.run.LogonUserName = app.platform.userName();
    QWidget::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Exit is already ending the program: a port closed under its waits would only be opened again
    // by its next request, and the meter must still be locked by its last.
    if (ending) {
        // The event is refused, and Shutdown, already under way, ends the program itself.
        event->ignore();
        return;
    }
    // The close box ends the program without the Exit button's closing requests, so a simulation
    // goes on running on the meter; only the access level this program opened is given up.
    ending = true;
    tmrRefresh.stop();
    // The lock needs an open port, so it comes before Close. With the port already closed it is
    // skipped rather than having the request open the port again.
    if (app.MainPort().IsOpen())
        LockMeter(app.Link());
    app.MainPort().Close();
    event->accept();
    // Saved after the meter and port are finished with and before endProgram, the last point at
    // which the samples can still be written.
    SaveLogBeforeEnd();
    app.platform.endProgram();
}
