// What the simulation window says to the meter: the simulated flow (45) and temperature (46), the
// selection and status word (100) and the start and halt commands to the control parameter (57).
#pragma once

#include <QString>

class MeterLink;
struct LinkState;

namespace SimulationParameter {
inline constexpr int Flow = 45;
inline constexpr int Temperature = 46;
inline constexpr int Status = 100;
} // namespace SimulationParameter

// Parameter 100: the selection written at start, and the bit the meter sets while it simulates.
namespace SimulationBit {
inline constexpr int Flow = 2;
inline constexpr int Temperature = 4;
inline constexpr int Running = 128;
} // namespace SimulationBit

// The value field of a one-attempt reply ("R 45 25.0" gives "25.0"): from its 6th character on.
QString ReplyValueText(const QString& reply);

// The selection for the next start.
int SimulationSelection(bool flow, bool temperature);

// Whether a reply to "R 100" says the meter simulates; a failed read (empty reply) says it does not.
bool SimulationRunningInReply(const QString& reply);

// The exchanges of the simulation window, one step each. The one-attempt steps go straight to the
// port: no retry, no validation, no busy flag.
class SimulationMeter {
public:
    SimulationMeter(MeterLink& link, LinkState& state) : link(link), state(state) {}

    // "S 024 " and the password, settled.
    void WriteAccessPassword(const QString& password);

    // One attempt at "R 045" or "R 046": the value text, or empty when no reply came.
    QString ReadValueOnce(int parameter);
    // One attempt at "S 045 " or "S 046 " with the text as typed.
    void SetValueOnce(int parameter, const QString& text);

    // "R 100" through the full transaction, reply into LastReply.
    bool ReadSimulationRunning();

    // The start: "S 100 " with the selection, then "S 57 3", one attempt each; false when no reply
    // came.
    bool SendSelectionOnce(int selection);
    bool SendStartOnce();

    // The halt: "S 57 4" settled and one more reply wait; then "R 100" settled and one more wait.
    void SendHalt();
    void ReadStatusAfterHalt();

    // "S 57 4" settled, reply into LastReply.
    void SendHaltOnExit();

private:
    bool ExchangeOnce(const QString& request, QString& reply);

    MeterLink& link;
    LinkState& state;
};
