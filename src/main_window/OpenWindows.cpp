// The windows that the main window's guarded commands open.
#include "main_window/Form_main.h"

#include "app/AppState.h"
#include "cal/Form_Zero_check.h"
#include "cal/Form_cal_r_log.h"
#include "simulation/Form_simulation.h"

void Form_main::ShowConfiguration() {}

void Form_main::ShowDataLogger() {}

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
