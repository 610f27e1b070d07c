#include "core/configuration/ConfigPage.h"

#include "core/app/AppState.h"
#include "core/app/BrandProfile.h"
#include "core/app/TypedReads.h"
#include "core/configuration/ConfigRequests.h"
#include "core/configuration/ConfigScreenRules.h"
#include "core/link/ReplyText.h"
#include "core/tables/NumberText.h"
#include "core/tables/UnitTables.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {

constexpr int ElapsedTimeChannel = 14;

// The screen's frames, in the order the page lists them.
enum Section : int {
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
};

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
        return CurrentBrandProfile().GasFrameCaption;
    }
    return QStringLiteral("Meter");
}

// The page as it is read: each entry remembers its frame, and the frames are put in order at the end.
class PageBuilder {
public:
    explicit PageBuilder(AppState& app) : app(app) {}

    // A number box: the reply's number formatted by `format`.
    void Number(int section, const QString& label, int parameter, const QString& unit,
                const std::function<QString(double)>& format,
                double (*numberOf)(const QString&) = &ReplyNumber) {
        const QString reply = ReadSetting(app, parameter);
        // A "NaN" answer holds no value: the screen's 0 for it would be a reading never taken.
        const bool notANumber = !ReplyReading(reply) && ReplyValueField(reply).trimmed().compare(
                                                            QLatin1String("NaN"), Qt::CaseInsensitive) == 0;
        ConfigPageEntry entry = Entry(section, label, parameter, !reply.isEmpty() && !notANumber, unit);
        if (entry.read) {
            entry.number = numberOf(reply);
            entry.text = format(*entry.number);
        }
        Add(section, entry);
    }
    void ByMagnitude(int section, const QString& label, int parameter, const QString& unit,
                     double (*numberOf)(const QString&) = &ReplyNumber) {
        Number(section, label, parameter, unit, &FormatByMagnitude, numberOf);
    }
    // A text box: the value field as it came.
    QString Text(int section, const QString& label, int parameter) {
        const QString reply = ReadSetting(app, parameter);
        ConfigPageEntry entry = Entry(section, label, parameter, !reply.isEmpty(), {});
        entry.text = ReplyValueField(reply);
        Add(section, entry);
        return reply;
    }
    // A list: the entry at the position the reply gives; a position the list lacks shows the number.
    QString List(int section, const QString& label, int parameter, const QStringList& entries, bool code) {
        const QString reply = ReadSetting(app, parameter);
        ConfigPageEntry entry = Entry(section, label, parameter, !reply.isEmpty(), {});
        if (entry.read) {
            const int position =
                code ? ReplyCode(reply) : static_cast<int>(RoundHalfEven(ReplyNumber(reply)));
            entry.number = position;
            entry.text =
                position >= 0 && position < entries.size() ? entries[position] : QString::number(position);
        }
        Add(section, entry);
        return reply;
    }
    void Add(int section, const ConfigPageEntry& entry) { sections[section].append(entry); }

    // `read`: the meter answered.
    ConfigPageEntry Entry(int section, const QString& label, int parameter, bool read,
                          const QString& unit) const {
        ConfigPageEntry entry;
        entry.section = SectionTitle(section);
        entry.label = label;
        entry.parameter = parameter;
        entry.read = read;
        entry.unit = unit;
        return entry;
    }

    ConfigPage Page() const {
        ConfigPage page;
        for (const QList<ConfigPageEntry>& section : sections)
            page.entries += section;
        return page;
    }

private:
    AppState& app;
    std::array<QList<ConfigPageEntry>, Meter + 1> sections;
};

std::function<QString(double)> Pattern(const char* pattern) {
    return [text = QString::fromLatin1(pattern)](double value) { return FormatNumber(value, text); };
}

