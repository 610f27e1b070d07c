/*
 * Turns the text of meter replies into values and decides from them what the configuration screen
 * shows, accepts or sends. A reply is cut at its second space, the rest is read as a number or a
 * code, and the alarm, option and gas rules work on that result. Nothing here talks to the meter
 * or keeps state between calls, so the functions can be called in any order.
 */
#include "core/configuration/ConfigScreenRules.h"

#include "core/tables/NumberText.h"

#include <QLocale>

namespace {

// Bit 15 and every higher bit read "Error with Total".
const char* const AlarmTexts[] = {
    "System Initializing",
    "Flow over high limit",
    "Flow below low limit",
    "Temperature over high limit",
    "Temperature below low limit",
    "Sensor out of range",
    "Gas mix error",
    "Check settings",
    "In simulation mode",
    "Frequency output out of range",
    "4-20 mA flow rate out of range",
    "4-20 mA temperature out of range",
    "Meter Busy",
    "Sensor Bridge Shutdown",
    "Database Error",
    "Error with Total",
};
constexpr int TotalErrorBit = 15;

constexpr int MethaneCode = 0;
constexpr int AirCode = 3;
constexpr int DigesterMixCode = 250;
constexpr int OlderDigesterMixCode = 9;
constexpr int GasListSize = 3;

} // namespace

// In "R 106 0" the spaces stand at 1 and 5, so the field is "0". Later spaces stay in the field,
// and a reply with a single space gives the same empty text as no reply.
QString ReplyValueField(const QString& reply) {
    const qsizetype first = reply.indexOf(QLatin1Char(' '));
    if (first < 0)
        return {};
    const qsizetype second = reply.indexOf(QLatin1Char(' '), first + 1);
    return second < 0 ? QString() : reply.mid(second + 1);
}

double ReplyNumber(const QString& reply) {
    return ValueOfText(ReplyValueField(reply));
}

// A value field of "250" gives 2 here, so this suits one-digit codes; a longer code needs
// ReplyNumber.
int ReplyCode(const QString& reply) {
    return static_cast<int>(ValueOfText(ReplyValueField(reply).left(1)));
}

double ReplyNumberFromSixth(const QString& reply) {
    return ValueOfText(reply.mid(5, 10));
}

ConfigAlarmList DecodeConfigAlarms(const QString& reply, bool read) {
    ConfigAlarmList list;
    if (!read) {
        list.lines << QStringLiteral("No response");
        list.keepOthers = true;
        return list;
    }
    const QString value = ReplyValueField(reply);
    // "None" is not numeric, so it has to be caught before the check below, which would call it an
    // unknown alarm.
    if (reply == QLatin1String("R 106 0") || reply.contains(QLatin1String("None"))) {
        list.lines << QStringLiteral("No alarms");
        return list;
    }
    // Text that does not begin with a number has the value 0, which without this check would pass
    // for a word with no alarm set.
    if (!IsNumericText(value)) {
        list.lines << QStringLiteral("Unknown alarm");
        return list;
    }
    const auto word = static_cast<std::uint32_t>(RoundHalfEven(ValueOfText(value)));
    list.word = word;
    if (word == 0) {
        // "R 106 0.0" and the like: a word without a set bit is no alarm either.
        list.lines << QStringLiteral("No alarms");
        return list;
    }
    // Bits are taken from the lowest up, so when more than six are set the higher ones are
    // dropped. A word of 5 has bits 0 and 2 set and gives "System Initializing" and "Flow below
    // low limit".
    for (int bit = 0; bit < 32 && list.lines.size() < ConfigAlarmLineCount; ++bit) {
        if ((word & (std::uint32_t{1} << bit)) == 0)
            continue;
        // The text table ends at index 15, so stopping here also keeps bits 16 to 31 from indexing
        // past it.
        if (bit >= TotalErrorBit) {
            // The high bits share one text: one line says it.
            list.lines << QString::fromLatin1(AlarmTexts[TotalErrorBit]);
            break;
        }
        list.lines << QString::fromLatin1(AlarmTexts[bit]);
    }
    return list;
}

// A word of 0 shows the serial button alone, 1 the output frames alone and 5 both: bit 2 matters
// only once bit 0 is set.
OptionVisibility VisibilityForOptionBits(std::uint32_t optionBits) {
    OptionVisibility shown;
    shown.outputFrames = (optionBits & 1u) != 0;
    shown.serialButton = !shown.outputFrames || (optionBits & 4u) != 0;
    return shown;
}

