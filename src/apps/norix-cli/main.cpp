// norix-cli: the meter from the command line, without a display. It runs the same procedures as
// the windows, through the same settings store and installation file.
#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliCommand.h"
#include "apps/norix-cli/CliHelp.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "apps/norix-cli/StopSignals.h"
#include "core/platform/AppInfo.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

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
    const bool helpCommand = arguments.command == QLatin1String("help") && arguments.error.isEmpty();
    if (arguments.help || helpCommand) {
        PrintOut(CliHelpFor(arguments));
        return CheckedOutput(ExitDone);
    }
    if (arguments.version) {
        PrintOut(QStringLiteral("norix-cli ") + VersionText() + QLatin1Char('\n'));
        return CheckedOutput(ExitDone);
    }
    if (!arguments.error.isEmpty()) {
        PrintError(arguments.error);
        std::fputs(
            arguments.command.isEmpty() || !CliCommandNamed(arguments.command)
                ? "Try 'norix-cli --help'.\n"
                : QStringLiteral("Try 'norix-cli %1 --help'.\n").arg(arguments.command).toUtf8().constData(),
            stderr);
        return ExitUsage;
    }

    SetProgressShown(!arguments.quiet);
    CliSession session(arguments);
    const int code = CliCommandNamed(arguments.command)->run(session);
    session.LockMeter();
    if (code != ExitDone && !arguments.noChecksum && session.App().link.RepliesWithoutChecksum > 0)
        PrintError(QStringLiteral(
            "replies came without a valid checksum; if the meter sends none, try --no-checksum"));
    return CheckedOutput(code);
}
