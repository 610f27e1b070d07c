// show, params and config diff: the configuration screen's page, the parameter dictionary, and the
// meter against a saved configuration file. All of them only read.
#include "apps/norix-cli/CliCommands.h"

#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "core/app/AppState.h"
#include "core/configuration/ConfigDiff.h"
#include "core/configuration/ConfigFile.h"
#include "core/configuration/ConfigPage.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/tables/NumberText.h"
#include "core/tables/ParameterDictionary.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <optional>

namespace {

// The word for a parameter's kind of unit, as RunParams lists it. Text parameters are sorted out
// first, so they read "text" whatever unit kind their dictionary entry carries.
QString UnitKindWord(const ParameterTables& tables, int parameter) {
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

// A setting's value for JSON: a number when the text is one.
QJsonValue JsonSettingValue(const QString& text) {
    if (IsNumericText(text)) {
        const double value = ValueOfText(text);
        // JSON has no notation for infinity or NaN, so such a value stays the text it was. A
        // finite "12.50" becomes the number 12.5 and loses its last zero.
        if (std::isfinite(value))
            return value;
    }
    return text;
}

} // namespace

// Reads the whole page first and prints it even when replies are missing; the exit code then tells
// how complete it is.
int RunShow(CliSession& session) {
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    const ConfigPage page = ReadConfigPage(session.App());
    if (session.arguments.json) {
        QJsonArray entries;
        for (const ConfigPageEntry& entry : page.entries) {
            QJsonObject object{{QStringLiteral("section"), entry.section},
                               {QStringLiteral("label"), entry.label},
                               {QStringLiteral("parameter"), entry.parameter}};
            // Stays null for an entry that was not read, and so does "text" below, so a script can
            // tell a missing reply from a 0 or an empty text.
            QJsonValue value;
            if (entry.read)
                value = entry.number && std::isfinite(*entry.number) ? QJsonValue(*entry.number)
                                                                     : QJsonValue(entry.text);
            object.insert(QStringLiteral("value"), value);
            object.insert(QStringLiteral("text"), entry.read ? QJsonValue(entry.text) : QJsonValue());
            // The key is left out for an entry without a unit, so a reader of the JSON must not
            // count on it.
            if (!entry.unit.isEmpty())
                object.insert(QStringLiteral("unit"), entry.unit);
            entries.append(object);
        }
        PrintOut(JsonText(entries) + QLatin1Char('\n'));
    } else {
        QString text;
        QString section;
        for (const ConfigPageEntry& entry : page.entries) {
            // A heading is printed whenever the section changes, so entries of one section must
            // stand together in the page or its heading comes twice.
            if (entry.section != section) {
                section = entry.section;
                // The blank line goes before each heading except one that starts the output.
                text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + section + QLatin1Char('\n');
            }
            // A value not read is "-", never the 0 or empty box of the screen.
            QString line = QStringLiteral("  ") + entry.label + QStringLiteral(": ");
            if (!entry.read)
                line += QLatin1Char('-');
            else
                line += Printable(entry.text) +
                        (entry.unit.isEmpty() ? QString() : QLatin1Char(' ') + entry.unit);
            text += line + QLatin1Char('\n');
        }
        PrintOut(text);
    }
    // Tested before AllRead, because a page with nothing read is also not fully read and would end
    // as ExitRefused instead of ExitNoMeter.
    if (page.NoneRead()) {
        PrintError(QStringLiteral("the meter stopped answering"));
        return ExitNoMeter;
    }
    if (!page.AllRead()) {
        PrintError(QStringLiteral("the meter did not answer every read"));
        return ExitRefused;
    }
    return ExitDone;
}

// Works without Connect, since the dictionary comes from the tables the session filled when it was
// made. One pass builds both forms, and the last step picks the one to print.
int RunParams(CliSession& session) {
    const ParameterTables& tables = session.App().parameterTables;
    QJsonArray list;
    QString text;
    for (int p = 0; p < static_cast<int>(tables.ParameterDictionary.size()); ++p) {
        const QString& name = tables.ParameterDictionary[static_cast<std::size_t>(p)].Name;
        // Skipped entries keep their numbers, so the list may have gaps: p is the index in the
        // dictionary, not a running count. "END" is passed over like the others and does not stop
        // the loop.
        if (name.isEmpty() || name == QLatin1String("END") || name == QLatin1String("Not used"))
            continue;
        const QString kind = UnitKindWord(tables, p);
        list.append(QJsonObject{{QStringLiteral("parameter"), p},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("unitKind"), kind}});
        // Tab-separated: some names hold a blank.
        text += QString::number(p) + QLatin1Char('\t') + name + QLatin1Char('\t') + kind + QLatin1Char('\n');
    }
    PrintOut(session.arguments.json ? JsonText(list) + QLatin1Char('\n') : text);
    return ExitDone;
}

