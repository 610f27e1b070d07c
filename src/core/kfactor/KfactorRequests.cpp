/*
 * Carries out the load of the curve and prepares and sends single edits. A load asks for the
 * factory access level, reads the unit code, volume divisor and pipe size, hands over the
 * conversion, and then reads velocity and correction point by point. That order matters: the unit
 * code decides how the pipe size is understood, and the flow cells need all three settings. For an
 * edit, KfactorEntryOf makes the text and SetKfactorPoint sends it unchecked, so the entry must
 * come first and an empty text must not be sent.
 */
#include "core/kfactor/KfactorRequests.h"

#include "core/app/AppState.h"
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/platform/InstallationSettings.h"
#include "core/tables/NumberText.h"

#include <optional>

namespace {
constexpr int BeforeCurveMs = 10;

std::optional<double> ReadSettingNumber(MeterLink& link, const QString& request) {
    QString reply;
    if (!link.Transact(request, reply))
        return std::nullopt;
    // Offset 4 is the blank after a parameter echoed with two digits, as in "R 22 4".
    const QString value = reply.mid(4);
    if (!IsNumericText(value))
        return std::nullopt;
    return ValueOfText(value);
}

} // namespace

KfactorLoadOutcome LoadKfactorCurve(AppState& app, CurveConversion& conversion, const KfactorLoadView& view) {
    MeterLink& link = app.Link();
    // The curve parameters answer only at the factory access level.
    QString reply;
    if (const std::optional<QString> factory =
            app.platform.installation->Value(InstallationKey::FactoryPassword)) {
        // The outcome is not looked at; the load goes on whatever the meter answers.
        link.TransactAndSettle(QStringLiteral("S 024 ") + *factory + QLatin1Char('\r'), reply);
    } else {
        view.factoryPasswordMissing();
    }
    if (view.gone())
        return KfactorLoadOutcome::Abandoned;

    const std::optional<double> unitCode = ReadSettingNumber(link, QStringLiteral("R 22\r"));
    if (view.gone())
        return KfactorLoadOutcome::Abandoned;
    if (unitCode)
        conversion.flowUnitCode = static_cast<int>(RoundHalfEven(*unitCode));
    const std::optional<double> divisor = ReadSettingNumber(link, QStringLiteral("R 41\r"));
    if (view.gone())
        return KfactorLoadOutcome::Abandoned;
    if (divisor)
        conversion.volumeDivisor = *divisor;
    const std::optional<double> pipeSize = ReadSettingNumber(link, QStringLiteral("R 32\r"));
    if (view.gone())
        return KfactorLoadOutcome::Abandoned;
    // Uses the code just read or, if that read failed, the one kept from before. A code still at
    // -1 is no inch code, so the size is then taken as millimetres.
    if (pipeSize)
        conversion.pipeArea = PipeArea(PipeSizeMillimetres(*pipeSize, conversion.flowUnitCode));

    view.conversionRead(conversion);
    const int base = CurveBaseOf(app.run.FirmwareVersionText);
    link.TimedWait(BeforeCurveMs);
    if (view.gone())
        return KfactorLoadOutcome::Abandoned;

    for (int point = 1; point <= CurvePoints; ++point) {
        const int velocityParameter = CurveParameter(base, point, 0);
        // Emptied before each read because the result of Transact is not tested: a reply left
        // empty ends up as dashes in the cell.
        reply.clear();
        link.Transact(ReadRequest(velocityParameter), reply);
        if (view.gone())
            return KfactorLoadOutcome::Abandoned;
        view.flowRead(point, FlowCellText(point, reply, conversion));

        // Kept aside because the correction read reuses the reply.
        const QString velocityReply = reply;
        reply.clear();
        link.Transact(ReadRequest(velocityParameter + 1), reply);
        if (view.gone())
            return KfactorLoadOutcome::Abandoned;
        // Only this callback may be left unset; the others are called without a test, and calling
        // an empty std::function throws.
        if (view.repliesRead)
            view.repliesRead(point, velocityReply, reply);
        view.correctionRead(point, CorrectionCellOf(point, reply));
        if (view.gone())
            return KfactorLoadOutcome::Abandoned;
    }
    return KfactorLoadOutcome::Loaded;
}

KfactorEntry KfactorEntryOf(int column, const QString& answer, const CurveConversion& conversion) {
    if (column == 0) {
        const std::optional<double> velocity = VelocityFromFlow(ValueOfText(answer), conversion);
        // Both texts stay empty here, and the caller can get the reason from FlowEditRefusal.
        if (!velocity)
            return {};
        return {.text = VelocityText(*velocity), .refusal = {}};
    }
    // A flow is rebuilt from its number, but a correction goes out character for character, so it
    // is checked for what a request cannot hold.
    const QString refusal = TypedValueRefusal(answer);
    if (!refusal.isEmpty())
        return {.text = {}, .refusal = refusal};
    return {.text = answer, .refusal = {}};
}

void SetKfactorPoint(MeterLink& link, int parameter, const QString& text) {
    QString reply;
    // "S ", three digits, a blank and the CR take 7 of the 30 characters RequestParameterNumber
    // accepts, which leaves 23 for the text.
    link.TransactAndSettle(QStringLiteral("S ") + ThreeDigitNumber(parameter) + QLatin1Char(' ') + text +
                               QLatin1Char('\r'),
                           reply);
}