// The live part of the page, as the screen's first activation reads it.
void ReadProcessVariables(AppState& app, PageBuilder& page) {
    const UnitTables& tables = app.unitTables;
    page.Number(ProcessVariables, QStringLiteral("CSV"), 15, QStringLiteral("V"), Pattern("0.00000"));

    const DisplayReading elapsed = ReadParameterDisplay(app, 21, ElapsedTimeChannel);
    ConfigPageEntry entry = page.Entry(ProcessVariables, QStringLiteral("Elapsed Time"), 21,
                                       elapsed.reading.value.has_value(), QStringLiteral("Hrs"));
    entry.text = elapsed.reading.value ? elapsed.text.trimmed() : QString();
    entry.number = elapsed.reading.value;
    page.Add(ProcessVariables, entry);

    page.Number(ProcessVariables, QStringLiteral("Massflow"), 7, QStringLiteral("Kg/Hr"), Pattern("0.##"));
    page.Number(ProcessVariables, QStringLiteral("Flow"), 0, FlowUnitName(tables, app.units.FlowUnitPosition),
                Pattern("0.###"));

    // A total the meter cannot give as a number is shown as it came.
    const QString totalReply = ReadSetting(app, 20);
    entry = page.Entry(ProcessVariables, QStringLiteral("Total"), 20, !totalReply.isEmpty(), {});
    const QString total = ReplyValueField(totalReply);
    if (entry.read && IsNumericText(total)) {
        entry.number = ValueOfText(total);
        entry.text = FormatByMagnitude(*entry.number);
        entry.unit = app.units.TotalUnitText;
    } else {
        entry.text = total;
    }
    page.Add(ProcessVariables, entry);

    page.Number(ProcessVariables, QStringLiteral("Temperature"), 12,
                TemperatureUnitName(tables, app.units.TemperatureUnitCode), Pattern("0.##"));
    page.Text(ProcessVariables, QStringLiteral("Alarm"), 13);

    const QString alarmReply = ReadSetting(app, 106);
    const ConfigAlarmList alarms = DecodeConfigAlarms(alarmReply, !alarmReply.isEmpty());
    entry = page.Entry(CurrentAlarms, QStringLiteral("Alarms"), 106, !alarmReply.isEmpty(), {});
    if (alarms.word)
        entry.number = *alarms.word;
    entry.text = entry.read ? alarms.lines.join(QStringLiteral("; ")) : QString();
    page.Add(CurrentAlarms, entry);
}

