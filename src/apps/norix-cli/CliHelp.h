// norix-cli's help, built from the command table: the whole help, one command's, and the commands
// near a mistyped one. Pure, so it tests without a meter.
#pragma once

#include <QString>
#include <QStringList>

struct CliArguments;
struct CliCommand;

// The whole help: every command, the global options, the exit codes.
QString CliHelpText();
// One command's help: its usage, options and examples, and where the global options are.
QString CliCommandHelpText(const CliCommand& command);
// A command's options as its help lists them, one a line with its description.
QString CliCommandOptionsText(const CliCommand& command);

// What --help, COMMAND --help and help [COMMAND] print.
QString CliHelpFor(const CliArguments& arguments);

// The command names closest to a mistyped one (at most two edits away), closest first.
QStringList CliCommandsNear(const QString& typed);
