#include "apps/norix-cli/CliHelp.h"

#include "core/tables/NamesNear.h"

namespace {

QString Indented(const QString& lines, int by) {
    QString text;
    const QString pad(by, QLatin1Char(' '));
    for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        text += pad + line + QLatin1Char('\n');
    return text;
}

const QString GlobalOptionsText = QStringLiteral(
    "  --port N|DEVICE         a COM number (mapped as the windows map it), a device path or a\n"
    "                          device name (ttyUSB0 for /dev/ttyUSB0); without it the port the\n"
    "                          windows stored, which must answer (a busy or silent stored port is\n"
    "                          exit status 3); only when no port is stored, the first port from\n"
    "                          COM1 where a meter answers. norix-cli never changes the windows'\n"
    "                          stored settings\n"
    "  --no-checksum           frames without checksum\n"
    "  --timeout MS            wait MS milliseconds for each reply (default 100; 1..60000), for a\n"
    "                          slow meter or adapter\n"
    "  --transcript FILE       append every frame sent and received, with a timestamp, and each\n"
    "                          device opened or probed, to FILE\n"
    "  --json                  data as JSON: numbers as numbers with their unit apart, times in\n"
    "                          ISO 8601 with their offset, a value not read as null\n"
    "  --password-stdin        read the access password from standard input; otherwise it is\n"
    "                          asked on the terminal without echo (log, config save and recall,\n"
    "                          set, cal, reset-total, simulate, kfactor and bus set need it)\n"
    "  -v, --verbose           every frame on standard error, as the transcript writes it\n"
    "  -q, --quiet             no progress line and no notes on standard error (errors are\n"
    "                          still written)\n"
    "  -h, --help              show this help; COMMAND --help (or help COMMAND) shows that\n"
    "                          command's options and examples\n"
    "  -V, --version           show the version\n"
    "  --                      ends the options: what follows is a command or an operand\n");

const QString ExitStatusText = QStringLiteral(
    "  0  done\n"
    "  1  the meter or a procedure said no (no reply, a line not confirmed, CAL failed or\n"
    "     stopped, a file that exists, a wrong password, a log not saved or with lost samples,\n"
    "     standard output not written)\n"
    "  2  wrong usage\n"
    "  3  no port or no meter, or the meter lost during the command\n");

} // namespace

