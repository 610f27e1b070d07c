#include "apps/norix-cli/CliArguments.h"

#include "apps/norix-cli/CliHelp.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>

namespace {

// Which command takes which option; global options are taken by all.
const QHash<QString, QSet<QString>>& CommandOptions() {
    static const QHash<QString, QSet<QString>> table{
        {QStringLiteral("ports"), {QStringLiteral("--no-probe")}},
        {QStringLiteral("read"), {QStringLiteral("--raw")}},
        {QStringLiteral("show"), {}},
        {QStringLiteral("params"), {}},
        {QStringLiteral("watch"),
         {QStringLiteral("--every"), QStringLiteral("--count"), QStringLiteral("--csv")}},
        {QStringLiteral("log"),
         {QStringLiteral("--out"), QStringLiteral("--every"), QStringLiteral("--for"),
          QStringLiteral("--params"), QStringLiteral("--force")}},
        {QStringLiteral("config"), {QStringLiteral("--check"), QStringLiteral("--force")}},
        {QStringLiteral("set"), {}},
        {QStringLiteral("cal"),
         {QStringLiteral("--tag"), QStringLiteral("--by"), QStringLiteral("--comment"),
          QStringLiteral("--certificate"), QStringLiteral("--force")}},
        {QStringLiteral("help"), {}},
        {QStringLiteral("reset-total"), {QStringLiteral("--yes")}},
        {QStringLiteral("simulate"),
         {QStringLiteral("--flow"), QStringLiteral("--temperature"), QStringLiteral("--for")}},
        {QStringLiteral("kfactor"), {QStringLiteral("--force")}},
        {QStringLiteral("bus"), {}},
    };
    return table;
}

const QSet<QString>& OptionsWithValue() {
    static const QSet<QString> options{
        QStringLiteral("--timeout"),    QStringLiteral("--count"), QStringLiteral("--port"),
        QStringLiteral("--transcript"), QStringLiteral("--every"), QStringLiteral("--for"),
        QStringLiteral("--out"),        QStringLiteral("--tag"),   QStringLiteral("--by"),
        QStringLiteral("--comment"),    QStringLiteral("--flow"),  QStringLiteral("--temperature")};
    return options;
}

const QSet<QString>& KnownFlags() {
    static const QSet<QString> flags{
        QStringLiteral("--no-checksum"), QStringLiteral("--json"),        QStringLiteral("--password-stdin"),
        QStringLiteral("--help"),        QStringLiteral("--version"),     QStringLiteral("--no-probe"),
        QStringLiteral("--raw"),         QStringLiteral("--csv"),         QStringLiteral("--force"),
        QStringLiteral("--check"),       QStringLiteral("--certificate"), QStringLiteral("--verbose"),
        QStringLiteral("--quiet"),       QStringLiteral("--yes")};
    return flags;
}

// The commands whose first word names what they do: "config save", "kfactor load", "bus set".
bool HasSubcommand(const QString& command) {
    return command == QLatin1String("config") || command == QLatin1String("kfactor") ||
           command == QLatin1String("bus") || command == QLatin1String("simulate");
}

} // namespace

std::optional<qint64> DurationMilliseconds(const QString& text) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // The comparison also refuses NaN and infinities.
    if (!ok || !(seconds > 0 && seconds <= static_cast<double>(MaxDurationSeconds)))
        return std::nullopt;
    const qint64 milliseconds = std::llround(seconds * 1000);
    if (milliseconds < 1)
        return std::nullopt;
    return milliseconds;
}

