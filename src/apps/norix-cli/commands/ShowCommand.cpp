// show: the configuration screen's page, read in the screen's order.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "core/app/AppState.h"
#include "core/configuration/ConfigPage.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// The page is read as a whole before anything is printed, and a partly read page is printed as it
// stands. Whether reads failed is reported only afterwards, by an error message and the exit
// status, so a caller must look at the status as well as the output.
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
            // A default QJsonValue is null and stays so for an entry that was not read. A read
            // entry gives its number when that is finite, otherwise its text, so "value" can be
            // null, a number or a string.
            QJsonValue value;
            if (entry.read)
                value = entry.number && std::isfinite(*entry.number) ? QJsonValue(*entry.number)
                                                                     : QJsonValue(entry.text);
            object.insert(QStringLiteral("value"), value);
            object.insert(QStringLiteral("text"), entry.read ? QJsonValue(entry.text) : QJsonValue());
            // The key is left out when there is no unit. "text" does not include the unit here,
            // unlike the line printed for the terminal.
            if (!entry.unit.isEmpty())
                object.insert(QStringLiteral("unit"), entry.unit);
            entries.append(object);
        }
        PrintOut(JsonText(entries) + QLatin1Char('\n'));
    } else {
        QString text;
        QString section;
        for (const ConfigPageEntry& entry : page.entries) {
            // A heading is printed when the section differs from that of the entry before, with a
            // blank line ahead of each but the first. This relies on the entries of a section
            // being next to each other; a section that came back later would get a second heading.
            if (entry.section != section) {
                section = entry.section;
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
    // This test comes first because a page with no reads at all would also fail AllRead, and would
    // then end with ExitRefused where ExitNoMeter is meant.
    if (page.NoneRead()) {
        PrintError(QStringLiteral("the meter stopped answering"));
        return ExitNoMeter;
    }
    // Some values were read and some were not: the printed page is usable, but the status tells a
    // script that it has gaps.
    if (!page.AllRead()) {
        PrintError(QStringLiteral("the meter did not answer every read"));
        return ExitRefused;
    }
    return ExitDone;
}

} // namespace

CliCommand ShowCommand() {
    return {
        .name = QStringLiteral("show"),
        .synopsis = QStringLiteral("show"),
        .about = QStringLiteral("the configuration screen's page, read in the screen's order: one\n"
                                "\"Label: value unit\" line per setting under its frame, \"-\" for a value\n"
                                "not read (exit status 1, the page still printed); --json gives each\n"
                                "number as a number with its unit apart"),
        .examples = QStringLiteral("norix-cli --port 3 show\nnorix-cli --port 3 --json show"),
        .check = NoOperands,
        .run = RunShow,
    };
}
