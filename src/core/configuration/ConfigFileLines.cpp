/*
 * Judges configuration lines and turns them into link requests, for a reply about to be saved, a
 * file about to be recalled and a read-back after a set. ConfigLineRefusal is the shared gate:
 * JudgeSavedReply puts a reply through it and CheckConfigLines a file's line, so a save keeps
 * nothing a recall would refuse. RequestsForConfigLine looks only at a line's shape, so the check
 * of the whole file has to come first. The check's result carries line numbers and reasons, which
 * ConfigCheckText and ConfigCheckNotes turn into messages.
 */
#include "core/configuration/ConfigFileLines.h"

#include "core/configuration/ConfigScreenRules.h"
#include "core/link/Frames.h"
#include "core/tables/NumberText.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Takes in DEL and the upper control block as well: 0x1F, 0x7F and 0x9F count, 0x20 and 0xA0 do
// not. A tab counts, so a line holding one is refused.
bool IsControlCharacter(QChar c) {
    const char16_t code = c.unicode();
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// ASCII digits only, where QChar::isDigit would also take those of other scripts. Empty text
// fails, which catches a missing parameter.
bool IsDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A line as a message shows it: never wider than a meter's reply needs and a little more, control
// characters written as \xHH, and no value of a parameter a configuration file never holds (it may
// be a password).
constexpr int ShownLineCharacters = 40;
QString ShownLine(const QString& line, bool withValue) {
    QString shown;
    // The search starts behind "R ", so it finds the space that ends the parameter.
    const qsizetype secondSpace = line.indexOf(QLatin1Char(' '), 2);
    const QString kept =
        withValue || secondSpace < 0 ? line : line.left(secondSpace) + QStringLiteral(" ...");
    // Cut before the escaping, so no \xHH is split; each escaped character then widens the text by
    // three.
    for (const QChar c : kept.left(ShownLineCharacters))
        shown += IsControlCharacter(c) ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                       : QString(c);
    if (kept.size() > ShownLineCharacters)
        shown += QStringLiteral("...");
    return shown;
}

// The meter's word for a value it has not got, in any spelling a number parser takes for one.
bool IsNanValue(const QString& value) {
    // The word boundary lets "-NaN" and "nan(ind)" match but not "nano".
    static const QRegularExpression nan(QStringLiteral("^[+-]?nan\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return nan.match(value.trimmed()).hasMatch();
}

QString FaultLineText(const ConfigLineFault& fault) {
    return fault.text.isEmpty()
               ? QStringLiteral("line %1 cannot be recalled, %2").arg(fault.line).arg(fault.reason)
               : QStringLiteral("line %1 cannot be recalled, %2: %3")
                     .arg(fault.line)
                     .arg(fault.reason, fault.text);
}

} // namespace

// Items are neither trimmed nor padded. ConfigLineRefusal looks up a three-digit form, so the list
// must already hold "022", not "22" or " 022".
QStringList ConfigParameterIndices(const QString& parameterList) {
    return parameterList.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// "R 22 5" becomes the set request "S 22 5" and the read-back "R 22", each closed by a CR.
// Everything after the second space is value, further spaces included.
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

// An empty line is blank too; one holding a tab is not, and is refused later for its control
// character.
bool IsBlankConfigLine(const QString& line) {
    for (const QChar c : line)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

// The first failing test gives the reason. CheckConfigLines relies on the wording: only the
// refusal of an unlisted parameter may begin with "parameter".
QString ConfigLineRefusal(const QString& line, const QStringList& indices) {
    for (const QChar c : line)
        if (IsControlCharacter(c))
            return QStringLiteral("it holds a control character");
    const qsizetype secondSpace =
        line.startsWith(QLatin1String("R ")) ? line.indexOf(QLatin1Char(' '), 2) : -1;
    const QString parameter = secondSpace < 0 ? QString() : line.mid(2, secondSpace - 2);
    // At most three digits keeps toInt far from overflow; "7" and "007" both look up "007".
    if (!IsDigits(parameter) || parameter.size() > 3)
        return QStringLiteral("it is not R <parameter> <value>");
    // Only what a save writes goes back: never a command (57), the access password (24) or the
    // meter's password (42).
    if (!indices.contains(QStringLiteral("%1").arg(parameter.toInt(), 3, 10, QLatin1Char('0'))))
        return QStringLiteral("parameter ") + parameter +
               QStringLiteral(" is not one a configuration file holds");
    if (IsNanValue(line.mid(secondSpace + 1)))
        return QStringLiteral("its value is NaN");
    if (!IsSingleByteText(line))
        return QStringLiteral("it holds a character the link cannot send");
    return {};
}

// The set request is one character longer than the line, because its CR counts. A line that yields
// no requests is not called too long.
bool ConfigLineTooLongToSend(const QString& line) {
    const std::optional<ConfigLineRequests> requests = RequestsForConfigLine(line);
    return requests && requests->set.size() > MaxRequestCharacters;
}

// NaN is tested before the number test so that it is reported by name. Length comes last: a reply
// that is too long is still a good value and is kept.
SavedReply JudgeSavedReply(const QString& reply, bool textParameter, const QStringList& indices) {
    if (reply.isEmpty())
        return {SavedReplyKind::NoValue, QStringLiteral("no answer")};
    const QString value = ReplyValueField(reply);
    if (IsNanValue(value))
        return {SavedReplyKind::NoValue, QStringLiteral("NaN")};
    if (!textParameter && !IsNumericText(value))
        return {SavedReplyKind::NoValue, QStringLiteral("not a number")};
    // What a recall would refuse is no value worth keeping either.
    if (const QString refusal = ConfigLineRefusal(reply, indices); !refusal.isEmpty())
        return {SavedReplyKind::NoValue, refusal};
    return {ConfigLineTooLongToSend(reply) ? SavedReplyKind::TooLongToRestore : SavedReplyKind::Restorable,
            {}};
}

// Needs at least one index. The conversion drops leading zeros, so "039" is shown as 39.
QString NotRestorableText(const QStringList& indices) {
    QStringList numbers;
    for (const QString& index : indices)
        numbers << QString::number(index.toInt());
    if (numbers.size() == 1)
        return QStringLiteral("parameter ") + numbers.first() +
               QStringLiteral("'s value is too long to be restored by a file");
    return QStringLiteral("the values of parameters ") + numbers.join(QStringLiteral(", ")) +
           QStringLiteral(" are too long to be restored by a file");
}

ConfigFileCheck CheckConfigLines(const QStringList& lines, const QString& parameterList) {
    const QStringList indices = ConfigParameterIndices(parameterList);
    ConfigFileCheck check;
    // The count rises for every fault, while only the first NamedConfigFaults are stored.
    const auto fault = [&check](const ConfigLineFault& found) {
        if (check.faultCount++ < NamedConfigFaults)
            check.faults.append(found);
    };
    // For "R 22 5", "", "R 38 1", "" the second line becomes a fault once the third is reached;
    // the fourth never does, as no setting follows it.
    int blankSince = 0; // the first of the blank lines just read, 0 when the last line was not blank
    for (const QString& line : lines) {
        ++check.lines;
        if (IsBlankConfigLine(line)) {
            if (blankSince == 0)
                blankSince = check.lines;
            continue;
        }
        // A blank line before a setting stands for a setting the save could not read.
        for (; blankSince != 0 && blankSince < check.lines; ++blankSince)
            fault({blankSince, {}, QStringLiteral("it is blank: a setting is missing")});
        // After a run of blanks this equals the current line's number; left so, the next setting
        // would report this line as blank.
        blankSince = 0;
        ++check.replayed;
        const QString reason = ConfigLineRefusal(line, indices);
        // The value is hidden for an unlisted parameter, recognised by how the reason begins. A
        // refused line is not also listed as too long.
        if (!reason.isEmpty())
            fault({check.lines, ShownLine(line, !reason.startsWith(QLatin1String("parameter"))), reason});
        else if (ConfigLineTooLongToSend(line))
            check.tooLong.append(check.lines);
    }
    return check;
}

QString ConfigCheckText(const ConfigFileCheck& check) {
    if (!check.unread.isEmpty())
        return check.unread;
    // Faults come first: a file with faults is described by them. A file that passed gives an
    // empty text.
    if (check.faultCount == 0 && check.replayed == 0)
        return QStringLiteral("the file holds no line to recall");
    QStringList text;
    for (const ConfigLineFault& fault : check.faults)
        text << FaultLineText(fault);
    // With 8 faults and 5 stored, the last line reads "and 3 more lines".
    if (const int others = check.faultCount - static_cast<int>(check.faults.size()); others > 0)
        text << QStringLiteral("and %1 more %2 that cannot be recalled")
                    .arg(others)
                    .arg(others == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
    return text.join(QLatin1Char('\n'));
}

// Kept apart from ConfigCheckText because these lines do not fail the check.
QString ConfigCheckNotes(const ConfigFileCheck& check) {
    QStringList text;
    for (const int line : check.tooLong.mid(0, NamedConfigFaults))
        text << QStringLiteral(
                    "line %1 is too long to be sent to a meter: a recall reports it as not restored")
                    .arg(line);
    // Negative when fewer lines than the limit are listed, hence the test above zero.
    if (const qsizetype others = check.tooLong.size() - NamedConfigFaults; others > 0)
        text << QStringLiteral("and %1 more such %2")
                    .arg(others)
                    .arg(others == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
    return text.join(QLatin1Char('\n'));
}

// The file's value decides how to compare and sets the tolerance: for 100 in the file, 99 and 101
// confirm (1 * 100 <= 100), 102 does not (200 > 100).
bool ReadBackConfirms(const QString& fileLine, const QString& readBackReply) {
    if (readBackReply.isEmpty())
        return false;
    const QString fileValue = ReplyValueField(fileLine);
    const QString meterValue = ReplyValueField(readBackReply);
    // Text must match in case as well; only spaces around it are ignored.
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
