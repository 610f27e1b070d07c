// Ctrl+C, SIGTERM, SIGHUP (the SSH session that dropped) and SIGPIPE (the reader of the output went
// away) as an event: one handler for the whole run only writes a byte into a pipe, and the event
// loop reads it, so a stop never lands in the middle of a save and never ends the program before
// the meter is locked again.
#pragma once

#include <QObject>

class StopSignals : public QObject {
    Q_OBJECT
public:
    // The first one installs the handler for the rest of the run; none takes it away again, so
    // instances may nest and follow each other freely.
    explicit StopSignals(QObject* parent = nullptr);

    // A stop signal came at any time in this run (also before this instance was made).
    bool Received() const { return AnyReceived(); }
    // The same, for code that runs without an event loop (the password prompt).
    static bool AnyReceived();

signals:
    // Once per instance: at the first stop signal, or soon after it was made when one came before.
    void Stop();

private:
    void Emit();

    bool emitted = false;
};
