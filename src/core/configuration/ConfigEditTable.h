// The configuration page's editable settings as a table, and the one procedure that runs an edit:
// the typed answer is checked, set in the meter and read back; the read-back is the verdict. The
// screen asks and shows; the command line's set will take the same rows.
#pragma once

#include "core/configuration/ConfigUnits.h"

#include <QString>

#include <vector>

class AppState;

// The text the read-back is shown as.
enum class ConfigEditShown {
    None,           // read back, the box keeps its text
    ByMagnitude,    // the number by its size, then the unit
    Plain,          // the plain number, then the unit
    PlainFromSixth, // the number from the reply's sixth character on, then the unit
    Masked,         // one mask character per character of the value field
    MaxFlow,        // "Max Flow=" with the plain number and the unit
};

// What the page does after the edit.
enum class ConfigEditThen { Nothing, FullRefresh, FrequencyValues };

struct ConfigEditRow {
    QString control; // the screen's control, "Text_cutoff"
    QString label;   // as the page labels it, "Cutoff"
    int parameter = 0;
    QString prompt;
    QString title;
    QString setPrefix; // "S 029 "
    QString readBack;  // with its CR, as the meter has always been asked; empty: not read back
    ConfigEditShown shown = ConfigEditShown::None;
    ConfigUnit unit = ConfigUnit::None; // the unit that follows the shown number
    ConfigEditThen then = ConfigEditThen::Nothing;
    bool masked = false;
    bool sendAsTyped = false; // else the plain text of the answer's leading number
    bool serviceOnly = false;
};

// Every editable setting of the page, in the screen's order.
const std::vector<ConfigEditRow>& ConfigEditRows();
// Nothing when no row has that control.
const ConfigEditRow* ConfigEditRowForControl(const QString& control);
// By the label, in any letter case, with or without its colon.
const ConfigEditRow* ConfigEditRowForLabel(const QString& label);

// The value sent for a typed answer, or the refusal when a text sent as typed cannot go.
struct ConfigEditValue {
    QString value;
    QString refusal; // not empty: nothing is sent
};
ConfigEditValue ConfigEditValueFor(const ConfigEditRow& row, const QString& answer);

// The read-back as the page shows it (empty for a row that shows none).
QString ConfigEditShownText(const ConfigEditRow& row, const QString& reply, const ConfigUnitNames& units);
// The unit names of the meter's present units; the 4-20 mA values carry the temperature unit when
// the output carries temperature.
ConfigUnitNames CurrentEditUnitNames(const AppState& app, bool milliampCarriesTemperature);

struct ConfigEditOutcome {
    enum class Kind {
        Cancelled, // no answer: nothing sent
        Refused,   // the typed text cannot be sent as it stands
        Set,       // sent (and read back where the row reads back)
    };
    Kind kind = Kind::Cancelled;
    QString refusal;
    QString reply;      // of the read-back; empty without one or when the meter gave none
    bool shows = false; // the page shows the read-back
    QString shownText;
};
ConfigEditOutcome RunConfigEdit(AppState& app, const ConfigEditRow& row, const QString& answer,
                                bool milliampCarriesTemperature);

// The pipe size goes with eight decimals, and the set's own reply carries the new value.
QString PipeIdPrompt(const QString& pipeUnitWord);
struct PipeIdOutcome {
    bool set = false;
    QString reply;
    QString shownText; // the new value by its size with the unit word
};
PipeIdOutcome RunPipeIdEdit(AppState& app, const QString& answer, const QString& pipeUnitWord);

// One of the two gas mix percentages (box 0 or 1): set with one decimal, then read back.
inline const QString GasMixPrompt = QStringLiteral("Enter Gas Percent");
struct GasMixOutcome {
    bool set = false;
    QString reply;
    QString shownText; // with one decimal
};
GasMixOutcome RunGasMixEdit(AppState& app, int box, const QString& answer);
