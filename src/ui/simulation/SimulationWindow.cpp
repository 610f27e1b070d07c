/*
 * Sends simulated values and a start or halt to the meter, and shows in the boxes what the meter
 * reads back. Load fills the window and then restarts the refresh timer that its caller stopped.
 * Click handlers talk to the meter inside a HandlerScope, whose count in handlersRunning keeps
 * start and edit clicks from overlapping a waiting exchange. The window may be closed during such
 * a wait, so Load, start and edit test Gone() between steps, and closeEvent leaves deletion to the
 * last scope still open.
 */
#include "ui/simulation/SimulationWindow.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/platform/AppInfo.h"
#include "core/platform/InstallationSettings.h"
#include "core/platform/Prompts.h"
#include "ui/widgets/ScreenFit.h"
#include "ui/widgets/Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {
const QString StartCaption = QStringLiteral("&Start Simulation");
const QString HaltCaption = QStringLiteral("&Halt Simulation");
} // namespace

SimulationWindow::SimulationWindow(AppState& app, QTimer& refreshTimer, QWidget* parent)
    : QWidget(parent, Qt::Window), app(app), refreshTimer(refreshTimer), meter(app.Link(), app.link) {
    BuildLayout();
}

SimulationWindow::~SimulationWindow() = default;

void SimulationWindow::BuildLayout() {
    setFixedSize(TwipsToPixels(6495), TwipsToPixels(5625));
    QFont large = font();
    large.setPointSize(12);

    Frame_flow = new QGroupBox(QStringLiteral("Flow Simulation"), this);
    Frame_flow->setGeometry(TwipsRect(360, 240, 5655, 1095));
    Text_flow = new QLineEdit(QStringLiteral("0"), Frame_flow);
    Text_flow->setGeometry(TwipsRect(240, 420, 2775, 495));

    Frame_temp = new QGroupBox(QStringLiteral("Temperature Simulation"), this);
    Frame_temp->setGeometry(TwipsRect(360, 1560, 5655, 1095));
    Text_temp = new QLineEdit(QStringLiteral("0"), Frame_temp);
    Text_temp->setGeometry(TwipsRect(240, 420, 2775, 495));

    // The boxes show the meter's read-back; a click asks for a new value.
    for (QLineEdit* box : {Text_flow, Text_temp}) {
        box->setFont(large);
        box->setReadOnly(true);
        box->setCursor(Qt::PointingHandCursor);
        // A QLineEdit has no clicked signal, so mouse releases on the boxes are caught in
        // eventFilter.
        box->installEventFilter(this);
    }

    Check_flow_sim = new QCheckBox(QStringLiteral("Flow enable"), this);
    Check_flow_sim->setGeometry(TwipsRect(600, 2880, 2295, 375));
    Check_temp_sim = new QCheckBox(QStringLiteral("Temp enable"), this);
    Check_temp_sim->setGeometry(TwipsRect(3360, 2880, 2295, 375));

    Command_start = new QPushButton(StartCaption, this);
    Command_start->setFont(large);
    Command_start->setGeometry(TwipsRect(360, 3600, 5655, 615));
    Command_exit = new QPushButton(QStringLiteral("E&xit"), this);
    Command_exit->setFont(large);
    Command_exit->setGeometry(TwipsRect(360, 4440, 5655, 615));

    connect(Command_start, &QPushButton::clicked, this, &SimulationWindow::Command_start_Click);
    connect(Command_exit, &QPushButton::clicked, this, &SimulationWindow::Command_exit_Click);
    ScrollPage(*this, size());
}

void SimulationWindow::Load() {
    HandlerScope scope(*this);
    setWindowTitle(VersionCaption(CurrentBrandProfile().SimulationCaption));

    const InstallationSettings& installation = *app.platform.installation;
    // Without a stored factory password the technician is told which setting is missing, and the
    // load still goes on to the readings.
    if (const std::optional<QString> factory = installation.Value(InstallationKey::FactoryPassword))
        meter.WriteAccessPassword(*factory);
    else
        app.Ask().MsgBox(installation.MissingMessage(InstallationKey::FactoryPassword), MsgButtons::Ok,
                         MsgIcon::Warning);
    if (scope.Gone())
        return;

    Text_flow->setText(meter.ReadValueOnce(SimulationParameter::Flow));
    if (scope.Gone())
        return;
    Text_temp->setText(meter.ReadValueOnce(SimulationParameter::Temperature));
    if (scope.Gone())
        return;
    ShowSimulating(meter.ReadSimulationRunning());
    if (scope.Gone())
        return;
    // Started last, so that refresh ticks begin after the load's own exchanges. The early returns
    // above may skip this because closeEvent has already started the timer.
    refreshTimer.start();
}

