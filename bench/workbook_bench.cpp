// How long a save of a data log workbook takes as the log grows (the periodic save writes the whole
// workbook every 30 seconds), and the longest pause the windows see meanwhile: a 10 ms timer runs
// through each save and the widest gap between its ticks is reported.
#include "core/platform/Workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <cstdio>
#include <cstdlib>

namespace {

const CellStyle Centred{true, {}};
const CellStyle DateCell{true, QStringLiteral("m/d/yy h:mm:ss")};

// A log as the data logger writes it: header on row 9, six parameters, one sample a second.
void FillLog(Workbook& book, int samples) {
    book.SetColumnWidth(1, 1, 18);
    book.SetColumnWidth(2, 6, 11);
    book.SetText(9, 1, QStringLiteral("Time Stamp"), Centred);
    book.SetText(9, 2, QStringLiteral("Time (sec)"), Centred);
    for (int column = 3; column <= 8; ++column)
        book.SetText(9, column, QStringLiteral("Flow [SCFM]"), Centred);
    for (int i = 0; i < samples; ++i) {
        const int row = 10 + i;
        book.SetNumber(row, 1, 46000.5 + i / 86400.0, DateCell);
        book.SetNumber(row, 2, i, Centred);
        for (int column = 3; column <= 8; ++column)
            book.SetNumber(row, column, 100.0 + column + (i % 1000) * 0.137, Centred);
    }
}

// Runs a save with a 10 ms timer ticking; returns the save's time and the widest tick gap.
template <typename SaveCall> WorkbookResult TimedSave(SaveCall save, qint64& saveMs, qint64& widestGapMs) {
    QElapsedTimer sinceTick;
    widestGapMs = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { widestGapMs = std::max(widestGapMs, sinceTick.restart()); });
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    ticker.start();
    const WorkbookResult result = save();
    widestGapMs = std::max(widestGapMs, sinceTick.elapsed());
    saveMs = timer.elapsed();
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    std::printf("%10s %10s %10s %10s %10s %10s %10s\n", "samples", "fill ms", "save ms", "gap ms",
                "resave ms", "gap ms", "file kB");
    for (int samples : {3600, 17280, 86400, 259200}) {
        Workbook book;
        QElapsedTimer timer;
        timer.start();
        FillLog(book, samples);
        const qint64 fillMs = timer.elapsed();
        const QString path = folder.filePath(QStringLiteral("log%1.xlsx").arg(samples));
        qint64 saveMs = 0, saveGapMs = 0, resaveMs = 0, resaveGapMs = 0;
        const WorkbookResult first = TimedSave([&] { return book.SaveAs(path); }, saveMs, saveGapMs);
        book.SetNumber(10 + samples, 2, samples, Centred);
        const WorkbookResult second = TimedSave([&] { return book.Save(); }, resaveMs, resaveGapMs);
        if (!first.ok || !second.ok) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(first.ok ? second.reason : first.reason));
            return EXIT_FAILURE;
        }
        std::printf("%10d %10lld %10lld %10lld %10lld %10lld %10lld\n", samples,
                    static_cast<long long>(fillMs), static_cast<long long>(saveMs),
                    static_cast<long long>(saveGapMs), static_cast<long long>(resaveMs),
                    static_cast<long long>(resaveGapMs),
                    static_cast<long long>(QFileInfo(path).size() / 1024));
    }
    return EXIT_SUCCESS;
}
