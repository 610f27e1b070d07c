// norix-cli show's procedure beside what it cannot go below: the configuration page read and
// formatted, against the very same read requests sent back to back through the link (no
// formatting, no unit lookup). The ratio is the page's own cost on top of its reads; the goal is
// at most 1.10.
//
// show_bench [--pages N]   (default 30 pages each way)
#include "core/configuration/ConfigPage.h"
#include "core/link/MeterLink.h"
#include "core/tables/ParameterDictionary.h"

#include "BenchRig.h"
#include "MeterEmulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double SecondsOf(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    int pages = 30;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--pages") == 0 && std::atoi(argv[i + 1]) > 0)
            pages = std::atoi(argv[i + 1]);

    emu::MeterEmulator meter;
    std::string error;
    if (!meter.start(&error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return 1;
    }
    BenchApp bench(QString::fromStdString(meter.devicePath()));
    AppState& app = bench.App();
    FillUnitTablesAndDictionary(app.unitTables, app.parameterTables);
    if (!app.MainPort().Open()) {
        std::fprintf(stderr, "cannot open %s\n", meter.devicePath().c_str());
        return 1;
    }

    // The page's requests, as the meter saw them.
    meter.clearTranscript();
    if (!ReadConfigPage(app).AllRead()) {
        std::fprintf(stderr, "the meter left a read of the page unanswered\n");
        return 1;
    }
    QStringList requests;
    for (const std::string& request : meter.requests())
        requests << QString::fromStdString(request) + QLatin1Char('\r');

    // Interleaved, so a slow moment of the machine weighs on both sides alike.
    std::vector<double> pageTimes;
    std::vector<double> floorTimes;
    for (int i = 0; i < pages + 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        const ConfigPage page = ReadConfigPage(app);
        const double pageTime = SecondsOf(timer);
        timer.restart();
        bool answered = true;
        for (const QString& request : requests) {
            QString reply;
            answered &= app.Link().Transact(request, reply);
        }
        const double floorTime = SecondsOf(timer);
        if (!page.AllRead() || !answered) {
            std::fprintf(stderr, "a read went unanswered\n");
            return 1;
        }
        if (i >= 3) { // the first few wake a cold meter
            pageTimes.push_back(pageTime);
            floorTimes.push_back(floorTime);
        }
    }
    app.MainPort().Close();
    const double page = Median(pageTimes);
    const double floor = Median(floorTimes);
    const double ratio = page / floor;
    std::printf("show:    the page (%lld reads) in %.1f ms, its reads back to back in %.1f ms (medians of "
                "%d): ratio %.3f (goal: at most 1.10)\n",
                static_cast<long long>(requests.size()), 1000 * page, 1000 * floor, pages, ratio);
    return ratio <= 1.10 ? 0 : 2;
}
