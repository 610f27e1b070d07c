/*
 * Compares the meter's settings with the lines of a configuration file by sending read requests,
 * one line at a time. The lines are checked as a whole first, and a failed check returns before
 * the meter is asked anything. After that, a line whose reply does not confirm it becomes a
 * difference, so the list also holds the unanswered reads.
 */
#include "core/configuration/ConfigDiff.h"

#include "core/app/AppState.h"
#include "core/configuration/ConfigRequests.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/tables/NumberText.h"
#include "core/tables/ParameterDictionary.h"

#include <algorithm>
#include <optional>

bool ConfigDiffResult::NoneRead() const {
    // A line that matched is counted in compared but is not in the list, so equal sizes are needed
    // to say that no read was answered.
    return compared > 0 &&
           std::none_of(differences.cbegin(), differences.cend(),
                        [](const ConfigDifference& d) { return d.read; }) &&
           differences.size() == compared;
}

ConfigDiffResult DiffConfigLines(AppState& app, const QStringList& lines, const QString& parameterList) {
    ConfigDiffResult result;
    result.check = CheckConfigLines(lines, parameterList);
    if (!result.check.Passed())
        return result;
    int number = 0;
    for (const QString& line : lines) {
        ++number;
        if (IsBlankConfigLine(line))
            continue;
        const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(line);
        if (!requests)
            continue;
        const QString reply = Exchange(app, requests->readBack);
        ++result.compared;
        if (ReadBackConfirms(line, reply))
            continue;
        // "R <parameter> <value>": the check passed, so the parameter is a number.
        const int parameter = static_cast<int>(ValueOfText(line.section(QLatin1Char(' '), 1, 1)));
        const QString name = DictionaryEntry(app.parameterTables, parameter).Name;
        result.differences.append(
            {number, parameter,
             name.isEmpty() || name == QLatin1String("Not used") ? QString::number(parameter) : name,
             ReplyValueField(line).trimmed(), ReplyValueField(reply).trimmed(), !reply.isEmpty()});
    }
    return result;
}