// The full refresh, read for read as the screen's.
void ReadSettings(AppState& app, PageBuilder& page) {
    const UnitTables& tables = app.unitTables;
    const UnitState& units = app.units;
    const QString flowUnit = FlowUnitName(tables, units.FlowUnitPosition);
    const QString temperatureUnit = TemperatureUnitName(tables, units.TemperatureUnitCode);

    const QStringList lineLabels{QStringLiteral("Display 1 Line 1"), QStringLiteral("Display 1 Line 2"),
                                 QStringLiteral("Display 2 Line 1"), QStringLiteral("Display 2 Line 2")};
    for (int i = 0; i < 4; ++i)
        page.List(Display, lineLabels[i], 52 + i, DisplayLineEntries(), true);
    page.List(Display, QStringLiteral("Alternate"), 56, DisplayAlternateEntries(), true);

    page.ByMagnitude(MeterSettings, QStringLiteral("Cutoff"), 29, flowUnit);
    page.ByMagnitude(MeterSettings, QStringLiteral("Pipe ID"), 32,
                     SizeUnitName(tables, units.FlowUnitPosition));
    page.ByMagnitude(MeterSettings, QStringLiteral("Ref.Pressure"), 35,
                     PressureUnitName(tables, units.PressureUnitCode));
    page.ByMagnitude(MeterSettings, QStringLiteral("Ref.Temp"), 37, temperatureUnit, &ReplyNumberFromSixth);
    page.Number(MeterSettings, QStringLiteral("Filter"), 300, QStringLiteral("Sec"), Pattern("0.0"));
    page.ByMagnitude(MeterSettings, QStringLiteral("Density"), 43, QStringLiteral("Kg/M3"));
    page.Text(MeterSettings, QStringLiteral("Serial Nb."), 34);
    page.Text(MeterSettings, QStringLiteral("main sn."), 391);
    page.Text(MeterSettings, QStringLiteral("bridge sn."), 392);
    page.Text(MeterSettings, QStringLiteral("Sensor sn."), 393);
    page.ByMagnitude(AlarmLimits, QStringLiteral("High Flow Limit"), 102, flowUnit);
    page.ByMagnitude(AlarmLimits, QStringLiteral("Low Flow Limit"), 103, flowUnit);
    page.ByMagnitude(AlarmLimits, QStringLiteral("High Temp Limit"), 104, temperatureUnit,
                     &ReplyNumberFromSixth);
    page.ByMagnitude(AlarmLimits, QStringLiteral("Low Temp Limit"), 105, temperatureUnit,
                     &ReplyNumberFromSixth);
    page.ByMagnitude(MeterSettings, QStringLiteral("Kfact"), 231, {});

    const QString dataSelect =
        page.List(MilliampOutputs, QStringLiteral("Data Select"), 31, MilliampDataEntries(), false);
    // Without a reading the values keep the flow unit, as a screen opened afresh does.
    const QString milliampUnit = MilliampUnitName(RoundHalfEven(ReplyNumber(dataSelect)) != 0, tables, units);
    page.ByMagnitude(MilliampOutputs, QStringLiteral("20 mA"), 25, milliampUnit);
    page.ByMagnitude(MilliampOutputs, QStringLiteral("4 mA"), 26, milliampUnit);
    page.List(FaultAction, QStringLiteral("Fault Action"), 249, FaultActionEntries(), true);
    page.List(DigitalOutput, QStringLiteral("Output"), 243, OutputSelectEntries(), false);

    const auto plain = [](double value) { return PlainNumberText(value); };
    page.Number(FrequencyOutput, QStringLiteral("Max Freq"), 30, QStringLiteral("Hz"), plain);
    page.Number(FrequencyOutput, QStringLiteral("Max Flow"), 44, flowUnit, plain);
    page.Number(FrequencyOutput, QStringLiteral("Pulse per Unit"), 114, {}, plain);
    page.Number(FrequencyOutput, QStringLiteral("Unit per Pulse"), 115, {}, plain);

    const QString firmware = page.Text(Meter, QStringLiteral("Firmware Version"), 23);
    // Never the password itself: one mask character per character, as the screen shows it.
    const QString passwordReply = ReadSetting(app, 42);
    ConfigPageEntry password =
        page.Entry(Meter, QStringLiteral("Password"), 42, !passwordReply.isEmpty(), {});
    password.text = MaskedText(ReplyValueField(passwordReply));
    page.Add(Meter, password);

    // Older firmware keeps the mix elsewhere: the version just read decides where.
    const qsizetype v = firmware.indexOf(QLatin1Char('V'));
    const double firmwareNumber = firmware.isEmpty() ? app.run.FirmwareVersionNumber
                                  : v >= 0           ? ValueOfText(firmware.mid(v + 1))
                                                     : ValueOfText(firmware);
    const QString gasReply = ReadSetting(app, 28);
    ConfigPageEntry gas = page.Entry(Gas, QStringLiteral("Gas"), 28, !gasReply.isEmpty(), {});
    const int gasCode = static_cast<int>(RoundHalfEven(ReplyNumber(gasReply)));
    if (gas.read) {
        gas.number = gasCode;
        const std::optional<int> position = GasListPosition(gasCode);
        gas.text = position ? GasEntries().value(*position) : QString::number(gasCode);
    }
    page.Add(Gas, gas);
    if (gas.read && IsDigesterMixCode(gasCode)) {
        const int base = GasMixBase(firmwareNumber);
        const auto oneDecimal = Pattern("0.0");
        page.Number(Gas, QStringLiteral("Ch4"), base, QStringLiteral("%"), oneDecimal);
        page.Number(Gas, QStringLiteral("Co2"), base + 1, QStringLiteral("%"), oneDecimal);
        page.Number(Gas, QStringLiteral("Gas Limit"), 222, {},
                    [](double value) { return QString::number(RoundHalfEven(value)); });
    }
    page.Number(Meter, QStringLiteral("Option Bits"), 247, {},
                [](double value) { return QString::number(OptionWordOf(value)); });
}

} // namespace

