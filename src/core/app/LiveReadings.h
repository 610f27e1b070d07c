// The live panel's readings: flow, temperature, total and elapsed time with their units, and the
// alarm lines of the status word. The main window shows them; the command line prints them.
#pragma once

#include "core/app/Alarms.h"

#include <QString>

#include <functional>
#include <optional>

class AppState;

// One reading of the panel.
struct LiveReading {
    QString text;                // as the panel's box shows it, failure texts included
    std::optional<double> value; // the meter's number; nothing when not read (no reply, "NaN")
    QString unit;
    bool answered = false; // the meter replied, whatever it said
};

struct LiveReadings {
    LiveReading flow;        // box text: value, blank, the flow unit
    LiveReading temperature; // box text: value, blank, the temperature unit
    LiveReading total;       // box text: value, blank, the total unit
    LiveReading elapsed;     // box text: value and " Hr"
    AlarmPanel alarms;
    bool statusRead = false;
    // Nothing at all came back: no unit code, no reading, no status.
    bool MeterSilent() const;
};

enum class LiveBox { Flow, Temperature, Total, Elapsed };

// What a face does as each reading comes in, so a box is written right after its own read and a
// slow parameter does not hold back the boxes before it. Either may be empty.
struct LiveReadingsView {
    std::function<void(LiveBox box, const LiveReading& reading)> read;
    std::function<void(const AlarmPanel& alarms)> alarms;
    // "Error in updating unit string" when the flow unit gets no reply; a face that reports a
    // silent meter in its own words turns it off.
    bool unitErrorMessage = true;
};

// Refreshes the units, then reads the four values and the status, in the panel's order.
LiveReadings ReadLiveReadings(AppState& app, const LiveReadingsView& view = {});

// Reads the status word into `LastReply` and decodes it.
AlarmPanel ReadAlarms(AppState& app);
