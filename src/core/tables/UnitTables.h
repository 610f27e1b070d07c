// Engineering unit texts and the meter's unit codes. The flow unit picks four texts at once (flow,
// total, velocity, pipe size) from four parallel tables indexed by list position; temperature and
// pressure texts are indexed by the meter's own code.
#pragma once

#include <QString>

#include <array>
#include <optional>

struct UnitTables {
    std::array<QString, 28> FlowUnitNames;
    std::array<QString, 28> TotalUnitNames;
    std::array<QString, 28> VelocityUnitNames;
    std::array<QString, 28> SizeUnitNames;
    std::array<QString, 2> TemperatureUnitNames;
    std::array<QString, 3> PressureUnitNames;
};

// The 25 flow units offered in the lists; the meter's codes 12, 13 and 14 have no position.
inline constexpr int FlowUnitCount = 25;

// Fills the six tables; called once at start-up (see FillUnitTablesAndDictionary).
void FillUnitTables(UnitTables& units);

// List position 0..24 to the meter's flow unit code; nothing for any other position.
std::optional<int> PositionToUnitCode(int position);
// The meter's flow unit code 0..27 to a list position (12, 13 and 14 fall back to position 0);
// nothing for any other code.
std::optional<int> UnitCodeToPosition(int code);

// The current units, as last read from the meter: empty texts and zero codes until then.
struct UnitState {
    int FlowUnitPosition = 0;
    int TemperatureUnitCode = 0;
    int PressureUnitCode = 0;
    QString FlowUnitText;
    QString TotalUnitText;
    QString VelocityUnitText;
    QString SizeUnitText;
    QString TemperatureUnitText;
    QString PressureUnitText;
    // The code the meter last gave for each unit when it named a unit of the tables; nothing when that
    // read failed or gave another code. A unit not read is never shown as a default one.
    std::optional<int> FlowCodeRead;
    std::optional<int> TemperatureCodeRead;
    std::optional<int> PressureCodeRead;
};

// A flow unit code without a position leaves the position and all four flow texts as they were.
void ApplyFlowUnitCode(UnitState& state, const UnitTables& units, int code);
// The code is kept as read; the text changes only for a code the table knows.
void ApplyTemperatureUnitCode(UnitState& state, const UnitTables& units, int code);
void ApplyPressureUnitCode(UnitState& state, const UnitTables& units, int code);

// Table look-ups that give an empty text outside the table, so a stored code the meter sent
// (say temperature code 5) shows no unit instead of reading past the end.
QString TemperatureUnitName(const UnitTables& units, int code);
QString PressureUnitName(const UnitTables& units, int code);
QString FlowUnitName(const UnitTables& units, int position);
QString TotalUnitName(const UnitTables& units, int position);
QString VelocityUnitName(const UnitTables& units, int position);
QString SizeUnitName(const UnitTables& units, int position);
