// read: parameters by number or dictionary name, formatted with their units.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "core/app/AppState.h"
#include "core/app/TypedReads.h"
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/tables/NumberText.h"
#include "core/tables/ParameterDictionary.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <optional>

namespace {

// A parameter by number (0..800) or by its dictionary name, case aside.
std::optional<int> ParameterOf(const ParameterTables& tables, const QString& text) {
    // Text that parses as a number is settled here and does not go on to the name search: "800"
    // gives 800, while "801" and "-1" give no parameter.
    bool number = false;
    const int value = text.toInt(&number);
    if (number)
        return value >= 0 && value <= 800 ? std::optional<int>(value) : std::nullopt;
    // The row's index is the parameter number. Empty names, "END" and "Not used" are fillers and
    // must not match, and when a name occurs twice the lower number wins.
    for (int p = 0; p < static_cast<int>(tables.ParameterDictionary.size()); ++p) {
        const QString& name = tables.ParameterDictionary[static_cast<std::size_t>(p)].Name;
        if (!name.isEmpty() && name != QLatin1String("END") && name != QLatin1String("Not used") &&
            name.compare(text, Qt::CaseInsensitive) == 0)
            return p;
    }
    return std::nullopt;
}

// All operands are resolved before the meter is connected, so one unknown name ends the run
// without a single read. After that a failed read does not end the loop: the remaining parameters
// are still read, in the order given and with repeats, and the failure shows in the line and the
// exit status.
int RunRead(CliSession& session) {
    AppState& app = session.App();
    const ParameterTables& tables = app.parameterTables;
    QList<int> parameters;
    for (const QString& text : session.arguments.operands) {
        const std::optional<int> parameter = ParameterOf(tables, text);
        if (!parameter) {
            PrintError(QStringLiteral("no parameter ") + Printable(text));
            return ExitUsage;
        }
        parameters.append(*parameter);
    }
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;

    // The unit texts come from the meter's unit codes: read them when a value needs one. Nothing was
    // set on this link, so the reads need no settle wait first.
    bool needsUnits = false;
    for (int p : parameters) {
        const int kind = DictionaryEntry(tables, p).UnitKind;
        // Text parameters are shown without a unit, and the kinds None and Literal do not depend
        // on the meter's codes. One parameter of another kind is enough to make the unit read
        // necessary.
        needsUnits |= kind != UnitKindNone && kind != UnitKindLiteral && !IsTextParameter(tables, p);
    }
    // --raw prints replies as they came, so the extra exchanges for the units would be wasted.
    if (needsUnits && !session.arguments.raw)
        ReadUnits(app);

    bool allRead = true;
    QJsonArray values;
    QString text;
    for (int p : parameters) {
        QString reply;
        const bool read = app.Link().Transact(ReadRequest(p), reply);
        allRead &= read;
        const DictionaryRow& row = DictionaryEntry(tables, p);
        // A row without a name is shown by its number, so parameter 12 would appear as "12".
        const QString name = row.Name.isEmpty() ? QString::number(p) : row.Name;
        QJsonObject entry{{QStringLiteral("parameter"), p}, {QStringLiteral("name"), name}};
        QString shown;
        // A missing reply gives a JSON entry with a null "value" and no "text"; the text output
        // shows the marker instead.
        if (!read) {
            shown = QStringLiteral("no_resp/");
            entry.insert(QStringLiteral("value"), QJsonValue());
        } else if (session.arguments.raw) {
            shown = reply;
            entry.insert(QStringLiteral("reply"), reply);
        } else if (IsTextParameter(tables, p)) {
            shown = ReplyValue(reply).trimmed();
            entry.insert(QStringLiteral("value"), shown);
        } else {
            const QString field = ReplyValue(reply);
            const QString unit = UnitTextForKind(row.UnitKind, app.units, row.UnitText);
            // NaN is caught before the conversion to a number. It has no JSON number form, so
            // "value" is null, while "text" still says NaN and gets its unit like an ordinary
            // value.
            if (field.contains(QLatin1String("NaN")) || field.contains(QLatin1String("Nan"))) {
                shown = QStringLiteral("NaN");
                entry.insert(QStringLiteral("value"), QJsonValue());
            } else {
                const double value = ValueOfText(field);
                shown = PlainNumberText(value);
                // Infinity cannot be written as a JSON number either, so it becomes null here; the
                // shown text keeps what PlainNumberText made of it.
                entry.insert(QStringLiteral("value"),
                             std::isfinite(value) ? QJsonValue(value) : QJsonValue());
            }
            // The unit is added to the shown text and also stored apart, so a value of 0.5 in SCFM
            // gives "text" as "0.5 SCFM" and "value" as the bare number.
            if (!unit.isEmpty()) {
                shown += QLatin1Char(' ') + unit;
                entry.insert(QStringLiteral("unit"), unit);
            }
            entry.insert(QStringLiteral("text"), shown);
        }
        values.append(entry);
        // Printable is applied to the terminal line only; the JSON entry above holds the text as
        // it was read.
        text += name + QStringLiteral(": ") + Printable(shown) + QLatin1Char('\n');
    }
    PrintOut(session.arguments.json ? JsonText(values) + QLatin1Char('\n') : text);
    return allRead ? ExitDone : ExitRefused;
}

// An empty result means the operands are accepted. Only their presence is tested here; whether a
// name exists is decided in RunRead, which has the dictionary at hand.
QString CheckRead(const CliArguments& arguments) {
    if (arguments.operands.isEmpty())
        return QStringLiteral("read needs at least one parameter");
    return {};
}

// The dictionary's names, for the completion.
CliCompletion CompleteRead(const QString&, const QStringList&) {
    // Completion has no session, so it fills tables of its own and needs no meter. The names left
    // out must stay the same as in ParameterOf, or completion would offer words that the command
    // then rejects.
    UnitTables units;
    ParameterTables tables;
    FillUnitTablesAndDictionary(units, tables);
    CliCompletion completion;
    for (const DictionaryRow& row : tables.ParameterDictionary)
        if (!row.Name.isEmpty() && row.Name != QLatin1String("END") && row.Name != QLatin1String("Not used"))
            completion.words << row.Name;
    return completion;
}

} // namespace

// Designated initialisers must follow the order in which CliCommand declares its members, so a new
// field has to be put at its place in that order.
CliCommand ReadCommand() {
    return {
        .name = QStringLiteral("read"),
        .synopsis = QStringLiteral("read P... [--raw]"),
        .about = QStringLiteral("read parameters by number or dictionary name, formatted with their units"),
        .options = {{QStringLiteral("--raw"), QStringLiteral("print the meter's reply")}},
        .examples =
            QStringLiteral("norix-cli --port 3 read 0 Gas_temp Total\nnorix-cli --port 3 --json read Flow"),
        .check = CheckRead,
        .complete = CompleteRead,
        .run = RunRead,
    };
}
