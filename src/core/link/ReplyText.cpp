/*
 * Picks values, unit codes and display texts out of a meter's reply line by position, without
 * using the link or keeping any state. Two layouts are read: a value starts at the second space,
 * while unit codes and access levels start at the fixed index 5. The readers that return an
 * optional test for a number and for "nan" before converting, so a failed read stays distinct from
 * a real 0.
 */
#include "core/link/ReplyText.h"

#include "core/tables/NumberText.h"
#include "core/tables/ParameterDictionary.h"
#include "core/tables/UnitTables.h"

// "R 005 12.5" has its spaces at 1 and 5, so the result is " 12.5".
QString ReplyValueFromSecondSpace(const QString& reply) {
    const qsizetype first = reply.indexOf(QLatin1Char(' '));
    if (first < 0)
        return {};
    const qsizetype second = reply.indexOf(QLatin1Char(' '), first + 1);
    return second < 0 ? QString() : reply.mid(second);
}

int ReplyUnitCode(const QString& reply) {
    return static_cast<int>(RoundHalfEven(ValueOfText(reply.mid(5, 2))));
}

std::optional<int> ReplyUnitCodeRead(const QString& reply) {
    const QString code = reply.mid(5, 2);
    if (!BeginsWithNumber(code) || reply.contains(QLatin1String("nan"), Qt::CaseInsensitive))
        return std::nullopt;
    return ReplyUnitCode(reply);
}

QString ReplyDisplayText(const ParameterTables& tables, const UnitState& units, const QString& reply,
                         int parameter, int channel) {
    const QString value = ReplyValueFromSecondSpace(reply);
    if (value.isEmpty())
        return QStringLiteral("????");
    // Returned before the "nan" test below, so a text that happens to contain those letters is
    // shown unchanged.
    if (IsTextParameter(tables, parameter))
        return value;

    const DisplayChannel& display = DisplayChannelEntry(tables, channel);
    const double number = ValueOfText(value);
    QString text = display.FormatPattern.isEmpty() ? PlainNumberText(number)
                                                   : FormatNumber(number, display.FormatPattern);
    if (display.UnitKind >= 1 && display.UnitKind <= 7) {
        // A literal unit comes from the dictionary row numbered like the channel, not like the parameter.
        const QString unit =
            UnitTextForKind(display.UnitKind, units, DictionaryEntry(tables, channel).UnitText);
        text += QLatin1Char(' ') + unit;
    }
    // A "NaN" reply has no number: its text says so, whatever the letter case, instead of a zero.
    if (reply.contains(QLatin1String("nan"), Qt::CaseInsensitive))
        return QStringLiteral("NaN");
    return text;
}

std::optional<double> ReplyReading(const QString& reply) {
    const QString value = ReplyValueFromSecondSpace(reply);
    if (value.contains(QLatin1String("nan"), Qt::CaseInsensitive) || !BeginsWithNumber(value))
        return std::nullopt;
    return ValueOfText(value);
}

std::optional<long long> ReplyAccessLevel(const QString& reply) {
    const QString value = reply.mid(5);
    if (!BeginsWithNumber(value) || value.contains(QLatin1String("nan"), Qt::CaseInsensitive))
        return std::nullopt;
    // 2^63: the first whole number a 64-bit level cannot hold; the rounding below saturates there.
    constexpr double Limit = 9223372036854775808.0;
    const double number = ValueOfText(value);
    // Doubles near 2^63 lie 1024 or more apart, so the 0.5 is lost in rounding and both bounds are
    // exactly 2^63 in size, themselves excluded. The negated test also turns away a NaN.
    if (!(number > -Limit - 0.5 && number < Limit - 0.5))
        return std::nullopt;
    return RoundHalfEven(number);
}
