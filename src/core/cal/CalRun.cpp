/*
 * Judges a CAL deviation against the meter's limit and builds the texts that go with a run, and
 * cuts the values out of raw meter replies. It keeps no state: the functions work on their
 * arguments alone, and the verdicts share one way of writing the deviation.
 */
#include "core/cal/CalRun.h"

#include "core/tables/NumberText.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
QString Shown(double deviation) {
    return FormatNumber(deviation, QStringLiteral("0.##"));
}
} // namespace

CalVerdict JudgeCal(double deviation, double limit) {
    // The limit is tested first, so it wins over the warning threshold. With a limit of 1, 0.5
    // passes, -0.7 warns and 1 fails; with a limit of 0.4, 0.45 fails without ever being a
    // warning.
    if (std::fabs(deviation) >= limit)
        return FailedCal(deviation);
    if (std::fabs(deviation) > CalWarningThreshold)
        return {CalResult::Warned, QStringLiteral("CAL Warning (") + Shown(deviation) + QLatin1Char(')'),
                QStringLiteral("CAL WARNING ")};
    return {CalResult::Passed, QStringLiteral("CAL Pass (") + Shown(deviation) + QLatin1Char(')'),
            QStringLiteral("CAL PASS ")};
}

CalVerdict FailedCal(double deviation) {
    return {CalResult::Failed, QStringLiteral("CAL Fail (") + Shown(deviation) + QLatin1Char(')'),
            QStringLiteral("CAL FAIL ")};
}

QString VerifyingCaption(double deviation, int countdown) {
    return QStringLiteral("  Verifying   ") + Shown(deviation) + QStringLiteral("     ") +
           FormatNumber(countdown, QStringLiteral("000"));
}

QString CalReplyValue(const QString& reply) {
    return reply.mid(5);
}

int CalCountdownValue(const QString& reply) {
    const long long value = RoundHalfEven(ValueOfText(CalReplyValue(reply)));
    // Clamped before the cast, so a huge number in a reply cannot overflow the int.
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString CalTemperatureText(const QString& temperatureReply, const QString& unitReply) {
    const bool celsius = unitReply.mid(5, 1) == QLatin1String("1");
    return temperatureReply.mid(4, 5) + (celsius ? QStringLiteral(" C") : QStringLiteral(" F"));
}
