// set: the configuration page's edits and lists by name, each through the page's own procedure
// and told by the meter's read-back.
#include "apps/norix-cli/CliCommand.h"

#include "apps/norix-cli/CliArguments.h"
#include "apps/norix-cli/CliOutput.h"
#include "apps/norix-cli/CliSession.h"
#include "apps/norix-cli/StopSignals.h"
#include "core/app/MeterCommands.h"
#include "core/app/TypedReads.h"
#include "core/configuration/ConfigRequests.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/configuration/ConfigSettings.h"
#include "core/link/Frames.h"
#include "core/platform/InstallationSettings.h"
#include "core/tables/NumberText.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

// The value a masked edit takes is never on the command line, where other users can read it.
const QString AskedValue = QStringLiteral("-");

// Settings without an edit row have a null row pointer, so it is tested before the flag is read. A
// true result also guarantees that AskMaskedValue can use the row's prompt.
bool IsMasked(const ConfigSetting& setting) {
    return setting.row != nullptr && setting.row->masked;
}

// Call this only for a setting that IsMasked accepts. With --password-stdin each call takes its
// value from standard input, so several masked settings need their lines in the order of their
// pairs.
std::optional<QString> AskMaskedValue(const CliSession& session, const ConfigSetting& setting) {
    if (session.arguments.passwordStdin)
        return ReadPasswordFromStdin();
    return ReadPasswordFromTerminal(setting.row->prompt + QLatin1Char(' '));
}

// "value" has two types: text for lists and masked edits, a number for the others. Either is null
// when the read-back gave nothing usable, and "confirmed" tells apart a value that was read from
// one that was accepted.
QJsonObject JsonEntry(const ConfigSetting& setting, const ConfigSettingOutcome& outcome) {
    QJsonObject entry{{QStringLiteral("setting"), setting.name},
                      {QStringLiteral("confirmed"), outcome.confirmed}};
    if (setting.kind == ConfigSetting::Kind::List || IsMasked(setting))
        entry.insert(QStringLiteral("value"),
                     outcome.answered ? QJsonValue(outcome.shownText) : QJsonValue(QJsonValue::Null));
    else
        entry.insert(QStringLiteral("value"), outcome.number ? QJsonValue(*outcome.number) : QJsonValue());
    if (!outcome.unit.isEmpty())
        entry.insert(QStringLiteral("unit"), outcome.unit);
    return entry;
}

// The line takes one of three forms, for example "Cutoff: 0.5", "Cutoff: 0.5 (not confirmed)" or
// "Cutoff: no reply, not confirmed".
QString TextLine(const ConfigSetting& setting, const ConfigSettingOutcome& outcome) {
    QString line = setting.name + QStringLiteral(": ");
    if (!outcome.answered)
        return line + QStringLiteral("no reply, not confirmed\n");
    line += Printable(outcome.shownText);
    if (!outcome.confirmed)
        line += QStringLiteral(" (not confirmed)");
    return line + QLatin1Char('\n');
}

