/*
 * Holds the table of options and the functions that read their values into CliArguments. Each
 * entry carries a take function, which gets the words that belong to the option and returns an
 * empty string, or a usage fault to show. The table is built once, on the first call of
 * CliOptions, and the lookups by long or short name search it from the front. Global options carry
 * their help here, while the commands' own options are added with none.
 */
#include "apps/norix-cli/CliOptions.h"

#include "apps/norix-cli/CliArguments.h"

namespace {

using Completes = CliOption::Completes;

// A flag sets its field.
template <bool CliArguments::*field> QString Set(CliArguments& arguments, const QStringList&) {
    // The field is a template argument, so each instance is an ordinary function that fits the
    // plain pointer in CliOption::take, which a lambda with captures would not.
    arguments.*field = true;
    return {};
}

// A text option keeps its value as given.
template <QString CliArguments::*field> QString Text(CliArguments& arguments, const QStringList& values) {
    // Needs at least one word in values, since first() must not be called on an empty list. A
    // repeated option overwrites the earlier value, so the last one counts.
    arguments.*field = values.first();
    return {};
}

// For fields where "not given" must differ from "given but empty": the field stays without a value
// until the option is used. The text is kept as typed, with no check that it is a number.
template <std::optional<QString> CliArguments::*field>
QString OptionalText(CliArguments& arguments, const QStringList& values) {
    arguments.*field = values.first();
    return {};
}

// --every and --for: seconds, kept in milliseconds.
template <std::optional<qint64> CliArguments::*field>
QString Duration(CliArguments& arguments, const QStringList& values, const char* name) {
    const std::optional<qint64> milliseconds = DurationMilliseconds(values.first());
    // Stored before the check, so after a fault the field is empty even if an earlier use of the
    // option had set it. The extra name parameter keeps this function from fitting take directly,
    // which is why the table wraps it in lambdas.
    arguments.*field = milliseconds;
    if (!milliseconds)
        return QLatin1String(name) +
               QStringLiteral(" needs a number of seconds above 0, at most %1").arg(MaxDurationSeconds);
    return {};
}

QString Timeout(CliArguments& arguments, const QStringList& values) {
    bool ok = false;
    const int milliseconds = values.first().toInt(&ok);
    // toInt clears ok for text such as "2.5" or "10ms" and for numbers too large for an int. The
    // field is written only after this check, so a refused value leaves the timeout as it was.
    if (!ok || milliseconds < 1 || milliseconds > MaxTimeoutMs)
        return QStringLiteral("--timeout needs a number of milliseconds 1..%1").arg(MaxTimeoutMs);
    arguments.timeoutMs = milliseconds;
    return {};
}

QString Count(CliArguments& arguments, const QStringList& values) {
    bool ok = false;
    const qint64 count = values.first().toLongLong(&ok);
    // Apart from the range of qint64, where toLongLong clears ok, there is no upper limit.
    if (!ok || count < 1)
        return QStringLiteral("--count needs a whole number above 0");
    arguments.count = count;
    return {};
}

QString Params(CliArguments& arguments, const QStringList& values) {
    // Appends instead of replacing, so the names of repeated --params options add up in the order
    // typed. The check below looks at all names gathered so far.
    arguments.params.append(values);
    if (arguments.params.isEmpty())
        return QStringLiteral("--params needs at least one parameter name");
    return {};
}

std::vector<CliOption> BuildOptions() {
    // The entries are filled by position. The three bools in a row are global, words and typed, so
    // moving or inserting a field in CliOption means changing each entry here and the one in the
    // lambda below. The order is also the order in which the help lists the global options.
    std::vector<CliOption> options{
        {QStringLiteral("--port"),
         {},
         QStringLiteral("N|DEVICE"),
         true,
         false,
         false,
         Completes::Ports,
         QStringLiteral("a COM number (mapped as the windows map it), a device path or a\n"
                        "device name (ttyUSB0 for /dev/ttyUSB0); without it the port the\n"
                        "windows stored, which must answer (a busy or silent stored port is\n"
                        "exit status 3); only when no port is stored, the first port from\n"
                        "COM1 where a meter answers. norix-cli never changes the windows'\n"
                        "stored settings"),
         Text<&CliArguments::port>},
        {QStringLiteral("--no-checksum"),
         {},
         {},
         true,
         false,
         false,
         Completes::Nothing,
         QStringLiteral("frames without checksum"),
         Set<&CliArguments::noChecksum>},
        {QStringLiteral("--timeout"),
         {},
         QStringLiteral("MS"),
         true,
         false,
         false,
         Completes::Nothing,
         QStringLiteral("wait MS milliseconds for each reply (default 100; 1..60000), for a\n"
                        "slow meter or adapter"),
         Timeout},
        {QStringLiteral("--transcript"),
         {},
         QStringLiteral("FILE"),
         true,
         false,
         false,
         Completes::Files,
         QStringLiteral("append every frame sent and received, with a timestamp, and each\n"
                        "device opened or probed, to FILE"),
         Text<&CliArguments::transcript>},
        {QStringLiteral("--json"),
         {},
         {},
         true,
         false,
         false,
         Completes::Nothing,
         QStringLiteral("data as JSON: numbers as numbers with their unit apart, times in\n"
                        "ISO 8601 with their offset, a value not read as null"),
         Set<&CliArguments::json>},
        {QStringLiteral("--password-stdin"),
         {},
         {},
         true,
         false,
         false,
         Completes::Nothing,
         QStringLiteral("read the access password from standard input; otherwise it is\n"
                        "asked on the terminal without echo (log, config save and recall,\n"
                        "set, cal, reset-total, simulate, kfactor and bus set need it)"),
         Set<&CliArguments::passwordStdin>},
        {QStringLiteral("--verbose"),
         QStringLiteral("-v"),
         {},
         true,
         false,
         false,
         Completes::Nothing,
         QStringLiteral("every frame on standard error, as the transcript writes it"),
         Set<&CliArguments::verbose>},
        {QStringLiteral("--quiet"),
         QStringLiteral("-q"),
         {},
         true,
         false,
         false,
         Completes::Nothing,
         QStringLiteral("no progress line and no notes on standard error (errors are\nstill written)"),
         Set<&CliArguments::quiet>},
        {QStringLiteral("--help"),
         QStringLiteral("-h"),
         {},
         true,
         false,
         false,
         Completes::Nothing,
         QStringLiteral("show this help; COMMAND --help (or help COMMAND) shows that\n"
                        "command's options and examples"),
         Set<&CliArguments::help>},
        {QStringLiteral("--version"),
         QStringLiteral("-V"),
         {},
         true,
         false,
         false,
         Completes::Nothing,
         QStringLiteral("show the version"),
         Set<&CliArguments::version>},
    };
    // Adds an option that belongs to commands: not global, and with empty help because the
    // description comes from the command's CliOptionUse. take is auto so that it accepts both
    // function names and lambdas without captures; both convert to the pointer in CliOption.
    const auto own = [&options](const QString& name, const QString& value, auto take, bool typed = false,
                                Completes completes = Completes::Nothing, bool words = false) {
        // The order differs from the lambda's parameters: CliOption has words before typed and
        // completes, while own takes words last.
        options.push_back({name, {}, value, false, words, typed, completes, {}, take});
    };
    own(QStringLiteral("--no-probe"), {}, Set<&CliArguments::noProbe>);
    own(QStringLiteral("--raw"), {}, Set<&CliArguments::raw>);
    // The lambda supplies the option name for the fault text and so gives Duration the signature
    // that take needs.
    own(QStringLiteral("--every"), QStringLiteral("S"),
        [](CliArguments& arguments, const QStringList& values) {
            return Duration<&CliArguments::everyMs>(arguments, values, "--every");
        });
    own(QStringLiteral("--count"), QStringLiteral("N"), Count);
    own(QStringLiteral("--csv"), {}, Set<&CliArguments::csv>);
    own(QStringLiteral("--out"), QStringLiteral("FILE"), Text<&CliArguments::out>, false, Completes::Files);
    own(QStringLiteral("--for"), QStringLiteral("S"), [](CliArguments& arguments, const QStringList& values) {
        return Duration<&CliArguments::forMs>(arguments, values, "--for");
    });
    // The last argument marks a words option. Its value text is not empty, so Flag() is false, and
    // TakesValue() is false too because of words.
    own(QStringLiteral("--params"), QStringLiteral("NAME..."), Params, false, Completes::Nothing, true);
    own(QStringLiteral("--force"), {}, Set<&CliArguments::force>);
    own(QStringLiteral("--check"), {}, Set<&CliArguments::check>);
    // The true here and in the similar calls below sets typed, for values that go to the meter or
    // into a record and so may not contain a line end.
    own(QStringLiteral("--tag"), QStringLiteral("T"), Text<&CliArguments::tag>, true);
    own(QStringLiteral("--by"), QStringLiteral("NAME"), Text<&CliArguments::performedBy>, true);
    own(QStringLiteral("--comment"), QStringLiteral("TEXT"), Text<&CliArguments::comment>, true);
    own(QStringLiteral("--certificate"), {}, Set<&CliArguments::certificate>);
    own(QStringLiteral("--yes"), {}, Set<&CliArguments::yes>);
    own(QStringLiteral("--flow"), QStringLiteral("V"), OptionalText<&CliArguments::flow>, true);
    own(QStringLiteral("--temperature"), QStringLiteral("T"), OptionalText<&CliArguments::temperature>, true);
    return options;
}

} // namespace

const std::vector<CliOption>& CliOptions() {
    // A local static is built once, even with several threads, and the vector is const afterwards.
    // Pointers and references to its entries therefore stay valid until the program's static
    // objects are destroyed.
    static const std::vector<CliOption> options = BuildOptions();
    return options;
}

// Compares the long name exactly, dashes and case included. "-v" finds nothing here;
// CliLongOptionName has to turn it into "--verbose" first.
const CliOption* CliOptionNamed(const QString& name) {
    for (const CliOption& option : CliOptions())
        if (option.name == name)
            return &option;
    return nullptr;
}

QString CliLongOptionName(const QString& shortName) {
    // Options without a short name are skipped, so an empty argument cannot match one of them.
    for (const CliOption& option : CliOptions())
        if (!option.shortName.isEmpty() && option.shortName == shortName)
            return option.name;
    return {};
}

QString CliOptionTitle(const CliOption& option) {
    QString title =
        option.shortName.isEmpty() ? option.name : option.shortName + QStringLiteral(", ") + option.name;
    // A flag has no value text and ends with its name. An option with one gets it after a space,
    // as in "--timeout MS".
    if (!option.value.isEmpty())
        title += QLatin1Char(' ') + option.value;
    return title;
}
