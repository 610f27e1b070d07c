/*
 * Looks for the meter by opening serial ports one at a time, sending a checksummed request and
 * listening for the matching answer. ProbePort handles one port, and the two searches call it in a
 * loop and close the probe port before they return. Received text is gathered in app.link, so a
 * probe wipes any frame held there and must not overlap another exchange that uses the same state.
 */
#include "core/app/PortProbe.h"

#include "core/app/AppState.h"
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/link/Transcript.h"
#include "core/platform/EventWait.h"
#include "core/platform/Prompts.h"
#include "core/platform/SerialPort.h"
#include "core/platform/SettingsStore.h"
#include "core/tables/NumberText.h"

namespace {
const QString CommSection = QStringLiteral("Comm Settings");
const QString PortKey = QStringLiteral("USBPort");
const QString MeterLineSettings = QStringLiteral("115200,n,8,1");
} // namespace

ProbeOutcome ProbePort(AppState& app, SerialPort& probe, int portNumber, QString* reply, ProbeWait wait) {
    // ProbePort leaves the port open, so one still open from the last probe is closed before its
    // number changes.
    if (probe.IsOpen())
        probe.Close();
    probe.SetSettings(MeterLineSettings);
    probe.SetPortNumber(portNumber);
    if (!probe.Open())
        return probe.LastOpenFailure() == PortOpenFailure::Busy ? ProbeOutcome::Busy
                                                                : ProbeOutcome::NotOpened;
    // The probe assembles frames into the link's receive state, in checksum mode.
    const QMetaObject::Connection receiving =
        QObject::connect(&probe, &SerialPort::Received, &probe, [&app, &probe] {
            if (probe.InBufferCount() == 0)
                return;
            if (AppendReceived(app.link, probe.Read()))
                probe.ClearInput();
        });
    // Nothing of an earlier port may complete this port's frame.
    app.link.RxBuffer.clear();
    app.link.RxFrame.clear();
    app.link.ReplyComplete = false;
    probe.ClearInput();
    // Always with its checksum: the probe looks for meters that speak the checksummed frames.
    const QString request = QStringLiteral("R 059\r");
    // Only with a transcript: looking the device up again is a directory read of its own.
    if (app.link.transcript)
        RecordDevice(app.link, QStringLiteral("probe COM%1 %2").arg(portNumber).arg(probe.DevicePath()));
    RecordSent(app.link, request + ComputeChecksum(request));
    probe.Write(request + ComputeChecksum(request));
    // The request says 059 but the answer is matched as "R 59", without the leading zero. It may
    // stand anywhere in the frame, so stray characters before it do no harm.
    const auto meterAnswered = [&app] { return app.link.RxFrame.contains(QLatin1String("R 59")); };
    if (wait == ProbeWait::UntilAnswer)
        WaitUntil(meterAnswered, ProbeWaitMs);
    else
        app.Link().TimedWait(ProbeWaitMs);
    // The port stays open after the return. A connection left in place would go on feeding
    // app.link, and each further probe would add another handler.
    QObject::disconnect(receiving);
    // Tested once, after the handler is gone, so the reply and the outcome cannot disagree.
    const bool answered = meterAnswered();
    if (reply)
        *reply = answered ? app.link.RxFrame : QString();
    return answered ? ProbeOutcome::Answered : ProbeOutcome::Silent;
}

int FindMeterPort(AppState& app, SerialPort& probe, int preferredPort) {
    // The 256 saved after a failed search lies outside 1 to 254, so it is not taken as a port to
    // start from.
    long long stored = RoundHalfEven(ValueOfText(app.Settings().GetSetting(CommSection, PortKey)));
    long long current = 1;
    if (stored >= 1 && stored <= 254)
        current = stored;
    else if (preferredPort >= 1 && preferredPort <= 254)
        current = preferredPort;

    QStringList busy;
    while (current <= LastProbedPort) {
        const ProbeOutcome outcome = ProbePort(app, probe, static_cast<int>(current));
        // The stored port can be probed twice, so its message is kept only once.
        if (outcome == ProbeOutcome::Busy && !busy.contains(probe.LastError()))
            busy.append(probe.LastError());
        if (outcome == ProbeOutcome::Answered) {
            probe.Close();
            app.Settings().SaveSetting(CommSection, PortKey, QString::number(current));
            return static_cast<int>(current);
        }
        // The stored port first, then the scan from port 1.
        if (current == stored) {
            // With 7 stored the order is 7, 1, 2 and so on, with 7 coming up again. Setting stored
            // to -1 keeps the restart from happening a second time.
            current = 1;
            stored = -1;
        } else {
            ++current;
        }
    }
    if (probe.IsOpen())
        probe.Close();
    app.Ask().MsgBox(QStringLiteral("Norix Meter USB Port was not found"), MsgButtons::Ok, MsgIcon::None, {},
                     busy.join(QLatin1Char('\n')));
    app.Settings().SaveSetting(CommSection, PortKey, QStringLiteral("256"));
    return 0;
}

int SearchMeterPort(AppState& app, SerialPort& probe, QStringList* busy) {
    for (int port = 1; port <= LastProbedPort; ++port) {
        const ProbeOutcome outcome = ProbePort(app, probe, port, nullptr, ProbeWait::UntilAnswer);
        // Closed after each probe, the successful one included, so that the caller can open the
        // port it is given.
        if (probe.IsOpen())
            probe.Close();
        if (outcome == ProbeOutcome::Answered)
            return port;
        if (outcome == ProbeOutcome::Busy && busy)
            busy->append(probe.LastError());
    }
    return 0;
}
