#include "core/configuration/ConfigFileLines.h"

#include "core/configuration/ConfigScreenRules.h"
#include "core/link/Frames.h"
#include "core/tables/NumberText.h"

#include <cmath>

namespace {

bool IsControlCharacter(QChar c) {
    const char16_t code = c.unicode();
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

bool IsDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The line as a message may show it: control characters written as \xHH, and no value of a
// parameter a configuration file never holds (it may be a password).
QString ShownLine(const QString& line, bool withValue) {
    QString shown;
    const qsizetype secondSpace = line.indexOf(QLatin1Char(' '), 2);
    const QString kept =
        withValue || secondSpace < 0 ? line : line.left(secondSpace) + QStringLiteral(" ...");
    for (const QChar c : kept)
        shown += IsControlCharacter(c) ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                       : QString(c);
    return shown;
}

} // namespace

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
    ConfigLineRequests requests;
    requests.set = QStringLiteral("S") + line.mid(1) + QLatin1Char('\r');
    requests.readBack = line.left(secondSpace) + QLatin1Char('\r');
    return requests;
}

bool IsBlankConfigLine(const QString& line) {
    for (const QChar c : line)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

QString ConfigLineRefusal(const QString& line, const QStringList& indices) {
    for (const QChar c : line)
        if (IsControlCharacter(c))
            return QStringLiteral("it holds a control character");
    const qsizetype secondSpace =
        line.startsWith(QLatin1String("R ")) ? line.indexOf(QLatin1Char(' '), 2) : -1;
    const QString parameter = secondSpace < 0 ? QString() : line.mid(2, secondSpace - 2);
    if (!IsDigits(parameter) || parameter.size() > 3)
        return QStringLiteral("it is not R <parameter> <value>");
    // Only what a save writes goes back: never a command (57), the access password (24) or the
    // meter's password (42).
    if (!indices.contains(QStringLiteral("%1").arg(parameter.toInt(), 3, 10, QLatin1Char('0'))))
        return QStringLiteral("parameter ") + parameter +
               QStringLiteral(" is not one a configuration file holds");
    const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(line);
    if (!requests || !RequestParameterNumber(requests->set))
        return QStringLiteral("the value does not fit one request");
    return {};
}

ConfigFileCheck CheckConfigLines(const QStringList& lines, const QString& parameterList) {
    const QStringList indices = ConfigParameterIndices(parameterList);
    ConfigFileCheck check;
    for (const QString& line : lines) {
        ++check.lines;
        if (IsBlankConfigLine(line))
            continue;
        ++check.replayed;
        const QString reason = ConfigLineRefusal(line, indices);
        if (!reason.isEmpty())
            check.faults.append(
                {check.lines, ShownLine(line, !reason.startsWith(QLatin1String("parameter"))), reason});
    }
    return check;
}

QString ConfigCheckText(const ConfigFileCheck& check) {
    if (check.replayed == 0)
        return QStringLiteral("the file holds no line to recall");
    QStringList text;
    for (const ConfigLineFault& fault : check.faults)
        text << QStringLiteral("line %1 cannot be recalled, %2: %3")
                    .arg(fault.line)
                    .arg(fault.reason, fault.text);
    return text.join(QLatin1Char('\n'));
}

bool ReadBackConfirms(const QString& fileLine, const QString& readBackReply) {
    if (readBackReply.isEmpty())
        return false;
    const QString fileValue = ReplyValueField(fileLine);
    const QString meterValue = ReplyValueField(readBackReply);
    if (!IsNumericText(fileValue))
        return fileValue.trimmed() == meterValue.trimmed();
    if (!IsNumericText(meterValue))
        return false;
    const double file = ValueOfText(fileValue);
    const double meter = ValueOfText(meterValue);
    if (file == 0)
        return meter == 0;
    // Scaled up rather than 1 % scaled down: 100 against 101 stays on the line.
    return std::fabs(file - meter) * 100 <= std::fabs(file);
}
