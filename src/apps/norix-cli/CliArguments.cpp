#include "apps/norix-cli/CliArguments.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace {

// Which command takes which option; global options are taken by all.
const QHash<QString, QSet<QString>>& CommandOptions() {
    static const QHash<QString, QSet<QString>> table{
        {QStringLiteral("ports"), {QStringLiteral("--no-probe")}},
        {QStringLiteral("read"), {QStringLiteral("--raw")}},
        {QStringLiteral("watch"), {QStringLiteral("--every"), QStringLiteral("--csv")}},
        {QStringLiteral("log"),
         {QStringLiteral("--out"), QStringLiteral("--every"), QStringLiteral("--for"),
          QStringLiteral("--params"), QStringLiteral("--force")}},
        {QStringLiteral("config"), {QStringLiteral("--check"), QStringLiteral("--force")}},
        {QStringLiteral("cal"),
         {QStringLiteral("--tag"), QStringLiteral("--by"), QStringLiteral("--comment"),
          QStringLiteral("--certificate"), QStringLiteral("--force")}},
        {QStringLiteral("reset-total"), {QStringLiteral("--yes")}},
        {QStringLiteral("simulate"),
         {QStringLiteral("--flow"), QStringLiteral("--temperature"), QStringLiteral("--for")}},
        {QStringLiteral("kfactor"), {QStringLiteral("--force")}},
        {QStringLiteral("bus"), {}},
    };
    return table;
}

const QSet<QString>& OptionsWithValue() {
    static const QSet<QString> options{QStringLiteral("--port"),  QStringLiteral("--transcript"),
                                       QStringLiteral("--every"), QStringLiteral("--for"),
                                       QStringLiteral("--out"),   QStringLiteral("--tag"),
                                       QStringLiteral("--by"),    QStringLiteral("--comment"),
                                       QStringLiteral("--flow"),  QStringLiteral("--temperature")};
    return options;
}

