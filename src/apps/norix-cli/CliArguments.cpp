/*
 * Turns the words of a command line into one CliArguments, in a single pass followed by checks on
 * the whole. Plain words go to TakeWord and "--" options to TakeOption, which finds the option's
 * row and lets it store the value. An option may stand before the command, so CommandFault judges
 * whether the two fit after the loop. The first fault found stays in `error`; later ones are
 * dropped.
 */
#include "apps/norix-cli/CliArguments.h"

#include "apps/norix-cli/CliCommand.h"
#include "apps/norix-cli/CliHelp.h"
#include "apps/norix-cli/CliOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cmath>

std::optional<qint64> DurationMilliseconds(const QString& text) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // The comparison also refuses NaN and infinities.
    if (!ok || !(seconds > 0 && seconds <= static_cast<double>(MaxDurationSeconds)))
        return std::nullopt;
    // The upper limit is tested before this, so the result is at most 10'000'000'000: too large
    // for an int, well within qint64.
    const qint64 milliseconds = std::llround(seconds * 1000);
    // "0.0004" is above 0 but rounds to 0 ms, so it is refused here.
    if (milliseconds < 1)
        return std::nullopt;
    return milliseconds;
}

namespace {

// Where a word that is no option goes: the command, its action, or an operand.
void TakeWord(CliArguments& parsed, const QString& word) {
    const CliCommand* command = CliCommandNamed(parsed.command);
    // "config save a.txt" fills command, subcommand and operands in that order. After an unknown
    // command the further words become operands, and CommandFault names the command later.
    if (parsed.command.isEmpty())
        parsed.command = word;
    else if (command && !command->actions.isEmpty() && parsed.subcommand.isEmpty())
        parsed.subcommand = word;
    else
        parsed.operands.append(word);
}

// One word that starts with "--" and the value or words it takes from those that follow.
// `next` is the index of the word after it and moves past what the option took; false when the
// command line ended where a value was due.
bool TakeOption(CliArguments& parsed, QString argument, const QStringList& arguments, qsizetype& next,
                QSet<QString>& valuesGiven, QStringList& given, QStringList& typed) {
    // An empty text leaves `error` empty, so the result of `take` can be passed in without a test.
    const auto fail = [&parsed](const QString& text) {
        if (parsed.error.isEmpty())
            parsed.error = text;
    };
    QStringList values;
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    // Split at the first "=": "--out=a=b" gives the value "a=b", and "--out=" gives one empty
    // value, which still counts as given.
    if (equals > 0) {
        values << argument.mid(equals + 1);
        argument = argument.left(equals);
    }
    const CliOption* option = CliOptionNamed(argument);
    if (option && option->TakesValue() && values.isEmpty()) {
        if (next >= arguments.size()) {
            fail(argument + QStringLiteral(" needs a value"));
            return false;
        }
        // Taken whatever it looks like: in "--tag --json" the tag is "--json".
        values << arguments[next++];
    } else if (option && option->Flag() && !values.isEmpty()) {
        fail(argument + QStringLiteral(" takes no value"));
        return true;
    }
    given.append(argument);
    if (!option) {
        fail(QStringLiteral("unknown option ") + argument);
        return true;
    }
    if (option->TakesValue()) {
        // The name has lost its "=value" by now, so "--out a --out=b" is caught as well.
        if (valuesGiven.contains(argument))
            fail(argument + QStringLiteral(" given twice"));
        valuesGiven.insert(argument);
    }
    // The words that follow, up to the next option.
    while (option->words && next < arguments.size() && !arguments[next].startsWith(QLatin1String("--")))
        values << arguments[next++];
    if (option->typed)
        typed << values;
    fail(option->take(parsed, values));
    return true;
}

// The usage faults that need the whole command line: the command, its options, its operands.
QString CommandFault(const CliArguments& parsed, const QStringList& given, const QStringList& typed) {
    if (parsed.command.isEmpty())
        return QStringLiteral("no command given");
    const CliCommand* command = CliCommandNamed(parsed.command);
    if (!command) {
        const QStringList near = CliCommandsNear(parsed.command);
        return QStringLiteral("unknown command ") + parsed.command +
               (near.isEmpty() ? QString()
                               : QStringLiteral("; did you mean ") + near.first() + QLatin1Char('?'));
    }
    // Unknown names are skipped here, as TakeOption has already reported them.
    for (const QString& name : given)
        if (const CliOption* option = CliOptionNamed(name);
            option && !option->global && !command->Takes(name))
            return name + QStringLiteral(" does not go with ") + parsed.command;
    if (parsed.json && parsed.csv)
        return QStringLiteral("--csv and --json do not go together");
    if (command->check)
        if (const QString fault = command->check(parsed); !fault.isEmpty())
            return fault;
    for (const QString& text : typed)
        if (!TypedTextAcceptable(text))
            return QStringLiteral("a typed value carries a line end or a character outside Latin-1");
    return {};
}

} // namespace

CliArguments ParseCliArguments(const QStringList& arguments) {
    CliArguments parsed;
    QStringList given; // the options in order, to check against the command afterwards
    QStringList typed; // the values that go to the meter or into a record
    QSet<QString> valuesGiven;
    bool optionsEnded = false;
    // TakeOption moves `i` past the words it took, so the loop has no step of its own.
    for (qsizetype i = 0; i < arguments.size();) {
        QString argument = arguments[i++];
        // Just the first "--" is dropped; a second one is an ordinary word.
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" and a dash before a digit, as in "-5", are words, so negative numbers can be
        // operands.
        if (const QString name = CliLongOptionName(argument); !optionsEnded && !name.isEmpty())
            argument = name;
        else if (!optionsEnded && argument.size() > 1 && argument.startsWith(QLatin1Char('-')) &&
                 !argument.startsWith(QLatin1String("--")) && !argument[1].isDigit()) {
            if (parsed.error.isEmpty())
                parsed.error = QStringLiteral("unknown option ") + argument;
            // Parsing goes on after the fault, so a later --help is still seen.
            continue;
        }
        if (optionsEnded || !argument.startsWith(QLatin1String("--")))
            TakeWord(parsed, argument);
        else if (!TakeOption(parsed, argument, arguments, i, valuesGiven, given, typed))
            break;
    }
    if (!parsed.port.isEmpty())
        parsed.port = PortOptionText(parsed.port);
    // Help and version need no valid command, so CommandFault is left out; a fault from the loop
    // stays in `error`.
    if (parsed.help || parsed.version)
        return parsed;
    if (parsed.error.isEmpty())
        parsed.error = CommandFault(parsed, given, typed);
    return parsed;
}

// An empty text passes; "é" (U+00E9) passes and "€" (U+20AC) does not.
bool TypedTextAcceptable(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() > 0xFF)
            return false;
    return true;
}

QString PortOptionText(const QString& text) {
    QString number = text;
    if (number.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        number = number.mid(3);
    bool isNumber = false;
    number.toInt(&isNumber);
    if (isNumber)
        return text;
    // "pts/4" has a slash, so it is resolved against the current directory and not under /dev.
    if (text.contains(QLatin1Char('/')))
        return QFileInfo(text).absoluteFilePath();
    return QStringLiteral("/dev/") + text;
}
