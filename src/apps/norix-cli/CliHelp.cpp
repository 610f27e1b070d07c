/*
 * Turns the command and option tables into help text and suggests commands for a mistyped name.
 * CliHelpFor chooses between the whole help and one command's page; both are built as strings and
 * share the helpers that indent blocks and lay out option lists in two columns. Nothing is printed
 * and no state is kept here: the text goes back to the caller. Suggestions rank the command names
 * by edit distance.
 */
#include "apps/norix-cli/CliHelp.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliCommand.h"
#include "apps/norix-cli/CliOptions.h"

#include <algorithm>

namespace {

// Empty lines are dropped and each line kept ends in a line feed, whether or not the input did, so
// blocks can be appended one after another.
QString Indented(const QString& lines, int by) {
    QString text;
    const QString pad(by, QLatin1Char(' '));
    for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        text += pad + line + QLatin1Char('\n');
    return text;
}

// Levenshtein distance that ignores case, with one row for the whole table: before pass i, row[j]
// is the distance from the first i-1 characters of a to the first j of b. "raed" against "read"
// gives 2, as swapped letters count as two edits.
int EditDistance(const QString& a, const QString& b) {
    std::vector<int> row(static_cast<std::size_t>(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[static_cast<std::size_t>(j)];
            const int cost = a[i - 1].toLower() == b[j - 1].toLower() ? 0 : 1;
            row[static_cast<std::size_t>(j)] =
                std::min({above + 1, row[static_cast<std::size_t>(j - 1)] + 1, diagonal + cost});
            // The old row[j] is overwritten by now, but the next column needs it as its diagonal.
            diagonal = above;
        }
    }
    return row.back();
}

const QString ExitStatusText = QStringLiteral(
    "  0  done\n"
    "  1  the meter or a procedure said no (no reply, a line not confirmed, CAL failed or\n"
    "     stopped, a file that exists, a wrong password, a log not saved or with lost samples,\n"
    "     standard output not written)\n"
    "  2  wrong usage\n"
    "  3  no port or no meter, or the meter lost during the command\n");

// An option's help lines under its title, the descriptions in one column.
QString OptionLines(const QString& title, const QString& help) {
    QString text;
    // Pads the title to 24 columns with its space. A longer title is not cut; it pushes its first
    // description line to the right.
    QString first = title.leftJustified(23) + QLatin1Char(' ');
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        text += (first.isEmpty() ? QString(24, QLatin1Char(' ')) : first) + line + QLatin1Char('\n');
        first.clear();
    }
    return text;
}

QString GlobalOptionsText() {
    QString text;
    for (const CliOption& option : CliOptions())
        if (option.global)
            text += OptionLines(CliOptionTitle(option), option.help);
    // "--" has no entry in the option table, so its line is added by hand.
    text += OptionLines(QStringLiteral("--"),
                        QStringLiteral("ends the options: what follows is a command or an operand"));
    return Indented(text, 2);
}

} // namespace

QString CliCommandOptionsText(const CliCommand& command) {
    QString text;
    for (const CliOptionUse& use : command.options)
        if (const CliOption* option = CliOptionNamed(use.name))
            text += OptionLines(CliOptionTitle(*option), use.help);
    return text;
}

QString CliHelpText() {
    QString text =
        QStringLiteral("Usage: norix-cli [global options] COMMAND [options]\n"
                       "\n"
                       "Works on one Norix thermal mass flow meter over its serial port, without a "
                       "display.\n"
                       "\n"
                       "Commands:\n");
    for (const CliCommand& command : CliCommands()) {
        text += Indented(command.synopsis, 2);
        // 26 is the indent of 2 plus the 24 columns of OptionLines, which lines the command
        // descriptions up with those of the global options.
        text += Indented(command.about, 26);
    }
    text += QStringLiteral("\nGlobal options:\n") + GlobalOptionsText();
    text += QStringLiteral("\nExit status:\n") + ExitStatusText;
    text +=
        QStringLiteral("\nA command that sent the access password locks the meter again (\"S 24 ?\") before "
                       "it ends,\nalso after Ctrl+C, SIGTERM or SIGHUP. 'norix-cli COMMAND --help' shows a "
                       "command's\noptions and examples.\n");
    return text;
}

QString CliCommandHelpText(const CliCommand& command) {
    QString text;
    // A synopsis may have several lines, one for each form of the command. "Usage: " and the seven
    // spaces are equally wide, so the forms line up.
    for (const QString& line : command.synopsis.split(QLatin1Char('\n')))
        text += (text.isEmpty() ? QStringLiteral("Usage: ") : QStringLiteral("       ")) +
                QStringLiteral("norix-cli [global options] ") + line + QLatin1Char('\n');
    text += QLatin1Char('\n') + command.about + QLatin1Char('\n');
    if (!command.options.empty())
        text += QStringLiteral("\nOptions:\n") + Indented(CliCommandOptionsText(command), 2);
    if (!command.examples.isEmpty())
        text += QStringLiteral("\nExamples:\n") + Indented(command.examples, 2);
    text += QStringLiteral("\nGlobal options and exit status: norix-cli --help\n");
    return text;
}

QString CliHelpFor(const CliArguments& arguments) {
    const bool helpCommand = arguments.command == QLatin1String("help") && arguments.error.isEmpty();
    // "help read" gives "read", "help" alone gives no name, and "read --help" gives "read". A name
    // without a command ends in the whole help, as does "help" itself.
    const QString name = helpCommand && !arguments.operands.isEmpty() ? arguments.operands.first()
                         : helpCommand                                ? QString()
                                                                      : arguments.command;
    const CliCommand* command = CliCommandNamed(name);
    return command && name != QLatin1String("help") ? CliCommandHelpText(*command) : CliHelpText();
}

QStringList CliCommandsNear(const QString& typed) {
    std::vector<std::pair<int, QString>> near;
    for (const CliCommand& command : CliCommands()) {
        const int distance = EditDistance(typed, command.name);
        // A prefix counts too: "conf" for "config".
        if (distance <= 2 || (typed.size() >= 2 && command.name.startsWith(typed, Qt::CaseInsensitive)))
            near.emplace_back(distance, command.name);
    }
    // Stable, so names at the same distance keep the order of the command table.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList names;
    for (const auto& entry : near)
        names << entry.second;
    return names;
}
