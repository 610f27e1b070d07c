// The unit a box of the configuration page writes after its value, named by the meter's present
// units: one idea for the page's refresh and for its edits.
#pragma once

#include <QString>

enum class ConfigUnit { None, Flow, Size, Temperature, Pressure, Milliamp, Seconds };

// The unit texts of the meter's present units; an empty text where a unit is not known.
struct ConfigUnitNames {
    QString flow;
    QString size;
    QString temperature;
    QString pressure;
    QString milliamp; // of the quantity the 4-20 mA output carries
};

// The text of `unit` (Seconds: "sec", as an edit of the filter shows it).
QString ConfigUnitName(ConfigUnit unit, const ConfigUnitNames& names);
