// The windows that the main window's guarded commands open.
#include "main_window/Form_main.h"

#include "app/AppState.h"

void Form_main::ShowConfiguration() {}

void Form_main::ShowDataLogger() {}

void Form_main::ShowSimulationWindow() {
    tmrRefresh.start();
}

void Form_main::ShowCalWindow() {}
