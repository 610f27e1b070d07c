// Writing and reading a configuration file's lines, kept apart from the save and the recall so the
// reader can be fuzzed on its own.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// Writes a configuration file safely. The lines are kept until the commit, which writes them to
// a temporary file in the target's folder and puts that in place of the target at once, without
// waiting for anything in between: a save that fails or is cut short (Exit ends the program in the
// middle of the meter's reads) leaves the previous file as it was and nothing beside it.
class ConfigFileWriter {
public:
    // False when the file cannot be made there (see ErrorText). Nothing is left on disk.
    bool Open(const QString& path);
    // One line as the meter sent it (single-byte text), then CR LF.
    void WriteLine(const QString& line);
    // Puts the new file in place of the old one. False when that failed (see ErrorText).
    bool Commit();
    QString ErrorText() const { return errorText; }

private:
    QString path;
    QByteArray content;
    QString errorText;
};

// Reads a configuration file line by line. A line comes without its LF and the CR before it;
// any other CR stays in it. A line far too long for a request comes cut, still too long for one,
// and its rest is skipped.
class ConfigFileReader {
public:
    bool Open(const QString& path);
    // False at the end of the file (or when it can no longer be read).
    bool NextLine(QString& line);
    void Close() { file.close(); }
    QString ErrorText() const { return file.errorString(); }
    // The bytes read so far, the skipped rest of over-long lines included.
    qint64 BytesRead() const { return file.pos(); }

private:
    QFile file;
};

// A saved file is 92 lines of at most 30 characters: about 3 KB. A file far beyond that is not a
// configuration file (a log, a workbook chosen by mistake) and is refused before it is read whole,
// so a wrong choice costs neither time nor memory.
inline constexpr qint64 MaxConfigFileBytes = 64 * 1024;
inline constexpr int MaxConfigFileLines = 1000;

struct ConfigFileText {
    bool opened = false; // false: not found or not readable (errorText says why)
    QString errorText;
    QStringList lines;
    QString unread; // why the file was refused unread (too large); its lines are then empty
};
// The lines of a configuration file, or why it was not read.
ConfigFileText ReadConfigFile(const QString& path);
