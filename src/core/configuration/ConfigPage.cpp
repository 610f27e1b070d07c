/*
 * Asks the meter for its settings one parameter at a time and turns each reply into an entry with
 * the number, its text and the string the screen's box shows. Row tables say what to ask and how
 * to format it. EntryFromReply formats without touching the meter; PageReader sends the request
 * and hands the entry to the caller's view. Order matters: unit codes come before the values that
 * carry units, the 4-20 mA data selection before the 4-20 mA values, and the gas before its mix
 * shares. ReadConfigPage runs the parts and regroups their entries by frame.
 */
#include "core/configuration/ConfigPage.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/app/TypedReads.h"
#include "core/configuration/ConfigLists.h"
#include "core/configuration/ConfigRequests.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/configuration/ConfigUnits.h"
#include "core/link/ReplyText.h"
#include "core/tables/NumberText.h"
#include "core/tables/UnitTables.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

constexpr int ElapsedTimeChannel = 14;
constexpr int MilliampDataParameter = 31;
const QString NoResponse = QStringLiteral("no response");
const QString NotANumber = QStringLiteral("NaN");

// The screen's frames, in the order the page lists them.
enum Section : int {
    // These values index the array of sections in ReadConfigPage, so they must run from 0 without
    // gaps, and SectionCount must stay last.
    ProcessVariables,
    CurrentAlarms,
    MeterSettings,
    AlarmLimits,
    UnitSelect,
    Display,
    MilliampOutputs,
    FaultAction,
    DigitalOutput,
    FrequencyOutput,
    Gas,
    Meter,
    SectionCount,
};

// The title is also the key by which ReadConfigPage puts an entry back into its frame, so two
// frames must not share one: the entries of both would land in the earlier frame.
QString SectionTitle(int section) {
    switch (section) {
    case ProcessVariables:
        return QStringLiteral("Process Variables");
    case CurrentAlarms:
        return QStringLiteral("Current Alarms");
    case MeterSettings:
        return QStringLiteral("Meter Settings");
    case AlarmLimits:
        return QStringLiteral("Alarm Limits");
    case UnitSelect:
        return QStringLiteral("Unit Select");
    case Display:
        return QStringLiteral("Display");
    case MilliampOutputs:
        return QStringLiteral("4-20 mA Outputs");
    case FaultAction:
        return QStringLiteral("Fault Action");
    case DigitalOutput:
        return QStringLiteral("Digital Output Select");
    case FrequencyOutput:
        return QStringLiteral("Frequency Output Configuration");
    case Gas:
        // This title comes from the brand profile, so it can differ between brands; compare with
        // SectionTitle(Gas), not with a fixed text.
        return CurrentBrandProfile().GasFrameCaption;
    }
    return QStringLiteral("Meter");
}

// How a box writes its value.
enum class Shown {
    ByMagnitude, // FormatByMagnitude
    Plain,       // the plain number text
    Pattern,     // the row's number pattern
    Whole,       // rounded to a whole number
    Text,        // the value field as it came
    Masked,      // one mask character per character of the value field
    List,        // the entry the value selects (the list table gives control and label)
};

using Unit = ConfigUnit;

// One box of the screen: what to ask for and how to show the answer. Rows name just the fields
// that differ from these defaults. A List row leaves control and label empty, because
// EntryFromReply takes both from the list table, and its parameter must therefore have a list
// there.
struct PageRow {
    const char* control = "";
    Section section = Meter;
    const char* label = "";
    int parameter = 0;
    Shown shown = Shown::ByMagnitude;
    Unit unit = Unit::None;
    const char* literal = "";      // a unit text of the box's own, in place of `unit`
    const char* pattern = "";      // of Shown::Pattern
    const char* prefix = "";       // written before the value in the box
    const char* noReply = nullptr; // the box without a reply, when not the prefix and "no response"
    bool fromSixth = false;        // the number from at most ten characters from the reply's sixth on
    bool unitInBox = true;         // the box writes the unit too (the mix shares do not)
};

