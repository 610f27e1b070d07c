// The windows that the main window's guarded commands open.
#include "main_window/Form_main.h"

#include "app/AppState.h"
#include "cal/Form_Zero_check.h"
#include "cal/Form_cal_r_log.h"
#include "configuration/form_unit_select1.h"
#include "logger/Form_log_recorder.h"
#include "platform/InstallationSettings.h"
#include "simulation/Form_simulation.h"

#include <QPushButton>

// One screen at a time: it owns the link while it is open. It closes itself (clearing
// ConfigOwnsLink) and is never deleted from here.
void Form_main::ShowConfiguration() {
    if (configScreen) {
        configScreen->raise();
        configScreen->activateWindow();
        return;
    }
    configScreen = new form_unit_select1(app);
    // With the factory password the screen shows the service items; its first refresh is long.
    const std::optional<QString> factory = app.platform.installation->Value(InstallationKey::FactoryPassword);
    if (factory && app.run.EnteredPassword == *factory) {
        Command_configure->setText(QStringLiteral("Please Wait"));
        connect(configScreen, &form_unit_select1::FirstRefreshDone, Command_configure,
                [button = Command_configure] { button->setText(QStringLiteral("Configure")); });
        connect(configScreen, &QObject::destroyed, Command_configure,
                [button = Command_configure] { button->setText(QStringLiteral("Configure")); });
    }
    configScreen->show();
}

// Logging goes on while the window is closed; a window opened again shows the run's state.
void Form_main::ShowDataLogger() {
    if (logRecorder.isNull() || logRecorder->Unloaded())
        logRecorder = new Form_log_recorder(app, this);
    logRecorder->show();
    logRecorder->raise();
    logRecorder->activateWindow();
}

// The refresh timer has stopped itself; the window starts it again at the end of its load.
void Form_main::ShowSimulationWindow() {
    if (simulationWindow && !simulationWindow->Unloaded()) {
        // Already open: nothing loads, so the timer runs on at once.
        tmrRefresh.start();
        simulationWindow->raise();
        simulationWindow->activateWindow();
        return;
    }
    simulationWindow = new Form_simulation(app, tmrRefresh, this);
    simulationWindow->Load();
    if (simulationWindow)
        simulationWindow->show();
}

// Kept until it closes itself (after "Close", once its own handlers have returned).
void Form_main::ShowCalWindow() {
    if (calWindow.isNull())
        calWindow = new Form_Zero_check(app, this);
    calWindow->show();
    calWindow->raise();
    calWindow->activateWindow();
}
