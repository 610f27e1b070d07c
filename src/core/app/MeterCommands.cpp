/*
 * Wraps the fixed requests to the meter, each ended by a carriage return. Plain reads go through
 * Transact, while requests that change the meter's state go through TransactAndSettle.
 */
#include "core/app/MeterCommands.h"

#include "core/app/AppState.h"
#include "core/link/MeterLink.h"
#include "core/platform/InstallationSettings.h"
#include "core/tables/NumberText.h"

#include <QString>

#include <optional>

StartupFacts ReadStartupFacts(AppState& app) {
    StartupFacts facts;
    QString reply;
    app.Link().Transact(QStringLiteral("R 124\r"), reply);
    facts.simulationBarred = RoundHalfEven(ValueOfText(reply.mid(5))) > 0;

    // Emptied so that nothing of the "R 124" reply can be taken for the version.
    reply.clear();
    app.Link().Transact(QStringLiteral("R 23\r"), reply);
    app.run.FirmwareVersionText = reply.mid(4);
    const qsizetype v = reply.indexOf(QLatin1Char('V'));
    // The number starts after the first capital V: "R 23 V2.5" gives 2.5. Without a V the whole
    // reply is converted.
    app.run.FirmwareVersionNumber = v >= 0 ? ValueOfText(reply.mid(v + 1)) : ValueOfText(reply);
    return facts;
}

ResetTotalOutcome ResetTotal(MeterLink& link) {
    QString reply;
    link.TransactAndSettle(QStringLiteral("S 57 2\r"), reply);
    // Any text counts as done; what the reply says is not examined.
    return reply.isEmpty() ? ResetTotalOutcome::NoResponse : ResetTotalOutcome::Done;
}

bool SendFactoryPassword(AppState& app) {
    const std::optional<QString> factory = app.platform.installation->Value(InstallationKey::FactoryPassword);
    if (!factory)
        return false;
    QString reply;
    // The reply is dropped, so true means the password was sent, not that the meter accepted it.
    app.Link().TransactAndSettle(QStringLiteral("S 24 ") + *factory + QLatin1Char('\r'), reply);
    return true;
}

void EndMeterSession(MeterLink& link) {
    QString reply;
    link.TransactAndSettle(QStringLiteral("S 57 4\r"), reply);
    LockMeter(link);
}

void LockMeter(MeterLink& link) {
    QString reply;
    link.TransactAndSettle(QStringLiteral("S 24 ?\r"), reply);
}

bool MeterAnswers(MeterLink& link) {
    QString reply;
    return link.Transact(QStringLiteral("R 059\r"), reply);
}