// The live refresh, in the screen's order; the elapsed time and the total have reads of their own.
constexpr int ElapsedTimeParameter = 21;
constexpr int TotalParameter = 20;
// The elapsed time and total rows name no format, because PageReader::Elapsed and
// PageReader::Total do their formatting. They still stand here to keep their place in the reading
// order and to be found by label and by parameter.
const std::array<PageRow, 7> LiveRows{{
    {.control = "Text_csv",
     .section = ProcessVariables,
     .label = "CSV",
     .parameter = 15,
     .shown = Shown::Pattern,
     .literal = "V",
     .pattern = "0.00000"},
    {.control = "Text_elapsed",
     .section = ProcessVariables,
     .label = "Elapsed Time",
     .parameter = ElapsedTimeParameter},
    {.control = "Text_vel",
     .section = ProcessVariables,
     .label = "Massflow",
     .parameter = 7,
     .shown = Shown::Pattern,
     .literal = "Kg/Hr",
     .pattern = "0.##"},
    {.control = "Text_flo_eng",
     .section = ProcessVariables,
     .label = "Flow",
     .parameter = 0,
     .shown = Shown::Pattern,
     .unit = Unit::Flow,
     .pattern = "0.###"},
    {.control = "Text_total", .section = ProcessVariables, .label = "Total", .parameter = TotalParameter},
    {.control = "Text_temp",
     .section = ProcessVariables,
     .label = "Temperature",
     .parameter = 12,
     .shown = Shown::Pattern,
     .unit = Unit::Temperature,
     .pattern = "0.##"},
    {.control = "Text_alarm",
     .section = ProcessVariables,
     .label = "Alarm",
     .parameter = 13,
     .shown = Shown::Text,
     .prefix = "Alarm:",
     .noReply = "Alarm=no response"},
}};

// The full refresh up to the frequency values, in the screen's order.
const std::array<PageRow, 25> SettingRows{{
    {.section = Display, .parameter = 52, .shown = Shown::List},
    {.section = Display, .parameter = 53, .shown = Shown::List},
    {.section = Display, .parameter = 54, .shown = Shown::List},
    {.section = Display, .parameter = 55, .shown = Shown::List},
    {.section = Display, .parameter = 56, .shown = Shown::List},
    {.control = "Text_cutoff",
     .section = MeterSettings,
     .label = "Cutoff",
     .parameter = 29,
     .unit = Unit::Flow},
    {.control = "Text_pipe_id",
     .section = MeterSettings,
     .label = "Pipe ID",
     .parameter = 32,
     .unit = Unit::Size},
    {.control = "Text_pressure",
     .section = MeterSettings,
     .label = "Ref.Pressure",
     .parameter = 35,
     .unit = Unit::Pressure},
    {.control = "Text_ref_temp",
     .section = MeterSettings,
     .label = "Ref.Temp",
     .parameter = 37,
     .unit = Unit::Temperature,
     .fromSixth = true},
    {.control = "Text_filter",
     .section = MeterSettings,
     .label = "Filter",
     .parameter = 300,
     .shown = Shown::Pattern,
     .literal = "Sec",
     .pattern = "0.0"},
    {.control = "Text_density",
     .section = MeterSettings,
     .label = "Density",
     .parameter = 43,
     .literal = "Kg/M3"},
    {.control = "Text_serial_nb",
     .section = MeterSettings,
     .label = "Serial Nb.",
     .parameter = 34,
     .shown = Shown::Text},
    {.control = "Text_mb_sn",
     .section = MeterSettings,
     .label = "main sn.",
     .parameter = 391,
     .shown = Shown::Text},
    {.control = "Text_bb_sn",
     .section = MeterSettings,
     .label = "bridge sn.",
     .parameter = 392,
     .shown = Shown::Text},
    {.control = "Text_sns_sn",
     .section = MeterSettings,
     .label = "Sensor sn.",
     .parameter = 393,
     .shown = Shown::Text},
    {.control = "Text_hiflolmt",
     .section = AlarmLimits,
     .label = "High Flow Limit",
     .parameter = 102,
     .unit = Unit::Flow},
    {.control = "Text_loflolmt",
     .section = AlarmLimits,
     .label = "Low Flow Limit",
     .parameter = 103,
     .unit = Unit::Flow},
    {.control = "Text_hitmplmt",
     .section = AlarmLimits,
     .label = "High Temp Limit",
     .parameter = 104,
     .unit = Unit::Temperature,
     .fromSixth = true},
    {.control = "Text_lotmplmt",
     .section = AlarmLimits,
     .label = "Low Temp Limit",
     .parameter = 105,
     .unit = Unit::Temperature,
     .fromSixth = true},
    {.control = "Text_kfact", .section = MeterSettings, .label = "Kfact", .parameter = 231},
    {.section = MilliampOutputs, .parameter = MilliampDataParameter, .shown = Shown::List},
    {.control = "Text_20maFlo",
     .section = MilliampOutputs,
     .label = "20 mA",
     .parameter = 25,
     .unit = Unit::Milliamp},
    {.control = "Text_4maFlo",
     .section = MilliampOutputs,
     .label = "4 mA",
     .parameter = 26,
     .unit = Unit::Milliamp},
    {.section = FaultAction, .parameter = 249, .shown = Shown::List},
    {.section = DigitalOutput, .parameter = 243, .shown = Shown::List},
}};

