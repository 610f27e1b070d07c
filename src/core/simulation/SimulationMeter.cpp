/*
 * Builds the simulation's text requests, each ended by a carriage return, and hands them to the
 * link. ReadValueOnce, SetValueOnce and the two start steps share ExchangeOnce, one send and one
 * wait; the halt and the password use the settled transaction instead. The running state is
 * decoded from the status word, and ReadSimulationRunning and SendHaltOnExit leave their replies
 * in the shared LinkState.
 */
#include "core/simulation/SimulationMeter.h"
#include "core/link/Frames.h"

#include "core/link/LinkState.h"
#include "core/link/MeterLink.h"
#include "core/tables/NumberText.h"

QString ReplyValueText(const QString& reply) {
    // A reply of five characters or fewer gives an empty text, which ValueOfText reads as 0.
    return reply.mid(5);
}

int SimulationSelection(bool flow, bool temperature) {
    return (flow ? SimulationBit::Flow : 0) + (temperature ? SimulationBit::Temperature : 0);
}

bool SimulationRunningInReply(const QString& reply) {
    // A reply such as "R 100 130" leaves " 130"; 130 & 128 is not zero, so the meter is
    // simulating.
    return (RoundHalfEven(ValueOfText(ReplyValueText(reply))) & SimulationBit::Running) != 0;
}

void SimulationMeter::WriteAccessPassword(const QString& password) {
    QString reply;
    link.TransactAndSettle(QStringLiteral("S 024 ") + password + QLatin1Char('\r'), reply);
}

QString SimulationMeter::ReadValueOnce(int parameter) {
    QString reply;
    if (!ExchangeOnce(QStringLiteral("R ") + ThreeDigitNumber(parameter) + QLatin1Char('\r'), reply))
        return {};
    return ReplyValueText(reply);
}

void SimulationMeter::SetValueOnce(int parameter, const QString& text) {
    QString reply;
    ExchangeOnce(QStringLiteral("S ") + ThreeDigitNumber(parameter) + QLatin1Char(' ') + text +
                     QLatin1Char('\r'),
                 reply);
}

bool SimulationMeter::ReadSimulationRunning() {
    link.Transact(QStringLiteral("R 100\r"), state.LastReply);
    return SimulationRunningInReply(state.LastReply);
}

bool SimulationMeter::SendSelectionOnce(int selection) {
    QString reply;
    return ExchangeOnce(QStringLiteral("S 100 %1\r").arg(selection), reply);
}

bool SimulationMeter::SendStartOnce() {
    QString reply;
    return ExchangeOnce(QStringLiteral("S 57 3\r"), reply);
}

void SimulationMeter::SendHalt() {
    QString reply;
    link.TransactAndSettle(QStringLiteral("S 57 4\r"), reply);
    // The outcome is not reported, so a caller cannot tell from this step whether the halt was
    // answered.
    link.AwaitReply(reply);
}

void SimulationMeter::ReadStatusAfterHalt() {
    QString reply;
    link.TransactAndSettle(QStringLiteral("R 100\r"), reply);
    link.AwaitReply(reply);
}

void SimulationMeter::SendHaltOnExit() {
    link.TransactAndSettle(QStringLiteral("S 57 4\r"), state.LastReply);
}

bool SimulationMeter::ExchangeOnce(const QString& request, QString& reply) {
    link.SendRequest(request);
    return link.AwaitReply(reply);
}
