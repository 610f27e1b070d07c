// One run of norix-cli: the seams (the same settings store and installation file as the windows),
// the shared state, the port and the output.
#pragma once

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/TerminalPrompts.h"
#include "core/app/AppState.h"
#include "core/link/Transcript.h"
#include "core/platform/Clock.h"
#include "core/platform/InstallationSettings.h"
#include "core/platform/SettingsStore.h"

#include <QString>

#include <memory>

class PortDirectory;

class CliSession {
public:
    explicit CliSession(const CliArguments& arguments);
    ~CliSession();

    const CliArguments& arguments;
    AppState& App() { return *app; }
    TerminalPrompts& Prompts() { return prompts; }

    // Opens the transcript, then the port: --port, else the stored "USBPort" (busy or silent is
    // ExitNoMeter, never a switch to another meter), else, with no port stored, the first port from
    // COM1 where a meter answers. Asks a meter to answer "R 059" on a port given by hand. Stores
    // nothing. ExitDone, or the exit code with its message printed.
    int Connect();
    // The COM number of --port (1 for a device path), or 0 without --port. ExitDone, or ExitUsage
    // with its message printed.
    int PortOption(int& portNumber) const;
    // How messages name a port: the device given by hand, else "COMn (device)".
    QString PortName(int portNumber) const;
    // Opens the --transcript file, once. ExitDone, or ExitUsage with its message printed.
    int OpenTranscript();
    // The access password (terminal without echo, or standard input), checked by the meter as the
    // windows check it. ExitDone, or the exit code with its message printed. `required`, when
    // given, is the installation code the password must be (before anything is sent).
    // `opens` names what that code opens, for the refusal.
    int EnterPassword(const QString& requiredKey = {},
                      const QString& opens = QStringLiteral("the configuration save and recall"));
    // Locks the meter again ("S 24 ?") when this run sent it a password, whatever the command's
    // end: the access level it opened must not outlive the command.
    void LockMeter();
    // The device path the link is open on.
    QString DevicePath() const;

    // Standard output is a terminal: progress lines are shown.
    static bool OutputIsTerminal();

private:
    int StoredPort(int& portNumber);

    SettingsStore settings;
    InstallationSettings installation;
    TerminalPrompts prompts;
    SystemClock clock;
    std::unique_ptr<PortDirectory> directory;
    LinkTranscript transcript;
    std::unique_ptr<AppState> app;
    bool passwordSent = false;
};

// Prints to standard output or standard error, UTF-8, flushed.
void PrintOut(const QString& text);
void PrintError(const QString& text);
// Standard output could not be written at some point (a full disk, a closed pipe's reader).
bool OutputFailed();
