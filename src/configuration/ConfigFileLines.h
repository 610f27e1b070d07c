// The rules a configuration file's lines follow on their way back into a meter: which line may be
// replayed, the set and read-back requests it becomes, and when the read-back confirms it. Pure, so
// they test (and fuzz) without a window, a link or a file.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The three-digit indices of a comma-separated ParameterList, in order.
QStringList ConfigParameterIndices(const QString& parameterList);

// The two requests that replay one file line, CR included, and the line's value.
struct ConfigLineRequests {
    QString set;      // the line with "S" for its first letter
    QString readBack; // the line up to its second space
    double fileValue = 0;
};
// Nothing for a line that must not be replayed: not beginning with "R", without a second space, or
// carrying a CR or LF (a second request on the wire). A set request longer than the link sends is
// still returned: the link refuses it, and the read-back reports the line.
std::optional<ConfigLineRequests> RequestsForConfigLine(const QString& line);

// Whether the read-back reply confirms the file's value: a reply came, and its value is within 1 %
// of the file's (exactly 0 for a file value of 0). Texts have no number: both sides count as 0.
bool ReadBackConfirms(double fileValue, const QString& readBackReply);
