// norix-cli: the meter from the command line, without a display. It runs the same procedures as
// the windows, through the same settings store and installation file.
#include "cli/CliArguments.h"
#include "cli/CliCommands.h"
#include "cli/CliSession.h"
#include "platform/AppInfo.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // The same settings folder as the windows: ~/.config/NorixView/NorixView.ini.
    QCoreApplication::setApplicationName(ApplicationTitle());
    QCoreApplication::setOrganizationName(ApplicationTitle());
    QCoreApplication::setApplicationVersion(VersionText());

    const CliArguments arguments = ParseCliArguments(QCoreApplication::arguments().mid(1));
    if (arguments.help) {
        PrintOut(CliHelpText());
        return ExitDone;
    }
    if (arguments.version) {
        PrintOut(QStringLiteral("norix-cli ") + VersionText() + QLatin1Char('\n'));
        return ExitDone;
    }
    if (!arguments.error.isEmpty()) {
        PrintError(arguments.error);
        std::fputs("Try 'norix-cli --help'.\n", stderr);
        return ExitUsage;
    }

    CliSession session(arguments);
    const QString& command = arguments.command;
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
    return RunCal(session);
}
