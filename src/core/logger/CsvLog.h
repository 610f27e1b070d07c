// The logging run's rows as text, for a log file ending in ".csv": the workbook's columns, one line
// a sample, comma separated. Rows wait in memory and are appended at each save, flushed to disk, so
// the file always ends with a whole line.
#pragma once

#include "core/platform/Workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class CsvLog {
public:
    void AddRow(const QStringList& fields);
    // An empty line, as the workbook's empty row before a new header.
    void AddEmptyRow() { pending += "\r\n"; }
    // The first save creates the file (replacing one of that name); later saves append to it.
    WorkbookResult Save(const QString& fileName);
    bool Modified() const { return !pending.isEmpty() || savedFile.isEmpty(); }
    QString FileName() const { return savedFile; }

private:
    QByteArray pending;
    QString savedFile;
};

// A CSV field, quoted when it holds a comma, a quote or a line end.
QString CsvField(const QString& text);

// Whether a log file is written as text rather than as a workbook.
bool IsCsvFileName(const QString& path);
