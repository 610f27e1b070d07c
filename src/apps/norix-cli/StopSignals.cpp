#include "apps/norix-cli/StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};
volatile std::sig_atomic_t stopReceived = 0;

void OnSignal(int) {
    stopReceived = 1;
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full pipe already holds a stop.
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

// Reads the pipe for every instance: one notifier, whatever the number of instances.
class StopPipeReader : public QObject {
    Q_OBJECT
public:
    StopPipeReader() {
        auto* notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [] {
            char bytes[16];
            while (::read(stopPipe[0], bytes, sizeof bytes) > 0) {
            }
        });
        connect(notifier, &QSocketNotifier::activated, this, &StopPipeReader::Stopped);
    }

signals:
    void Stopped();
};

StopPipeReader* Reader() {
    static StopPipeReader* reader = []() -> StopPipeReader* {
        if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return nullptr;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // SIGPIPE: whoever read the output went away, as with a dropped SSH session; the write
        // itself then fails, and the exit code says so.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            ::sigaction(signal, &action, nullptr);
        // Lives as long as the program: the handler stays installed.
        return new StopPipeReader;
    }();
    return reader;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    if (StopPipeReader* reader = Reader())
        connect(reader, &StopPipeReader::Stopped, this, &StopSignals::Emit);
    if (AnyReceived())
        QMetaObject::invokeMethod(this, &StopSignals::Emit, Qt::QueuedConnection);
}

bool StopSignals::AnyReceived() {
    return stopReceived != 0;
}

void StopSignals::Emit() {
    if (emitted)
        return;
    emitted = true;
    emit Stop();
}

#include "StopSignals.moc"
