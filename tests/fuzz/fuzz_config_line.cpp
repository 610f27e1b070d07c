// A configuration file during recall: each line read from a file of any content, the check of the
// whole file, the set request and the read-back request a line replays, and the read-back check.
#include "FuzzSupport.h"

#include "core/configuration/ConfigFile.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/link/Frames.h"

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

// Neither request may carry a second one onto the wire.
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
    // The link sends the set request only if it would send the read-back too, for the same parameter.
    if (const std::optional<int> parameter = RequestParameterNumber(requests.set)) {
        const std::optional<int> readBack = RequestParameterNumber(requests.readBack);
        FUZZ_CHECK(readBack && *readBack == *parameter);
    }
    // A meter that answers with the file's own line confirms it.
    FUZZ_CHECK(ReadBackConfirms(line, line));
}

// A line a recall may send goes out as one request, for a parameter of the saved list; one too long
// to send is only read back, with a request that goes out.
void CheckReplayable(const QString& line, const QStringList& indices) {
    const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(line);
    FUZZ_CHECK(requests);
    CheckLine(line, *requests);
    const std::optional<int> parameter =
        RequestParameterNumber(ConfigLineTooLongToSend(line) ? requests->readBack : requests->set);
    FUZZ_CHECK(parameter && indices.contains(QStringLiteral("%1").arg(*parameter, 3, 10, QLatin1Char('0'))));
}

// Every line the reader gives is a line of the file: the whole line, or its first 255 bytes when
// it is longer, never the rest of a longer one, and a CR LF ends a line wherever it falls. A file
// that passes the recall's check holds only whole lines that may be replayed.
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
    if (bytes.empty() || bytes.back() == '\n')
        fileLines.removeLast();

    ConfigFileReader reader;
    FUZZ_CHECK(reader.Open(path));
    QStringList lines;
    QString line;
    while (reader.NextLine(line)) {
        FUZZ_CHECK(lines.size() < fileLines.size() && line == fileLines[lines.size()].left(255));
        lines << line;
    }
    reader.Close();
    QFile::remove(path);
    FUZZ_CHECK(lines.size() == fileLines.size());

    const QString parameterList = ConfigurationParameterList();
    const ConfigFileCheck check = CheckConfigLines(lines, parameterList);
    if (!check.Passed())
        return;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (IsBlankConfigLine(lines[index]))
            continue;
        // Only a line never sent may have been cut by the reader.
        FUZZ_CHECK(lines[index] == fileLines[index] || ConfigLineTooLongToSend(lines[index]));
        CheckReplayable(lines[index], ConfigParameterIndices(parameterList));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool()) {
        ReplayFile(input.ConsumeRemainingBytesAsString());
        return 0;
    }
    const QString line = LatinText(input.ConsumeRandomLengthString(64));
    if (const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(line))
        CheckLine(line, *requests);
    const QStringList indices = ConfigParameterIndices(ConfigurationParameterList());
    if (ConfigLineRefusal(line, indices).isEmpty())
        CheckReplayable(line, indices);
    // What a save keeps, the recall's check passes.
    for (const bool text : {false, true})
        if (JudgeSavedReply(line, text, indices).kind != SavedReplyKind::NoValue)
            FUZZ_CHECK(CheckConfigLines({line}, ConfigurationParameterList()).Passed());
    const QString reply = LatinText(input.ConsumeRandomLengthString(40));
    if (ReadBackConfirms(line, reply))
        FUZZ_CHECK(!reply.isEmpty());
    for (const QString& index : ConfigParameterIndices(LatinText(input.ConsumeRemainingBytesAsString())))
        FUZZ_CHECK(!index.isEmpty() && !index.contains(u','));
    return 0;
}
