// The search for the meter's port: each COM port asked "R 059" on a probe port of its own, the
// stored "USBPort" first. The port chooser and the command line share it.
#pragma once

#include <QString>

class AppState;
class SerialPort;

inline constexpr int LastProbedPort = 255;
inline constexpr int ProbeWaitMs = 500;

// Opens the probe port on this COM number, sends "R 059" with its checksum (whatever the link's
// checksum mode) and waits 500 ms. True when a meter answered; `reply`, when given, receives the
// frame as it came. The probe port is left open.
bool ProbePort(AppState& app, SerialPort& probe, int portNumber, QString* reply = nullptr);

// The port where a meter answered, stored as "USBPort"; or 0 after "Norix Meter USB Port was not
// found", with "256" stored.
int FindMeterPort(AppState& app, SerialPort& probe, int preferredPort);