const std::vector<CliCommandHelp>& CliCommandHelps() {
    static const std::vector<CliCommandHelp> commands{
        {QStringLiteral("ports"), QStringLiteral("ports [--no-probe]"),
         QStringLiteral("list the COM ports of this machine, their devices and stable\n"
                        "/dev/serial/by-id names, and the model a meter answers to \"R 059\"\n"
                        "(or \"no meter\", \"busy\" when another program holds the port);\n"
                        "with --port only that port"),
         QStringLiteral("--no-probe              list without asking the meters"),
         QStringLiteral("norix-cli ports\nnorix-cli --json ports --no-probe")},
        {QStringLiteral("read"), QStringLiteral("read P... [--raw]"),
         QStringLiteral("read parameters by number or dictionary name, formatted with their units"),
         QStringLiteral("--raw                   print the meter's reply"),
         QStringLiteral("norix-cli --port 3 read 0 Gas_temp Total\nnorix-cli --port 3 --json read Flow")},
        {QStringLiteral("show"), QStringLiteral("show"),
         QStringLiteral("the configuration screen's page, read in the screen's order: one\n"
                        "\"Label: value unit\" line per setting under its frame, \"-\" for a value\n"
                        "not read (exit status 1, the page still printed); --json gives each\n"
                        "number as a number with its unit apart, a list as its code and entry"),
         QString(), QStringLiteral("norix-cli --port 3 show\nnorix-cli --port 3 --json show")},
        {QStringLiteral("params"), QStringLiteral("params"),
         QStringLiteral("the parameter dictionary: number, name and unit kind, one parameter a\n"
                        "line, tab-separated; opens no port"),
         QString(), QStringLiteral("norix-cli params\nnorix-cli --json params")},
        {QStringLiteral("watch"), QStringLiteral("watch [--every S] [--count N] [--csv]"),
         QStringLiteral("the live readings (time, flow, temperature, total, elapsed time, alarms)\n"
                        "every S seconds until Ctrl+C, or N times; --json and --csv give each\n"
                        "number with its unit apart and the time in ISO 8601 with its offset, a\n"
                        "value not read as null or an empty field (\"-\" in the text lines); the\n"
                        "meter stopping and coming back are told on standard error"),
         QStringLiteral("--every S               seconds between readings (default 0.5)\n"
                        "--count N               stop after N readings\n"
                        "--csv                   comma-separated lines with a header"),
         QStringLiteral(
             "norix-cli --port 3 watch --every 1 --csv\nnorix-cli --port 3 --json watch --count 1")},
        {QStringLiteral("log"),
         QStringLiteral("log --out FILE [--every S] [--for S] [--params NAME...] [--force]"),
         QStringLiteral("the data logger: FILE.xlsx (workbook) or FILE.csv (text), saved every\n"
                        "30 s; Ctrl+C, SIGTERM or SIGHUP stops and saves. Each sample reads the\n"
                        "meter at its own time; a value not read is an empty cell, and a sample\n"
                        "with one is lost"),
         QStringLiteral("--out FILE              the workbook or text file; - writes the CSV rows on\n"
                        "                        standard output as they are taken\n"
                        "--every S               whole seconds 1..32767 (default: the logger's\n"
                        "                        stored interval)\n"
                        "--for S                 log the samples of the first S seconds\n"
                        "--params NAME...        the parameters logged (default: the logger's)\n"
                        "--force                 replace an existing FILE"),
         QStringLiteral(
             "norix-cli --port 3 log --out run.xlsx --every 5 --for 3600 --params Flow Gas_temp Total\n"
             "norix-cli --port 3 --password-stdin log --out - --every 1 < password | tee run.csv")},
        {QStringLiteral("config"),
         QStringLiteral("config save FILE [--force]\nconfig recall FILE\nconfig recall --check FILE\n"
                        "config diff FILE"),
         QStringLiteral("save: the meter's configuration to FILE; a parameter the meter does not\n"
                        "answer fails the save. recall: check FILE whole, then write it into the\n"
                        "meter, each line confirmed by a read-back; prints every line that was\n"
                        "not confirmed; Ctrl+C stops after the line being written. --check: the\n"
                        "recall's check of FILE, without sending anything. diff: the meter against\n"
                        "FILE, reading only: each setting that differs, named, with the meter's\n"
                        "and the file's value (as the recall's read-back compares); exit status\n"
                        "0 same, 1 differ: the as-found / as-left record of a service report"),
         QStringLiteral("--force                 save: replace an existing FILE\n"
                        "--check                 recall: check the file only"),
         QStringLiteral("norix-cli --port /dev/ttyUSB0 config save meter-0417.txt\n"
                        "norix-cli --port 3 config recall meter-0417.txt\n"
                        "norix-cli config recall --check meter-0417.txt\n"
                        "norix-cli --port 3 config diff meter-0417.txt")},
        {QStringLiteral("set"), QStringLiteral("set NAME VALUE [NAME VALUE ...]"),
         QStringLiteral("the configuration page's settings by the label show prints (\"Cutoff\",\n"
                        "\"High Flow Limit\"), dictionary name or number; a list's VALUE is its\n"
                        "entry (\"SCFM\", \"Methane\"); the meter password's VALUE is - and it is\n"
                        "asked (--password-stdin: the line after the access password). Every pair\n"
                        "is checked before anything is sent; each setting is printed as show\n"
                        "prints it, as the meter reads it back, and one the meter did not confirm\n"
                        "is exit status 1"),
         QString(),
         QStringLiteral("norix-cli --port 3 set Cutoff 0.5 \"High Flow Limit\" 1200\n"
                        "norix-cli --port 3 set \"Flow Unit\" SCFM Gas Methane\n"
                        "norix-cli --port 3 --password-stdin set Password - < passwords")},
        {QStringLiteral("cal"),
         QStringLiteral("cal [--tag T] [--by NAME] [--comment TEXT] [--certificate [--force]]"),
         QStringLiteral("run the CAL check, append its record to the CAL log and print the\n"
                        "verdict with the deviation, the limit and where the record went;\n"
                        "Ctrl+C, SIGTERM or SIGHUP stops the meter's test, and nothing is\n"
                        "recorded"),
         QStringLiteral("--tag T                 the meter's tag in the record\n"
                        "--by NAME               who performed the check\n"
                        "--comment TEXT          the record's comment\n"
                        "--certificate           then make the PDF certificate and print its path\n"
                        "--force                 replace an existing certificate of the meter"),
         QStringLiteral("norix-cli --port 3 cal --tag FT-101 --by \"A. Technician\" --certificate")},
        {QStringLiteral("reset-total"), QStringLiteral("reset-total [--yes]"),
         QStringLiteral("reset the meter's total and elapsed time; asks first on the terminal\n"
                        "unless --yes; without a terminal --yes is needed"),
         QStringLiteral("--yes                   answer the question with yes"),
         QStringLiteral("norix-cli --port 3 --password-stdin reset-total --yes < password")},
        {QStringLiteral("simulate"),
         QStringLiteral("simulate [--flow V] [--temperature T] [--for S]\nsimulate stop\nsimulate show"),
         QStringLiteral("set the simulated values given, start the meter's simulation of them and\n"
                        "halt it after S seconds or at Ctrl+C, SIGTERM or SIGHUP; a meter that\n"
                        "simulates already is left as it is. stop: halt the meter's simulation.\n"
                        "show: the simulated values and whether the meter simulates"),
         QStringLiteral("--flow V                the simulated flow\n"
                        "--temperature T         the simulated temperature\n"
                        "--for S                 halt after S seconds"),
         QStringLiteral("norix-cli --port 3 simulate --flow 120 --for 60\nnorix-cli --port 3 simulate stop")},
        {QStringLiteral("kfactor"),
         QStringLiteral("kfactor show\nkfactor save FILE [--force]\nkfactor load FILE"),
         QStringLiteral("show: the K-factor curve, each point's flow in the meter's flow unit and\n"
                        "its correction in percent (the password is the service code). save: the\n"
                        "curve to FILE (point,flow,correction lines under a title naming the flow\n"
                        "unit). load: check FILE whole (its flow unit must be the meter's), then\n"
                        "write its points, each confirmed by reading the curve back; an empty\n"
                        "field leaves that value as the meter holds it"),
         QStringLiteral("--force                 save: replace an existing FILE"),
         QStringLiteral("norix-cli --port 3 kfactor save curve-0417.csv\nnorix-cli --port 3 kfactor load "
                        "curve-0417.csv")},
        {QStringLiteral("bus"), QStringLiteral("bus show\nbus set NAME VALUE..."),
         QStringLiteral("show: the serial bus settings (bus type, baud rate, parity, address and,\n"
                        "for BACnet, max master, ID and name). set: in the order given, each read\n"
                        "back: type (none|modbus|hart), baud (1200..115200; Modbus runs at 19200 at\n"
                        "most, BACnet at 9600 at least), parity (odd|even|none), address, and for\n"
                        "BACnet max-master, id, name"),
         QString(),
         QStringLiteral(
             "norix-cli --port 3 bus show\nnorix-cli --port 3 bus set type modbus baud 19200 parity even")},
        {QStringLiteral("help"), QStringLiteral("help [COMMAND]"),
         QStringLiteral("this help, or one command's"), QString(), QStringLiteral("norix-cli help log")},
    };
    return commands;
}

