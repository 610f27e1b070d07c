#include "core/configuration/ConfigSettings.h"

#include "core/app/AppState.h"
#include "core/app/TypedReads.h"
#include "core/configuration/ConfigFileLines.h"
#include "core/configuration/ConfigListRequests.h"
#include "core/configuration/ConfigRequests.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/tables/NumberText.h"
#include "core/tables/ParameterDictionary.h"
#include "core/tables/UnitTables.h"

namespace {

constexpr int FlowUnitParameter = 22;
constexpr int TemperatureUnitParameter = 38;
constexpr int PressureUnitParameter = 36;
constexpr int GasParameter = 28;
constexpr int PipeIdParameter = 32;
const QStringList MixLabels{QStringLiteral("Ch4"), QStringLiteral("Co2")};
// Where the two mix shares live, by firmware (below 5, from 5 on).
constexpr int MixParameters[2][2] = {{184, 185}, {496, 497}};

std::vector<ConfigList> BuildLists() {
    const QStringList lineEntries{"Flow", "Total", "Elapsed Time", "Temperature", "Alarm"};
    return {
        // The position is the flow unit position of the unit tables, not the meter's code.
        {QStringLiteral("Flow Unit"),
         FlowUnitParameter,
         {"SCFM",    "SCFH",  "NM3/hr", "NM3/min", "Kg/hr", "Kg/min", "Kg/sec", "Lbs/hr", "Lbs/min",
          "Lbs/sec", "NLPH",  "NLPM",   "MMSCFD",  "Lbs/d", "SLPM",   "NLPS",   "MSCFD",  "SM3/hr",
          "MT/hr",   "NM3/d", "MMSCFM", "SCFD",    "MCFD",  "SM3/M",  "SM3/D"}},
        {QStringLiteral("Temperature Unit"), TemperatureUnitParameter, {"Deg F", "Deg C"}},
        {QStringLiteral("Pressure Unit"), PressureUnitParameter, {"mmHG", "PSIA", "Bara"}},
        {QStringLiteral("Display 1 Line 1"), 52, lineEntries},
        {QStringLiteral("Display 1 Line 2"), 53, lineEntries},
        {QStringLiteral("Display 2 Line 1"), 54, lineEntries},
        {QStringLiteral("Display 2 Line 2"), 55, lineEntries},
        {QStringLiteral("Display Alternate"), 56, {"Alternate = Off", "Alternate = On"}},
        {QStringLiteral("4-20 mA Data"), 31, {"Flow", "Temp"}},
        {QStringLiteral("Fault Action"), 249, {"Not used", "3.6 mA", "21 mA"}},
        {QStringLiteral("Digital Output Select"),
         243,
         {"None", "Frequency Output", "High Flow Alarm", "Low Flow Alarm", "High Temperature Alarm",
          "Low Temperature Alarm"}},
        // The position is the item value, which chooses the gas code.
        {QStringLiteral("Gas"), GasParameter, {"Methane", "Air", "Digester Mix"}},
    };
}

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
    const QString& name = DictionaryEntry(tables, parameter).Name;
    if (name.isEmpty() || name == QLatin1String("END") || name == QLatin1String("Not used"))
        return {};
    return name;
}

// The name given is this setting's label, dictionary name or number.
bool Names(const ParameterTables& tables, const QString& given, const QString& label, int parameter) {
    const QString key = Key(given);
    if (key.isEmpty())
        return false;
    bool number = false;
    const int asNumber = given.trimmed().toInt(&number);
    if (number)
        return asNumber == parameter;
    const QString dictionary = DictionaryName(tables, parameter);
    return key == Key(label) || (!dictionary.isEmpty() && key == Key(dictionary));
}

QString SettingNames() {
    QStringList names{QStringLiteral("Pipe ID")};
    for (const ConfigEditRow& row : ConfigEditRows())
        names << Shown(row.label);
    names << MixLabels;
    for (const ConfigList& list : ConfigLists())
        names << list.name;
    return names.join(QStringLiteral(", "));
}

