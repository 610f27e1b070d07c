// params: the parameter dictionary, without a meter.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "core/app/AppState.h"
#include "core/tables/ParameterDictionary.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Lists the parameter dictionary as tab-separated lines or as JSON, from the tables in the
// application state and without connecting. RunParams walks the table, leaves out entries that
// stand for no parameter and asks UnitKindWord for the kind of the rest. One pass builds both
// forms, and the json flag picks the one printed.
QString UnitKindWord(const ParameterTables& tables, int parameter) {
    // Asked before the switch, so a text parameter is reported as text whatever unit kind its
    // entry holds.
    if (IsTextParameter(tables, parameter))
        return QStringLiteral("text");
    switch (DictionaryEntry(tables, parameter).UnitKind) {
    case UnitKindFlow:
        return QStringLiteral("flow");
    case UnitKindTotal:
        return QStringLiteral("total");
    case UnitKindTemperature:
        return QStringLiteral("temperature");
    case UnitKindVelocity:
        return QStringLiteral("velocity");
    case UnitKindSize:
        return QStringLiteral("size");
    case UnitKindLiteral:
        return QStringLiteral("literal");
    case UnitKindPressure:
        return QStringLiteral("pressure");
    }
    // Reached by a unit kind that has no case above.
    return QStringLiteral("none");
}

int RunParams(CliSession& session) {
    const ParameterTables& tables = session.App().parameterTables;
    QJsonArray list;
    QString text;
    for (int p = 0; p < static_cast<int>(tables.ParameterDictionary.size()); ++p) {
        const QString& name = tables.ParameterDictionary[static_cast<std::size_t>(p)].Name;
        // An "END" entry is skipped like the others and does not stop the loop. The number printed
        // is the table index, so skipped entries leave gaps in the numbering.
        if (name.isEmpty() || name == QLatin1String("END") || name == QLatin1String("Not used"))
            continue;
        const QString kind = UnitKindWord(tables, p);
        list.append(QJsonObject{{QStringLiteral("parameter"), p},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("unitKind"), kind}});
        // Tab-separated: some names hold a blank.
        text += QString::number(p) + QLatin1Char('\t') + name + QLatin1Char('\t') + kind + QLatin1Char('\n');
    }
    // Each text row already ends with a line break; the JSON needs one added.
    PrintOut(session.arguments.json ? JsonText(list) + QLatin1Char('\n') : text);
    return ExitDone;
}

} // namespace

CliCommand ParamsCommand() {
    return {
        .name = QStringLiteral("params"),
        .synopsis = QStringLiteral("params"),
        .about = QStringLiteral("the parameter dictionary: number, name and unit kind, one parameter a\n"
                                "line, tab-separated; opens no port"),
        .examples = QStringLiteral("norix-cli params\nnorix-cli --json params"),
        .check = NoOperands,
        .run = RunParams,
    };
}
