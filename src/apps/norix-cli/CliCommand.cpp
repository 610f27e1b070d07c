/*
 * Gathers the command rows into one table, built on the first call, and answers lookups in it.
 */
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"

#include <algorithm>

const std::vector<CliCommand>& CliCommands() {
    static const std::vector<CliCommand> commands{
        PortsCommand(),    ReadCommand(),    ShowCommand(), ParamsCommand(), WatchCommand(),
        LogCommand(),      ConfigCommand(),  SetCommand(),  CalCommand(),    ResetTotalCommand(),
        SimulateCommand(), KfactorCommand(), BusCommand(),  HelpCommand(),
    };
    return commands;
}

// The match is exact, case included. The pointer leads into the static table, which does not
// change once built, so it may be kept.
const CliCommand* CliCommandNamed(const QString& name) {
    for (const CliCommand& command : CliCommands())
        if (command.name == name)
            return &command;
    return nullptr;
}

// Looks at the name alone; the actions an option is limited to are not weighed here.
bool CliCommand::Takes(const QString& option) const {
    return std::any_of(options.begin(), options.end(),
                       [&option](const CliOptionUse& use) { return use.name == option; });
}

QString NoOperands(const CliArguments& arguments) {
    if (!arguments.operands.isEmpty())
        return QStringLiteral("unexpected argument ") + arguments.operands.first();
    return {};
}

// None and two are refused alike: "config save needs one FILE".
QString OneFile(const CliArguments& arguments) {
    if (arguments.operands.size() != 1)
        return arguments.command + QLatin1Char(' ') + arguments.subcommand +
               QStringLiteral(" needs one FILE");
    return {};
}
