/*
 * Finds the configuration setting meant by a typed name and value, sends it, and judges the result
 * by what the meter reads back. LookUpConfigSetting works from tables without an AppState and
 * gives either a setting or an error text; RunConfigSetting takes that setting and hands it to the
 * runner for its kind. The runners rely on the units and firmware version held in AppState, which
 * choose the pipe size word and the mix parameter, so these must be current first. Setting a unit
 * list also updates the units held there.
 */
#include "core/configuration/ConfigSettings.h"

#include "core/app/AppState.h"
#include "core/app/TypedReads.h"
#include "core/configuration/ConfigFileLines.h"
#include "core/configuration/ConfigListRequests.h"
#include "core/configuration/ConfigPage.h"
#include "core/configuration/ConfigRequests.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/tables/NamesNear.h"
#include "core/tables/NumberText.h"
#include "core/tables/ParameterDictionary.h"
#include "core/tables/UnitTables.h"

#include <algorithm>

namespace {

constexpr int FlowUnitParameter = 22;
constexpr int TemperatureUnitParameter = 38;
constexpr int PressureUnitParameter = 36;
constexpr int GasParameter = 28;
constexpr int PipeIdParameter = 32;
// The order matters: mixBox indexes this list and the columns of MixParameters, so both must keep
// methane first.
const QStringList MixLabels{QStringLiteral("Ch4"), QStringLiteral("Co2")};
// Where the two mix shares live, by firmware (below 5, from 5 on).
constexpr int MixParameters[2][2] = {{184, 185}, {496, 497}};

// The second trim removes a blank left in front of the colon: "Pipe ID :" and "pipe id" both
// become "pipe id". Both sides of a comparison must go through here.
QString Key(QString text) {
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed().toCaseFolded();
}

QString Shown(const QString& label) {
    QString name = label.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

// The dictionary's name of a parameter, or nothing for one it does not name.
QString DictionaryName(const ParameterTables& tables, int parameter) {
    // "END" and "Not used" are fillers that can stand for several parameters, so they must not
    // work as names or appear among the suggestions.
    const QString& name = DictionaryEntry(tables, parameter).Name;
    if (name.isEmpty() || name == QLatin1String("END") || name == QLatin1String("Not used"))
        return {};
    return name;
}

// The name given is this setting's label (or an earlier name of it), dictionary name or number.
bool Names(const ParameterTables& tables, const QString& given, const QString& label, int parameter,
           const QStringList& aliases = {}) {
    const QString key = Key(given);
    if (key.isEmpty())
        return false;
    bool number = false;
    const int asNumber = given.trimmed().toInt(&number);
    // A whole number is compared with the parameter and nothing else, so "28" and "028" both mean
    // parameter 28 and neither is tried as a label or alias.
    if (number)
        return asNumber == parameter;
    const QString dictionary = DictionaryName(tables, parameter);
    if (key == Key(label) || (!dictionary.isEmpty() && key == Key(dictionary)))
        return true;
    return std::any_of(aliases.cbegin(), aliases.cend(),
                       [&](const QString& alias) { return key == Key(alias); });
}

// The settings by the labels the page shows them under.
QStringList SettingLabels() {
    QStringList names{QStringLiteral("Pipe ID")};
    for (const ConfigEditRow& row : ConfigEditRows())
        names << Shown(row.label);
    names << MixLabels;
    for (const ConfigList& list : ConfigLists())
        names << list.name;
    return names;
}

// Every name a setting is known by, for the names a mistyped one may have meant.
QStringList SettingNames(const ParameterTables& tables) {
    QStringList names = SettingLabels();
    const auto dictionaryName = [&](int parameter) {
        if (const QString name = DictionaryName(tables, parameter); !name.isEmpty())
            names << name;
    };
    dictionaryName(PipeIdParameter);
    for (const ConfigEditRow& row : ConfigEditRows())
        dictionaryName(row.parameter);
    for (const ConfigList& list : ConfigLists()) {
        names << list.aliases;
        dictionaryName(list.parameter);
    }
    return names;
}

// Picks the most specific message it can: a page label that has no edit, then the nearest known
// name, then the full list of settings. It expects that the lookup has already failed, since the
// first test does not check whether the label can be set.
QString UnknownSetting(const ParameterTables& tables, const QString& name) {
    const QString shown = name.trimmed();
    // A box the page shows but no edit changes: the name is right, the setting is not one.
    for (const QString& label : ConfigPageLabels())
        if (Key(label) == Key(shown))
            return label + QStringLiteral(" is shown on the page but cannot be set; the settings: ") +
                   SettingLabels().join(QStringLiteral(", "));
    // The candidates keep their own letter case while the typed name is folded. An empty name gets
    // no suggestion and falls through to the full list.
    const QStringList near = NamesNear(Key(shown), SettingNames(tables));
    if (!near.isEmpty() && !shown.isEmpty())
        return QStringLiteral("no setting \"") + name + QStringLiteral("\"; did you mean ") + near.first() +
               QLatin1Char('?');
    return QStringLiteral("no setting \"") + name + QStringLiteral("\"; the settings: ") +
           SettingLabels().join(QStringLiteral(", ")) +
           QStringLiteral(" (or their dictionary names or numbers)");
}

QString NotANumber(const QString& name, const QString& value) {
    return name + QStringLiteral(" takes a number, not \"") + value + QLatin1Char('"');
}

// The read-back holds the number sent (within the meter's rounding, as a recall confirms a line).
bool Confirms(const QString& sent, const QString& reply) {
    // The prefix gives the sent number the form of a reply, with its value after the second space,
    // so "40.0" is compared as "R 0 40.0".
    return ReadBackConfirms(QStringLiteral("R 0 ") + sent, reply);
}

// The read-back as the page writes that setting; a read-back without a value confirms nothing.
void TakeReadBack(ConfigSettingOutcome& outcome, const AppState& app, int parameter, const QString& sent,
                  const QString& reply, bool milliampCarriesTemperature = false) {
    const std::optional<ConfigPageEntry> entry =
        ConfigPageEntryForReply(app, parameter, reply, milliampCarriesTemperature);
    // A reply such as "NaN" counts as answered but not as read. The two flags are set before the
    // early return so that the caller can tell silence from a reply without a value.
    outcome.answered = !reply.isEmpty();
    outcome.read = entry && entry->read;
    if (!outcome.read)
        return;
    outcome.number = entry->number;
    outcome.unit = entry->unit;
    outcome.shownText = entry->unit.isEmpty() ? entry->text : entry->text + QLatin1Char(' ') + entry->unit;
    // An entry without a number stays unconfirmed here; RunEdit compares the text itself for the
    // rows sent as typed.
    outcome.confirmed = entry->number && Confirms(sent, reply);
}

ConfigSettingOutcome RunEdit(AppState& app, const ConfigSetting& setting, bool milliampCarriesTemperature) {
    const ConfigEditRow& row = *setting.row;
    ConfigSettingOutcome outcome;
    const ConfigEditOutcome edit = RunConfigEdit(app, row, setting.value, milliampCarriesTemperature);
    // Any kind but Set ends here with sent still false. An edit that was not refused outright is
    // reported as having no value, so the caller has a text to show in both cases.
    if (edit.kind != ConfigEditOutcome::Kind::Set) {
        outcome.refusal =
            edit.kind == ConfigEditOutcome::Kind::Refused ? edit.refusal : QStringLiteral("no value given");
        return outcome;
    }
    outcome.sent = true;
    // The frequency settings the page shows only through its frequency values: read once more.
    const QString reply = row.readBack.isEmpty() ? ReadSetting(app, row.parameter) : edit.reply;
    // The comparison uses the value as the edit table prepares it for this row, not the raw input,
    // because that is the form to expect in the read-back.
    const QString sent = ConfigEditValueFor(row, setting.value).value;
    TakeReadBack(outcome, app, row.parameter, sent, reply, milliampCarriesTemperature);
    // The meter password is a text: the read-back holds it as typed or not at all.
    if (row.sendAsTyped)
        outcome.confirmed = outcome.read && ReplyValueField(reply).trimmed() == sent.trimmed();
    // This replaces the verdict of TakeReadBack, which works on numbers and cannot confirm a text.
    // Blanks around either side are ignored, but letter case counts.
    return outcome;
}

ConfigSettingOutcome RunPipeId(AppState& app, const ConfigSetting& setting) {
    ConfigSettingOutcome outcome;
    // The size unit follows from the flow unit position, so a stale position in app.units would
    // give the edit the wrong word, "in" or "mm".
    const QString word = PipeUnitWord(SizeUnitName(app.unitTables, app.units.FlowUnitPosition));
    const PipeIdOutcome edit = RunPipeIdEdit(app, setting.value, word);
    outcome.sent = edit.set;
    // The typed value is brought to eight decimals before it is compared, so 2.067 is checked as
    // 2.06700000.
    TakeReadBack(outcome, app, PipeIdParameter, FixedDecimalsForMeter(ValueOfText(setting.value), 8),
                 edit.reply);
    return outcome;
}

ConfigSettingOutcome RunGasMix(AppState& app, const ConfigSetting& setting) {
    ConfigSettingOutcome outcome;
    // With firmware 4 the second box gives 184 + 1 = 185. A setting given as 497 is then refused
    // before anything is sent, while one given by its label has mixParameter 0 and passes.
    const int parameter = GasMixBase(app.run.FirmwareVersionNumber) + setting.mixBox;
    if (setting.mixParameter != 0 && setting.mixParameter != parameter) {
        outcome.refusal = QStringLiteral("this meter keeps the %1 share in parameter %2, not %3")
                              .arg(MixLabels[setting.mixBox])
                              .arg(parameter)
                              .arg(setting.mixParameter);
        return outcome;
    }
    const GasMixOutcome edit = RunGasMixEdit(app, setting.mixBox, setting.value);
    outcome.sent = edit.set;
    // Shares are compared with one decimal, so an input of 60 is checked as 60.0.
    TakeReadBack(outcome, app, parameter, FixedDecimalsForMeter(ValueOfText(setting.value), 1), edit.reply);
    return outcome;
}

// The unit lists as the page runs them: the set, then the units read again; the verdict is the
// unit the meter now reports.
ConfigSettingOutcome RunList(AppState& app, const ConfigSetting& setting) {
    const ConfigList& list = *setting.list;
    const int position = setting.position;
    ConfigSettingOutcome outcome;
    // This says that the request was handed over, not that the meter took it; the replies to the
    // sets below are dropped and the read that follows decides.
    outcome.sent = true;
    int taken = -1;
    switch (list.parameter) {
    case FlowUnitParameter:
    case TemperatureUnitParameter:
    case PressureUnitParameter: {
        // The flow unit's list position has to be translated into the meter's code, while the
        // temperature and pressure requests take the position itself.
        QString request;
        if (list.parameter == FlowUnitParameter)
            request = FlowUnitRequest(PositionToUnitCode(position).value_or(0));
        else if (list.parameter == TemperatureUnitParameter)
            request = TemperatureUnitRequest(position);
        else
            request = PressureUnitRequest(position);
        SetSetting(app, request);
        // This is a reference into the shared unit state, so the assignments below change
        // app.units itself and RefreshUnits can write its result through it.
        int& unit = list.parameter == FlowUnitParameter          ? app.units.FlowUnitPosition
                    : list.parameter == TemperatureUnitParameter ? app.units.TemperatureUnitCode
                                                                 : app.units.PressureUnitCode;
        // A unit the meter did not report must not pass for the one it had before.
        const int before = unit;
        unit = -1;
        RefreshUnits(app);
        outcome.answered = unit >= 0;
        taken = unit;
        // Without a new value the old unit is put back, so a lost reply does not leave -1 in the
        // shared state for later readers.
        if (!outcome.answered)
            unit = before;
        break;
    }
    default: {
        QString request;
        if (list.parameter == GasParameter)
            request = GasRequest(GasCodeForItem(position).value_or(0));
        else if (list.parameter == 31)
            request = MilliampDataRequest(position);
        else if (list.parameter == 249)
            request = FaultActionRequest(position);
        else if (list.parameter == 243)
            request = OutputSelectRequest(position);
        else
            request = DisplayLineRequest(list.parameter, position);
        SetSetting(app, request);
        // A read-back without a value (no reply, "NaN", no number) chooses no entry.
        const std::optional<ConfigPageEntry> entry =
            ConfigPageEntryForReply(app, list.parameter, ReadSetting(app, list.parameter), false);
        // The entry is used without a test, so a parameter added to the lists must also have a box
        // on the page; otherwise there is no entry to read from.
        outcome.answered = entry->answered;
        outcome.read = entry->read;
        outcome.number = entry->number;
        outcome.shownText = entry->text;
        // An empty position compares unequal to any number, so a reply without a value, or with a
        // code outside the list, is not confirmed.
        outcome.confirmed = entry->position == position;
        return outcome;
    }
    }
    outcome.read = outcome.answered;
    outcome.confirmed = outcome.answered && taken == position;
    // A unit the meter reports beyond the end of the list still counts as answered; the bounds
    // test keeps it from indexing past the entries.
    if (outcome.answered)
        outcome.shownText = taken >= 0 && taken < list.entries.size() ? list.entries[taken]
                                                                      : QStringLiteral("(not in the list)");
    return outcome;
}

} // namespace

// The groups are tried in a fixed order, Pipe ID, edit rows, mix shares, then lists, and the first
// name that matches decides. A bad value for a matched name gives an error at once instead of
// trying later groups.
ConfigSettingLookup LookUpConfigSetting(const ParameterTables& tables, const QString& name,
                                        const QString& value) {
    ConfigSettingLookup lookup;
    ConfigSetting setting;
    setting.value = value;
    // Fills exactly one side of the result, the setting or the error. Since the whole text must be
    // a number, "12abc" is turned down here and not cut to 12.
    const auto numeric = [&](ConfigSetting found) {
        // The meter password is a text; every other edit a number.
        if (!(found.row && found.row->sendAsTyped) && !IsNumericText(value)) {
            lookup.error = NotANumber(found.name, value);
            return;
        }
        lookup.setting = std::move(found);
    };

    if (Names(tables, name, QStringLiteral("Pipe ID"), PipeIdParameter)) {
        setting.kind = ConfigSetting::Kind::PipeId;
        setting.name = QStringLiteral("Pipe ID");
        numeric(setting);
        return lookup;
    }
    for (const ConfigEditRow& row : ConfigEditRows()) {
        if (!Names(tables, name, row.label, row.parameter))
            continue;
        setting.kind = ConfigSetting::Kind::Edit;
        // The setting keeps a pointer into the table, as it does for a list below, so the tables
        // must outlive the setting and must not be rebuilt while it is in use.
        setting.row = &row;
        setting.name = Shown(row.label);
        numeric(setting);
        return lookup;
    }
    for (int box = 0; box < 2; ++box) {
        bool number = false;
        const int asNumber = name.trimmed().toInt(&number);
        // The firmware is not known here, so the numbers of both layouts are accepted: 185 and 497
        // both mean box 1. RunGasMix later checks the number against the meter's own layout.
        const bool byNumber =
            number && (asNumber == MixParameters[0][box] || asNumber == MixParameters[1][box]);
        if (!byNumber && Key(name) != Key(MixLabels[box]))
            continue;
        setting.kind = ConfigSetting::Kind::GasMix;
        setting.mixBox = box;
        setting.mixParameter = byNumber ? asNumber : 0;
        setting.name = MixLabels[box];
        numeric(setting);
        return lookup;
    }
    for (const ConfigList& list : ConfigLists()) {
        if (!Names(tables, name, list.name, list.parameter, list.aliases))
            continue;
        // The index of the matching text becomes the position that is sent and compared later, so
        // the order of the entries is part of their meaning.
        for (qsizetype i = 0; i < list.entries.size(); ++i)
            if (Key(value) == Key(list.entries[i])) {
                setting.kind = ConfigSetting::Kind::List;
                setting.list = &list;
                setting.position = static_cast<int>(i);
                setting.name = list.name;
                lookup.setting = setting;
                return lookup;
            }
        lookup.error =
            list.name + QStringLiteral(" takes one of: ") + list.entries.join(QStringLiteral(", "));
        return lookup;
    }
    lookup.error = UnknownSetting(tables, name);
    return lookup;
}

// The row is null for the pipe, mix and list kinds, so these do not ask for the service code.
bool NeedsServiceCode(const ConfigSetting& setting) {
    return setting.row != nullptr && setting.row->serviceOnly;
}

// Pass a setting that came from a successful lookup: a default-built one has the kind Edit with a
// null row, which RunEdit dereferences.
ConfigSettingOutcome RunConfigSetting(AppState& app, const ConfigSetting& setting,
                                      bool milliampCarriesTemperature) {
    switch (setting.kind) {
    case ConfigSetting::Kind::Edit:
        return RunEdit(app, setting, milliampCarriesTemperature);
    case ConfigSetting::Kind::PipeId:
        return RunPipeId(app, setting);
    case ConfigSetting::Kind::GasMix:
        return RunGasMix(app, setting);
    case ConfigSetting::Kind::List:
        break;
    }
    return RunList(app, setting);
}
