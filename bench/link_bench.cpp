// Transactions per second of the link against the emulator over a pty, beside a bare POSIX client
// on the same pty, and the processor time the program uses while it waits.
#include "app/AppState.h"
#include "link/Frames.h"
#include "link/MeterLink.h"
#include "platform/Clock.h"
#include "platform/InstallationSettings.h"
#include "platform/PortDirectory.h"
#include "platform/Prompts.h"
#include "platform/SerialPort.h"
#include "platform/SettingsStore.h"

#include "MeterEmulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

class FixedPort : public PortDirectory {
public:
    explicit FixedPort(QString device) : device(std::move(device)) {}
    QString DevicePath(int) const override { return device; }
    QString device;
};

class SilentPrompts : public Prompts {
public:
    QString InputBox(const QString&, const QString&, const QString&, bool) override { return {}; }
    MsgAnswer MsgBox(const QString&, MsgButtons, MsgIcon, const QString&, const QString&) override {
        return MsgAnswer::Ok;
    }
};

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The same exchange with plain read/write: the floor any client can reach on this pty.
double BareClientSeconds(const std::string& device, int count) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    const std::string frame = "R 000\r" + ComputeChecksum(QStringLiteral("R 000\r")).toStdString();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        if (::write(fd, frame.data(), frame.size()) < 0)
            break;
        std::string got;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0)
                break;
            char buffer[128];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
            const size_t cr = got.find('\r');
            if (cr != std::string::npos && got.size() >= cr + 3)
                break;
        }
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    ::close(fd);
    return seconds;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int count = 500;

    emu::MeterEmulator meter;
    std::string error;
    if (!meter.start(&error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return 1;
    }
    QTemporaryDir folder;
    SettingsStore settings(folder.filePath(QStringLiteral("bench.ini")));
    InstallationSettings installation;
    SilentPrompts prompts;
    SystemClock clock;
    FixedPort ports(QString::fromStdString(meter.devicePath()));
    Platform platform;
    platform.settings = &settings;
    platform.installation = &installation;
    platform.prompts = &prompts;
    platform.clock = &clock;
    platform.ports = &ports;
    platform.endProgram = [] {};
    AppState app(platform);
    app.MainPort().SetSettings(QStringLiteral("115200,n,8,1"));
    app.MainPort().SetPortNumber(1);
    if (!app.MainPort().Open()) {
        std::fprintf(stderr, "port: %s\n", qPrintable(app.MainPort().LastError()));
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        QString reply;
        failures += app.Link().Transact(QStringLiteral("R 000\r"), reply) ? 0 : 1;
    }
    const double linkSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    app.MainPort().Close();

    const double bareSeconds = BareClientSeconds(meter.devicePath(), count);

    app.MainPort().Open();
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

    std::printf("link:   %d transactions in %.3f s: %.0f per second, %.3f ms each (%d failed)\n", count,
                linkSeconds, count / linkSeconds, 1000 * linkSeconds / count, failures);
    std::printf("bare:   %d exchanges in %.3f s: %.0f per second, %.3f ms each\n", count, bareSeconds,
                count / bareSeconds, 1000 * bareSeconds / count);
    std::printf("ratio:  %.2f (goal: at most 1.5)\n", linkSeconds / bareSeconds);
    std::printf("cpu:    %.1f ms during a 2 s TimedWait, %.1f ms during a silent-meter Transact\n",
                1000 * waitCpu, 1000 * silentCpu);
    meter.stop();
    return 0;
}