// A table of its own, because ReadConfigFrequencyValues can reread these four without the other
// settings. The maximum flow follows the meter's flow unit, while the two pulse values carry no
// unit.
const std::array<PageRow, 4> FrequencyRows{{
    {.control = "Text_maxfreq",
     .section = FrequencyOutput,
     .label = "Max Freq",
     .parameter = 30,
     .shown = Shown::Plain,
     .literal = "Hz",
     .prefix = "Max Freq="},
    {.control = "Text_maxflo",
     .section = FrequencyOutput,
     .label = "Max Flow",
     .parameter = 44,
     .shown = Shown::Plain,
     .unit = Unit::Flow,
     .prefix = "Max Flow="},
    {.control = "Text_pu",
     .section = FrequencyOutput,
     .label = "Pulse per Unit",
     .parameter = 114,
     .shown = Shown::Plain,
     .prefix = "Pulse per Unit="},
    {.control = "Text_up",
     .section = FrequencyOutput,
     .label = "Unit per Pulse",
     .parameter = 115,
     .shown = Shown::Plain,
     .prefix = "Unit per Pulse="},
}};

// ReadConfigSettings picks these rows by index: 0 must stay the firmware version, whose text
// decides where the gas mix is read, and 1 the password.
const std::array<PageRow, 2> VersionRows{{
    {.control = "Text_main_version",
     .section = Meter,
     .label = "Firmware Version",
     .parameter = 23,
     .shown = Shown::Text,
     .prefix = "Firmware Version: "},
    // Never the password itself: one mask character per character, as the screen shows it.
    {.control = "Text_pswd", .section = Meter, .label = "Password", .parameter = 42, .shown = Shown::Masked},
}};

constexpr int GasParameter = 28;
// Not part of RowTables, so RowForParameter returns it through a case of its own and
// ConfigPageLabels gets the gas label from the list table.
const PageRow GasRow{.section = Gas, .parameter = GasParameter, .shown = Shown::List};
// The parameter is the firmware's base plus the share's number.
const std::array<PageRow, 2> MixRows{{
    {.control = "Text_mix_pct(0)",
     .section = Gas,
     .label = "Ch4",
     .shown = Shown::Pattern,
     .literal = "%",
     .pattern = "0.0",
     .unitInBox = false},
    {.control = "Text_mix_pct(1)",
     .section = Gas,
     .label = "Co2",
     .shown = Shown::Pattern,
     .literal = "%",
     .pattern = "0.0",
     .unitInBox = false},
}};
// The gas limit's verdict shows in the caption of the mix frame.
const PageRow GasLimitRow{.control = "Frame_gas_mix",
                          .section = Gas,
                          .label = "Gas Limit",
                          .parameter = 222,
                          .shown = Shown::Whole};
// This row and the gas limit row stand outside RowTables: ConfigPageEntryForReply gives nothing
// for their parameters, and ConfigPageLabels has to add their labels by name.
const PageRow OptionWordRow{.control = "OptionBits",
                            .section = Meter,
                            .label = "Option Bits",
                            .parameter = 247,
                            .shown = Shown::Whole};

// The unit texts of the meter's units as last read; a unit whose code was not read has none, and
// the 4-20 mA values none while the quantity the output carries is not known.
ConfigUnitNames UnitsOf(const AppState& app, std::optional<bool> milliampCarriesTemperature) {
    const UnitState& units = app.units;
    const UnitTables& tables = app.unitTables;
    ConfigUnitNames names;
    // One code yields two names, since the size unit of the pipe ID follows the flow unit. Both
    // are looked up by the list position, not by the meter's code.
    if (units.FlowCodeRead) {
        names.flow = FlowUnitName(tables, units.FlowUnitPosition);
        names.size = SizeUnitName(tables, units.FlowUnitPosition);
    }
    if (units.TemperatureCodeRead)
        names.temperature = TemperatureUnitName(tables, *units.TemperatureCodeRead);
    if (units.PressureCodeRead)
        names.pressure = PressureUnitName(tables, *units.PressureCodeRead);
    // There are three cases: not known leaves the name empty, true takes the temperature name and
    // false the flow name. This must come after both are filled in; the chosen one may still be
    // empty when its own code was not read.
    if (milliampCarriesTemperature)
        names.milliamp = *milliampCarriesTemperature ? names.temperature : names.flow;
    return names;
}

