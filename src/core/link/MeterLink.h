// One exchange at a time with the meter: send a request, await its reply, validate, retry.
#pragma once

#include "core/link/LinkState.h"

#include <QObject>
#include <QString>
#include <QTimer>

class SerialPort;

class MeterLink : public QObject {
    Q_OBJECT
public:
    MeterLink(LinkState& state, SerialPort& port, QObject* parent = nullptr);

    // One validated exchange with up to four attempts. The request is the request line with its
    // CR and without checksum. True with the reply line (no CR, no checksum), or false with an
    // empty reply.
    bool Transact(const QString& request, QString& reply);
    // Transact, then two 100 ms waits: the meter needs them after a set.
    bool TransactAndSettle(const QString& request, QString& reply);

    // One send, unvalidated, without retry.
    void SendRequest(const QString& request);
    // Waits for the frame answering the last SendRequest; true with the line before its CR.
    bool AwaitReply(QString& reply);

    // Returns after about that many milliseconds, handling window events meanwhile. All timed
    // waits share one timer: a wait started inside another restarts it, and both end at its tick.
    void TimedWait(int milliseconds);

    SerialPort& Port() { return port; }
    LinkState& State() { return state; }

    static constexpr int ReplyTimeoutMs = 100; // the default of LinkState::ReplyTimeoutMs
    static constexpr int Attempts = 4;
    static constexpr int RetryPauseMs = 10;
    static constexpr int SettleWaitMs = 100;

private:
    void OnReceived();
    // The reply waited for ended with its line and no checksum, and the line answers the request.
    bool ReplyWithoutChecksum(const QString& request, int parameter) const;

    LinkState& state;
    SerialPort& port;
    QTimer Timer1;     // the reply timer, 100 ms per attempt
    QTimer Timer_wait; // the one wait timer
};
