/*
 * Runs the configuration page's edits from a table in which a row gives the requests, the unit and
 * the form of the shown text for one setting. A caller finds a row by control or label and passes
 * it with the typed answer to RunConfigEdit, which converts or refuses the answer, sets it, reads
 * it back and formats the reply. The pipe size and the gas mix have procedures of their own,
 * because their requests carry a fixed number of decimals. An empty answer ends an edit before
 * anything is sent. The follow-up named in a row's then member is left to the caller.
 */
#include "core/configuration/ConfigEditTable.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/app/TypedReads.h"
#include "core/configuration/ConfigPage.h"
#include "core/configuration/ConfigRequests.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/link/Frames.h"
#include "core/tables/NumberText.h"

namespace {

using Shown = ConfigEditShown;
using Unit = ConfigUnit;
using Then = ConfigEditThen;

// The set's prefix and the read-back are kept as the meter has always received them: some
// read-backs carry a blank before the CR.
ConfigEditRow Row(const char* control, int parameter, const char* prompt, const char* setPrefix,
                  const char* readBack, Shown shown, Unit unit, Then then = Then::Nothing) {
    ConfigEditRow row;
    row.control = QString::fromLatin1(control);
    // The label is the page's: set takes the names show prints.
    row.label = ConfigPageLabelFor(row.control);
    // The number only describes the row; the requests come from setPrefix and readBack, so a
    // changed parameter has to be changed in all three.
    row.parameter = parameter;
    row.prompt = QString::fromLatin1(prompt);
    row.title = ValuePromptTitle;
    row.setPrefix = QString::fromLatin1(setPrefix);
    row.readBack = QString::fromLatin1(readBack);
    row.shown = shown;
    row.unit = unit;
    row.then = then;
    return row;
}

std::vector<ConfigEditRow> BuildRows() {
    // Text_pu and Text_up have an empty read-back, so RunConfigEdit stops after their set;
    // Text_maxfreq is read back, but with Shown::None only the reply is kept and no text is made.
    std::vector<ConfigEditRow> rows{
        Row("Text_cutoff", 29, "Enter Cutoff in selected flow unit", "S 029 ", "R 029\r", Shown::ByMagnitude,
            Unit::Flow),
        Row("Text_filter", 300, "filter (0.1-1.0)", "S 300 ", "R 300\r", Shown::ByMagnitude, Unit::Seconds),
        Row("Text_kfact", 231, "Enter K factor", "S 231 ", "R 231\r", Shown::ByMagnitude, Unit::None),
        Row("Text_hiflolmt", 102, "Enter Hi Flow Alarm", "S 102 ", "R 102\r", Shown::ByMagnitude, Unit::Flow),
        Row("Text_loflolmt", 103, "Enter Lo Flow Alarm", "S 103 ", "R 103\r", Shown::Plain, Unit::Flow),
        Row("Text_hitmplmt", 104, "Enter Hi Temp Limit", "S 104 ", "R 104\r", Shown::ByMagnitude,
            Unit::Temperature),
        Row("Text_lotmplmt", 105, "Enter Lo Temp Limit", "S 105 ", "R 105 \r", Shown::ByMagnitude,
            Unit::Temperature),
        Row("Text_20maFlo", 25, "Enter 20 ma value for flow", "S 025 ", "R 025\r", Shown::ByMagnitude,
            Unit::Milliamp),
        Row("Text_4maFlo", 26, "Enter 4 ma value for flow", "S 026 ", "R 026\r", Shown::ByMagnitude,
            Unit::Milliamp),
        Row("Text_pressure", 35, "Enter reference pressure", "S 035 ", "R 035\r", Shown::Plain,
            Unit::Pressure, Then::FullRefresh),
        Row("Text_ref_temp", 37, "Reference Temperature", "S 037 ", "R 037\r", Shown::PlainFromSixth,
            Unit::Temperature, Then::FullRefresh),
        Row("Text_pswd", 42, "Enter new password:", "S 042 ", "R 042\r", Shown::Masked, Unit::None),
        Row("Text_maxflo", 44, "Maximum flow", "S 044 ", "R 044\r", Shown::MaxFlow, Unit::Flow,
            Then::FrequencyValues),
        Row("Text_maxfreq", 30, "Enter Max Freq", "S 030 ", "R 030 \r", Shown::None, Unit::None,
            Then::FrequencyValues),
        Row("Text_pu", 114, "Enter pulse per unit of flow", "S 114 ", "", Shown::None, Unit::None,
            Then::FrequencyValues),
        Row("Text_up", 115, "Enter units of flow per pulse", "S 115 ", "", Shown::None, Unit::None,
            Then::FrequencyValues),
    };
    // The password differs from the numeric rows: a number cannot keep leading zeros or letters,
    // so the answer is sent as typed.
    for (ConfigEditRow& row : rows) {
        if (row.control == QLatin1String("Text_pswd")) {
            row.title = QStringLiteral("Password setting");
            row.masked = true;
            row.sendAsTyped = true;
        }
    }
    return rows;
}

QString WithUnit(const QString& value, const QString& unit) {
    return value + QLatin1Char(' ') + unit;
}

QString LabelKey(QString label) {
    // The second trim below is needed for a blank before the colon: " Cutoff : " becomes "Cutoff
    // :", then "Cutoff ", then "cutoff".
    label = label.trimmed();
    if (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    return label.trimmed().toCaseFolded();
}

} // namespace

const std::vector<ConfigEditRow>& ConfigEditRows() {
    // Built once at the first call and not changed after it, so the row pointers handed out by the
    // two searches stay valid.
    static const std::vector<ConfigEditRow> rows = BuildRows();
    return rows;
}

const ConfigEditRow* ConfigEditRowForControl(const QString& control) {
    for (const ConfigEditRow& row : ConfigEditRows())
        if (row.control == control)
            return &row;
    return nullptr;
}

const ConfigEditRow* ConfigEditRowForLabel(const QString& label) {
    const QString key = LabelKey(label);
    // A blank text or a lone colon has an empty key, which would otherwise match a row whose label
    // is empty.
    if (key.isEmpty())
        return nullptr;
    for (const ConfigEditRow& row : ConfigEditRows())
        if (LabelKey(row.label) == key)
            return &row;
    return nullptr;
}

ConfigEditValue ConfigEditValueFor(const ConfigEditRow& row, const QString& answer) {
    // Numeric rows have no refusal: the answer is turned into a number and back into text, so the
    // meter is sent the number alone and not the words typed after it.
    if (!row.sendAsTyped)
        return {PlainNumberText(ValueOfText(answer)), {}};
    const QString refusal = TypedValueRefusal(answer);
    if (!refusal.isEmpty())
        return {{}, refusal};
    return {answer, {}};
}

QString ConfigEditShownText(const ConfigEditRow& row, const QString& reply, const ConfigUnitNames& units) {
    const QString unit = ConfigUnitName(row.unit, units);
    // A row without a unit shows the bare value, with no blank left at its end.
    const auto withUnit = [&](const QString& value) {
        return unit.isEmpty() ? value : WithUnit(value, unit);
    };
    switch (row.shown) {
    case Shown::ByMagnitude:
        return withUnit(FormatByMagnitude(ReplyNumber(reply)));
    case Shown::Plain:
        return withUnit(PlainNumberText(ReplyNumber(reply)));
    case Shown::PlainFromSixth:
        return withUnit(PlainNumberText(ReplyNumberFromSixth(reply)));
    case Shown::Masked:
        return MaskedText(ReplyValueField(reply));
    case Shown::MaxFlow:
        return QStringLiteral("Max Flow=") + withUnit(PlainNumberText(ReplyNumber(reply)));
    case Shown::None:
        break;
    }
    return {};
}

ConfigUnitNames CurrentEditUnitNames(const AppState& app, bool milliampCarriesTemperature) {
    // The names are taken from the application's state without asking the meter, so they are right
    // only while that state matches the meter's units.
    ConfigUnitNames names;
    names.flow = FlowUnitName(app.unitTables, app.units.FlowUnitPosition);
    names.size = SizeUnitName(app.unitTables, app.units.FlowUnitPosition);
    names.temperature = TemperatureUnitName(app.unitTables, app.units.TemperatureUnitCode);
    names.pressure = PressureUnitName(app.unitTables, app.units.PressureUnitCode);
    names.milliamp = MilliampUnitName(milliampCarriesTemperature, app.unitTables, app.units);
    return names;
}

ConfigEditOutcome RunConfigEdit(AppState& app, const ConfigEditRow& row, const QString& answer,
                                bool milliampCarriesTemperature) {
    ConfigEditOutcome outcome;
    if (answer.isEmpty())
        return outcome;
    const ConfigEditValue value = ConfigEditValueFor(row, answer);
    if (!value.refusal.isEmpty()) {
        outcome.kind = ConfigEditOutcome::Kind::Refused;
        outcome.refusal = value.refusal;
        return outcome;
    }
    // setPrefix ends with a blank, so value and CR complete the request: 12 for Text_cutoff goes
    // out as "S 029 12" and a CR.
    SetSetting(app, row.setPrefix + value.value + QLatin1Char('\r'));
    // Set tells that the request went out, whatever the meter answers; what the meter now holds is
    // told by the reply to the read-back.
    outcome.kind = ConfigEditOutcome::Kind::Set;
    if (row.readBack.isEmpty())
        return outcome;
    outcome.reply = Exchange(app, row.readBack);
    if (row.shown != Shown::None) {
        outcome.shows = true;
        outcome.shownText =
            ConfigEditShownText(row, outcome.reply, CurrentEditUnitNames(app, milliampCarriesTemperature));
    }
    return outcome;
}

QString PipeIdPrompt(const QString& pipeUnitWord) {
    return QStringLiteral("Enter Pipe Id in ") + pipeUnitWord;
}

PipeIdOutcome RunPipeIdEdit(AppState& app, const QString& answer, const QString& pipeUnitWord) {
    PipeIdOutcome outcome;
    if (answer.isEmpty())
        return outcome;
    outcome.reply = SetSetting(app, QStringLiteral("S 032 ") + FixedDecimalsForMeter(ValueOfText(answer), 8) +
                                        QLatin1Char('\r'));
    outcome.set = true;
    outcome.shownText = WithUnit(FormatByMagnitude(ReplyNumber(outcome.reply)), pipeUnitWord);
    return outcome;
}

GasMixOutcome RunGasMixEdit(AppState& app, int box, const QString& answer) {
    GasMixOutcome outcome;
    if (answer.isEmpty())
        return outcome;
    // The first parameter depends on the meter's firmware version and the second box is the
    // parameter after it, so box must be 0 or 1.
    const int parameter = GasMixBase(app.run.FirmwareVersionNumber) + box;
    const QString share = FixedDecimalsForMeter(ValueOfText(answer), 1);
    SetSetting(app, QStringLiteral("S %1 ").arg(parameter) + share + QLatin1Char('\r'));
    outcome.reply = Exchange(app, QStringLiteral("R %1\r").arg(parameter));
    outcome.set = true;
    // Shown from the read-back and not from the typed answer, so a share the meter did not take
    // appears as the meter holds it.
    outcome.shownText = FormatNumber(ReplyNumber(outcome.reply), QStringLiteral("0.0"));
    return outcome;
}