// The total's unit depends on the flow unit, so the stored text counts only once the flow code has
// been read.
QString TotalUnitOf(const AppState& app) {
    return app.units.FlowCodeRead ? app.units.TotalUnitText : QString();
}

// A literal wins over the row's unit kind, so the density shows "Kg/M3" whatever units the meter
// is set to.
QString UnitText(const PageRow& row, const ConfigUnitNames& units) {
    return *row.literal != '\0' ? QString::fromLatin1(row.literal) : ConfigUnitName(row.unit, units);
}

QString WithUnit(const QString& value, const QString& unit) {
    return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

// Text, Masked and List rows do not reach this function, because EntryFromReply returns before
// formatting them; the empty result is just for completeness.
QString FormatFor(const PageRow& row, double value) {
    switch (row.shown) {
    case Shown::ByMagnitude:
        return FormatByMagnitude(value);
    case Shown::Plain:
        return PlainNumberText(value);
    case Shown::Pattern:
        return FormatNumber(value, QString::fromLatin1(row.pattern));
    case Shown::Whole:
        return QString::number(RoundHalfEven(value));
    default:
        break;
    }
    return {};
}

// Fills in what is known before the value is looked at. An entry is answered when the reply is not
// empty, which says nothing about whether it holds a usable value; that is what read is for. The
// parameter is passed separately because the mix rows have none of their own.
ConfigPageEntry BlankEntry(const PageRow& row, int parameter, const QString& reply) {
    ConfigPageEntry entry;
    entry.control = QString::fromLatin1(row.control);
    entry.section = SectionTitle(row.section);
    entry.label = QString::fromLatin1(row.label);
    entry.parameter = parameter;
    entry.answered = !reply.isEmpty();
    return entry;
}

// A list's value: the code of its first character, or its number rounded; nothing without one.
std::optional<long long> ListValue(const ConfigList& list, const QString& reply) {
    if (list.value == ConfigListValue::Code) {
        const QString field = ReplyValueField(reply);
        // The first character must be a digit before ReplyCode is asked, so an empty field or a
        // letter counts as no value instead of as some code.
        if (field.isEmpty() || field[0] < QLatin1Char('0') || field[0] > QLatin1Char('9'))
            return std::nullopt;
        return ReplyCode(reply);
    }
    // A reply without a number gives nothing here, so it cannot be mistaken for position 0, which
    // is a real entry in the lists.
    const std::optional<double> number = ReplyReading(reply);
    if (!number)
        return std::nullopt;
    return RoundHalfEven(*number);
}

// A list entry for the value the meter gave; a value beyond the list shows its number and selects
// nothing new.
void TakeListValue(ConfigPageEntry& entry, const ConfigList& list, std::optional<long long> value) {
    // The entry counts as read even when the value lies beyond the list, so test position before
    // using it as an index. For the pressure unit, 1 gives position 1 and the text "PSIA", while 7
    // gives no position and the text "7".
    entry.read = value.has_value();
    if (!value)
        return;
    entry.number = static_cast<double>(*value);
    entry.position = ConfigListPosition(list, *value);
    entry.text = entry.position ? list.entries[*entry.position] : QString::number(*value);
    entry.shown = entry.text;
}

// What a box shows for `reply`: pure, so the page and a set's read-back share it.
ConfigPageEntry EntryFromReply(const PageRow& row, int parameter, const QString& reply,
                               const ConfigUnitNames& units) {
    ConfigPageEntry entry = BlankEntry(row, parameter, reply);
    const QString prefix = QString::fromLatin1(row.prefix);
    switch (row.shown) {
    case Shown::List: {
        // Dereferenced without a test, so each List row needs a parameter that ConfigLists()
        // knows.
        const ConfigList& list = *ConfigListForParameter(parameter);
        entry.control = list.control;
        entry.label = list.name;
        TakeListValue(entry, list, ListValue(list, reply));
        return entry;
    }
    case Shown::Text:
    case Shown::Masked:
        // For a text, any reply at all counts as read, and number stays empty because nothing is
        // parsed.
        entry.read = entry.answered;
        entry.text = ReplyValueField(reply);
        // The mask has to replace the text before shown is built from it below, otherwise the box
        // would show the password's characters.
        if (row.shown == Shown::Masked)
            entry.text = MaskedText(entry.text);
        entry.shown = !entry.answered && row.noReply != nullptr ? QString::fromLatin1(row.noReply)
                                                                : prefix + entry.text;
        return entry;
    default:
        break;
    }
    // The entry keeps its unit even where the box leaves it out: a mix share has the unit "%" but
    // shows the bare number.
    entry.unit = UnitText(row, units);
    const QString boxUnit = row.unitInBox ? entry.unit : QString();
    // Only a number is a value: a "NaN" or a reply without a number never shows as the 0 it reads as.
    const QString numberText = row.fromSixth ? reply.mid(5, 10) : ReplyValueField(reply);
    // The text tested must be the same stretch the number is read from, which is why fromSixth
    // selects both. mid(5, 10) takes the sixth to the fifteenth character, so "ABCDE72.50" would
    // give "72.50".
    if (entry.answered && BeginsWithNumber(numberText) &&
        !numberText.contains(QLatin1String("nan"), Qt::CaseInsensitive)) {
        entry.read = true;
        entry.number = row.fromSixth ? ReplyNumberFromSixth(reply) : ReplyNumber(reply);
        entry.text = FormatFor(row, *entry.number);
        // For the maximum frequency, a text of "1000" becomes "Max Freq=1000 Hz".
        entry.shown = prefix + WithUnit(entry.text, boxUnit);
    } else {
        // Both failures leave read false and number empty, but the box tells them apart: a reply
        // without a number shows "Max Freq=NaN Hz", and no reply shows "Max Freq=no response" with
        // no unit.
        entry.shown = entry.answered ? prefix + WithUnit(NotANumber, boxUnit) : prefix + NoResponse;
    }
    return entry;
}

// Reads the page's rows through the screen's own requests and hands each entry on as it is read.
class PageReader {
public:
    // Keeps references to both arguments, so they must outlive the reader; the functions below
    // create one for the length of a single call.
    PageReader(AppState& app, const ConfigPageView& view) : app(app), view(view) {}

    ConfigPageEntry Row(const PageRow& row, int parameter,
                        std::optional<bool> milliampCarriesTemperature = {}) {
        const QString reply = ReadSetting(app, parameter);
        // The unit names are taken from AppState afresh for each row, so a change in the stored
        // unit codes applies from the next row on.
        return Show(EntryFromReply(row, parameter, reply, UnitsOf(app, milliampCarriesTemperature)));
    }
    ConfigPageEntry Row(const PageRow& row) { return Row(row, row.parameter); }

    ConfigPageEntry Show(const ConfigPageEntry& entry) {
        // The view may be empty. The entry is returned either way, because ReadConfigSettings and
        // ReadConfigGasSelection decide from it what to read next.
        if (view)
            view(entry);
        return entry;
    }

    ConfigPageEntry Elapsed(const PageRow& row) {
        // This read delivers a finished reading instead of a raw reply, so BlankEntry gets an
        // empty reply and answered is set from the reading afterwards.
        const DisplayReading elapsed = ReadParameterDisplay(app, row.parameter, ElapsedTimeChannel);
        ConfigPageEntry entry = BlankEntry(row, row.parameter, {});
        entry.answered = elapsed.reading.answered;
        entry.read = elapsed.reading.value.has_value();
        entry.number = elapsed.reading.value;
        entry.unit = QStringLiteral("Hrs");
        // The text is trimmed for use as a value, while the box keeps the blank: " 12.5" from the
        // channel gives the text "12.5" and shows " 12.5 Hrs".
        entry.text = entry.read ? elapsed.text.trimmed() : QString();
        // The channel leaves a blank of its own; the box adds " Hrs" to its failure text too.
        entry.shown = (entry.read ? elapsed.text : NotReadText(elapsed)) + QStringLiteral(" Hrs");
        return Show(entry);
    }

    // A total the meter gives as a text is shown as it came; a "NaN" is no value.
    ConfigPageEntry Total(const PageRow& row) {
        const QString reply = ReadSetting(app, row.parameter);
        ConfigPageEntry entry = BlankEntry(row, row.parameter, reply);
        const QString total = ReplyValueField(reply);
        const QString unit = TotalUnitOf(app);
        // The order of these branches matters. A number is taken first, then an empty field or a
        // "nan" is turned away, and what remains is accepted as a text, so moving the last branch
        // up would let a "nan" pass as a value.
        if (!entry.answered) {
            entry.shown = NoResponse;
        } else if (IsNumericText(total)) {
            entry.read = true;
            entry.number = ValueOfText(total);
            entry.text = FormatByMagnitude(*entry.number);
            entry.unit = unit;
            entry.shown = WithUnit(entry.text, unit);
        } else if (total.trimmed().isEmpty() || total.contains(QLatin1String("nan"), Qt::CaseInsensitive)) {
            entry.unit = unit;
            entry.shown = WithUnit(NotANumber, unit);
        } else {
            // Read without a number: a text such as "OVER" is shown with no unit and number stays
            // empty, so a caller must test number even when read is true.
            entry.read = true;
            entry.text = total;
            entry.shown = total;
        }
        return Show(entry);
    }

private:
    AppState& app;
    const ConfigPageView& view;
};

// The firmware version number of a reply to "R 23": the number after its first "V".
double FirmwareNumberOf(const QString& reply) {
    // The search is for a capital V. Without one the whole text is taken as the number, so both
    // "V5.1" and "5.1" stand for the same version.
    const qsizetype v = reply.indexOf(QLatin1Char('V'));
    return v >= 0 ? ValueOfText(reply.mid(v + 1)) : ValueOfText(reply);
}

// The rows of the page's boxes that read one parameter each.
const std::array<std::span<const PageRow>, 4> RowTables{
    std::span<const PageRow>(LiveRows), std::span<const PageRow>(SettingRows),
    std::span<const PageRow>(FrequencyRows), std::span<const PageRow>(VersionRows)};

// The mix rows cannot be found here. Their parameter depends on the firmware, and the 0 they hold
// by default is the parameter of the live flow row.
const PageRow* RowForParameter(int parameter) {
    for (const std::span<const PageRow> rows : RowTables)
        for (const PageRow& row : rows)
            if (row.parameter == parameter)
                return &row;
    return parameter == GasParameter ? &GasRow : nullptr;
}

} // namespace