const CliCommandHelp* CliCommandHelpFor(const QString& name) {
    for (const CliCommandHelp& command : CliCommandHelps())
        if (command.name == name)
            return &command;
    return nullptr;
}

QString CliHelpText() {
    QString text =
        QStringLiteral("Usage: norix-cli [global options] COMMAND [options]\n"
                       "\n"
                       "Works on one Norix thermal mass flow meter over its serial port, without a "
                       "display.\n"
                       "\n"
                       "Commands:\n");
    for (const CliCommandHelp& command : CliCommandHelps()) {
        text += Indented(command.synopsis, 2);
        text += Indented(command.about, 26);
    }
    text += QStringLiteral("\nGlobal options:\n") + GlobalOptionsText;
    text += QStringLiteral("\nExit status:\n") + ExitStatusText;
    text +=
        QStringLiteral("\nA command that sent the access password locks the meter again (\"S 24 ?\") before "
                       "it ends,\nalso after Ctrl+C, SIGTERM or SIGHUP. 'norix-cli COMMAND --help' shows a "
                       "command's\noptions and examples.\n");
    return text;
}

QString CliCommandHelpText(const CliCommandHelp& command) {
    QString text;
    for (const QString& line : command.synopsis.split(QLatin1Char('\n')))
        text += (text.isEmpty() ? QStringLiteral("Usage: ") : QStringLiteral("       ")) +
                QStringLiteral("norix-cli [global options] ") + line + QLatin1Char('\n');
    text += QLatin1Char('\n') + command.about + QLatin1Char('\n');
    if (!command.options.isEmpty())
        text += QStringLiteral("\nOptions:\n") + Indented(command.options, 2);
    if (!command.examples.isEmpty())
        text += QStringLiteral("\nExamples:\n") + Indented(command.examples, 2);
    text += QStringLiteral("\nGlobal options and exit status: norix-cli --help\n");
    return text;
}

QStringList CliCommandsNear(const QString& typed) {
    QStringList names;
    for (const CliCommandHelp& command : CliCommandHelps())
        names << command.name;
    return NamesNear(typed, names);
}
