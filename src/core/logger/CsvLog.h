// The logging run's rows as text, for a log file ending in ".csv": the workbook's columns, one line
// a sample, comma separated. Rows wait in memory and are appended at each save, flushed to disk, so
// the file always ends with a whole line.
#pragma once

#include "core/platform/Workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class CsvLog {
public:
    // Rows go to this writer as they are added instead of waiting for a save (norix-cli's
    // "--out -"); a save then has nothing to do. The writer says whether the row got out.
    void StreamTo(std::function<bool(const QByteArray&)> writer) { stream = std::move(writer); }
    bool StreamFailed() const { return streamFailed; }

    void AddRow(const QStringList& fields);
    // An empty line, as the workbook's empty row before a new header.
    void AddEmptyRow() { Add("\r\n"); }
    // The first save creates the file (replacing one of that name); later saves append to it.
    WorkbookResult Save(const QString& fileName);
    bool Modified() const { return !stream && (!pending.isEmpty() || savedFile.isEmpty()); }
    QString FileName() const { return savedFile; }

private:
    void Add(const QByteArray& line);

    QByteArray pending;
    QString savedFile;
    std::function<bool(const QByteArray&)> stream;
    bool streamFailed = false;
};

// A CSV field, quoted when it holds a comma, a quote or a line end.
QString CsvField(const QString& text);

// Whether a log file is written as text rather than as a workbook.
bool IsCsvFileName(const QString& path);
