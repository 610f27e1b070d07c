/*
 * Converts the curve's velocities to the flows on the screen and entered flows back to velocities,
 * without talking to the meter. Both directions share one CurveConversion: velocity times pipe
 * area times 3600 gives an hourly amount, which the unit's factor scales, and non-mass units also
 * go through the volume divisor. The pipe area has to be worked out under the same unit code that
 * the conversion carries, because that code decides between inches and millimetres. The cell
 * functions take raw replies and settle a missing value or a NaN before any arithmetic.
 */
#include "core/kfactor/KfactorCurve.h"

#include "core/app/TypedReads.h"
#include "core/tables/NumberText.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace {

struct UnitRow {
    const char* label;
    double factor;
};

// The position of a row is the meter's unit code, so a row added or removed in the middle would
// shift every code after it. The three "----" rows hold the places of codes 12 to 14.
const std::array<UnitRow, 28> FlowUnits{{
    {"SCFM", 0.588577791},
    {"SCFH", 35.31466746},
    {"NM3/HR", 1.0},
    {"NM3/M", 0.016666666},
    {"KG/HR", 1.0},
    {"KG/M", 0.016666666},
    {"KG/S", 0.00027777777},
    {"LBS/HR", 2.204622622},
    {"LBS/M", 0.0367437},
    {"LBS/S", 0.00061239517},
    {"NLPH", 1000.0},
    {"NLPM", 16.66666666},
    {"----", 0},
    {"----", 0},
    {"----", 0},
    {"MMSCFD", 0.00084755203},
    {"LBS/D", 52.91094293},
    {"SLPM", 16.66666666},
    {"NLPS", 0.27777777},
    {"MSCFD", 0.84755202},
    {"SM3/HR", 1.0},
    {"MT/HR", 0.001},
    {"NM3/D", 24.0},
    {"MMSCFM", 5.8857779E-07},
    {"SCFD", 847.55199},
    {"MCFD", 0.84755202},
    {"SM3/M", 0.016666666},
    {"SMPD", 24.0},
}};

// Both lists hold positions in FlowUnits and must follow any change of its order; 4 to 9, 16 and
// 21 are the KG, LBS and MT rows.
constexpr int MassCodes[] = {4, 5, 6, 7, 8, 9, 16, 21};
constexpr int InchCodes[] = {0, 1, 7, 8, 9, 15, 16, 19, 23, 24, 25};
constexpr double MillimetresPerInch = 25.4;
constexpr double MeterPi = 3.14159;
constexpr double SecondsPerHour = 3600;

template <std::size_t N> bool Contains(const int (&codes)[N], int code) {
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

// The position of the reply's second blank, or -1.
qsizetype SecondBlank(const QString& reply) {
    const qsizetype first = reply.indexOf(QLatin1Char(' '));
    return first < 0 ? -1 : reply.indexOf(QLatin1Char(' '), first + 1);
}

} // namespace

std::optional<KfactorFlowUnit> KfactorFlowUnitOf(int code) {
    // The range is tested on the signed code, since a negative one would turn into a huge index in
    // the cast below.
    if (code < 0 || code >= static_cast<int>(FlowUnits.size()))
        return std::nullopt;
    const UnitRow& row = FlowUnits[static_cast<std::size_t>(code)];
    return KfactorFlowUnit{QString::fromLatin1(row.label), row.factor};
}

bool IsMassFlowCode(int code) {
    return Contains(MassCodes, code);
}

bool IsInchPipeCode(int code) {
    return Contains(InchCodes, code);
}

double PipeSizeMillimetres(double meterPipeSize, int flowUnitCode) {
    // A meter value of 4 under code 0 is 4 inches and gives 101.6; under code 2 it is already
    // millimetres and stays 4.
    return IsInchPipeCode(flowUnitCode) ? meterPipeSize * MillimetresPerInch : meterPipeSize;
}

double PipeArea(double pipeSizeMillimetres) {
    // A pipe of 101.6 mm is 0.1016 m across and has an area of about 0.00811 square metres.
    const double metres = pipeSizeMillimetres * 0.001;
    return metres * metres * MeterPi / 4;
}

int CurveBaseOf(const QString& firmwareVersionText) {
    // Just three characters count, so a version 3.45 is read as 3.4 and takes the older base.
    return ValueOfText(firmwareVersionText.mid(6, 3)) >= 3.5 ? CurveBase : OlderCurveBase;
}

int CurveParameter(int base, int row, int column) {
    // From base 436, point 1 has parameters 436 and 437, and point 20 has 474 and 475. From base
    // 416, parameter 436 is the velocity of point 11, so a wrong base would address other points
    // of the curve.
    return base + 2 * (row - 1) + column;
}