// The work goes in stages: check the pairs, connect, read the facts that the edits depend on,
// enter the password, ask for masked values, and only then send. A failure in a stage before the
// last returns with no setting sent, which is what the "nothing was set" messages rely on. In the
// last stage each setting stands alone, so a failure there leaves the earlier ones in the meter.
int RunSet(CliSession& session) {
    const CliArguments& arguments = session.arguments;
    AppState& app = session.App();

    // Every pair is checked before the meter is asked: one wrong pair sends nothing.
    std::vector<ConfigSetting> settings;
    // Operands 0 and 1 form the first pair, 2 and 3 the second. CheckSet demands an even count, so
    // no name is left over without a value.
    for (qsizetype i = 0; i + 1 < arguments.operands.size(); i += 2) {
        const ConfigSettingLookup lookup =
            LookUpConfigSetting(app.parameterTables, arguments.operands[i], arguments.operands[i + 1]);
        if (!lookup.setting) {
            PrintError(Printable(lookup.error));
            return ExitUsage;
        }
        // For a masked setting only the "-" placeholder may pass; the real value replaces it after
        // the password has been entered.
        if (IsMasked(*lookup.setting) && lookup.setting->value != AskedValue) {
            PrintError(lookup.setting->name +
                       QStringLiteral(" is never taken from the command line: give - and type it when asked "
                                      "(with --password-stdin, on the line after the access password)"));
            return ExitUsage;
        }
        if (!TypedTextAcceptable(lookup.setting->value)) {
            PrintError(QStringLiteral("a typed value carries a line end or a character outside Latin-1"));
            return ExitUsage;
        }
        settings.push_back(*lookup.setting);
    }
    // One service-only setting among the pairs makes the whole run use the service code, since the
    // password is entered once for all of them.
    const bool service = std::any_of(settings.begin(), settings.end(), NeedsServiceCode);
    const bool mix = std::any_of(settings.begin(), settings.end(), [](const ConfigSetting& s) {
        return s.kind == ConfigSetting::Kind::GasMix;
    });
    const bool milliamp = std::any_of(settings.begin(), settings.end(), [](const ConfigSetting& s) {
        return s.row != nullptr && s.row->unit == ConfigEditUnit::Milliamp;
    });

    if (const int connected = session.Connect(); connected != ExitDone)
        return connected;
    // What the page knows before an edit: the units, the 4-20 mA output's quantity, the firmware
    // that places the mix shares. Nothing was set on this link yet.
    ReadUnits(app);
    constexpr int TemperaturePosition = 1;
    // Parameter 31 is read only when a milliamp edit is among the pairs, because the left side of
    // the && is tested first. A reply that rounds to 1 means temperature; other numbers do not.
    const bool milliampCarriesTemperature =
        milliamp && static_cast<int>(RoundHalfEven(ReplyNumber(ReadSetting(app, 31)))) == TemperaturePosition;
    if (mix)
        ReadStartupFacts(app);
    // The parameter of a mix share is the firmware's base plus the box index, so the startup facts
    // must have been read by now. With a base of 140 and box 2 it is 142, and a setting that names
    // 145 is refused. A mixParameter of 0 names no number and is not compared. The whole list is
    // checked before the password is asked.
    for (const ConfigSetting& setting : settings)
        if (const int parameter = GasMixBase(app.run.FirmwareVersionNumber) + setting.mixBox;
            setting.kind == ConfigSetting::Kind::GasMix && setting.mixParameter != 0 &&
            setting.mixParameter != parameter) {
            PrintError(
                QStringLiteral("this meter keeps the %1 share in parameter %2, not %3; nothing was set")
                    .arg(setting.name)
                    .arg(parameter)
                    .arg(setting.mixParameter));
            return ExitUsage;
        }

    // The page opens with the access password; a service-only setting takes the service code.
    if (const int entered = session.EnterPassword(service ? InstallationKey::ServiceCode : QString(),
                                                  QStringLiteral("the service settings"));
        entered != ExitDone)
        return entered;
    // The loop changes the settings in place, putting the typed value where "-" stood. All of them
    // are collected before the first send, so a missing value cannot leave the list half applied.
    for (ConfigSetting& setting : settings) {
        if (!IsMasked(setting))
            continue;
        std::optional<QString> typed = AskMaskedValue(session, setting);
        if (!typed || typed->isEmpty()) {
            PrintError(setting.name + QStringLiteral(": no value given, nothing was set"));
            return ExitUsage;
        }
        // The earlier check saw only the "-", so the typed value gets its own check here.
        if (const QString refusal = TypedValueRefusal(*typed); !refusal.isEmpty()) {
            PrintError(setting.name + QStringLiteral(": ") + refusal + QStringLiteral(", nothing was set"));
            return ExitUsage;
        }
        setting.value = *typed;
        typed->fill(QLatin1Char(' '));
    }

    bool allConfirmed = true;
    QJsonArray entries;
    // The flag is set for the sending loop alone. The loop is left by break or by its end, so the
    // line that clears the flag is reached; a return added inside would leave it set.
    app.run.ConfigOwnsLink = true;
    for (const ConfigSetting& setting : settings) {
        // Signals are looked at between settings, so one already begun is finished with its
        // read-back. Those after it are not sent, and the exit status is ExitRefused.
        if (StopSignals::AnyReceived()) {
            PrintError(QStringLiteral("stopped"));
            allConfirmed = false;
            break;
        }
        const ConfigSettingOutcome outcome = RunConfigSetting(app, setting, milliampCarriesTemperature);
        // A setting that was refused before sending is reported as an error and gets no JSON
        // entry; the next pair is still tried.
        if (!outcome.sent) {
            PrintError(setting.name + QStringLiteral(": ") + outcome.refusal);
            allConfirmed = false;
            continue;
        }
        allConfirmed &= outcome.confirmed;
        // Text lines appear as each setting is done, but JSON must be one array and is held until
        // the loop ends. After a stop it still lists the settings that were finished.
        if (arguments.json)
            entries.append(JsonEntry(setting, outcome));
        else
            PrintOut(TextLine(setting, outcome));
    }
    app.run.ConfigOwnsLink = false;
    if (arguments.json)
        PrintOut(JsonText(entries) + QLatin1Char('\n'));
    return allConfirmed ? ExitDone : ExitRefused;
}

// "set Cutoff" has one operand and "set Cutoff 0.5 Gas" has three; both are turned away here,
// before RunSet pairs them up.
QString CheckSet(const CliArguments& arguments) {
    if (arguments.operands.isEmpty() || arguments.operands.size() % 2 != 0)
        return QStringLiteral("set needs NAME VALUE pairs");
    return {};
}

} // namespace

CliCommand SetCommand() {
    return {
        .name = QStringLiteral("set"),
        .synopsis = QStringLiteral("set NAME VALUE [NAME VALUE ...]"),
        .about =
            QStringLiteral("the configuration page's settings by its label (\"Cutoff\", \"High Flow\n"
                           "Limit\"), dictionary name or number; a list's VALUE is its entry (\"SCFM\",\n"
                           "\"Methane\"); the meter password's VALUE is - and it is asked\n"
                           "(--password-stdin: the line after the access password). Every pair is\n"
                           "checked before anything is sent; each setting is printed as the meter\n"
                           "reads it back, and one the meter did not confirm is exit status 1"),
        .examples = QStringLiteral("norix-cli --port 3 set Cutoff 0.5 \"High Flow Limit\" 1200\n"
                                   "norix-cli --port 3 set \"Flow Unit\" SCFM Gas Methane\n"
                                   "norix-cli --port 3 --password-stdin set Password - < passwords"),
        .check = CheckSet,
        .run = RunSet,
    };
}