// The range is tested while the number is still a double, because converting one that does not fit
// an int is undefined. An entry that was not read is never a mix.
bool IsDigesterMixEntry(const ConfigPageEntry& gas) {
    return gas.read && gas.number && *gas.number >= 0 && *gas.number <= 255 &&
           IsDigesterMixCode(static_cast<int>(*gas.number));
}

// A "NaN" or an unanswered box makes this false. A page without entries counts as all read, as
// std::all_of is true for an empty range.
bool ConfigPage::AllRead() const {
    return std::all_of(entries.cbegin(), entries.cend(), [](const ConfigPageEntry& e) { return e.read; });
}

// This looks at answered, not at read, so it tells a silent meter from one that replies with
// unusable values: a page holding a single "NaN" is neither all read nor none read. A page without
// entries gives true here as well.
bool ConfigPage::NoneRead() const {
    return std::none_of(entries.cbegin(), entries.cend(),
                        [](const ConfigPageEntry& e) { return e.answered; });
}

// Sends no request: it shows the unit codes already stored in AppState, so ReadUnitCodes has to
// run first for them to be current. A code that was not read gives an entry that is neither
// answered nor read.
void ShowConfigUnits(const AppState& app, const ConfigPageView& view) {
    const UnitState& units = app.units;
    const std::array<std::pair<int, std::optional<int>>, 3> codes{{
        {22, units.FlowCodeRead},
        {38, units.TemperatureCodeRead},
        {36, units.PressureCodeRead},
    }};
    for (const auto& [parameter, code] : codes) {
        const ConfigList& list = *ConfigListForParameter(parameter);
        ConfigPageEntry entry;
        entry.control = list.control;
        entry.section = SectionTitle(UnitSelect);
        entry.label = list.name;
        entry.parameter = parameter;
        entry.answered = code.has_value();
        // The stored values are the meter's codes. For the flow unit, ConfigListPosition
        // translates the code into a list position; the other two codes are positions already.
        TakeListValue(entry, list, code);
        if (view)
            view(entry);
    }
}

