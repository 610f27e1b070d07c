// Writing and reading a configuration file's lines, kept apart from the save and the recall so the
// reader can be fuzzed on its own.
#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

// Writes a configuration file safely: the lines go to a temporary file in the target's folder,
// which replaces the target only once every line is written, so a save that fails or is cut
// short leaves the previous file as it was.
class ConfigFileWriter {
public:
    // False when the file cannot be made there (see ErrorText).
    bool Open(const QString& path);
    // One line as the meter sent it (single-byte text), then CR LF.
    void WriteLine(const QString& line);
    // Puts the new file in place of the old one. False when that failed (see ErrorText).
    bool Commit();
    QString ErrorText() const { return file.errorString(); }

private:
    QSaveFile file;
};

// Reads a configuration file line by line. A line comes without its LF and the CR before it;
// any other CR stays in it, and a line too long for a request comes cut, still too long.
class ConfigFileReader {
public:
    bool Open(const QString& path);
    // False at the end of the file (or when it can no longer be read).
    bool NextLine(QString& line);
    void Close() { file.close(); }
    QString ErrorText() const { return file.errorString(); }

private:
    QFile file;
};
