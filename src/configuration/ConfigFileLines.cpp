#include "configuration/ConfigFileLines.h"

#include "configuration/ConfigScreenRules.h"

#include <cmath>

QStringList ConfigParameterIndices(const QString& parameterList) {
    return parameterList.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

std::optional<ConfigLineRequests> RequestsForConfigLine(const QString& line) {
    if (!line.startsWith(QLatin1Char('R')))
        return std::nullopt;
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
        return std::nullopt;
    const qsizetype firstSpace = line.indexOf(QLatin1Char(' '));
    const qsizetype secondSpace = firstSpace < 0 ? -1 : line.indexOf(QLatin1Char(' '), firstSpace + 1);
    if (secondSpace < 0)
        return std::nullopt;
    // A set request too long for the link is refused there; the read-back still tells whether the
    // meter holds the file's value.
    ConfigLineRequests requests;
    requests.set = QStringLiteral("S") + line.mid(1) + QLatin1Char('\r');
    requests.readBack = line.left(secondSpace) + QLatin1Char('\r');
    requests.fileValue = ReplyNumber(line);
    return requests;
}

bool ReadBackConfirms(double fileValue, const QString& readBackReply) {
    if (readBackReply.isEmpty())
        return false;
    const double meterValue = ReplyNumber(readBackReply);
    if (fileValue == 0)
        return meterValue == 0;
    // Scaled up rather than 1 % scaled down: 100 against 101 stays on the line.
    return std::fabs(fileValue - meterValue) * 100 <= std::fabs(fileValue);
}