CliArguments ParseCliArguments(const QStringList& arguments) {
    CliArguments parsed;
    QStringList options; // in order, to check against the command afterwards
    const auto fail = [&parsed](const QString& text) {
        if (parsed.error.isEmpty())
            parsed.error = text;
    };

    // The short options, as their long names.
    static const QHash<QString, QString> shortOptions{{QStringLiteral("-h"), QStringLiteral("--help")},
                                                      {QStringLiteral("-V"), QStringLiteral("--version")},
                                                      {QStringLiteral("-v"), QStringLiteral("--verbose")},
                                                      {QStringLiteral("-q"), QStringLiteral("--quiet")}};
    bool optionsEnded = false;
    QSet<QString> valuesGiven;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && shortOptions.contains(argument))
            argument = shortOptions.value(argument);
        else if (!optionsEnded && argument.size() > 1 && argument.startsWith(QLatin1Char('-')) &&
                 !argument.startsWith(QLatin1String("--")) && !argument[1].isDigit()) {
            fail(QStringLiteral("unknown option ") + argument);
            continue;
        }
        if (optionsEnded || !argument.startsWith(QLatin1String("--"))) {
            if (parsed.command.isEmpty())
                parsed.command = argument;
            else if (HasSubcommand(parsed.command) && parsed.subcommand.isEmpty())
                parsed.subcommand = argument;
            else
                parsed.operands.append(argument);
            continue;
        }
        QString value;
        bool hasValue = false;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals > 0) {
            value = argument.mid(equals + 1);
            argument = argument.left(equals);
            hasValue = true;
        }
        if (OptionsWithValue().contains(argument) && !hasValue) {
            if (i + 1 >= arguments.size()) {
                fail(argument + QStringLiteral(" needs a value"));
                break;
            }
            value = arguments[++i];
            hasValue = true;
        } else if (!OptionsWithValue().contains(argument) && hasValue && KnownFlags().contains(argument)) {
            fail(argument + QStringLiteral(" takes no value"));
            continue;
        }
        options.append(argument);
        if (OptionsWithValue().contains(argument) && argument != QLatin1String("--params")) {
            if (valuesGiven.contains(argument))
                fail(argument + QStringLiteral(" given twice"));
            valuesGiven.insert(argument);
        }

        if (argument == QLatin1String("--port"))
            parsed.port = value;
        else if (argument == QLatin1String("--no-checksum"))
            parsed.noChecksum = true;
        else if (argument == QLatin1String("--transcript"))
            parsed.transcript = value;
        else if (argument == QLatin1String("--json"))
            parsed.json = true;
        else if (argument == QLatin1String("--password-stdin"))
            parsed.passwordStdin = true;
        else if (argument == QLatin1String("--help"))
            parsed.help = true;
        else if (argument == QLatin1String("--version"))
            parsed.version = true;
        else if (argument == QLatin1String("--verbose"))
            parsed.verbose = true;
        else if (argument == QLatin1String("--quiet"))
            parsed.quiet = true;
        else if (argument == QLatin1String("--timeout")) {
            bool ok = false;
            const int milliseconds = value.toInt(&ok);
            if (!ok || milliseconds < 1 || milliseconds > MaxTimeoutMs)
                fail(QStringLiteral("--timeout needs a number of milliseconds 1..%1").arg(MaxTimeoutMs));
            else
                parsed.timeoutMs = milliseconds;
        } else if (argument == QLatin1String("--count")) {
            bool ok = false;
            const qint64 count = value.toLongLong(&ok);
            if (!ok || count < 1)
                fail(QStringLiteral("--count needs a whole number above 0"));
            else
                parsed.count = count;
        } else if (argument == QLatin1String("--no-probe"))
            parsed.noProbe = true;
        else if (argument == QLatin1String("--raw"))
            parsed.raw = true;
        else if (argument == QLatin1String("--csv"))
            parsed.csv = true;
        else if (argument == QLatin1String("--force"))
            parsed.force = true;
        else if (argument == QLatin1String("--check"))
            parsed.check = true;
        else if (argument == QLatin1String("--certificate"))
            parsed.certificate = true;
        else if (argument == QLatin1String("--out"))
            parsed.out = value;
        else if (argument == QLatin1String("--tag"))
            parsed.tag = value;
        else if (argument == QLatin1String("--by"))
            parsed.performedBy = value;
        else if (argument == QLatin1String("--comment"))
            parsed.comment = value;
        else if (argument == QLatin1String("--yes"))
            parsed.yes = true;
        else if (argument == QLatin1String("--flow"))
            parsed.flow = value;
        else if (argument == QLatin1String("--temperature"))
            parsed.temperature = value;
        else if (argument == QLatin1String("--every") || argument == QLatin1String("--for")) {
            const std::optional<qint64> milliseconds = DurationMilliseconds(value);
            if (!milliseconds)
                fail(
                    argument +
                    QStringLiteral(" needs a number of seconds above 0, at most %1").arg(MaxDurationSeconds));
            (argument == QLatin1String("--every") ? parsed.everyMs : parsed.forMs) = milliseconds;
        } else if (argument == QLatin1String("--params")) {
            // The names that follow, up to the next option.
            if (hasValue)
                parsed.params.append(value);
            while (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--")))
                parsed.params.append(arguments[++i]);
            if (parsed.params.isEmpty())
                fail(QStringLiteral("--params needs at least one parameter name"));
        } else {
            fail(QStringLiteral("unknown option ") + argument);
        }
    }
    if (!parsed.port.isEmpty())
        parsed.port = PortOptionText(parsed.port);
    if (parsed.help || parsed.version)
        return parsed;

    if (parsed.command.isEmpty()) {
        fail(QStringLiteral("no command given"));
        return parsed;
    }
    if (!CommandOptions().contains(parsed.command)) {
        const QStringList near = CliCommandsNear(parsed.command);
        fail(QStringLiteral("unknown command ") + parsed.command +
             (near.isEmpty() ? QString()
                             : QStringLiteral("; did you mean ") + near.first() + QLatin1Char('?')));
        return parsed;
    }
    static const QSet<QString> globals{QStringLiteral("--port"),           QStringLiteral("--no-checksum"),
                                       QStringLiteral("--transcript"),     QStringLiteral("--json"),
                                       QStringLiteral("--password-stdin"), QStringLiteral("--timeout"),
                                       QStringLiteral("--verbose"),        QStringLiteral("--quiet")};
    for (const QString& option : options)
        if (!globals.contains(option) && !CommandOptions().value(parsed.command).contains(option))
            fail(option + QStringLiteral(" does not go with ") + parsed.command);

    const QString& command = parsed.command;
    if (parsed.json && parsed.csv)
        fail(QStringLiteral("--csv and --json do not go together"));
    if (command == QLatin1String("help") && parsed.operands.size() > 1)
        fail(QStringLiteral("help takes one command"));
    else if (command == QLatin1String("help") && !parsed.operands.isEmpty() &&
             !CliCommandHelpFor(parsed.operands.first())) {
        const QStringList near = CliCommandsNear(parsed.operands.first());
        fail(QStringLiteral("no command ") + parsed.operands.first() +
             (near.isEmpty() ? QString()
                             : QStringLiteral("; did you mean ") + near.first() + QLatin1Char('?')));
    }
    if (command == QLatin1String("read") && parsed.operands.isEmpty())
        fail(QStringLiteral("read needs at least one parameter"));
    if ((command == QLatin1String("ports") || command == QLatin1String("watch") ||
         command == QLatin1String("log") || command == QLatin1String("cal") ||
         command == QLatin1String("show") || command == QLatin1String("params")) &&
        !parsed.operands.isEmpty())
        fail(QStringLiteral("unexpected argument ") + parsed.operands.first());
    if (command == QLatin1String("log") && parsed.out.isEmpty())
        fail(QStringLiteral("log needs --out FILE"));
    if (command == QLatin1String("config")) {
        if (parsed.subcommand != QLatin1String("save") && parsed.subcommand != QLatin1String("recall") &&
            parsed.subcommand != QLatin1String("diff"))
            fail(QStringLiteral("config needs save, recall or diff"));
        else if (parsed.operands.size() != 1)
            fail(QStringLiteral("config ") + parsed.subcommand + QStringLiteral(" needs one FILE"));
        else if (parsed.check && parsed.subcommand != QLatin1String("recall"))
            fail(QStringLiteral("--check goes with config recall only"));
        else if (parsed.force && parsed.subcommand != QLatin1String("save"))
            fail(QStringLiteral("--force goes with config save only"));
    }
    if (command == QLatin1String("set") && (parsed.operands.isEmpty() || parsed.operands.size() % 2 != 0))
        fail(QStringLiteral("set needs NAME VALUE pairs"));
    if (command == QLatin1String("reset-total") && !parsed.operands.isEmpty())
        fail(QStringLiteral("unexpected argument ") + parsed.operands.first());
    if (command == QLatin1String("simulate")) {
        const QString& action = parsed.subcommand;
        const bool start = action.isEmpty();
        if (!start && action != QLatin1String("stop") && action != QLatin1String("show"))
            fail(QStringLiteral("simulate takes --flow/--temperature, stop or show"));
        else if (!parsed.operands.isEmpty())
            fail(QStringLiteral("unexpected argument ") + parsed.operands.first());
        else if (start && !parsed.flow && !parsed.temperature)
            fail(QStringLiteral("simulate needs --flow V, --temperature T or both"));
        else if (!start && (parsed.flow || parsed.temperature || parsed.forMs))
            fail(QStringLiteral("--flow, --temperature and --for go with starting a simulation only"));
        for (const std::optional<QString>& value : {parsed.flow, parsed.temperature})
            if (value && value->trimmed().isEmpty())
                fail(QStringLiteral("--flow and --temperature need a value"));
    }
    if (command == QLatin1String("kfactor")) {
        const QString& action = parsed.subcommand;
        if (action == QLatin1String("show")) {
            if (!parsed.operands.isEmpty())
                fail(QStringLiteral("unexpected argument ") + parsed.operands.first());
        } else if (action == QLatin1String("save") || action == QLatin1String("load")) {
            if (parsed.operands.size() != 1)
                fail(QStringLiteral("kfactor ") + action + QStringLiteral(" needs one FILE"));
        } else {
            fail(QStringLiteral("kfactor needs show, save or load"));
        }
        if (parsed.force && action != QLatin1String("save"))
            fail(QStringLiteral("--force goes with kfactor save only"));
    }
    if (command == QLatin1String("bus")) {
        if (parsed.subcommand == QLatin1String("show")) {
            if (!parsed.operands.isEmpty())
                fail(QStringLiteral("unexpected argument ") + parsed.operands.first());
        } else if (parsed.subcommand == QLatin1String("set")) {
            if (parsed.operands.isEmpty() || parsed.operands.size() % 2 != 0)
                fail(QStringLiteral("bus set needs NAME VALUE pairs"));
        } else {
            fail(QStringLiteral("bus needs show or set"));
        }
    }
    QStringList typed{parsed.tag, parsed.performedBy, parsed.comment, parsed.flow.value_or(QString()),
                      parsed.temperature.value_or(QString())};
    if (command == QLatin1String("bus"))
        typed << parsed.operands;
    for (const QString& text : typed)
        if (!TypedTextAcceptable(text))
            fail(QStringLiteral("a typed value carries a line end or a character outside Latin-1"));
    return parsed;
}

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
    if (text.contains(QLatin1Char('/')))
        return QFileInfo(text).absoluteFilePath();
    return QStringLiteral("/dev/") + text;
}