// The file is opened and checked before Connect, so a bad file is reported even with no meter
// attached. The path is the first operand, which must be there: nothing here tests for an empty
// list.
int RunConfigDiff(CliSession& session) {
    // Made absolute so that the message below shows which folder a relative path was looked up in.
    const QString path = QFileInfo(session.arguments.operands.first()).absoluteFilePath();
    const ConfigFileText file = ReadConfigFile(path);
    if (!file.opened) {
        PrintError(QStringLiteral("File Not Found: ") + path);
        return ExitRefused;
    }
    const QStringList& lines = file.lines;
    // The recall's own check first: a file it would refuse is no record to compare with.
    if (const ConfigFileCheck check = CheckConfigFile(file, ConfigurationParameterList()); !check.Passed()) {
        PrintError(QStringLiteral("Error detected while reading the file:\n") + ConfigCheckText(check));
        return ExitRefused;
    }
    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;

    // Uses the same parameter list as the check above, so the lines are compared under the layout
    // they were checked against.
    const ConfigDiffResult result = DiffConfigLines(session.App(), lines, ConfigurationParameterList());
    if (session.arguments.json) {
        QJsonArray differences;
        // A setting the meter gave no reply for is listed too, with null under "meter"; the text
        // form writes "(no reply)" there.
        for (const ConfigDifference& difference : result.differences)
            differences.append(
                QJsonObject{{QStringLiteral("line"), difference.line},
                            {QStringLiteral("parameter"), difference.parameter},
                            {QStringLiteral("name"), difference.name},
                            {QStringLiteral("meter"),
                             difference.read ? JsonSettingValue(difference.meterValue) : QJsonValue()},
                            {QStringLiteral("file"), JsonSettingValue(difference.fileValue)}});
        PrintOut(JsonText(QJsonObject{{QStringLiteral("compared"), result.compared},
                                      {QStringLiteral("differences"), differences},
                                      {QStringLiteral("same"), result.Same()}}) +
                 QLatin1Char('\n'));
    } else {
        QString text;
        // A line reads like "Name (34): meter 5, file 7". The arg call applies only to the literal
        // before it, so a percent sign in a name or value is never taken for a placeholder.
        for (const ConfigDifference& difference : result.differences)
            text += Printable(difference.name) + QStringLiteral(" (%1): meter ").arg(difference.parameter) +
                    (difference.read ? Printable(difference.meterValue) : QStringLiteral("(no reply)")) +
                    QStringLiteral(", file ") + Printable(difference.fileValue) + QLatin1Char('\n');
        text += QStringLiteral("%1 settings compared, %2 differ\n")
                    .arg(result.compared)
                    .arg(result.differences.size());
        PrintOut(text);
    }
    // Comes after the printing, so standard output already holds the result when the exit code
    // says that no meter answered.
    if (result.NoneRead()) {
        PrintError(QStringLiteral("the meter stopped answering"));
        return ExitNoMeter;
    }
    // A difference gives the same code as a refused file. A script can tell them apart by standard
    // output, which stays empty when the file is refused.
    return result.Same() ? ExitDone : ExitRefused;
}
