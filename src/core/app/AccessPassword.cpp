#include "core/app/AccessPassword.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/link/Frames.h"
#include "core/link/MeterLink.h"
#include "core/link/ReplyText.h"
#include "core/platform/AppInfo.h"
#include "core/platform/InstallationSettings.h"
#include "core/platform/Prompts.h"
#include "core/tables/NumberText.h"

namespace {
bool NoPasswordAccepted(const AppState& app) {
    return app.run.EnteredPassword.isEmpty() || app.run.EnteredPassword == QLatin1String("-");
}
} // namespace

bool EnterAndCheckPassword(AppState& app) {
    RunState& run = app.run;
    // Clicks are handled while the meter is asked: a second check must not start beneath this one.
    if (run.PasswordCheckRunning)
        return false;
    run.PasswordCheckRunning = true;
    struct CheckEnds {
        RunState& run;
        ~CheckEnds() { run.PasswordCheckRunning = false; }
    } checkEnds{run};

    // The typed text stays here until the meter grants a level: until then no guard may take it
    // for an accepted password.
    QString password = run.EnteredPassword;
    if (NoPasswordAccepted(app))
        password =
            app.Ask().InputBox(QStringLiteral("Enter Password:"), PasswordPromptTitle, QString(), true);
    if (password.isEmpty())
        return false;
    // A text the link cannot carry would fail every attempt and read as a meter that does not
    // answer; nothing is sent and the next guarded command asks again.
    if (const QString refusal = TypedValueRefusal(password); !refusal.isEmpty()) {
        app.Ask().MsgBox(refusal, MsgButtons::Ok, MsgIcon::Warning);
        run.EnteredPassword = QStringLiteral("-");
        return false;
    }

    const InstallationSettings& installation = *app.platform.installation;
    const std::optional<QString> serviceCode = installation.Value(InstallationKey::ServiceCode);
    bool serviceCodeEntered = false;
    if (serviceCode && password == *serviceCode) {
        const std::optional<QString> factory = installation.Value(InstallationKey::FactoryPassword);
        if (!factory) {
            // Never send the service code itself.
            run.EnteredPassword = QStringLiteral("-");
            app.Ask().MsgBox(installation.MissingMessage(InstallationKey::FactoryPassword), MsgButtons::Ok,
                             MsgIcon::Warning);
            return false;
        }
        serviceCodeEntered = true;
        password = *factory;
    }

    QString reply;
    app.Link().TransactAndSettle(QStringLiteral("S 024 ") + password + QLatin1Char('\r'), reply);
    if (reply.isEmpty()) {
        app.Ask().MsgBox(QStringLiteral("No Answer Detected"));
        run.EnteredPassword = QStringLiteral("-");
        return false;
    }

    reply.clear();
    app.Link().Transact(QStringLiteral("R 017\r"), reply);
    // A failed read, or one without a number, is level 0; a number beyond 64 bits is no level at all
    // and must not be cut down to one that opens the command.
    const QString level = reply.mid(5);
    const std::optional<long long> granted = ReplyAccessLevel(reply);
    if (!granted && BeginsWithNumber(level) && !level.contains(QLatin1String("nan"), Qt::CaseInsensitive)) {
        run.AccessLevel = 0;
        run.EnteredPassword = QStringLiteral("-");
        app.Ask().MsgBox(ApplicationTitle() + QStringLiteral(" has encountered an error: Overflow"));
        return false;
    }
    run.AccessLevel = granted.value_or(0);
    if (run.AccessLevel != 0) {
        run.EnteredPassword = password;
        if (serviceCodeEntered)
            run.ServiceMode = true;
        return true;
    }
    app.Ask().MsgBox(QStringLiteral("Wrong password"));
    run.EnteredPassword = QStringLiteral("-");
    return false;
}

bool PassGuard(AppState& app) {
    // A check still waiting for the meter decides nothing yet: the command does nothing.
    if (app.run.PasswordCheckRunning)
        return false;
    return NoPasswordAccepted(app) ? EnterAndCheckPassword(app) : true;
}
