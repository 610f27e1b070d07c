#include "core/link/MeterLink.h"

#include "core/link/Frames.h"
#include "core/link/Transcript.h"
#include "core/platform/EventWait.h"
#include "core/platform/SerialPort.h"

MeterLink::MeterLink(LinkState& state, SerialPort& port, QObject* parent)
    : QObject(parent), state(state), port(port) {
    Timer1.setSingleShot(true); // its handler stops it at the first tick
    Timer_wait.setSingleShot(true);
    // A coarse timer may fire a few per cent early; the meter's reply and settle times are minimums.
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer_wait.setTimerType(Qt::PreciseTimer);
    connect(&port, &SerialPort::Received, this, &MeterLink::OnReceived);
}

bool MeterLink::Transact(const QString& request, QString& reply) {
    // Everything runs on the one user-interface thread, so a busy link here means the exchange
    // that holds it is suspended beneath this very handler: it cannot finish before this one
    // returns, and waiting for it would only stall. This exchange goes ahead; the suspended one
    // finds its reply state taken over and makes its next attempt.
    state.LinkBusy = true;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const std::optional<int> parameter = RequestParameterNumber(request);
        if (parameter) {
            state.RxBuffer.clear();
            SendRequest(request);
            if (AwaitReply(reply) && ReplyAnswersRequest(reply, request, *parameter)) {
                state.LinkBusy = false;
                return true;
            }
            if (!state.ChecksumDisabled && ReplyWithoutChecksum(request, *parameter))
                ++state.RepliesWithoutChecksum;
        }
        TimedWait(RetryPauseMs);
    }
    reply.clear();
    state.LinkBusy = false;
    return false;
}

bool MeterLink::TransactAndSettle(const QString& request, QString& reply) {
    const bool ok = Transact(request, reply);
    TimedWait(SettleWaitMs);
    TimedWait(SettleWaitMs);
    return ok;
}

void MeterLink::SendRequest(const QString& request) {
    Timer1.stop();
    Timer1.setInterval(state.ReplyTimeoutMs);
    Timer1.start();
    state.ReplyComplete = false;
    state.RxBuffer.clear();
    state.RxFrame.clear();
    // A port that went away is opened again; if that fails the attempt times out.
    if (!port.IsOpen() && !port.Open())
        return;
    port.ClearInput();
    const QString frame = state.ChecksumDisabled ? request : request + ComputeChecksum(request);
    RecordSent(state, frame);
    port.Write(frame);
}

bool MeterLink::ReplyWithoutChecksum(const QString& request, int parameter) const {
    // The reply's line came, ended by its CR, and the checksum after it never did.
    const qsizetype cr = state.RxBuffer.indexOf(QLatin1Char('\r'));
    return cr > 0 && ReplyAnswersRequest(state.RxBuffer.left(cr), request, parameter);
}

bool MeterLink::AwaitReply(QString& reply) {
    state.LastReply.clear();
    WaitUntil([this] { return state.ReplyComplete || !Timer1.isActive(); });
    if (!state.ChecksumDisabled && !ReplyChecksumOk(state.RxFrame))
        state.ReplyComplete = false;
    Timer1.stop();
    bool result = false;
    if (state.ReplyComplete) {
        QString line = state.RxFrame;
        CutAtCarriageReturn(line);
        reply = line;
        result = true;
    }
    state.ReplyComplete = false;
    return result;
}

void MeterLink::TimedWait(int milliseconds) {
    Timer_wait.setInterval(milliseconds < 1 ? 1 : milliseconds);
    Timer_wait.start();
    WaitUntil([this] { return !Timer_wait.isActive(); });
}

void MeterLink::OnReceived() {
    if (port.InBufferCount() == 0)
        return;
    if (AppendReceived(state, port.Read()))
        port.ClearInput();
}