QString NotANumber(const QString& name, const QString& value) {
    return name + QStringLiteral(" takes a number, not \"") + value + QLatin1Char('"');
}

QString UnitOf(ConfigEditUnit unit, const ConfigEditUnitNames& names) {
    switch (unit) {
    case ConfigEditUnit::Flow:
        return names.flow;
    case ConfigEditUnit::Temperature:
        return names.temperature;
    case ConfigEditUnit::Pressure:
        return names.pressure;
    case ConfigEditUnit::Milliamp:
        return names.milliamp;
    case ConfigEditUnit::Seconds:
        return QStringLiteral("sec");
    case ConfigEditUnit::None:
        break;
    }
    return {};
}

// The read-back holds the number sent (within the meter's rounding, as a recall confirms a line).
bool Confirms(const QString& sent, const QString& reply) {
    return ReadBackConfirms(QStringLiteral("R 0 ") + sent, reply);
}

void TakeNumber(ConfigSettingOutcome& outcome, const QString& sent, const QString& reply, double number) {
    outcome.answered = !reply.isEmpty();
    if (outcome.answered)
        outcome.number = number;
    outcome.confirmed = Confirms(sent, reply);
}

int WholeNumber(const QString& reply) {
    return static_cast<int>(RoundHalfEven(ReplyNumber(reply)));
}

ConfigSettingOutcome RunEdit(AppState& app, const ConfigSetting& setting, bool milliampCarriesTemperature) {
    const ConfigEditRow& row = *setting.row;
    ConfigSettingOutcome outcome;
    const ConfigEditOutcome edit = RunConfigEdit(app, row, setting.value, milliampCarriesTemperature);
    if (edit.kind != ConfigEditOutcome::Kind::Set) {
        outcome.refusal =
            edit.kind == ConfigEditOutcome::Kind::Refused ? edit.refusal : QStringLiteral("no value given");
        return outcome;
    }
    outcome.sent = true;
    // The frequency settings the page shows only through its frequency values: read once more.
    const QString reply = row.readBack.isEmpty() ? ReadSetting(app, row.parameter) : edit.reply;
    const QString sent = ConfigEditValueFor(row, setting.value).value;
    if (row.sendAsTyped) {
        outcome.answered = !reply.isEmpty();
        outcome.confirmed = outcome.answered && ReplyValueField(reply).trimmed() == sent.trimmed();
        outcome.shownText = MaskedText(ReplyValueField(reply));
        return outcome;
    }
    const double number =
        row.shown == ConfigEditShown::PlainFromSixth ? ReplyNumberFromSixth(reply) : ReplyNumber(reply);
    TakeNumber(outcome, sent, reply, number);
    outcome.unit = UnitOf(row.unit, CurrentEditUnitNames(app, milliampCarriesTemperature));
    outcome.shownText =
        edit.shows ? edit.shownText
                   : (outcome.unit.isEmpty() ? PlainNumberText(number)
                                             : PlainNumberText(number) + QLatin1Char(' ') + outcome.unit);
    return outcome;
}

ConfigSettingOutcome RunPipeId(AppState& app, const ConfigSetting& setting) {
    ConfigSettingOutcome outcome;
    const QString word = PipeUnitWord(SizeUnitName(app.unitTables, app.units.FlowUnitPosition));
    const PipeIdOutcome edit = RunPipeIdEdit(app, setting.value, word);
    outcome.sent = edit.set;
    TakeNumber(outcome, FixedDecimalsForMeter(ValueOfText(setting.value), 8), edit.reply,
               ReplyNumber(edit.reply));
    outcome.unit = word;
    outcome.shownText = edit.shownText;
    return outcome;
}