std::uint32_t OptionWordOf(double number) {
    return static_cast<std::uint32_t>(RoundHalfEven(number));
}

std::optional<int> GasCodeForItem(int itemValue) {
    switch (itemValue) {
    case 0:
        return MethaneCode;
    case 1:
        return AirCode;
    case 2:
        return DigesterMixCode;
    default:
        return std::nullopt;
    }
}

std::optional<int> GasListPosition(int gasCode) {
    if (gasCode == MethaneCode)
        return 0;
    if (gasCode == AirCode)
        return 1;
    if (IsDigesterMixCode(gasCode))
        return 2;
    // Of the codes left, 1 and 2 stand for their own positions, so 1 selects air just as code 3
    // does.
    if (gasCode >= 0 && gasCode < GasListSize)
        return gasCode;
    return std::nullopt;
}

bool IsDigesterMixCode(int gasCode) {
    return gasCode == DigesterMixCode || gasCode == OlderDigesterMixCode;
}

// The second share sits one parameter above this base, at 185 or 497. A version of 0 counts as
// older firmware.
int GasMixBase(double firmwareVersionNumber) {
    return firmwareVersionNumber < 5 ? 184 : 496;
}

GasMixVerdict CheckGasMixVerdict(const QString& box0, const QString& box1, int gasLimit) {
    GasMixVerdict verdict;
    double sum = 0;
    for (const QString& box : {box0, box1}) {
        const double share = ValueOfText(box);
        sum += share;
        if (share > 0)
            ++verdict.gasCount;
    }
    // Rounding before the comparison with 100 lets a small remainder pass: 33.333 and 66.666 add
    // up to 99.999, which becomes 100.
    verdict.sum = static_cast<double>(RoundHalfEven(sum * 100)) / 100;
    verdict.listText = QStringLiteral("Digester Mix (") + FormatNumber(verdict.sum, QStringLiteral("0")) +
                       QStringLiteral(")%");
    const bool full = verdict.sum == 100;
    // The count outranks the sum in the caption: shares of 60 and 40 with a limit of 1 make 100 %,
    // yet are refused with "Only 1 gas allowed".
    const bool tooMany = verdict.gasCount > gasLimit;
    verdict.accepted = full && !tooMany;
    if (verdict.accepted)
        verdict.caption = QStringLiteral("Gas in percent");
    else if (tooMany)
        verdict.caption = QStringLiteral("Only ") + FormatNumber(gasLimit, QStringLiteral("0")) +
                          QStringLiteral(" gas allowed");
    else
        verdict.caption = QStringLiteral("Mix not 100 %");
    return verdict;
}

QString MilliampUnitName(bool carriesTemperature, const UnitTables& tables, const UnitState& units) {
    return carriesTemperature ? TemperatureUnitName(tables, units.TemperatureUnitCode)
                              : FlowUnitName(tables, units.FlowUnitPosition);
}

std::array<bool, 4> FrequencyBoxesEnabled(int modePosition) {
    switch (modePosition) {
    case 0:
        return {true, true, false, false};
    case 1:
        return {false, false, true, false};
    default:
        return {false, false, false, true};
    }
}

QString ConfigurationParameterList() {
    QList<int> indices{22, 36, 38, 25, 26, 27,  28,  29,  30,  31,  32,  35,  37,  39,  44,  48,  49,
                       52, 53, 54, 55, 56, 102, 103, 104, 105, 121, 122, 124, 125, 231, 243, 249, 280};
    for (int index = 436; index <= 475; ++index)
        indices << index;
    for (int index = 496; index <= 513; ++index)
        indices << index;
    QStringList texts;
    for (int index : indices)
        texts << QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0'));
    return texts.join(QLatin1Char(','));
}

QString MaskedText(const QString& text) {
    return QString(text.size(), QLatin1Char('*'));
}

QString PipeUnitWord(const QString& sizeUnitName) {
    return sizeUnitName == QLatin1String("In") ? QStringLiteral("in") : QStringLiteral("mm");
}

QString FixedDecimalsForMeter(double value, int decimals) {
    // One decimal gives the pattern "0.0", so 40 is sent as "40.0"; a count of 0 or less leaves
    // out the point.
    const QString pattern =
        decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
    QString text = FormatNumber(value, pattern);
    // The pattern writes the workstation's separator; the meter reads only the point.
    const QString separator = QLocale().decimalPoint();
    if (separator != QLatin1String("."))
        text.replace(separator, QStringLiteral("."));
    return text;
}
