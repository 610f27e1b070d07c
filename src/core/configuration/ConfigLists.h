// The drop-down lists of the configuration page, each standing for one meter setting: the screen
// fills its lists from here, the page reads them back through here, and norix-cli set takes their
// entries by text from here.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// How the meter's value of a list is read back into a position.
enum class ConfigListValue {
    Code,   // the value field's first character
    Number, // the value field's number, rounded
    Gas,    // the gas code: methane, air, and the digester mix as 9 or 250
    Unit,   // a unit code: the flow unit's list position, the temperature or pressure code
};

struct ConfigList {
    QString control;     // the screen's list, "Combo_dsp1l1"
    QString name;        // as the page labels it, "Display 1 Line 1"
    QStringList aliases; // earlier names a script may still use
    int parameter = 0;
    QStringList entries; // in the screen's order
    ConfigListValue value = ConfigListValue::Code;
};

// Every list of the page that writes to the meter, in the page's order: the three units first.
const std::vector<ConfigList>& ConfigLists();
// Nothing for a parameter no list stands for.
const ConfigList* ConfigListForParameter(int parameter);
// The flow unit list, as the page fills it.
const ConfigList& FlowUnitList();

// The position a numeric value of the list selects: nothing beyond the list's entries.
std::optional<int> ConfigListPosition(const ConfigList& list, long long value);
