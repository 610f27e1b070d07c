/*
 * Keeps one table of the configuration page's drop-down lists and turns a value read from the
 * meter into a position in one of them. The table is built on first use and never changes
 * afterwards, so pointers and references into it stay good for the rest of the run. A caller finds
 * a list by its meter parameter, then passes it back with the value. Gas and flow unit codes are
 * translated through functions of their own; elsewhere the value is the position.
 */
#include "core/configuration/ConfigLists.h"

#include "core/configuration/ConfigScreenRules.h"
#include "core/tables/UnitTables.h"

namespace {

constexpr int FlowUnitParameter = 22;

std::vector<ConfigList> BuildLists() {
    using Value = ConfigListValue;
    const QStringList lineEntries{"Flow", "Total", "Elapsed Time", "Temperature", "Alarm"};
    return {
        // The position is the flow unit position of the unit tables, not the meter's code.
        {"Combo_flo_unit",
         "Flow Unit",
         {},
         FlowUnitParameter,
         {"SCFM",    "SCFH",  "NM3/hr", "NM3/min", "Kg/hr", "Kg/min", "Kg/sec", "Lbs/hr", "Lbs/min",
          "Lbs/sec", "NLPH",  "NLPM",   "MMSCFD",  "Lbs/d", "SLPM",   "NLPS",   "MSCFD",  "SM3/hr",
          "MT/hr",   "NM3/d", "MMSCFM", "SCFD",    "MCFD",  "SM3/M",  "SM3/D"},
         Value::Unit},
        // Here the position is the meter's code.
        {"Combo_temp_unit", "Temperature Unit", {}, 38, {"Deg F", "Deg C"}, Value::Unit},
        {"Combo_press_unit", "Pressure Unit", {}, 36, {"mmHG", "PSIA", "Bara"}, Value::Unit},
        {"Combo_dsp1l1", "Display 1 Line 1", {}, 52, lineEntries, Value::Code},
        {"Combo_dsp1l2", "Display 1 Line 2", {}, 53, lineEntries, Value::Code},
        {"Combo_dsp2l1", "Display 2 Line 1", {}, 54, lineEntries, Value::Code},
        {"Combo_dsp2l2", "Display 2 Line 2", {}, 55, lineEntries, Value::Code},
        {"Combo_dsp_alt",
         "Alternate",
         {"Display Alternate"},
         56,
         {"Alternate = Off", "Alternate = On"},
         Value::Code},
        {"Combo_420_data_select", "Data Select", {"4-20 mA Data"}, 31, {"Flow", "Temp"}, Value::Number},
        {"Combo_namur", "Fault Action", {}, 249, {"Not used", "3.6 mA", "21 mA"}, Value::Code},
        {"cmbOutputSelect",
         "Output",
         {"Digital Output Select"},
         243,
         {"None", "Frequency Output", "High Flow Alarm", "Low Flow Alarm", "High Temperature Alarm",
          "Low Temperature Alarm"},
         Value::Number},
        // The position is the item value, which chooses the gas code.
        {"Combo_gas_select", "Gas", {}, 28, {"Methane", "Air", "Digester Mix"}, Value::Gas},
    };
}

} // namespace

const std::vector<ConfigList>& ConfigLists() {
    static const std::vector<ConfigList> lists = BuildLists();
    return lists;
}

// Returns the first match, so a parameter may stand in one row of the table only. Callers must
// expect null unless they know that the table has the parameter.
const ConfigList* ConfigListForParameter(int parameter) {
    for (const ConfigList& list : ConfigLists())
        if (list.parameter == parameter)
            return &list;
    return nullptr;
}

// Relies on BuildLists having a row for FlowUnitParameter; without one this would dereference
// null.
const ConfigList& FlowUnitList() {
    return *ConfigListForParameter(FlowUnitParameter);
}

std::optional<int> ConfigListPosition(const ConfigList& list, long long value) {
    std::optional<int> position;
    if (list.value == ConfigListValue::Gas) {
        // The range is tested on the 64-bit value before the cast, so a huge value cannot wrap
        // round to a valid code.
        if (value >= 0 && value <= 255)
            position = GasListPosition(static_cast<int>(value));
    } else if (list.parameter == FlowUnitParameter) {
        if (value >= 0 && value <= 27)
            position = UnitCodeToPosition(static_cast<int>(value));
    } else if (value >= 0 && value < list.entries.size()) {
        // With three pressure units, 0 to 2 become positions and 3 gives nothing, so the result
        // can index the entries.
        position = static_cast<int>(value);
    }
    return position;
}