void ReadConfigProcessVariables(AppState& app, const ConfigPageView& view) {
    PageReader page(app, view);
    for (const PageRow& row : LiveRows) {
        // These two rows must be caught before the general case, which would read them as plain
        // numbers and lose the hours unit, the total's unit and a total given as a text.
        if (row.parameter == ElapsedTimeParameter)
            page.Elapsed(row);
        else if (row.parameter == TotalParameter)
            page.Total(row);
        else
            page.Row(row);
    }
}

void ReadConfigAlarms(AppState& app, const ConfigPageView& view) {
    const QString reply = ReadSetting(app, 106);
    // The decoder is told whether there was a reply, since its lines go into the box in both
    // cases.
    const ConfigAlarmList alarms = DecodeConfigAlarms(reply, !reply.isEmpty());
    ConfigPageEntry entry;
    entry.control = QStringLiteral("lblAlarms");
    entry.section = SectionTitle(CurrentAlarms);
    entry.label = QStringLiteral("Alarms");
    entry.parameter = 106;
    entry.answered = !reply.isEmpty();
    // Any reply counts as read, even one without an alarm word; number is then empty while the
    // lines are still filled in.
    entry.read = entry.answered;
    if (alarms.word)
        entry.number = *alarms.word;
    entry.lines = alarms.lines;
    // The text joins the alarms into one line and is empty without a reply; the box below puts
    // each on a line of its own.
    entry.text = entry.read ? alarms.lines.join(QStringLiteral("; ")) : QString();
    entry.shown = alarms.lines.join(QLatin1Char('\n'));
    if (view)
        view(entry);
}

