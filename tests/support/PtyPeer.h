// The far end of a pseudo-terminal, answering from a script: for replies no real meter would
// send (wrong echoes, half frames, trailing bytes). Runs on the test's thread; the link's waits
// handle its events.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

class PtyPeer : public QObject {
    Q_OBJECT
public:
    PtyPeer();
    ~PtyPeer() override;

    bool Open();
    void Close();
    QString SlavePath() const { return slavePath; }
    // The pty's own end that the peer holds open: its terminal settings are the device's.
    int SlaveFd() const { return slaveFd; }

    // Called with every complete request (up to its CR and the checksum after it when present);
    // what it returns is written back at once.
    std::function<QByteArray(const QByteArray& request)> responder;
    // Every byte received, in order.
    QByteArray received;

private:
    void OnReadable();

    int masterFd = -1;
    int slaveFd = -1; // held open so the master never sees a hang-up between clients
    QString slavePath;
    QSocketNotifier* notifier = nullptr;
    QByteArray pending;
};
