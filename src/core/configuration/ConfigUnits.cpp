/*
 * Picks a box's unit text from the names handed in; only the seconds have a fixed text, and None
 * or a value outside the enumeration gives an empty one.
 */
#include "core/configuration/ConfigUnits.h"

QString ConfigUnitName(ConfigUnit unit, const ConfigUnitNames& names) {
    switch (unit) {
    case ConfigUnit::Flow:
        return names.flow;
    case ConfigUnit::Size:
        return names.size;
    case ConfigUnit::Temperature:
        return names.temperature;
    case ConfigUnit::Pressure:
        return names.pressure;
    case ConfigUnit::Milliamp:
        return names.milliamp;
    case ConfigUnit::Seconds:
        return QStringLiteral("sec");
    case ConfigUnit::None:
        break;
    }
    return {};
}