std::optional<double> FlowFromVelocity(double velocity, const CurveConversion& conversion) {
    const std::optional<KfactorFlowUnit> unit = KfactorFlowUnitOf(conversion.flowUnitCode);
    if (!unit)
        return std::nullopt;
    // Velocity 10 through 0.01 square metres makes 360 an hour: 360 KG/HR under code 4, or 300
    // NM3/HR under code 2 with a volume divisor of 1.2.
    const double perHour = velocity * conversion.pipeArea * SecondsPerHour;
    // Mass units leave before the divisor is looked at, so a divisor of 0 does not stop them.
    if (IsMassFlowCode(conversion.flowUnitCode))
        return perHour * unit->factor;
    if (conversion.volumeDivisor == 0)
        return std::nullopt;
    return perHour / conversion.volumeDivisor * unit->factor;
}

// Stricter than FlowFromVelocity, because the way back divides by the factor and the pipe area.
// The first test that fails decides which reason the technician reads.
QString FlowEditRefusal(const CurveConversion& conversion) {
    const std::optional<KfactorFlowUnit> unit = KfactorFlowUnitOf(conversion.flowUnitCode);
    if (!unit || unit->factor == 0)
        return QStringLiteral("The meter's flow unit (code %1) has no flow conversion on this screen, so an "
                              "entered flow cannot be turned into a velocity. Nothing was written.")
            .arg(conversion.flowUnitCode);
    if (!IsMassFlowCode(conversion.flowUnitCode) && conversion.volumeDivisor == 0)
        return QStringLiteral("The meter's volume divisor (parameter 41) is 0, so an entered flow cannot be "
                              "turned into a velocity. Nothing was written.");
    // Written as "not greater than 0" so that a NaN area is refused too: every such comparison
    // with NaN is false.
    if (!(conversion.pipeArea > 0) || !std::isfinite(conversion.pipeArea))
        return QStringLiteral("The meter's pipe size (parameter 32) gives no pipe area, so an entered flow "
                              "cannot be turned into a velocity. Nothing was written.");
    return {};
}

std::optional<double> VelocityFromFlow(double flow, const CurveConversion& conversion) {
    if (!FlowEditRefusal(conversion).isEmpty())
        return std::nullopt;
    // The unit can be taken without a test of its own, because the refusal check above has already
    // ruled out an unknown code and a factor of 0.
    const double factor = KfactorFlowUnitOf(conversion.flowUnitCode)->factor;
    // Undoes FlowFromVelocity step by step: 300 NM3/HR with divisor 1.2 and area 0.01 is 0.0833 a
    // second, times 1.2 is 0.1, and over the area gives velocity 10 again.
    double perSecond = flow / SecondsPerHour / factor;
    if (!IsMassFlowCode(conversion.flowUnitCode))
        perSecond *= conversion.volumeDivisor;
    return perSecond / conversion.pipeArea;
}

QString FlowHeaderText(int flowUnitCode) {
    const std::optional<KfactorFlowUnit> unit = KfactorFlowUnitOf(flowUnitCode);
    return QStringLiteral("  Flow [") + (unit ? unit->label : QStringLiteral("----")) + QLatin1Char(']');
}

QString VelocityText(double velocity) {
    QString text = FormatNumber(velocity, QStringLiteral("0.###"));
    // The meter reads only the point, whatever the workstation's separator.
    const QString separator = QLocale().decimalPoint();
    if (separator != QStringLiteral("."))
        text.replace(separator, QStringLiteral("."));
    return text;
}

QString FlowCellText(int point, const QString& reply, const CurveConversion& conversion) {
    const QString name = QStringLiteral("Flow") + QString::number(point);
    if (reply.contains(QLatin1String("nan"), Qt::CaseInsensitive)) {
        // The meter's own words from the value on ("Flow3 NaN"): the echo of a curve parameter has
        // three digits, so the value starts at the second blank.
        return name + (SecondBlank(reply) >= 0 ? reply.mid(SecondBlank(reply)) : reply.mid(4));
    }
    const qsizetype blank = SecondBlank(reply);
    if (blank < 0)
        return name + QStringLiteral(" = -----");
    // Codes 12 to 14 do give a flow here, namely 0, so their cells show a number and not the
    // dashes.
    const std::optional<double> flow = FlowFromVelocity(ValueOfText(reply.mid(blank + 1)), conversion);
    if (!flow)
        return name + QStringLiteral(" = -----");
    return name + QStringLiteral(" = ") + FormatByMagnitude(*flow);
}

CorrectionCell CorrectionCellOf(int point, const QString& reply) {
    const QString name = QStringLiteral("Corr") + QString::number(point);
    // A validated reply always has its second blank, so a NaN correction arrives as "R 437 NaN";
    // it is reported, never shown as the 0 its missing number would read as.
    if (reply.contains(QLatin1String("nan"), Qt::CaseInsensitive))
        return {.notANumber = true, .text = {}};
    if (SecondBlank(reply) < 0)
        return {.notANumber = false, .text = name + QStringLiteral(" = -----")};
    // Offset 5 is the blank before the value when the parameter is echoed with three digits, as in
    // "R 437 -0.4"; the curve's parameters run from 416 to 475 at most.
    return {.notANumber = false,
            .text = name + QStringLiteral(" = ") +
                    FormatNumber(ValueOfText(reply.mid(5)), QStringLiteral("0.####"))};
}
