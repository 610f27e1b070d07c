// Transactions per second of the link against the emulator over a pty, beside a bare POSIX client
// on the same pty, and the processor time the program uses while it waits.
//
// A busy machine makes single runs disagree, so the measure is built to hold still:
// - The program, the meter's thread and the bare client share one core: whether the two ends of a
//   pty wake on the same core or on two changes an exchange's time more than the link does.
// - Link and bare client take turns in blocks of a few exchanges, both on the port at once (the
//   link reads only inside its own waits), so both see the same state of the machine; a round of
//   blocks gives the ratio of the two median exchange times.
// - A round in which another program held the core measures that program: every exchange then
//   waits a time slice, some three times the quiet time. Rounds whose link or bare median is more
//   than half again the quietest round's are left out, and the result is the median of the quiet
//   rounds' ratios with their quartiles.
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"

#include "BenchRig.h"
#include "MeterEmulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The same exchange with plain read/write: the floor any client can reach on this pty.
class BareClient {
public:
    explicit BareClient(const std::string& device) : fd(::open(device.c_str(), O_RDWR | O_NOCTTY)) {
        termios raw{};
        tcgetattr(fd, &raw);
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
    }
    ~BareClient() {
        if (fd >= 0)
            ::close(fd);
    }
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    bool IsOpen() const { return fd >= 0; }

    // False when the meter did not answer within a second.
    bool Exchange() {
        if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
            return false;
        std::string got;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            char buffer[128];
            const ssize_t n = poll(&p, 1, 1000) > 0 ? ::read(fd, buffer, sizeof buffer) : -1;
            if (n <= 0)
                return false;
            got.append(buffer, static_cast<size_t>(n));
            const size_t cr = got.find('\r');
            if (cr != std::string::npos && got.size() >= cr + 3)
                return true;
        }
    }

private:
    int fd;
    const std::string frame = "R 000\r" + ComputeChecksum(QStringLiteral("R 000\r")).toStdString();
};

// The duration of each exchange, in seconds.
using Durations = std::vector<double>;

template <typename Exchange> void Timed(int count, Durations& durations, Exchange exchange) {
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        exchange();
        durations.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}

// The value at share q (0..1) of the values, interpolated between neighbours.
double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const std::vector<double>& sorted = values;
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<size_t>(at);
    const size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

int Argument(int argc, char* argv[], int index, int fallback) {
    if (argc <= index)
        return fallback;
    const int value = std::atoi(argv[index]);
    return value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // link_bench [rounds] [exchanges a round]
    const int rounds = Argument(argc, argv, 1, 60);
    const int count = Argument(argc, argv, 2, 200);

    // Before the meter's thread starts, which inherits the mask.
    const int core = sched_getcpu();
    cpu_set_t oneCore;
    CPU_ZERO(&oneCore);
    CPU_SET(core, &oneCore);
    if (sched_setaffinity(0, sizeof oneCore, &oneCore) != 0)
        std::perror("sched_setaffinity");

    emu::MeterEmulator meter;
    std::string error;
    if (!meter.start(&error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return 1;
    }
    BenchApp bench(QString::fromStdString(meter.devicePath()));
    AppState& app = bench.App();

    if (!app.MainPort().Open()) {
        std::fprintf(stderr, "port: %s\n", qPrintable(app.MainPort().LastError()));
        return 1;
    }
    BareClient client(meter.devicePath());
    if (!client.IsOpen()) {
        std::perror(meter.devicePath().c_str());
        return 1;
    }
    int failures = 0;
    int bareFailures = 0;
    const auto linkExchange = [&] {
        QString reply;
        failures += app.Link().Transact(QStringLiteral("R 000\r"), reply) ? 0 : 1;
    };
    const auto bareExchange = [&] { bareFailures += client.Exchange() ? 0 : 1; };

    // One round unmeasured: the emulator's first replies are slower.
    Durations warmUp;
    Timed(count, warmUp, linkExchange);
    Timed(count, warmUp, bareExchange);
    failures = 0;
    bareFailures = 0;

    constexpr int Block = 10;
    struct Round {
        double link = 0; // median exchange times, seconds
        double bare = 0;
    };
    std::vector<Round> measured;
    Durations link;
    Durations bare;
    for (int round = 0; round < rounds; ++round) {
        Durations roundLink;
        Durations roundBare;
        for (int block = 0; block * Block < count; ++block) {
            const int size = std::min(Block, count - block * Block);
            if (block % 2 == 0) {
                Timed(size, roundLink, linkExchange);
                Timed(size, roundBare, bareExchange);
            } else {
                Timed(size, roundBare, bareExchange);
                Timed(size, roundLink, linkExchange);
            }
        }
        measured.push_back({Quantile(roundLink, 0.5), Quantile(roundBare, 0.5)});
        link.insert(link.end(), roundLink.begin(), roundLink.end());
        bare.insert(bare.end(), roundBare.begin(), roundBare.end());
    }
    double quietestLink = measured.front().link;
    double quietestBare = measured.front().bare;
    for (const Round& round : measured) {
        quietestLink = std::min(quietestLink, round.link);
        quietestBare = std::min(quietestBare, round.bare);
    }
    std::vector<double> ratios;
    std::vector<double> allRatios;
    for (const Round& round : measured) {
        allRatios.push_back(round.link / round.bare);
        if (round.link <= 1.5 * quietestLink && round.bare <= 1.5 * quietestBare)
            ratios.push_back(round.link / round.bare);
    }
    const double linkSeconds = std::accumulate(link.begin(), link.end(), 0.0);
    const double bareSeconds = std::accumulate(bare.begin(), bare.end(), 0.0);
    const int total = rounds * count;

    double before = CpuSeconds();
    app.Link().TimedWait(2000);
    const double waitCpu = CpuSeconds() - before;

    emu::Faults silent;
    silent.silent = true;
    meter.setFaults(silent);
    before = CpuSeconds();
    QString reply;
    app.Link().Transact(QStringLiteral("R 106\r"), reply);
    const double silentCpu = CpuSeconds() - before;

    std::printf("link:   %d transactions in %.3f s: %.0f per second, median %.3f ms (%d failed)\n", total,
                linkSeconds, total / linkSeconds, 1000 * Quantile(link, 0.5), failures);
    std::printf("bare:   %d exchanges in %.3f s: %.0f per second, median %.3f ms (%d failed)\n", total,
                bareSeconds, total / bareSeconds, 1000 * Quantile(bare, 0.5), bareFailures);
    std::printf("ratio:  %.2f, median of the %zu quiet rounds of %d rounds of %d exchanges on core %d; "
                "quartiles %.2f to %.2f (goal: at most 1.5)\n",
                Quantile(ratios, 0.5), ratios.size(), rounds, count, core, Quantile(ratios, 0.25),
                Quantile(ratios, 0.75));
    std::printf("        all rounds: median %.2f, quartiles %.2f to %.2f\n", Quantile(allRatios, 0.5),
                Quantile(allRatios, 0.25), Quantile(allRatios, 0.75));
    std::printf("cpu:    %.1f ms during a 2 s TimedWait, %.1f ms during a silent-meter Transact\n",
                1000 * waitCpu, 1000 * silentCpu);
    meter.stop();
    return 0;
}
