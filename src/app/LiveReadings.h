// The live panel's readings: flow, temperature, total and elapsed time with their units, and the
// alarm lines of the status word. The main window shows them; the command line prints them.
#pragma once

#include "app/Alarms.h"

#include <QString>

class AppState;

struct LiveReadings {
    QString flow;        // value, blank, the flow unit
    QString temperature; // value, blank, the temperature unit
    QString total;       // value, blank, the total unit
    QString elapsed;     // value and " Hr"
    AlarmPanel alarms;
};

// Refreshes the units, then reads the four values and the status, in the panel's order.
LiveReadings ReadLiveReadings(AppState& app);

// Reads the status word into `LastReply` and decodes it.
AlarmPanel ReadAlarms(AppState& app);