void SimulationWindow::closeEvent(QCloseEvent* event) {
    // The close box says nothing to the meter: a running simulation goes on.
    event->accept();
    // A second close, such as Exit finishing after the close box was used, must not restart the
    // timer or schedule deletion again.
    if (unloaded)
        return;
    unloaded = true;
    refreshTimer.start();
    // If Exit is clicked while Load waits, the count is 2 here and nothing is deleted; it drops to
    // 1 when Exit returns and to 0 when Load returns, and that last scope calls deleteLater.
    if (handlersRunning == 0)
        deleteLater();
}

bool SimulationWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Text_flow)
            EditValue(SimulationParameter::Flow, QStringLiteral("Enter Flow simulation value:"),
                      QStringLiteral("Flow Simulation"), Text_flow);
        else if (watched == Text_temp)
            EditValue(SimulationParameter::Temperature, QStringLiteral("Enter Temperature simulation value:"),
                      QStringLiteral("Temperature Simulation"), Text_temp);
    }
    return QWidget::eventFilter(watched, event);
}

// While another handler of this window waits for the meter, a click on Start/Halt or on a value box
// is ignored: its exchanges would take over the waiting one's reply.
void SimulationWindow::Command_start_Click() {
    if (handlersRunning > 0 || unloaded)
        return;
    // Opened after the test above, since the scope raises handlersRunning itself and the handler
    // would otherwise refuse its own click.
    HandlerScope scope(*this);
    if (!simulating) {
        meter.SendSelectionOnce(
            SimulationSelection(Check_flow_sim->isChecked(), Check_temp_sim->isChecked()));
        // If the window was closed during the wait, the start is not sent.
        if (scope.Gone())
            return;
        meter.SendStartOnce();
        if (scope.Gone())
            return;
        ShowSimulating(true);
    } else {
        meter.SendHalt();
        if (scope.Gone())
            return;
        meter.ReadStatusAfterHalt();
        if (scope.Gone())
            return;
        ShowSimulating(false);
    }
}

// Exit also works while another handler waits: the technician wants the simulation halted and the
// window gone; the waiting handler stops at its next step.
void SimulationWindow::Command_exit_Click() {
    if (exiting || unloaded)
        return;
    // Set before the halt goes out, so a second Exit click during that wait does nothing.
    exiting = true;
    HandlerScope scope(*this);
    meter.SendHaltOnExit();
    ShowSimulating(false);
    close();
}

// Asks for a value, checks it, sends it and reads it back. An empty answer leaves the meter and
// the box as they were, and a refused one ends with a message before anything is sent.
void SimulationWindow::EditValue(int parameter, const QString& prompt, const QString& title, QLineEdit* box) {
    if (handlersRunning > 0 || unloaded)
        return;
    HandlerScope scope(*this);
    const QString answer = app.Ask().InputBox(prompt, title);
    if (answer.isEmpty() || scope.Gone())
        return;
    const QString refusal = TypedValueRefusal(answer);
    if (!refusal.isEmpty()) {
        app.Ask().MsgBox(refusal, MsgButtons::Ok, MsgIcon::Warning, title);
        return;
    }
    meter.SetValueOnce(parameter, answer);
    if (scope.Gone())
        return;
    // Shows the meter's own reading, not the typed text, so the box tells what the meter now
    // holds.
    box->setText(meter.ReadValueOnce(parameter));
}

// Command_start_Click picks start or halt by this flag, so flag and caption change together. The
// check boxes are locked during a run because their selection is sent just before a start.
void SimulationWindow::ShowSimulating(bool running) {
    simulating = running;
    Command_start->setText(running ? HaltCaption : StartCaption);
    Check_flow_sim->setEnabled(!running);
    Check_temp_sim->setEnabled(!running);
}
