/*
 * Writes configuration lines as single-byte text ended by CR LF, and reads them back without that
 * ending.
 */
#include "configuration/ConfigFileIo.h"

namespace {

// Enough to tell any line that fits a request from one that does not.
constexpr qint64 MaxLineBytes = 256;

} // namespace

bool ConfigFileWriter::Open(const QString& path) {
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly);
}

void ConfigFileWriter::WriteLine(const QString& line) {
    file.write(line.toLatin1());
    file.write("\r\n");
}

bool ConfigFileWriter::Commit() {
    return file.commit();
}

bool ConfigFileReader::Open(const QString& path) {
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}

bool ConfigFileReader::NextLine(QString& line) {
    if (!file.isOpen() || file.atEnd())
        return false;
    // A longer line arrives in pieces over successive calls, each piece counting as a line.
    QByteArray bytes = file.readLine(MaxLineBytes);
    if (bytes.isEmpty())
        return false;
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    // Tested after the LF is gone; just one CR comes off.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromLatin1(bytes);
    return true;
}
