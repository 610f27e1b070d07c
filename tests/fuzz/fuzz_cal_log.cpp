// The CAL log: its line substitution both ways, the field extraction of its readers, and a log
// file of any content read by the viewer and by the certificate's look-up.
#include "FuzzSupport.h"

#include "core/cal/CalLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <numeric>

namespace {

// One scratch file per fuzzing process, in the folder the runner gives as TMPDIR.
QString ScratchLogPath() {
    // Built once and kept, so each call in this process gets the same path, while the process id
    // keeps parallel fuzzing processes off each other's file.
    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz_cal_log_%1.txt").arg(QCoreApplication::applicationPid()));
    return path;
}

// Both orders are tested, so each function must undo the other, and neither may change the length.
void CheckSubstitution(const QString& line) {
    const QString scrambled = ScrambleLine(line);
    const QString unscrambled = UnscrambleLine(line);
    FUZZ_CHECK(scrambled.size() == line.size());
    FUZZ_CHECK(unscrambled.size() == line.size());
    FUZZ_CHECK(UnscrambleLine(scrambled) == line);
    FUZZ_CHECK(ScrambleLine(unscrambled) == line);
}

// The range of n reaches below zero and past the last field of short lines. An empty field passes
// the first three checks. Padding fills but does not cut: a 3-character field gives 10 characters
// at width 10 and still 3 at width 2.
void CheckFields(const QString& line, FuzzedDataProvider& input) {
    const int n = input.ConsumeIntegralInRange(-2, 40);
    const int width = input.ConsumeIntegralInRange(0, 64);
    const QString field = GetTabField(line, n);
    FUZZ_CHECK(!field.contains(u'\t'));
    FUZZ_CHECK(line.contains(field));
    const QString padded = GetPaddedField(line, n, width);
    FUZZ_CHECK(padded.startsWith(field));
    FUZZ_CHECK(padded.size() == std::max<qsizetype>(field.size(), width));
}

void CheckLogFile(const std::string& bytes, const QString& serialNumber) {
    const QString path = ScratchLogPath();
    {
        // The inner scope closes the file, which flushes it before the readers below open it by
        // path.
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                   static_cast<qint64>(bytes.size()));
    }
    const int rowWidth = std::accumulate(CalLogColumnWidths.begin(), CalLogColumnWidths.end(), 0);
    for (const QString& row : CalLogViewLines(path))
        FUZZ_CHECK(row.size() >= rowWidth);
    const QString found = LastCalRecord(path, serialNumber);
    // An empty result means no record; an empty serial number makes this check pass for any
    // result.
    FUZZ_CHECK(found.isEmpty() || found.contains(serialNumber));
    QFile::remove(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const QString line = AnyText(input, 256);
    CheckSubstitution(line);
    CheckFields(line, input);
    CheckFields(UnscrambleLine(line), input);
    if (input.ConsumeBool()) {
        const QString serialNumber = AnyText(input, 16);
        // The serial number is drawn first because this call takes all the bytes that are left.
        CheckLogFile(input.ConsumeRemainingBytesAsString(), serialNumber);
    }
    return 0;
}
