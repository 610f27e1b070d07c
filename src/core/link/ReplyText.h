// What the typed reads make of a meter's reply, without the exchange: pure, so the fuzz harnesses
// call the same code the windows do.
#pragma once

#include <QString>

#include <optional>

struct ParameterTables;
struct UnitState;

// The value field of a reply from its second space on, the space included; empty without one.
QString ReplyValueFromSecondSpace(const QString& reply);

// The unit code of a unit read's reply: its sixth and seventh characters as a number.
int ReplyUnitCode(const QString& reply);
// The same code, or nothing when the reply gave none: empty, "NaN" or no number there.
std::optional<int> ReplyUnitCodeRead(const QString& reply);

// A parameter read's reply as a display text: the value formatted with the display channel's pattern
// and followed by its unit, the raw value for a text parameter, "????" without a value and "NaN"
// for a reply that holds "NaN" in any letter case.
QString ReplyDisplayText(const ParameterTables& tables, const UnitState& units, const QString& reply,
                         int parameter, int channel);

// A numeric reply as a reading: its value, or nothing when the meter sent "NaN" (any case) or no
// number at all. Never the 0 that such a reply reads as.
std::optional<double> ReplyReading(const QString& reply);

// An access level (parameter 17) from the reply's sixth character on, rounded to a whole number:
// nothing for a reply without a number there, and for a number beyond 64 bits, which no level is.
std::optional<long long> ReplyAccessLevel(const QString& reply);