bool ConfigPage::AllRead() const {
    return std::all_of(entries.cbegin(), entries.cend(), [](const ConfigPageEntry& e) { return e.read; });
}

bool ConfigPage::NoneRead() const {
    return std::none_of(entries.cbegin(), entries.cend(), [](const ConfigPageEntry& e) { return e.read; });
}

ConfigPage ReadConfigPage(AppState& app) {
    PageBuilder page(app);
    // The unit names come from the meter's unit codes, which the screen has read before it opens.
    const bool unitsRead = ReadUnitCodes(app);
    const UnitTables& tables = app.unitTables;
    const std::array<std::pair<const char*, QString>, 3> unitEntries{{
        {"Flow Unit", FlowUnitName(tables, app.units.FlowUnitPosition)},
        {"Temperature Unit", TemperatureUnitName(tables, app.units.TemperatureUnitCode)},
        {"Pressure Unit", PressureUnitName(tables, app.units.PressureUnitCode)},
    }};
    const std::array<int, 3> unitParameters{22, 38, 36};
    for (std::size_t i = 0; i < unitEntries.size(); ++i) {
        ConfigPageEntry entry =
            page.Entry(UnitSelect, QLatin1String(unitEntries[i].first), unitParameters[i], unitsRead, {});
        entry.text = unitsRead ? unitEntries[i].second : QString();
        page.Add(UnitSelect, entry);
    }

    ReadProcessVariables(app, page);
    ReadSettings(app, page);

    const QString levelReply = ReadSetting(app, 17);
    ConfigPageEntry level =
        page.Entry(Meter, QStringLiteral("Password Level"), 17, !levelReply.isEmpty(), {});
    if (level.read) {
        level.number = static_cast<double>(RoundHalfEven(ReplyNumber(levelReply)));
        level.text = FormatNumber(*level.number, QStringLiteral("0"));
    }
    page.Add(Meter, level);
    return page.Page();
}

const QStringList& DisplayLineEntries() {
    static const QStringList entries{QStringLiteral("Flow"), QStringLiteral("Total"),
                                     QStringLiteral("Elapsed Time"), QStringLiteral("Temperature"),
                                     QStringLiteral("Alarm")};
    return entries;
}
const QStringList& DisplayAlternateEntries() {
    static const QStringList entries{QStringLiteral("Alternate = Off"), QStringLiteral("Alternate = On")};
    return entries;
}
const QStringList& MilliampDataEntries() {
    static const QStringList entries{QStringLiteral("Flow"), QStringLiteral("Temp")};
    return entries;
}
const QStringList& FaultActionEntries() {
    static const QStringList entries{QStringLiteral("Not used"), QStringLiteral("3.6 mA"),
                                     QStringLiteral("21 mA")};
    return entries;
}
const QStringList& OutputSelectEntries() {
    static const QStringList entries{QStringLiteral("None"),
                                     QStringLiteral("Frequency Output"),
                                     QStringLiteral("High Flow Alarm"),
                                     QStringLiteral("Low Flow Alarm"),
                                     QStringLiteral("High Temperature Alarm"),
                                     QStringLiteral("Low Temperature Alarm")};
    return entries;
}
const QStringList& GasEntries() {
    static const QStringList entries{QStringLiteral("Methane"), QStringLiteral("Air"),
                                     QStringLiteral("Digester Mix")};
    return entries;
}
