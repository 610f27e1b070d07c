// The windows that the main window's guarded commands open.
#include "ui/main_window/MainWindow.h"

#include "core/app/AppState.h"
#include "core/platform/InstallationSettings.h"
#include "ui/cal/CalLogViewer.h"
#include "ui/cal/CalWindow.h"
#include "ui/configuration/ConfigurationScreen.h"
#include "ui/logger/DataLoggerWindow.h"
#include "ui/simulation/SimulationWindow.h"

#include <QPushButton>

// One screen at a time: it owns the link while it is open. It closes itself (clearing
// ConfigOwnsLink) and is never deleted from here.
void MainWindow::ShowConfiguration() {
    // The screen's load waits for the meter with clicks handled: a second Configure meanwhile
    // would open a second screen.
    if (configScreenOpening)
        return;
    if (configScreen) {
        configScreen->raise();
        configScreen->activateWindow();
        return;
    }
    configScreenOpening = true;
    configScreen = new ConfigurationScreen(app);
    configScreenOpening = false;
    // With the factory password the screen shows the service items; its first refresh is long.
    const std::optional<QString> factory = app.platform.installation->Value(InstallationKey::FactoryPassword);
    if (factory && app.run.EnteredPassword == *factory) {
        Command_configure->setText(QStringLiteral("Please Wait"));
        connect(configScreen, &ConfigurationScreen::FirstRefreshDone, Command_configure,
                [button = Command_configure] { button->setText(QStringLiteral("Configure")); });
        connect(configScreen, &QObject::destroyed, Command_configure,
                [button = Command_configure] { button->setText(QStringLiteral("Configure")); });
    }
    configScreen->show();
}

// Logging goes on while the window is closed; a window opened again shows the run's state.
void MainWindow::ShowDataLogger() {
    if (logRecorder.isNull() || logRecorder->Unloaded())
        logRecorder = new DataLoggerWindow(app, this);
    logRecorder->show();
    logRecorder->raise();
    logRecorder->activateWindow();
}

// The refresh timer has stopped itself; the window starts it again at the end of its load.
void MainWindow::ShowSimulationWindow() {
    if (simulationWindow && !simulationWindow->Unloaded()) {
        // Already open: nothing loads, so the timer runs on at once.
        tmrRefresh.start();
        simulationWindow->raise();
        simulationWindow->activateWindow();
        return;
    }
    simulationWindow = new SimulationWindow(app, tmrRefresh, this);
    simulationWindow->Load();
    if (simulationWindow)
        simulationWindow->show();
}

// Kept until it closes itself (after "Close", once its own handlers have returned).
void MainWindow::ShowCalWindow() {
    if (calWindow.isNull())
        calWindow = new CalWindow(app, this);
    calWindow->show();
    calWindow->raise();
    calWindow->activateWindow();
}
