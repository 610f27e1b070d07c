// The command table of norix-cli: each command's name, synopsis, options, help, examples, usage
// check, completion and handler in one row. Parsing, help, "did you mean", the completion and the
// manual page's check all read it; each row lives in its command's file under commands/.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct CliArguments;
class CliSession;

// An option as one command takes it.
struct CliOptionUse {
    QString name;        // "--every"; its value and parsing are in CliOptions
    QString help;        // its lines in the command's help
    QStringList actions; // the command's actions it goes with ("save"; "" for none); empty: all
};

// What the word under the cursor completes to.
struct CliCompletion {
    enum class Kind { Words, Files, Ports };
    Kind kind = Kind::Words;
    QStringList words;
};

struct CliCommand {
    QString name;     // "config"
    QString synopsis; // its usage lines, one form a line
    QString about;    // what it does
    std::vector<CliOptionUse> options;
    QString examples;    // command lines, one a line; each runs against a meter as it stands
    QStringList actions; // the word after the command names what it does: "save", "recall"
    // The command's own usage faults once the options are read: the first one, or empty.
    QString (*check)(const CliArguments& arguments) = nullptr;
    // The words an operand takes, given the action and the operands before it.
    CliCompletion (*complete)(const QString& action, const QStringList& before) = nullptr;
    // Runs the command; its exit code.
    int (*run)(CliSession& session) = nullptr;

    // This command takes that option (a global option aside).
    bool Takes(const QString& option) const;
};

// Every command, in the help's order.
const std::vector<CliCommand>& CliCommands();
// Nothing for a name that is no command.
const CliCommand* CliCommandNamed(const QString& name);

// The rows, one in each command's file.
CliCommand PortsCommand();
CliCommand ReadCommand();
CliCommand ShowCommand();
CliCommand ParamsCommand();
CliCommand WatchCommand();
CliCommand LogCommand();
CliCommand ConfigCommand();
CliCommand SetCommand();
CliCommand CalCommand();
CliCommand ResetTotalCommand();
CliCommand SimulateCommand();
CliCommand KfactorCommand();
CliCommand BusCommand();
CliCommand HelpCommand();

// Usage checks several rows share: the first operand as "unexpected argument", and the
// "needs one FILE" of a command that works on a file.
QString NoOperands(const CliArguments& arguments);
QString OneFile(const CliArguments& arguments);
