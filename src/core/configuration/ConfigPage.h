// The configuration screen's page: every box of the screen, read in the screen's order and formatted
// as the screen shows it. The screen shows each entry as it is read; norix-cli prints the page. Both
// therefore show the same labels, formats and units, and the same value not read.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppState;

struct ConfigPageEntry {
    QString control;       // the screen's box: "Text_cutoff", "Combo_dsp1l1", "lblAlarms"
    QString section;       // the screen's frame
    QString label;         // the box's caption, without its colon
    int parameter = 0;     // the meter parameter behind the box
    bool answered = false; // the meter replied, whatever it said
    bool read = false;     // the meter gave a value: false for no reply, "NaN" or no number where one belongs
    QString text;          // the value as the screen writes it, without the unit; empty when not read
    std::optional<double> number; // when the value is a number; a list's is the meter's code
    QString unit; // written after the value; empty when there is none, or its unit code was not read
    std::optional<int> position; // a list: the entry the value selects; nothing when not read or none has it
    QString shown;               // the box's whole text as the screen shows it, a value not read included
    QStringList lines;           // the alarm lines, from the top
};

// What a face does with each entry as it is read, so a box is written right after its own read.
using ConfigPageView = std::function<void(const ConfigPageEntry& entry)>;

struct ConfigPage {
    QList<ConfigPageEntry> entries; // grouped by section, in the screen's order within each
    bool AllRead() const;
    bool NoneRead() const; // the meter answered nothing: it is gone
};

// The three unit lists as the units were last read (nothing is read here).
void ShowConfigUnits(const AppState& app, const ConfigPageView& view);
// The live refresh: CSV, elapsed time, mass flow, flow, total, temperature and the alarm text.
void ReadConfigProcessVariables(AppState& app, const ConfigPageView& view);
// The six alarm lines of the status word.
void ReadConfigAlarms(AppState& app, const ConfigPageView& view);
// The full refresh, from the display lines to the option word, the frequency values and the gas
// selection among them.
void ReadConfigSettings(AppState& app, const ConfigPageView& view);
// The four frequency output settings.
void ReadConfigFrequencyValues(AppState& app, const ConfigPageView& view);
// The gas and, for the digester mix, its two shares and the meter's gas limit; the firmware version
// number says where the shares are kept.
void ReadConfigGasSelection(AppState& app, double firmwareVersionNumber, const ConfigPageView& view);
// The meter's gas limit alone (the mix check after a share was edited).
void ReadConfigGasLimit(AppState& app, const ConfigPageView& view);
// The access level the meter grants.
void ReadConfigPasswordLevel(AppState& app, const ConfigPageView& view);
// The option word that decides which groups the screen shows.
void ReadConfigOptionWord(AppState& app, const ConfigPageView& view);

// The whole page for a face that prints it: the unit codes, then the live values, the alarms, the
// full refresh and the access level, each read once. Reads only; a read that fails leaves its entry
// unread and the page goes on. The meter's user password is given masked, as on the screen.
ConfigPage ReadConfigPage(AppState& app);

// The gas entry stands for the digester mix (either of its two codes).
bool IsDigesterMixEntry(const ConfigPageEntry& gas);

// Every label the page shows, in the page's order.
QStringList ConfigPageLabels();
// The label of the page's box with this control name; empty for none.
QString ConfigPageLabelFor(const QString& control);

// The page's text of a value the meter read back for one of its settings, with the page's unit:
// what the page would show for that reply. Nothing for a parameter the page has no box for.
std::optional<ConfigPageEntry> ConfigPageEntryForReply(const AppState& app, int parameter,
                                                       const QString& reply, bool milliampCarriesTemperature);
