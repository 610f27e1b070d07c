// help: the whole help, or one command's.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliHelp.h"
#include "apps/norix-cli/CliSession.h"

namespace {

// Checks, completes and prints help: the check accepts no operand or one known command name, the
// completion offers command names, and the run prints the text CliHelpFor makes from the session's
// arguments.
int RunHelp(CliSession& session) {
    PrintOut(CliHelpFor(session.arguments));
    return ExitDone;
}

QString CheckHelp(const CliArguments& arguments) {
    if (arguments.operands.size() > 1)
        return QStringLiteral("help takes one command");
    if (!arguments.operands.isEmpty() && !CliCommandNamed(arguments.operands.first())) {
        // The nearest known name is added as a suggestion; when nothing is near, the message ends
        // after the unknown name.
        const QStringList near = CliCommandsNear(arguments.operands.first());
        return QStringLiteral("no command ") + arguments.operands.first() +
               (near.isEmpty() ? QString()
                               : QStringLiteral("; did you mean ") + near.first() + QLatin1Char('?'));
    }
    return {};
}

CliCompletion CompleteHelp(const QString&, const QStringList& before) {
    CliCompletion completion;
    // Names are offered for the first operand alone, because CheckHelp refuses a second one.
    for (const CliCommand& command : CliCommands())
        if (before.isEmpty() && command.name != QLatin1String("help"))
            completion.words << command.name;
    return completion;
}

} // namespace

CliCommand HelpCommand() {
    return {
        .name = QStringLiteral("help"),
        .synopsis = QStringLiteral("help [COMMAND]"),
        .about = QStringLiteral("this help, or one command's"),
        .examples = QStringLiteral("norix-cli help log"),
        .check = CheckHelp,
        .complete = CompleteHelp,
        .run = RunHelp,
    };
}
