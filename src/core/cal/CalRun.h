// The texts and the judgement of one CAL run, apart from the window that runs it.
#pragma once

#include <QString>

// Above this deviation (percent, either sign) a run that stays under the meter's limit is a
// warning.
inline constexpr double CalWarningThreshold = 0.5;

// How a CAL run ended. Only a judged run (passed, warned, failed) leaves a record: a run the
// technician stopped, or whose meter stopped answering, says nothing about the meter.
enum class CalResult {
    Passed,
    Warned,
    Failed,
    Stopped,   // the technician stopped the meter's test
    LinkLost,  // the meter stopped answering, or its port went away
    Abandoned, // the face went away during the run
};

struct CalVerdict {
    CalResult Result = CalResult::Failed;
    QString ResultText;  // "CAL Pass (0.12)" and the like, for the result label
    QString VerdictWord; // "CAL PASS ", "CAL WARNING " or "CAL FAIL ", for the log
};

// Fail when the deviation reaches the meter's limit, warning above the threshold, else pass.
CalVerdict JudgeCal(double deviation, double limit);
// The verdict of a run that never saw the meter end its countdown.
CalVerdict FailedCal(double deviation);

// The progress shown on the verify button while the meter counts down.
QString VerifyingCaption(double deviation, int countdown);

// The value of a reply as the CAL window reads it: the reply without its first five characters
// ("R 34 NX104233" gives "NX104233"; "R 268 185" gives " 185").
QString CalReplyValue(const QString& reply);
// The countdown of a reply to "R 268": its value rounded to a whole number.
int CalCountdownValue(const QString& reply);
// The gas temperature with its unit: five characters of the reply to "R 012" from its fifth on,
// then " C" when the reply to "R 038" has "1" at its sixth character, else " F".
QString CalTemperatureText(const QString& temperatureReply, const QString& unitReply);
