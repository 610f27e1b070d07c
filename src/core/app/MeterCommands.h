// The program's own words to the meter outside any feature window: the start-up reads, the total
// reset, and the locks on the way out. The main window and the command line share them.
#pragma once

class AppState;
class MeterLink;

// "R 124" then "R 23". The software version is kept in the run state (the K-factor curve and the
// certificate read it there).
struct StartupFacts {
    bool simulationBarred = false; // the meter refuses simulation: its button is not offered
};
StartupFacts ReadStartupFacts(AppState& app);

enum class ResetTotalOutcome { Done, NoResponse };
// "S 57 2", settled.
ResetTotalOutcome ResetTotal(MeterLink& link);

// "S 24 " with the installation's factory password, settled; false, with nothing sent, when the
// installation has none.
bool SendFactoryPassword(AppState& app);
// The closing requests after the factory password: "S 57 4" ends any test or simulation, then the
// meter is locked.
void EndMeterSession(MeterLink& link);
// "S 24 ?", settled: the meter forgets the access level this program gave it.
void LockMeter(MeterLink& link);
// "R 059", the meter's model: true when a meter answered.
bool MeterAnswers(MeterLink& link);
