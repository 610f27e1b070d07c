// Every option of norix-cli, once: its names, the value it takes, how that value is read into the
// arguments, what completes it, and for a global option its help. Which command takes which
// option is in the command table.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct CliArguments;

struct CliOption {
    enum class Completes { Nothing, Files, Ports };

    QString name;      // "--every"
    QString shortName; // "-v", or empty
    QString value;     // "S", "FILE"; empty for a flag
    bool global = false;
    bool words = false; // takes the words that follow, up to the next option (--params)
    bool typed = false; // its value goes to the meter or into a record: a line end is refused
    Completes completes = Completes::Nothing;
    QString help; // a global option's lines in the help
    // Reads the option's value (the words of a words option, nothing for a flag) into the
    // arguments; a usage fault, or empty.
    QString (*take)(CliArguments& arguments, const QStringList& values) = nullptr;

    // The next word is its value (--params takes its words otherwise).
    bool TakesValue() const { return !value.isEmpty() && !words; }
    bool Flag() const { return value.isEmpty(); }
};

// Every option: the global ones in the help's order, then the commands' own.
const std::vector<CliOption>& CliOptions();
// By long name; nothing for an option norix-cli does not have.
const CliOption* CliOptionNamed(const QString& name);
// The long name of a short option; empty for one norix-cli does not have.
QString CliLongOptionName(const QString& shortName);

// An option's name with its value as the help shows it: "--every S", "-v, --verbose".
QString CliOptionTitle(const CliOption& option);
