// The rules a configuration file's lines follow on their way back into a meter: which line may be
// replayed, the set and read-back requests it becomes, and when the read-back confirms it. Pure, so
// they test (and fuzz) without a window, a link or a file.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The three-digit indices of a comma-separated ParameterList, in order.
QStringList ConfigParameterIndices(const QString& parameterList);

// The two requests that replay one file line, CR included.
struct ConfigLineRequests {
    QString set;      // the line with "S" for its first letter
    QString readBack; // the line up to its second space
};
// Nothing for a line that cannot become two requests: not beginning with "R", without a second
// space, or carrying a CR or LF (a second request on the wire). Whether the line may be replayed at
// all is CheckConfigLines' question.
std::optional<ConfigLineRequests> RequestsForConfigLine(const QString& line);

// A line with nothing on it (an editor's last line, an old save's unanswered read): never sent.
bool IsBlankConfigLine(const QString& line);

// Why a line must not be replayed, or an empty text when it may: it must read "R <parameter>
// <value>" for a parameter of the configuration file's list (never a command, the access password
// or the meter password), hold no control character, and its set request must fit one request.
QString ConfigLineRefusal(const QString& line, const QStringList& indices);

struct ConfigLineFault {
    int line = 0; // counted from 1
    QString text; // as a message may show it: control characters as \xHH, no value for a parameter
                  // a configuration file never holds
    QString reason;
};
struct ConfigFileCheck {
    int lines = 0;    // all lines, blank ones included
    int replayed = 0; // the lines a recall sends
    QList<ConfigLineFault> faults;
    bool Passed() const { return replayed > 0 && faults.isEmpty(); }
};
// A whole file's lines checked before its first line is sent: a recall either replays every
// non-blank line or sends nothing. A file without a line to replay fails too.
ConfigFileCheck CheckConfigLines(const QStringList& lines, const QString& parameterList);
// Which line and why, one line each; for a file without a line to replay, that.
QString ConfigCheckText(const ConfigFileCheck& check);

// Whether the read-back reply confirms the file's line. A reply must have come. A number in the file
// is confirmed by a number within 1 % of it (exactly 0 for 0); a text by the same text.
bool ReadBackConfirms(const QString& fileLine, const QString& readBackReply);
