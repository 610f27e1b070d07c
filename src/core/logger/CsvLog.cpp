/*
 * Collects finished CSV lines in memory until a save writes them out, or hands each one straight
 * to a writer when one is set. Fields are quoted as they are added, so the waiting bytes are
 * final. With a writer, a save touches no file and only reports whether a row has failed.
 */
#include "core/logger/CsvLog.h"

#include <QFile>

#include <unistd.h>

void CsvLog::AddRow(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields)
        quoted.append(CsvField(field));
    Add(quoted.join(QLatin1Char(',')).toUtf8() + "\r\n");
}

void CsvLog::Add(const QByteArray& line) {
    if (!stream) {
        pending += line;
        return;
    }
    if (!stream(line))
        streamFailed = true;
}

WorkbookResult CsvLog::Save(const QString& fileName) {
    if (stream)
        return streamFailed ? WorkbookResult{false, QStringLiteral("standard output could not be written")}
                            : WorkbookResult{true, {}};
    QFile file(fileName);
    // savedFile changes only after full success, so a failed first save truncates again on retry
    // and leaves no partial rows behind.
    const bool first = savedFile != fileName;
    if (!file.open(first ? QIODevice::WriteOnly | QIODevice::Truncate
                         : QIODevice::WriteOnly | QIODevice::Append))
        return {false, file.errorString()};
    if (file.write(pending) != pending.size() || !file.flush())
        return {false, file.errorString()};
    if (::fsync(file.handle()) != 0)
        return {false, QStringLiteral("the file could not be flushed to disk")};
    pending.clear();
    savedFile = fileName;
    return {true, {}};
}

QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // With the outer pair added below, 5" pipe, new becomes "5"" pipe, new".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool IsCsvFileName(const QString& path) {
    return path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
}