void ReadConfigSettings(AppState& app, const ConfigPageView& view) {
    PageReader page(app, view);
    // The 4-20 mA values carry the unit of the quantity the output carries, once that is read.
    std::optional<bool> milliampCarriesTemperature;
    // The row of parameter 31 must stand before those of 25 and 26 in SettingRows, because its
    // value is passed on to the rows that follow. With 0 they carry the flow unit, with 1 the
    // temperature unit, and if it was not read they show no unit.
    for (const PageRow& row : SettingRows) {
        const ConfigPageEntry entry = page.Row(row, row.parameter, milliampCarriesTemperature);
        // The number can be used without a further test, since TakeListValue sets it whenever it
        // sets read.
        if (row.parameter == MilliampDataParameter && entry.read)
            milliampCarriesTemperature = *entry.number != 0;
    }
    ReadConfigFrequencyValues(app, view);
    // Kept because its text supplies the version for the gas mix below. When the meter does not
    // answer, the version stored in AppState is used instead.
    const ConfigPageEntry firmware = page.Row(VersionRows[0]);
    page.Row(VersionRows[1]);
    // Older firmware keeps the mix elsewhere: the version just read decides where.
    ReadConfigGasSelection(
        app, firmware.answered ? FirmwareNumberOf(firmware.text) : app.run.FirmwareVersionNumber, view);
    ReadConfigOptionWord(app, view);
}

void ReadConfigFrequencyValues(AppState& app, const ConfigPageView& view) {
    PageReader page(app, view);
    for (const PageRow& row : FrequencyRows)
        page.Row(row);
}

void ReadConfigGasSelection(AppState& app, double firmwareVersionNumber, const ConfigPageView& view) {
    PageReader page(app, view);
    const ConfigPageEntry gas = page.Row(GasRow);
    // For methane, air or an unread gas the function ends here, so the page then has no entries
    // for the mix shares or the gas limit.
    if (!IsDigesterMixEntry(gas))
        return;
    // The shares lie in two consecutive parameters: the base holds Ch4 and the base plus one Co2,
    // in the order of MixRows.
    const int base = GasMixBase(firmwareVersionNumber);
    for (int share = 0; share < 2; ++share)
        page.Row(MixRows[static_cast<std::size_t>(share)], base + share);
    ReadConfigGasLimit(app, view);
}

void ReadConfigGasLimit(AppState& app, const ConfigPageView& view) {
    PageReader(app, view).Row(GasLimitRow);
}

void ReadConfigPasswordLevel(AppState& app, const ConfigPageView& view) {
    const QString reply = ReadSetting(app, 17);
    ConfigPageEntry entry;
    entry.control = QStringLiteral("lblPasswordLevel");
    entry.section = SectionTitle(Meter);
    entry.label = QStringLiteral("Password Level");
    entry.parameter = 17;
    entry.answered = !reply.isEmpty();
    // A level is a whole number of 64 bits; a number beyond that is no level.
    const std::optional<long long> level = ReplyAccessLevel(reply);
    entry.read = level.has_value();
    if (level) {
        // A double holds whole numbers exactly only up to 2 to the power of 53, so the text is
        // made from the integer and keeps all its digits.
        entry.number = static_cast<double>(*level);
        entry.text = QString::number(*level);
    }
    // The three outcomes look like "Password Level:2", "Password Level:NaN" for a reply without a
    // level, and "Password Level:no response".
    entry.shown = QStringLiteral("Password Level:") + (entry.read       ? entry.text
                                                       : entry.answered ? NotANumber
                                                                        : NoResponse);
    if (view)
        view(entry);
}