const QSet<QString>& KnownFlags() {
    static const QSet<QString> flags{
        QStringLiteral("--no-checksum"), QStringLiteral("--json"),        QStringLiteral("--password-stdin"),
        QStringLiteral("--help"),        QStringLiteral("--version"),     QStringLiteral("--no-probe"),
        QStringLiteral("--raw"),         QStringLiteral("--csv"),         QStringLiteral("--force"),
        QStringLiteral("--check"),       QStringLiteral("--certificate"), QStringLiteral("--yes")};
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

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        if (!argument.startsWith(QLatin1String("--")) || argument == QLatin1String("--")) {
            if (argument == QLatin1String("-h")) {
                parsed.help = true;
                continue;
            }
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
        else if (argument == QLatin1String("--no-probe"))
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
    if (parsed.help || parsed.version)
        return parsed;

    if (parsed.command.isEmpty()) {
        fail(QStringLiteral("no command given"));
        return parsed;
    }
    if (!CommandOptions().contains(parsed.command)) {
        fail(QStringLiteral("unknown command ") + parsed.command);
        return parsed;
    }
    static const QSet<QString> globals{QStringLiteral("--port"), QStringLiteral("--no-checksum"),
                                       QStringLiteral("--transcript"), QStringLiteral("--json"),
                                       QStringLiteral("--password-stdin")};
    for (const QString& option : options)
        if (!globals.contains(option) && !CommandOptions().value(parsed.command).contains(option))
            fail(option + QStringLiteral(" does not go with ") + parsed.command);

    const QString& command = parsed.command;
    if (command == QLatin1String("read") && parsed.operands.isEmpty())
        fail(QStringLiteral("read needs at least one parameter"));
    if ((command == QLatin1String("ports") || command == QLatin1String("watch") ||
         command == QLatin1String("log") || command == QLatin1String("cal")) &&
        !parsed.operands.isEmpty())
        fail(QStringLiteral("unexpected argument ") + parsed.operands.first());
    if (command == QLatin1String("log") && parsed.out.isEmpty())
        fail(QStringLiteral("log needs --out FILE"));
    if (command == QLatin1String("config")) {
        if (parsed.subcommand != QLatin1String("save") && parsed.subcommand != QLatin1String("recall"))
            fail(QStringLiteral("config needs save or recall"));
        else if (parsed.operands.size() != 1)
            fail(QStringLiteral("config ") + parsed.subcommand + QStringLiteral(" needs one FILE"));
        else if (parsed.check && parsed.subcommand != QLatin1String("recall"))
            fail(QStringLiteral("--check goes with config recall only"));
        else if (parsed.force && parsed.subcommand != QLatin1String("save"))
            fail(QStringLiteral("--force goes with config save only"));
    }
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

QString CliHelpText() {
    return QStringLiteral(
        "Usage: norix-cli [global options] COMMAND [options]\n"
        "\n"
        "Works on one Norix thermal mass flow meter over its serial port, without a display.\n"
        "\n"
        "Commands:\n"
        "  ports [--no-probe]      list the COM ports of this machine, their devices and stable\n"
        "                          /dev/serial/by-id names, and the model a meter answers to \"R 059\"\n"
        "                          (or \"no meter\", \"busy\" when another program holds the port);\n"
        "                          with --port only that port\n"
        "  read P... [--raw]       read parameters by number or dictionary name, formatted with\n"
        "                          their units; --raw prints the meter's reply\n"
        "  watch [--every S] [--csv]\n"
        "                          the live readings (time, flow, temperature, total, elapsed time,\n"
        "                          alarms) every S seconds (default 0.5) until Ctrl+C; --json and\n"
        "                          --csv give each number with its unit apart, a value not read as\n"
        "                          null or an empty field (\"-\" in the text lines); the meter\n"
        "                          stopping and coming back are told on standard error\n"
        "  log --out FILE [--every S] [--for S] [--params NAME...] [--force]\n"
        "                          the data logger: FILE.xlsx (workbook) or FILE.csv (text), saved\n"
        "                          every 30 s; --every whole seconds 1..32767 (default: the logger's\n"
        "                          stored interval); --for S logs the samples of the first S seconds\n"
        "                          (S samples at --every 1), otherwise Ctrl+C or SIGTERM stops and\n"
        "                          saves (SIGHUP too); an existing FILE needs --force. Each sample\n"
        "                          reads the meter at its own time; a value not read is an empty\n"
        "                          cell, and a sample with one is lost\n"
        "  config save FILE [--force]\n"
        "                          save the meter's configuration to FILE; a parameter the meter\n"
        "                          does not answer fails the save; an existing FILE needs --force\n"
        "  config recall FILE      check FILE whole, then write it into the meter, each line\n"
        "                          confirmed by a read-back; prints every line that was not\n"
        "                          confirmed; Ctrl+C stops after the line being written\n"
        "  config recall --check FILE\n"
        "                          the recall's check of FILE, without sending anything\n"
        "  cal [--tag T] [--by NAME] [--comment TEXT] [--certificate [--force]]\n"
        "                          run the CAL check, append its record to the CAL log and print the\n"
        "                          verdict; --certificate then makes the PDF certificate and prints\n"
        "                          its path; an existing certificate of the meter needs --force;\n"
        "                          Ctrl+C, SIGTERM or SIGHUP stops the meter's test, and nothing is\n"
        "                          recorded\n"
        "  reset-total [--yes]     reset the meter's total and elapsed time (\"S 57 2\"); asks first on\n"
        "                          the terminal unless --yes; without a terminal --yes is needed\n"
        "  simulate [--flow V] [--temperature T] [--for S]\n"
        "                          set the simulated values given, start the meter's simulation of\n"
        "                          them and halt it after S seconds or at Ctrl+C, SIGTERM or SIGHUP;\n"
        "                          a meter that simulates already is left as it is\n"
        "  simulate stop           halt the meter's simulation\n"
        "  simulate show           the simulated values and whether the meter simulates\n"
        "  kfactor show            the K-factor curve: each point's flow in the meter's flow unit and\n"
        "                          its correction in percent (the password is the service code)\n"
        "  kfactor save FILE [--force]\n"
        "                          save the curve to FILE (point,flow,correction lines under a title\n"
        "                          naming the flow unit); an existing FILE needs --force\n"
        "  kfactor load FILE       check FILE whole (its flow unit must be the meter's), then write\n"
        "                          its points, each confirmed by reading the curve back; an empty\n"
        "                          field leaves that value as the meter holds it\n"
        "  bus show                the serial bus settings: bus type, baud rate, parity, address and,\n"
        "                          for BACnet, max master, ID and name\n"
        "  bus set NAME VALUE...   set bus settings in the order given, each read back: type\n"
        "                          (none|modbus|hart), baud (1200..115200; Modbus runs at 19200 at\n"
        "                          most, BACnet at 9600 at least), parity (odd|even|none), address,\n"
        "                          and for BACnet max-master, id, name\n"
        "\n"
        "Global options:\n"
        "  --port N|DEVICE         a COM number (mapped as the windows map it) or a device path;\n"
        "                          without it the port the windows stored, which must answer (a\n"
        "                          busy or silent stored port is exit status 3); only when no port\n"
        "                          is stored, the first port from COM1 where a meter answers.\n"
        "                          norix-cli never changes the windows' stored settings\n"
        "  --no-checksum           frames without checksum\n"
        "  --transcript FILE       append every frame sent and received, with a timestamp, to FILE\n"
        "  --json                  data as JSON\n"
        "  --password-stdin        read the access password from standard input; otherwise it is\n"
        "                          asked on the terminal without echo (log, config, cal,\n"
        "                          reset-total, simulate, kfactor and bus set need it)\n"
        "  -h, --help              show this help\n"
        "  --version               show the version\n"
        "\n"
        "Exit status:\n"
        "  0  done\n"
        "  1  the meter or a procedure said no (no reply, a line not confirmed, CAL failed or\n"
        "     stopped, a file that exists, a wrong password, a log not saved or with lost samples,\n"
        "     standard output not written)\n"
        "  2  wrong usage\n"
        "  3  no port or no meter, or the meter lost during the command\n"
        "\n"
        "A command that sent the access password locks the meter again (\"S 24 ?\") before it ends,\n"
        "also after Ctrl+C, SIGTERM or SIGHUP.\n");
}
