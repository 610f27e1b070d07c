// norix-cli: the meter from the command line, without a display. It runs the same procedures as
// the windows, through the same settings store and installation file.
#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliCommands.h"
#include "apps/norix-cli/CliSession.h"
#include "apps/norix-cli/StopSignals.h"
#include "core/platform/AppInfo.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int RunCommand(CliSession& session) {
    const QString& command = session.arguments.command;
    if (command == QLatin1String("ports"))
        return RunPorts(session);
    if (command == QLatin1String("read"))
        return RunRead(session);
    if (command == QLatin1String("watch"))
        return RunWatch(session);
    if (command == QLatin1String("log"))
        return RunLog(session);
    if (command == QLatin1String("config"))
        return RunConfig(session);
    if (command == QLatin1String("reset-total"))
        return RunResetTotal(session);
    if (command == QLatin1String("simulate"))
        return RunSimulate(session);
    if (command == QLatin1String("kfactor"))
        return RunKfactor(session);
    if (command == QLatin1String("bus"))
        return RunBus(session);
    return RunCal(session);
}

// A script must not take output that never arrived for a success.
int CheckedOutput(int code) {
    if (!OutputFailed())
        return code;
    std::fputs("norix-cli: standard output could not be written\n", stderr);
    return code == ExitDone ? ExitRefused : code;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // From here on a stop signal is an event for the whole run: no command is cut off before the
    // meter is locked again.
    const StopSignals stopSignals;
    // The same settings folder as the windows: ~/.config/NorixView/NorixView.ini.
    QCoreApplication::setApplicationName(ApplicationTitle());
    QCoreApplication::setOrganizationName(ApplicationTitle());
    QCoreApplication::setApplicationVersion(VersionText());

    const CliArguments arguments = ParseCliArguments(QCoreApplication::arguments().mid(1));
    if (arguments.help) {
        PrintOut(CliHelpText());
        return CheckedOutput(ExitDone);
    }
    if (arguments.version) {
        PrintOut(QStringLiteral("norix-cli ") + VersionText() + QLatin1Char('\n'));
        return CheckedOutput(ExitDone);
    }
    if (!arguments.error.isEmpty()) {
        PrintError(arguments.error);
        std::fputs("Try 'norix-cli --help'.\n", stderr);
        return ExitUsage;
    }

    CliSession session(arguments);
    const int code = RunCommand(session);
    session.LockMeter();
    return CheckedOutput(code);
}
