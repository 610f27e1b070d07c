// The configuration page's settings by the names a technician knows them by: the label the page
// shows, the parameter's dictionary name or its number, and a list's value by its entry's text.
// Each goes through the page's own procedure, and the meter's read-back is the verdict.
#pragma once

#include "core/configuration/ConfigEditTable.h"
#include "core/configuration/ConfigLists.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct ParameterTables;

struct ConfigSetting {
    enum class Kind { Edit, PipeId, GasMix, List };
    Kind kind = Kind::Edit;
    const ConfigEditRow* row = nullptr; // Edit
    const ConfigList* list = nullptr;   // List
    int position = -1;                  // List: the entry chosen
    int mixBox = 0;                     // GasMix: 0 methane, 1 carbon dioxide
    int mixParameter = 0;               // GasMix given by its number; 0 by its label
    QString name;                       // as the output names it: "Cutoff", "Flow Unit"
    QString value;                      // as given
};
struct ConfigSettingLookup {
    std::optional<ConfigSetting> setting;
    QString error; // the name or value is not one of the page's, with the choices
};
// By the label the page shows (any letter case, with or without its colon), dictionary name or
// number; a list's value by its entry's text (any letter case). A number value must be a number as a
// whole: the page would send 0 for "abc", a script is told instead. A name the page shows but no
// edit changes is refused as such, and a mistyped one gets the names it may have meant.
ConfigSettingLookup LookUpConfigSetting(const ParameterTables& tables, const QString& name,
                                        const QString& value);

// Only the service code opens this setting.
bool NeedsServiceCode(const ConfigSetting& setting);

struct ConfigSettingOutcome {
    bool sent = false; // false: refused, nothing was sent
    QString refusal;
    bool confirmed = false;       // the meter's read-back holds the value sent
    bool answered = false;        // a read-back came
    bool read = false;            // it held a value ("NaN" or no number where one belongs: not read)
    std::optional<double> number; // the read-back's number; nothing for a text, no reply or no value
    QString unit;                 // the unit that goes with the number, as the page writes it
    QString shownText;            // the value as the page shows it, with its unit (masked for the password)
};
// The setting through the page's procedure (the same requests the page sends for it), then its
// verdict: a setting the page does not read back is read once more. The read-back is written as
// the page writes that setting.
ConfigSettingOutcome RunConfigSetting(AppState& app, const ConfigSetting& setting,
                                      bool milliampCarriesTemperature);