ConfigSettingOutcome RunGasMix(AppState& app, const ConfigSetting& setting) {
    ConfigSettingOutcome outcome;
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
    TakeNumber(outcome, FixedDecimalsForMeter(ValueOfText(setting.value), 1), edit.reply,
               ReplyNumber(edit.reply));
    outcome.unit = QStringLiteral("%");
    outcome.shownText = edit.shownText + QStringLiteral(" %");
    return outcome;
}

// The unit lists as the page runs them: the set, then the units read again; the verdict is the
// unit the meter now reports.
ConfigSettingOutcome RunList(AppState& app, const ConfigSetting& setting) {
    const ConfigList& list = *setting.list;
    const int position = setting.position;
    ConfigSettingOutcome outcome;
    outcome.sent = true;
    int taken = -1;
    switch (list.parameter) {
    case FlowUnitParameter:
    case TemperatureUnitParameter:
    case PressureUnitParameter: {
        QString request;
        if (list.parameter == FlowUnitParameter)
            request = FlowUnitRequest(PositionToUnitCode(position).value_or(0));
        else if (list.parameter == TemperatureUnitParameter)
            request = TemperatureUnitRequest(position);
        else
            request = PressureUnitRequest(position);
        SetSetting(app, request);
        int& unit = list.parameter == FlowUnitParameter          ? app.units.FlowUnitPosition
                    : list.parameter == TemperatureUnitParameter ? app.units.TemperatureUnitCode
                                                                 : app.units.PressureUnitCode;
        // A unit the meter did not report must not pass for the one it had before.
        const int before = unit;
        unit = -1;
        RefreshUnits(app);
        outcome.answered = unit >= 0;
        taken = unit;
        if (!outcome.answered)
            unit = before;
        break;
    }
    case GasParameter: {
        SetSetting(app, GasRequest(GasCodeForItem(position).value_or(0)));
        const QString reply = ReadSetting(app, GasParameter);
        outcome.answered = !reply.isEmpty();
        taken = GasListPosition(WholeNumber(reply)).value_or(-1);
        break;
    }
    default: {
        QString request;
        if (list.parameter == 31)
            request = MilliampDataRequest(position);
        else if (list.parameter == 249)
            request = FaultActionRequest(position);
        else if (list.parameter == 243)
            request = OutputSelectRequest(position);
        else
            request = DisplayLineRequest(list.parameter, position);
        SetSetting(app, request);
        const QString reply = ReadSetting(app, list.parameter);
        outcome.answered = !reply.isEmpty();
        taken = outcome.answered ? WholeNumber(reply) : -1;
        break;
    }
    }
    outcome.confirmed = outcome.answered && taken == position;
    if (outcome.answered)
        outcome.shownText = taken >= 0 && taken < list.entries.size() ? list.entries[taken]
                                                                      : QStringLiteral("(not in the list)");
    return outcome;
}

} // namespace

const std::vector<ConfigList>& ConfigLists() {
    static const std::vector<ConfigList> lists = BuildLists();
    return lists;
}

const ConfigList& FlowUnitList() {
    return ConfigLists().front();
}

ConfigSettingLookup LookUpConfigSetting(const ParameterTables& tables, const QString& name,
                                        const QString& value) {
    ConfigSettingLookup lookup;
    ConfigSetting setting;
    setting.value = value;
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
        setting.row = &row;
        setting.name = Shown(row.label);
        numeric(setting);
        return lookup;
    }
    for (int box = 0; box < 2; ++box) {
        bool number = false;
        const int asNumber = name.trimmed().toInt(&number);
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
        if (!Names(tables, name, list.name, list.parameter))
            continue;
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
    lookup.error = QStringLiteral("no setting \"") + name + QStringLiteral("\"; the settings: ") +
                   SettingNames() + QStringLiteral(" (or their dictionary names or numbers)");
    return lookup;
}

bool NeedsServiceCode(const ConfigSetting& setting) {
    return setting.row != nullptr && setting.row->serviceOnly;
}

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
