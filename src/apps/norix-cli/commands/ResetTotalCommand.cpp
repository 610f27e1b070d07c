// reset-total: the main window's Reset Total, its question answered on the terminal or by --yes.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "apps/norix-cli/StopSignals.h"
#include "core/app/AppState.h"
#include "core/app/MeterCommands.h"

#include <QJsonObject>

namespace {

// Consent comes first, then the connection, the password and the reset. A refusal at the question
// therefore leaves the meter entirely unasked.
int RunResetTotal(CliSession& session) {
    if (!session.arguments.yes) {
        // Nothing is sent until the technician said yes.
        const std::optional<QString> answer =
            ReadAnswerFromTerminal(QStringLiteral("Reset Total and Elapsed Time? [y/N] "));
        // The signal is tested before the answer is looked at. A question broken off by Ctrl+C is
        // then reported as stopped, not as a missing terminal, and a "y" typed just before the
        // signal resets nothing.
        if (StopSignals::AnyReceived()) {
            PrintError(QStringLiteral("stopped"));
            return ExitRefused;
        }
        // No answer at all is a usage error. An empty line is an answer, and counts as no below.
        if (!answer) {
            PrintError(
                QStringLiteral("reset-total asks first on a terminal; give --yes to reset without it"));
            return ExitUsage;
        }
        // " Yes " becomes "yes" and is accepted; anything other than "y" or "yes" declines.
        const QString word = answer->trimmed().toLower();
        if (word != QLatin1String("y") && word != QLatin1String("yes")) {
            PrintError(QStringLiteral("nothing was reset"));
            return ExitRefused;
        }
    }
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    if (const int entered = session.EnterPassword(); entered != ExitDone)
        return entered;
    // The meter's silence gives a message and ExitRefused, and the success text or JSON is not
    // printed.
    if (ResetTotal(session.App().Link()) == ResetTotalOutcome::NoResponse) {
        PrintError(QStringLiteral("No response detected"));
        return ExitRefused;
    }
    PrintOut(session.arguments.json
                 ? JsonText(QJsonObject{{QStringLiteral("reset"), true}}) + QLatin1Char('\n')
                 : QStringLiteral("total and elapsed time reset\n"));
    return ExitDone;
}

} // namespace

CliCommand ResetTotalCommand() {
    return {
        .name = QStringLiteral("reset-total"),
        .synopsis = QStringLiteral("reset-total [--yes]"),
        .about = QStringLiteral("reset the meter's total and elapsed time; asks first on the terminal\n"
                                "unless --yes; without a terminal --yes is needed"),
        .options = {{QStringLiteral("--yes"), QStringLiteral("answer the question with yes")}},
        .examples = QStringLiteral("norix-cli --port 3 --password-stdin reset-total --yes < password"),
        .check = NoOperands,
        .run = RunResetTotal,
    };
}
