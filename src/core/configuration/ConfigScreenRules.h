// What the configuration screen decides without a window or a meter: reading the value field of a
// reply, the alarm lines, the option bits, the gas codes and the mix check, the 4-20 mA unit, the
// frequency boxes, the list of parameters a configuration file holds and the texts sent as typed.
#pragma once

#include "core/tables/UnitTables.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// The text after the reply's second space; empty without one (as for no reply at all).
QString ReplyValueField(const QString& reply);
// The leading number of the value field, 0 when it does not begin with one.
double ReplyNumber(const QString& reply);
// The number formed by the value field's first character alone.
int ReplyCode(const QString& reply);
// The leading number of at most ten characters from the reply's sixth character on; the meter
// writes some temperatures there with blanks in front.
double ReplyNumberFromSixth(const QString& reply);

// The screen's six alarm lines for a read of parameter 106.
struct ConfigAlarmList {
    QStringList lines;                 // at most six, from the top; the others are emptied
    bool keepOthers = false;           // the read failed: only the first line changes
    std::optional<std::uint32_t> word; // the alarm word, when the reply carried one
};
inline constexpr int ConfigAlarmLineCount = 6;
ConfigAlarmList DecodeConfigAlarms(const QString& reply, bool read);

// Which groups parameter 247 shows.
struct OptionVisibility {
    bool outputFrames = false; // "Frequency Output Configuration" and "Digital Output Select"
    bool serialButton = false; // "Serial COM Settings"
};
OptionVisibility VisibilityForOptionBits(std::uint32_t optionBits);
// A reply number as the option word: rounded, kept to 32 bits.
std::uint32_t OptionWordOf(double number);

// Gas list: item value (0 methane, 1 air, 2 digester mix) to the code of parameter 28.
std::optional<int> GasCodeForItem(int itemValue);
// The gas code read back to a list position; nothing when the list has no such position.
std::optional<int> GasListPosition(int gasCode);
bool IsDigesterMixCode(int gasCode);
// The parameter of the first mix percentage: older firmware keeps the mix elsewhere.
int GasMixBase(double firmwareVersionNumber);

struct GasMixVerdict {
    double sum = 0;   // rounded to two decimals
    int gasCount = 0; // boxes above 0
    bool accepted = false;
    QString caption;  // of the "Gas in percent" frame
    QString listText; // of the gas list
};
GasMixVerdict CheckGasMixVerdict(const QString& box0, const QString& box1, int gasLimit);

// The unit of the 4-20 mA values: the temperature unit when the output carries temperature.
QString MilliampUnitName(bool carriesTemperature, const UnitTables& tables, const UnitState& units);

// Enabled state of the Max Freq, Max Flow, pulses-per-unit and units-per-pulse boxes for a
// frequency output mode position (-1: none selected).
std::array<bool, 4> FrequencyBoxesEnabled(int modePosition);

// The comma-separated three-digit indices of a configuration file, unit codes first.
QString ConfigurationParameterList();

// One mask character per character.
QString MaskedText(const QString& text);

// "in" for a pipe size the meter holds in inches, else "mm".
QString PipeUnitWord(const QString& sizeUnitName);

// A number with a fixed count of decimals as the meter reads it: always the point, no grouping.
QString FixedDecimalsForMeter(double value, int decimals);
