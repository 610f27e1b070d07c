// One CAL run on the meter, apart from the face that shows it: start the test, follow the
// countdown, read the deviation and the meter's limit, judge, and append the record to the CAL log.
// The CAL window and the command line run it.
#pragma once

#include "core/cal/CalRun.h"

#include <QString>

#include <optional>

class AppState;
class MeterLink;
class SettingsStore;

// Bounds on a run whose meter stops answering or never ends its countdown: a meter that answers but
// never ends is a fail, one that no longer answers is a lost link.
struct CalPollingBounds {
    // Failed or short replies to the countdown read in a row (about 0.9 s each).
    int maxFailedCountdownReads = 20;
    // Time allowed beyond the countdown the meter announced (its first reading, or a higher one
    // when the test was restarted).
    int marginSeconds = 60;
};

// The texts the technician typed, as the window's boxes hold them (a box left empty holds one blank;
// the comment box starts with a blank that is not part of the comment).
struct CalTexts {
    QString performedBy = QStringLiteral(" ");
    QString meterTag = QStringLiteral(" ");
    QString comment = QStringLiteral(" ");
};

// What the run needs of its face.
class CalRunView {
public:
    virtual ~CalRunView() = default;
    // The face went away during a wait: the run stops at once, touching nothing more.
    virtual bool Gone() { return false; }
    // The countdown and the last deviation, after each countdown read.
    virtual void Progress(double deviation, int countdown) = 0;
    // The polling is over; the verdict follows.
    virtual void PollingEnded() {}
    // The technician asked the meter to stop its test ("S 57 174", sent by the face): once the
    // meter ends its countdown the run ends as stopped, without a verdict. Asked when the meter
    // reports the end: a stop that comes later finds the test finished, and its result stands.
    virtual bool StopRequested() { return false; }
    // The texts for the record, taken once the meter's readings are in.
    virtual CalTexts Texts() = 0;
};

struct CalOutcome {
    // Passed, warned and failed carry the verdict and wrote the record; the others wrote nothing.
    CalResult result = CalResult::Abandoned;
    bool overrun = false; // the meter never ended its countdown: judged a fail
    double deviation = 0;
    double limit = 0;
    CalVerdict verdict;
    QString serialNumber;
    QString temperature;
    bool recordWritten = false;
};

// A judged run: its verdict was given and its record written.
bool CalJudged(CalResult result);

// The run from "S 57 173" to the log record. The log's folder has been checked by the caller.
CalOutcome RunCalProcedure(AppState& app, const QString& calLogFilename, CalRunView& view,
                           const CalPollingBounds& bounds = {});

// Asks the meter to stop a running test ("S 57 174"); the run goes on polling until the meter
// reports the end of its countdown.
void RequestCalStop(AppState& app);

// The meter's serial number as the CAL record and the certificate name it ("R 034"), or nothing
// when the meter did not answer.
std::optional<QString> ReadCalSerialNumber(MeterLink& link);

// The CAL log in use: "ZRO"/"Filename", or the profile's default log when none is stored.
QString StoredCalLogFilename(const SettingsStore& settings);
