// Ctrl+C and SIGTERM as an event: the handler only writes a byte into a pipe, and the event loop
// reads it, so a stop never lands in the middle of a save.
#pragma once

#include <QObject>

class QSocketNotifier;

class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    bool Received() const { return received; }

signals:
    void Stop();

private:
    void OnReadable();

    QSocketNotifier* notifier = nullptr;
    bool received = false;
};
