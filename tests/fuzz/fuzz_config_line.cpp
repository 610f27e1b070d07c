// A configuration file during recall: each line read from a file of any content and turned into
// the set request and the read-back request it replays, and the read-back check.
#include "FuzzSupport.h"

#include "configuration/ConfigFile.h"
#include "link/Frames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cmath>

namespace {

QString ScratchFilePath() {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz_config_%1.txt").arg(QCoreApplication::applicationPid()));
    return path;
}

// Neither request may carry a second one onto the wire (one too long for the link is refused
// there whole).
void CheckOneRequest(const QString& request) {
    FUZZ_CHECK(request.endsWith(u'\r'));
    FUZZ_CHECK(request.indexOf(u'\r') == request.size() - 1);
    FUZZ_CHECK(!request.contains(u'\n'));
}

void CheckLine(const QString& line, const ConfigLineRequests& requests) {
    FUZZ_CHECK(line.startsWith(u'R'));
    CheckOneRequest(requests.set);
    CheckOneRequest(requests.readBack);
    FUZZ_CHECK(requests.set == u'S' + line.mid(1) + u'\r');
    FUZZ_CHECK(line.startsWith(requests.readBack.chopped(1)));
    FUZZ_CHECK(std::isfinite(requests.fileValue));
    // The link sends the set request only if it would send the read-back too, for the same parameter.
    if (const std::optional<int> parameter = RequestParameterNumber(requests.set)) {
        const std::optional<int> readBack = RequestParameterNumber(requests.readBack);
        FUZZ_CHECK(readBack && *readBack == *parameter);
    }
    // A meter that answers with the file's own line confirms it.
    FUZZ_CHECK(ReadBackConfirms(requests.fileValue, line));
}

// The recall stops at the first line it cannot replay, so every line it does replay is a line of
// the file (an over-long one cut short), never the rest of a longer one.
void ReplayFile(const std::string& bytes) {
    const QString path = ScratchFilePath();
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                   static_cast<qint64>(bytes.size()));
    }
    QStringList fileLines = LatinText(bytes).split(u'\n');
    for (QString& fileLine : fileLines)
        if (fileLine.endsWith(u'\r'))
            fileLine.chop(1);

    ConfigFileReader reader;
    FUZZ_CHECK(reader.Open(path));
    QString line;
    for (qsizetype index = 0; reader.NextLine(line); ++index) {
        const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(line);
        if (!requests)
            break;
        FUZZ_CHECK(index < fileLines.size() && fileLines[index].startsWith(line));
        FUZZ_CHECK(line == fileLines[index] || line.size() >= 255);
        CheckLine(line, *requests);
    }
    reader.Close();
    QFile::remove(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool()) {
        ReplayFile(input.ConsumeRemainingBytesAsString());
        return 0;
    }
    const QString line = LatinText(input.ConsumeRandomLengthString(64));
    if (const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(line)) {
        CheckLine(line, *requests);
        const QString reply = LatinText(input.ConsumeRandomLengthString(40));
        if (ReadBackConfirms(requests->fileValue, reply))
            FUZZ_CHECK(!reply.isEmpty());
    }
    for (const QString& index : ConfigParameterIndices(LatinText(input.ConsumeRemainingBytesAsString())))
        FUZZ_CHECK(!index.isEmpty() && !index.contains(u','));
    return 0;
}
