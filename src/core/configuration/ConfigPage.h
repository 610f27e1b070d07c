// The configuration screen's page read as one: every box of the screen, read in the screen's order
// and formatted as the screen shows it, for a face that prints it rather than shows it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppState;

struct ConfigPageEntry {
    QString section;              // the screen's frame
    QString label;                // the box's caption, without its colon
    int parameter = 0;            // the meter parameter behind the box
    bool read = false;            // false: no reply, or a number box answered "NaN"; text and number empty
    QString text;                 // the value as the screen writes it, without the unit
    std::optional<double> number; // when the value is a number
    QString unit;                 // the unit the screen writes after the value; may be empty
};

struct ConfigPage {
    QList<ConfigPageEntry> entries; // grouped by section, in the screen's order within each
    bool AllRead() const;
    bool NoneRead() const; // the meter answered nothing: it is gone
};

// The unit codes, the process variables and alarms, every setting of the screen's full refresh and
// the password level, each read once. Reads only; a read that fails leaves its entry unread and the
// page goes on. The meter's user password is given masked, as on the screen.
ConfigPage ReadConfigPage(AppState& app);

// The entries of the screen's lists, by the position the meter reports.
const QStringList& DisplayLineEntries();
const QStringList& DisplayAlternateEntries();
const QStringList& MilliampDataEntries();
const QStringList& FaultActionEntries();
const QStringList& OutputSelectEntries();
const QStringList& GasEntries();
