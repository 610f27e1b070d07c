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

// Why a line must not reach a meter, or an empty text when it may: it must read "R <parameter>
// <value>" for a parameter of the configuration file's list (never a command, the access password
// or the meter password), hold no control character and no NaN value.
QString ConfigLineRefusal(const QString& line, const QStringList& indices);
// A line that may reach a meter but whose set request would be longer than the link sends: a text
// setting that fills the meter's whole reply. A recall never sends it; it reads the setting back and
// reports the line as not restored unless the meter already holds that value.
bool ConfigLineTooLongToSend(const QString& line);

// What a save keeps of the meter's reply to one parameter of the list: a line a recall replays, a
// line it can only report (too long to send back), or no value at all (no answer, NaN, not a number
// for a numeric setting, anything a recall would refuse), which fails the save.
enum class SavedReplyKind { Restorable, TooLongToRestore, NoValue };
struct SavedReply {
    SavedReplyKind kind = SavedReplyKind::NoValue;
    QString why; // for NoValue: "no answer", "NaN", "not a number", or the recall's refusal
};
SavedReply JudgeSavedReply(const QString& reply, bool textParameter, const QStringList& indices);

// "parameter 39's value is too long to be restored by a file", for the indices of a save's
// TooLongToRestore replies.
QString NotRestorableText(const QStringList& indices);

struct ConfigLineFault {
    int line = 0; // counted from 1
    QString text; // as a message may show it: cut to a screen's width, control characters as \xHH,
                  // no value for a parameter a configuration file never holds
    QString reason;
};
// The faults a message names; the others are counted.
inline constexpr int NamedConfigFaults = 5;
struct ConfigFileCheck {
    int lines = 0;                 // all lines, blank ones included
    int replayed = 0;              // the lines a recall goes through, those too long to send included
    QList<ConfigLineFault> faults; // the first NamedConfigFaults
    int faultCount = 0;            // all of them
    QList<int> tooLong;            // the lines too long to send (ConfigLineTooLongToSend)
    QString unread;                // why the file was refused without being read
    bool Passed() const { return unread.isEmpty() && replayed > 0 && faultCount == 0; }
};
// A whole file's lines checked before its first line is sent: a recall either goes through every
// non-blank line or sends nothing. Blank lines at the end (an editor's) are no lines; a blank line
// before a setting is a setting missing (an old save's unanswered read). A file without a line to
// replay fails too.
ConfigFileCheck CheckConfigLines(const QStringList& lines, const QString& parameterList);
// Which line and why, one line each, the first few and the count of the others; or why the file was
// not read, or that it holds no line to recall. Short enough for a message box and a terminal.
QString ConfigCheckText(const ConfigFileCheck& check);
// The lines a recall will report as not restored because they are too long to send; empty when
// there are none.
QString ConfigCheckNotes(const ConfigFileCheck& check);

// Whether the read-back reply confirms the file's line. A reply must have come. A number in the file
// is confirmed by a number within 1 % of it (exactly 0 for 0); a text by the same text.
bool ReadBackConfirms(const QString& fileLine, const QString& readBackReply);
