// What the program knows of each meter parameter it reads: its name, whether the meter sends it as
// text, and which unit goes with it; the display channels (pattern and unit of a shown value); the
// parameters the data logger offers.
#pragma once

#include "core/tables/UnitTables.h"

#include <QString>

#include <array>
#include <vector>

// Unit kinds shared by the dictionary and the display channels.
enum UnitKindCode : int {
    UnitKindNone = 0,
    UnitKindFlow = 1,
    UnitKindTotal = 2,
    UnitKindTemperature = 3,
    UnitKindVelocity = 4,
    UnitKindSize = 5,
    UnitKindLiteral = 6,
    UnitKindPressure = 7,
};

struct DictionaryRow {
    QString Name;
    QString FormatCode; // the meter's own format; only "%s" (a text parameter) matters here
    int UnitKind = 0;
    QString UnitText; // used with UnitKindLiteral only
};

struct DisplayChannel {
    int UnitKind = 0;
    QString FormatPattern; // empty: plain number text
};

struct ParameterTables {
    std::array<DictionaryRow, 280> ParameterDictionary;
    std::array<DisplayChannel, 31> DisplayChannels;
    std::vector<int> LoggerParameters;
};

// Fills the unit tables, the dictionary, the display channels and the logger list; once at start-up.
void FillUnitTablesAndDictionary(UnitTables& units, ParameterTables& parameters);

// The row of a parameter number; an empty row outside 0..279.
const DictionaryRow& DictionaryEntry(const ParameterTables& parameters, int parameter);
// The display channel of a number; an empty channel (no unit, no pattern) outside 0..30.
const DisplayChannel& DisplayChannelEntry(const ParameterTables& parameters, int channel);

// The meter sends this parameter as text ("%s"): shown as sent, no number format, no unit.
bool IsTextParameter(const ParameterTables& parameters, int parameter);

// The unit text a unit kind selects: the current unit texts for kinds 1-5 and 7, the literal for
// kind 6, and empty for kind 0 or any unknown kind.
QString UnitTextForKind(int unitKind, const UnitState& state, const QString& literalUnitText);
