// The commands of norix-cli. Each returns its exit code.
#pragma once

// Declares one function per command. They all share one signature, so a single function pointer
// type can hold any of them, and each works on the caller's session by reference.
class CliSession;

int RunPorts(CliSession& session);
int RunRead(CliSession& session);
int RunWatch(CliSession& session);
int RunLog(CliSession& session);
int RunConfig(CliSession& session);
int RunSet(CliSession& session);
int RunCal(CliSession& session);
int RunShow(CliSession& session);
int RunParams(CliSession& session);
int RunConfigDiff(CliSession& session);
int RunResetTotal(CliSession& session);
int RunSimulate(CliSession& session);
int RunKfactor(CliSession& session);
int RunBus(CliSession& session);
