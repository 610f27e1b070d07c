// The CAL log: one scrambled text line per CAL run behind a header, the substitution that
// scrambles and unscrambles its lines, the field extraction its readers share, and the text the
// log viewer shows.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The printable ASCII characters from the blank to the tilde, the double quote left out.
extern const QString PlainAlphabet;
// A fixed permutation of PlainAlphabet with the blank kept first. Never change it: logs written
// with one permutation can only be read with the same one.
extern const QString ScrambledAlphabet;

// Each character of PlainAlphabet but the blank becomes the character at its place in
// ScrambledAlphabet; every other character (blank, TAB, CR, LF, double quote, non-ASCII) passes
// unchanged. Same length in and out.
QString ScrambleLine(const QString& line);
QString UnscrambleLine(const QString& line);

// Field n (from 1) of a TAB-separated line. A line with fewer fields gives its last field.
QString GetTabField(const QString& line, int n);
// The same field followed by blanks up to the width; a longer field comes back whole.
QString GetPaddedField(const QString& line, int n, int width);

// One CAL run as the log keeps it.
struct CalRecord {
    QString SerialNumber; // the reply to "R 034" from its sixth character on
    double RunTime = 0;   // day number of the run
    double Deviation = 0; // percent
    QString Verdict;      // "CAL PASS ", "CAL WARNING " or "CAL FAIL "
    QString Temperature;  // up to five characters of the reply to "R 012" and " C" or " F"
    QString PerformedBy;
    QString MeterTag;
    QString Comment;
};

inline constexpr int CalLogFieldCount = 9;

// The nine column titles joined by TABs.
QString CalLogHeaderLine();
// The nine fields of a run joined by TABs: date "mmmm dd yyyy", time "hh:nn:ss", deviation
// "0.00" and "%".
QString CalRecordLine(const CalRecord& record);

// Appends the record to the log, creating the log with its header and two empty lines when it
// does not exist yet. Lines end in CR LF. False when the file could not be written.
bool AppendCalRecord(const QString& logPath, const CalRecord& record);

// The last unscrambled line of the log that holds the serial number anywhere; empty when the log
// is missing or no line holds it. Empty lines never match.
QString LastCalRecord(const QString& logPath, const QString& serialNumber);

// Column widths of the viewer, fields 1 to 9.
inline constexpr std::array<int, CalLogFieldCount> CalLogColumnWidths{9, 17, 10, 10, 10, 8, 16, 8, 20};

// The viewer's lines: each line of the log unscrambled and its nine fields padded to their
// columns; "No CAL Log File Found" alone when the log does not exist.
QStringList CalLogViewLines(const QString& logPath);
