#include "core/configuration/ConfigFileIo.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

// Enough to tell any line that fits a request from one that does not.
constexpr qint64 MaxLineBytes = 256;

} // namespace

bool ConfigFileWriter::Open(const QString& target) {
    path = target;
    content.clear();
    // Only a trial: the file is written at the commit.
    QSaveFile trial(path);
    if (!trial.open(QIODevice::WriteOnly)) {
        errorText = trial.errorString();
        return false;
    }
    trial.cancelWriting();
    trial.commit(); // discards the trial file
    errorText.clear();
    return true;
}

void ConfigFileWriter::WriteLine(const QString& line) {
    content += line.toLatin1();
    content += "\r\n";
}

bool ConfigFileWriter::Commit() {
    QSaveFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    if (!written)
        errorText = file.errorString();
    return written;
}

bool ConfigFileReader::Open(const QString& path) {
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}

bool ConfigFileReader::NextLine(QString& line) {
    if (!file.isOpen() || file.atEnd())
        return false;
    QByteArray bytes = file.readLine(MaxLineBytes);
    if (bytes.isEmpty())
        return false;
    bool ended = bytes.endsWith('\n');
    // A CR that fills the read is still a line break when its LF comes next.
    if (!ended && bytes.endsWith('\r') && file.peek(1) == "\n") {
        file.read(1);
        bytes += '\n';
        ended = true;
    }
    const bool cut = !ended && !file.atEnd();
    if (ended)
        bytes.chop(1);
    // The rest of an over-long line is no line of its own: it must never be replayed.
    while (cut && !file.atEnd() && !file.readLine(MaxLineBytes).endsWith('\n')) {
    }
    // A CR where an over-long line was cut is the line's own character, not its line break.
    if (!cut && bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromLatin1(bytes);
    return true;
}

ConfigFileText ReadConfigFile(const QString& path) {
    ConfigFileText text;
    const QFileInfo info(path);
    if (!info.isFile()) {
        text.errorText = QStringLiteral("File Not Found");
        return text;
    }
    ConfigFileReader file;
    if (!file.Open(path)) {
        text.errorText = file.ErrorText();
        return text;
    }
    text.opened = true;
    const QString tooLarge =
        QStringLiteral("the file is far larger than a configuration file (%1 bytes); it was not read");
    if (info.size() > MaxConfigFileBytes) {
        text.unread = tooLarge.arg(info.size());
        return text;
    }
    // A file that grows while it is read is bounded all the same.
    QString line;
    while (file.NextLine(line)) {
        if (file.BytesRead() > MaxConfigFileBytes) {
            text.unread = tooLarge.arg(file.BytesRead());
            break;
        }
        if (text.lines.size() == MaxConfigFileLines) {
            text.unread =
                QStringLiteral("the file has more than %1 lines, far more than a configuration file; it "
                               "was not read")
                    .arg(MaxConfigFileLines);
            break;
        }
        text.lines << line;
    }
    if (!text.unread.isEmpty())
        text.lines.clear();
    return text;
}
