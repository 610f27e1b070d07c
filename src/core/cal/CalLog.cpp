/*
 * Writes CAL runs to a text file as scrambled TAB-separated lines and reads them back for the
 * certificate and the viewer. A record is joined into a line, scrambled and appended; readers
 * split the file into lines first, then unscramble each line, then cut it into fields. This order
 * works because the substitution leaves TABs and line ends alone. Writer and readers share the two
 * alphabets and the field order, so a change to either makes existing logs unreadable or puts
 * values in the wrong columns.
 */
#include "core/cal/CalLog.h"

#include "core/tables/NumberText.h"

#include <QFile>
#include <QFileInfo>

const QString PlainAlphabet = QStringLiteral(
    R"( !#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~)");

const QString ScrambledAlphabet = QStringLiteral(
    R"( `S+1=@p>aK_H]dn:/|ozJw$i2~x}Z{'P;E#QmYebXj,A?T\^vW<6r3&5N8-Itly[7BF!)4LhUuM%D9fs0ckq*V(Rg.GOC)");

namespace {

const QString LineEnd = QStringLiteral("\r\n");

// Each character of one alphabet to the character at the same place of the other; the first
// place (the blank) and characters of neither alphabet map to themselves.
QString Substitute(const QString& line, const QString& from, const QString& to) {
    QString result = line;
    for (QChar& c : result) {
        // Place 0 is the blank and -1 a character outside the alphabet, so one test leaves both
        // unchanged. A place found in one alphabet indexes the other, so both must have the same
        // length.
        const qsizetype place = from.indexOf(c);
        if (place > 0)
            c = to[place];
    }
    return result;
}

// The log's lines without their line ends; a CR LF, a lone CR or a lone LF ends a line.
bool ReadLogLines(const QString& logPath, QStringList& lines) {
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    lines.clear();
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Empty lines are kept: "a", CR LF, CR LF, "b" gives "a", "" and "b".
            lines << current;
            current.clear();
            // Skips the LF of a CR LF pair, which would otherwise add an empty line after each
            // record.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            current += c;
        }
    }
    // Keeps a last line that has no line end; a file that ends with one gets no extra empty line.
    if (!current.isEmpty())
        lines << current;
    return true;
}

} // namespace

QString ScrambleLine(const QString& line) {
    return Substitute(line, PlainAlphabet, ScrambledAlphabet);
}

QString UnscrambleLine(const QString& line) {
    return Substitute(line, ScrambledAlphabet, PlainAlphabet);
}

QString GetTabField(const QString& line, int n) {
    QString text = line;
    // Drops n - 1 leading fields. For "a TAB b" and n = 3 the first pass leaves "b", the second
    // finds no TAB, and "b" comes back.
    for (int k = 1; k < n; ++k) {
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab >= 0)
            text = text.mid(tab + 1);
    }
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab >= 0 ? text.left(tab) : text;
}

QString GetPaddedField(const QString& line, int n, int width) {
    return GetTabField(line, n).leftJustified(width, QLatin1Char(' '));
}

QString CalLogHeaderLine() {
    return QStringList{QStringLiteral("Ser.Nb"),      QStringLiteral("Date"),      QStringLiteral("Time"),
                       QStringLiteral("Verify"),      QStringLiteral("PASS/FAIL"), QStringLiteral("Temp"),
                       QStringLiteral("Perform by:"), QStringLiteral("TAG"),       QStringLiteral("Comments")}
        .join(QLatin1Char('\t'));
}

QString CalRecordLine(const CalRecord& record) {
    // The position is the field number readers ask for: 4 is the deviation, 5 the verdict, 8 the
    // tag. CalLogHeaderLine and CalLogColumnWidths follow the same order.
    return QStringList{record.SerialNumber,
                       FormatDate(record.RunTime, QStringLiteral("mmmm dd yyyy")),
                       FormatDate(record.RunTime, QStringLiteral("hh:nn:ss")),
                       FormatNumber(record.Deviation, QStringLiteral("0.00")) + QLatin1Char('%'),
                       record.Verdict,
                       record.Temperature,
                       record.PerformedBy,
                       record.MeterTag,
                       record.Comment}
        .join(QLatin1Char('\t'));
}

bool AppendCalRecord(const QString& logPath, const CalRecord& record) {
    // Asked before the open, because opening for append creates the file.
    const bool isNew = !QFileInfo::exists(logPath);
    QFile file(logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QString text;
    if (isNew)
        text += ScrambleLine(CalLogHeaderLine()) + LineEnd + LineEnd + LineEnd;
    text += ScrambleLine(CalRecordLine(record)) + LineEnd;
    const QByteArray bytes = text.toUtf8();
    // Compared in bytes, since UTF-8 text can be longer than its character count.
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // Closing flushes the buffer, so a full disk may show up only now; the error is therefore read
    // after the close.
    return written && file.error() == QFileDevice::NoError;
}

QString LastCalRecord(const QString& logPath, const QString& serialNumber) {
    QStringList lines;
    if (!ReadLogLines(logPath, lines))
        return {};
    QString found;
    for (const QString& line : lines) {
        const QString plain = UnscrambleLine(line);
        // The search runs on to the end, so a later match replaces an earlier one.
        if (!plain.isEmpty() && plain.contains(serialNumber))
            found = plain;
    }
    return found;
}

QStringList CalLogViewLines(const QString& logPath) {
    QStringList lines;
    // A log that exists but cannot be opened gives the same text as a missing one.
    if (!QFileInfo::exists(logPath) || !ReadLogLines(logPath, lines))
        return {QStringLiteral("No CAL Log File Found")};
    QStringList shown;
    shown.reserve(lines.size());
    for (const QString& line : lines) {
        const QString plain = UnscrambleLine(line);
        QString row;
        // Fields count from 1, the widths from 0. The widths add up to 108, so an empty log line
        // becomes a row of 108 blanks.
        for (int k = 1; k <= CalLogFieldCount; ++k)
            row += GetPaddedField(plain, k, CalLogColumnWidths[k - 1]);
        shown << row;
    }
    return shown;
}
