/*
 * Obtains the access password, sends it to the meter and reads back the access level granted. The
 * password stays in `app.run.EnteredPassword` for later calls; an empty text or "-" there means
 * that none has been accepted. PassGuard asks and checks only in that case, and lets a held
 * password through without any exchange with the meter.
 */
#include "app/AccessPassword.h"

#include "app/AppState.h"
#include "link/MeterLink.h"
#include "app/BrandProfile.h"
#include "platform/InstallationSettings.h"
#include "platform/Prompts.h"
#include "tables/NumberText.h"

namespace {
bool NoPasswordAccepted(const AppState& app) {
    return app.run.EnteredPassword.isEmpty() || app.run.EnteredPassword == QLatin1String("-");
}
} // namespace

bool EnterAndCheckPassword(AppState& app) {
    RunState& run = app.run;
    if (NoPasswordAccepted(app))
        run.EnteredPassword =
            app.Ask().InputBox(QStringLiteral("Enter Password:"), PasswordPromptTitle, QString(), true);
    if (run.EnteredPassword.isEmpty())
        return false;

    const InstallationSettings& installation = *app.platform.installation;
    const std::optional<QString> serviceCode = installation.Value(InstallationKey::ServiceCode);
    // The service code is recognised here, without the meter, and exchanged for the factory
    // password that is sent instead.
    if (serviceCode && run.EnteredPassword == *serviceCode) {
        const std::optional<QString> factory = installation.Value(InstallationKey::FactoryPassword);
        if (!factory) {
            // Never send the service code itself.
            run.EnteredPassword = QStringLiteral("-");
            app.Ask().MsgBox(installation.MissingMessage(InstallationKey::FactoryPassword), MsgButtons::Ok,
                             MsgIcon::Warning);
            return false;
        }
        run.ServiceMode = true;
        run.EnteredPassword = *factory;
    }

    QString reply;
    app.Link().TransactAndSettle(QStringLiteral("S 024 ") + run.EnteredPassword + QLatin1Char('\r'), reply);
    if (reply.isEmpty()) {
        app.Ask().MsgBox(QStringLiteral("No Answer Detected"));
        // Back to "-", so that the next PassGuard asks again.
        run.EnteredPassword = QStringLiteral("-");
        return false;
    }

    // The reply to "S 024" only shows that a meter is there. The verdict is the level read with "R
    // 017", whose value starts at the sixth character.
    reply.clear();
    app.Link().Transact(QStringLiteral("R 017\r"), reply);
    run.AccessLevel = static_cast<int>(RoundHalfEven(ValueOfText(reply.mid(5))));
    if (run.AccessLevel != 0)
        return true;
    app.Ask().MsgBox(QStringLiteral("Wrong password"));
    run.EnteredPassword = QStringLiteral("-");
    return false;
}

bool PassGuard(AppState& app) {
    return NoPasswordAccepted(app) ? EnterAndCheckPassword(app) : true;
}
