// The search for the meter's port: each COM port asked "R 059" on a probe port of its own, the
// stored "USBPort" first. The port chooser and the command line share it.
#pragma once

#include <QString>
#include <QStringList>

class AppState;
class SerialPort;

inline constexpr int LastProbedPort = 255;
inline constexpr int ProbeWaitMs = 500;

enum class ProbeOutcome {
    Answered,  // a meter answered "R 059"
    Silent,    // the port opened, nothing answered
    Busy,      // another program holds the port
    NotOpened, // no such device, or it refused to open (the probe port's LastError says why)
};

// How long a probe listens: the port chooser's fixed 500 ms, or (the command line, where every
// command starts with a probe) until the meter's answer, 500 ms at most.
enum class ProbeWait { Full, UntilAnswer };

// Opens the probe port on this COM number, sends "R 059" with its checksum (whatever the link's
// checksum mode) and waits. `reply`, when given, receives the frame as it came when a meter
// answered. The probe port is left open when it opened.
ProbeOutcome ProbePort(AppState& app, SerialPort& probe, int portNumber, QString* reply = nullptr,
                       ProbeWait wait = ProbeWait::Full);

// The port where a meter answered, stored as "USBPort"; or 0 after "Norix Meter USB Port was not
// found", with "256" stored (the message's detail names the ports another program held).
int FindMeterPort(AppState& app, SerialPort& probe, int preferredPort);

// The first port from COM1 to COM255 where a meter answers, or 0; stores nothing and shows nothing.
// `busy` collects the ports another program held. Each probe ends at the meter's answer.
int SearchMeterPort(AppState& app, SerialPort& probe, QStringList* busy = nullptr);
