/*
 * Writes the curve as comma-separated text and checks such text when it comes back. The two reply
 * functions turn a point's raw replies into numbers, KfactorFileText makes lines of them, and
 * CheckKfactorFile reads lines back into points. Writer and checker share the two title pieces, so
 * they must change together. An empty file or a wrong title ends the check at once, while faults
 * in the point lines are gathered so that one pass reports them all. The unit label is handed back
 * but not compared with the meter's unit here.
 */
#include "core/kfactor/KfactorFile.h"

#include "core/link/Frames.h"
#include "core/tables/NumberText.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

const QString TitleStart = QStringLiteral("point,flow [");
const QString TitleEnd = QStringLiteral("],correction [%]");

// The value of a curve read starts after its second blank ("R 437 0.8").
std::optional<double> NumberAfterSecondBlank(const QString& reply) {
    // The screen's flow cell repeats the meter's NaN, but here it counts as no number, so the file
    // gets an empty field.
    if (reply.contains(QLatin1String("nan"), Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype first = reply.indexOf(QLatin1Char(' '));
    const qsizetype second = first < 0 ? -1 : reply.indexOf(QLatin1Char(' '), first + 1);
    if (second < 0)
        return std::nullopt;
    const QString value = reply.mid(second + 1).trimmed();
    if (!IsNumericText(value))
        return std::nullopt;
    return ValueOfText(value);
}

QString NumberText(const std::optional<double>& value) {
    // QString::number writes a point in every locale, so a decimal comma can never be mistaken for
    // the field separator.
    return value ? QString::number(*value, 'g', 15) : QString();
}

} // namespace

std::optional<double> CurveFlowOfReply(const QString& reply, const CurveConversion& conversion) {
    const std::optional<double> velocity = NumberAfterSecondBlank(reply);
    if (!velocity)
        return std::nullopt;
    return FlowFromVelocity(*velocity, conversion);
}

std::optional<double> CurveCorrectionOfReply(const QString& reply) {
    return NumberAfterSecondBlank(reply);
}

QString KfactorFileText(const QString& unitLabel, const QList<KfactorFilePoint>& points) {
    QString text = TitleStart + unitLabel + TitleEnd + QStringLiteral("\r\n");
    // Point 3 with flow 12.5 and no known correction becomes "3,12.5," and the checker takes the
    // empty field as no value.
    for (const KfactorFilePoint& point : points)
        text += QStringLiteral("%1,%2,%3\r\n")
                    .arg(point.point)
                    .arg(NumberText(point.flow), NumberText(point.correction));
    return text;
}

KfactorFileCheck CheckKfactorFile(const QString& text) {
    KfactorFileCheck check;
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    // The line end after the last point leaves an empty piece behind the split. Only empty lines
    // at the end are dropped; one between points is reported as a fault.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        check.faults << QStringLiteral("the file is empty");
        return check;
    }
    const QString& title = lines.first();
    // The size test asks for at least one character between the two title pieces, so a title with
    // an empty unit is refused.
    if (!title.startsWith(TitleStart) || !title.endsWith(TitleEnd) ||
        title.size() <= TitleStart.size() + TitleEnd.size()) {
        check.faults << QStringLiteral(
            "line 1: not a K-factor curve file (point,flow [UNIT],correction [%])");
        return check;
    }
    check.unitLabel = title.mid(TitleStart.size(), title.size() - TitleStart.size() - TitleEnd.size());

    QSet<int> seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString where = QStringLiteral("line %1: ").arg(i + 1);
        const QStringList fields = lines[i].split(QLatin1Char(','));
        if (fields.size() != 3) {
            check.faults << where + QStringLiteral("not point,flow,correction");
            continue;
        }
        bool ok = false;
        const int point = fields[0].trimmed().toInt(&ok);
        if (!ok || point < 1 || point > CurvePoints) {
            check.faults << where + QStringLiteral("the point is not a number 1..%1").arg(CurvePoints);
            continue;
        }
        if (seen.contains(point)) {
            check.faults << where + QStringLiteral("point %1 comes twice").arg(point);
            continue;
        }
        // The number is noted before its values are checked, so a second line for the same point
        // is a fault even when the first one had a bad value.
        seen.insert(point);
        KfactorFilePoint entry;
        entry.point = point;
        entry.flowText = fields[1].trimmed();
        entry.correctionText = fields[2].trimmed();
        // A flag and not an early exit, so a line with two bad fields gets both faults reported.
        bool fieldsGood = true;
        for (const auto& [field, value, name] :
             {std::tuple{&entry.flowText, &entry.flow, QStringLiteral("flow")},
              std::tuple{&entry.correctionText, &entry.correction, QStringLiteral("correction")}}) {
            // An empty field leaves its optional without a value; a line "3,," passes with neither
            // flow nor correction.
            if (field->isEmpty())
                continue;
            const double number = ValueOfText(*field);
            // The number must also be finite, and the text must pass the check that typed values
            // go through, as a lone CR inside a field survives both the split and the trimming.
            if (!IsNumericText(*field) || !std::isfinite(number) || !TypedValueRefusal(*field).isEmpty()) {
                check.faults << where + QStringLiteral("the %1 is not a number: %2").arg(name, *field);
                fieldsGood = false;
                continue;
            }
            *value = number;
        }
        if (fieldsGood)
            check.points << entry;
    }
    if (check.faults.isEmpty() && check.points.isEmpty())
        check.faults << QStringLiteral("the file holds no point");
    return check;
}
