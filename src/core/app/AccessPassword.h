// The meter's access password, asked once per run, guarding the working commands.
#pragma once

class AppState;

// Asks for the password when none has been accepted, writes it to the meter and reads the access
// level back. True when the meter grants a level. The service code switches on service mode and
// is replaced by the factory password before anything is sent.
bool EnterAndCheckPassword(AppState& app);

// The guard every guarded command runs first: true when the command may go on.
bool PassGuard(AppState& app);