void ReadConfigOptionWord(AppState& app, const ConfigPageView& view) {
    PageReader(app, view).Row(OptionWordRow);
}

ConfigPage ReadConfigPage(AppState& app) {
    // Entries arrive in reading order, which is not the page's order: the units are read first but
    // belong to the fifth frame, and the display lines are read before the meter settings. One
    // bucket for each section puts this right and keeps the reading order within a frame.
    std::array<QList<ConfigPageEntry>, SectionCount> sections;
    QList<ConfigPageEntry> read;
    // Captures the local list by reference, so this view must not be kept by anything that
    // outlives the call.
    const ConfigPageView collect = [&read](const ConfigPageEntry& entry) { read.append(entry); };
    // The unit names come from the meter's unit codes, which the screen has read before it opens.
    ReadUnitCodes(app);
    // Has to follow ReadUnitCodes and come before the other reads, so that the unit entries and
    // the units on the later values rest on the same codes.
    ShowConfigUnits(app, collect);
    ReadConfigProcessVariables(app, collect);
    ReadConfigAlarms(app, collect);
    ReadConfigSettings(app, collect);
    ReadConfigPasswordLevel(app, collect);
    for (const ConfigPageEntry& entry : read)
        for (int section = 0; section < SectionCount; ++section)
            if (entry.section == SectionTitle(section)) {
                sections[static_cast<std::size_t>(section)].append(entry);
                // The entry goes into the first frame whose title matches, and stopping there
                // keeps it from being added twice.
                break;
            }
    ConfigPage page;
    for (const QList<ConfigPageEntry>& section : sections)
        page.entries += section;
    return page;
}

// Sends no request: it formats a reply the caller already has, using the units stored in AppState.
// The caller says which quantity the 4-20 mA output carries, which affects just the rows with the
// milliamp unit.
std::optional<ConfigPageEntry> ConfigPageEntryForReply(const AppState& app, int parameter,
                                                       const QString& reply,
                                                       bool milliampCarriesTemperature) {
    const ConfigUnitNames units = UnitsOf(app, milliampCarriesTemperature);
    if (const PageRow* row = RowForParameter(parameter))
        return EntryFromReply(*row, parameter, reply, units);
    // The firmware version is not passed in, so the bases for versions 0 and 5 are both tried. The
    // distance from the base, 0 or 1, picks the Ch4 or the Co2 row.
    for (int base : {GasMixBase(0), GasMixBase(5)})
        if (parameter == base || parameter == base + 1)
            return EntryFromReply(MixRows[static_cast<std::size_t>(parameter - base)], parameter, reply,
                                  units);
    // Parameters whose entries are built outside the row tables end here, such as 106 for the
    // alarms and 17 for the password level.
    return std::nullopt;
}

// The labels come grouped by their source, with the lists first, and not in the page's order. A
// box added outside ConfigLists, RowTables and MixRows needs its label appended here by hand.
QStringList ConfigPageLabels() {
    QStringList labels;
    for (const ConfigList& list : ConfigLists())
        labels << list.name;
    // List rows are skipped because their label is empty in these tables and their names were
    // added from ConfigLists above.
    for (const std::span<const PageRow> rows : RowTables)
        for (const PageRow& row : rows)
            if (row.shown != Shown::List)
                labels << QString::fromLatin1(row.label);
    for (const PageRow& row : MixRows)
        labels << QString::fromLatin1(row.label);
    labels << QStringLiteral("Alarms") << QString::fromLatin1(GasLimitRow.label)
           << QString::fromLatin1(OptionWordRow.label) << QStringLiteral("Password Level");
    return labels;
}

// Searches just the row tables, so a drop-down list such as "Combo_dsp1l1" or a mix box gives an
// empty label. An empty control name matches a List row, whose label is empty too, so the result
// is the same.
QString ConfigPageLabelFor(const QString& control) {
    for (const std::span<const PageRow> rows : RowTables)
        for (const PageRow& row : rows)
            if (control == QLatin1String(row.control))
                return QString::fromLatin1(row.label);
    return {};
}
