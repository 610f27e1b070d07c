// norix-cli's help: every command with its synopsis, what it does, its options and examples, and
// the whole help built from them. Pure, so it tests without a meter.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct CliCommandHelp {
    QString name;     // "config"
    QString synopsis; // its usage lines, one command form a line
    QString about;    // what it does
    QString options;  // its own options, one a line with its description
    QString examples; // command lines, one a line
};

// Every command, in the help's order.
const std::vector<CliCommandHelp>& CliCommandHelps();
// Nothing for a name that is no command.
const CliCommandHelp* CliCommandHelpFor(const QString& name);

// The whole help: every command, the global options, the exit codes.
QString CliHelpText();
// One command's help: its usage, options and examples, and where the global options are.
QString CliCommandHelpText(const CliCommandHelp& command);

// The command names closest to a mistyped one (at most two edits away), closest first.
QStringList CliCommandsNear(const QString& typed);
